/*
 * Holds the plate program's shared state as globals: the mesh tables, material and Gauss data, the
 * stiffness list, loads and results, the adjoint rows, the legend bounds, two version counters,
 * and the view's coordinate and mouse state. ResetModuleState puts every one of them except Form1
 * back to the value it is defined with here, including KAPPA at 5/6 rather than zero.
 */
#include "view/main.h"

TMatriz NOS;
TMatrizI ELEM;
TVetorE H;
int32_t NNOS = 0;
int32_t NELEM = 0;

TVetorE E;
TVetorE NI;
double KAPPA = 5.0 / 6.0;
double PRECISAO = 0;
int32_t NGAUSS1 = 0, NGAUSS2 = 0;
TVetorE GAUSS1, GAUSS2, WGAUSS1, WGAUSS2;
TVetorI KTL;
TVetorI KTC;
TVetorE KTV;
int32_t NNULL = 0;
TVetorE PZ;
TVetorE RES;

TVetorE DZ, RX, RY;
TVetorE VKT, VMT;
TVetorE VGT, VQT, VQTD;
TVetorI VNO0, VELEM0, VNO1, VELEM1;
int32_t VNDIS0 = 0, VNDIS1 = 0;

TMatriz PZADJOINT;
int32_t NRESADJOINT = 0;

TVetorE LEG;

int64_t MESHVERSION = 0;
// Starts at -1, one below MESHVERSION's 0, and ResetModuleState restores both to these same start
// values.
int64_t PLATERESULTSVERSION = -1;

double COORDXMIN = 0, COORDXMAX = 0, COORDYMIN = 0, COORDYMAX = 0;
double MOUSEXMIN = 0, MOUSEYMAX = 0, MOUSEXMAX = 0, MOUSEYMIN = 0;
bool MOUSELCLICKED = false, MOUSERCLICKED = false;

TForm1* Form1 = nullptr;

void ResetModuleState() {
    NOS.clear();
    ELEM.clear();
    H.clear();
    NNOS = NELEM = 0;
    E.clear();
    NI.clear();
    KAPPA = 5.0 / 6.0;
    PRECISAO = 0;
    NGAUSS1 = NGAUSS2 = 0;
    GAUSS1.clear();
    GAUSS2.clear();
    WGAUSS1.clear();
    WGAUSS2.clear();
    KTL.clear();
    KTC.clear();
    KTV.clear();
    NNULL = 0;
    PZ.clear();
    RES.clear();
    DZ.clear();
    RX.clear();
    RY.clear();
    VKT.clear();
    VMT.clear();
    VGT.clear();
    VQT.clear();
    VQTD.clear();
    VNO0.clear();
    VELEM0.clear();
    VNO1.clear();
    VELEM1.clear();
    VNDIS0 = VNDIS1 = 0;
    PZADJOINT.clear();
    NRESADJOINT = 0;
    LEG.clear();
    MESHVERSION = 0;
    PLATERESULTSVERSION = -1;
    COORDXMIN = COORDXMAX = COORDYMIN = COORDYMAX = 0;
    MOUSEXMIN = MOUSEYMAX = MOUSEXMAX = MOUSEYMIN = 0;
    MOUSELCLICKED = MOUSERCLICKED = false;
}
