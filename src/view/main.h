// Module main: the main window TForm1 and the module-level arrays that the
// analysis, the results and the views share. Every array is sized by the
// routine that fills it and replaced by the next run.
#pragma once

#include <cstdint>
#include <string>

#include "numerics/Funcoes.h"
#include "platform/controls.h"

// ---------------------------------------------------------------- the mesh
// Written by the mesh generator (TForm2::GeradorMalha).
extern TMatriz NOS;   // NNOS rows of (x, y)
extern TMatrizI ELEM; // NELEM rows of 4 or 8 node numbers, element node order
extern TVetorE H;     // thickness per element
extern int32_t NNOS;
extern int32_t NELEM;

// ---------------------------------------------------------------- analysis state
extern TVetorE E;  // Young's modulus per element
extern TVetorE NI; // Poisson's ratio per element
extern double KAPPA;
extern double PRECISAO;
extern int32_t NGAUSS1, NGAUSS2;
extern TVetorE GAUSS1, GAUSS2, WGAUSS1, WGAUSS2;
// The stiffness coordinate list: one (row, column, value) per entry of every
// element matrix, unassembled.
extern TVetorI KTL;
extern TVetorI KTC;
extern TVetorE KTV;
extern int32_t NNULL;
extern TVetorE PZ;  // right-hand side, 3·NNOS
extern TVetorE RES; // solution, 3·NNOS; after a plate analysis empty, else the influence surface

// ---------------------------------------------------------------- plate results
extern TVetorE DZ, RX, RY;   // per node
extern TVetorE VKT, VMT;     // 3 per node: xx, yy, xy
extern TVetorE VGT, VQT, VQTD; // 2 per node: xz, yz
extern TVetorI VNO0, VELEM0, VNO1, VELEM1; // where the shear force changes sign
extern int32_t VNDIS0, VNDIS1;

// ---------------------------------------------------------------- influence surfaces
extern TMatriz PZADJOINT; // adjoint rows, later their solutions
extern int32_t NRESADJOINT;

// ---------------------------------------------------------------- colour legend
extern TVetorE LEG; // 14 bounds of the 13 colour classes

// ---------------------------------------------------------------- the plate view
extern double COORDXMIN, COORDXMAX, COORDYMIN, COORDYMAX;
extern double MOUSEXMIN, MOUSEYMAX, MOUSEXMAX, MOUSEYMIN;
extern bool MOUSELCLICKED, MOUSERCLICKED;

// Empties every module-level array and resets the scalars (start of the run, tests).
void ResetModuleState();

class TForm1 : public TForm {
  public:
    TForm1();

    // ------------------------------------------------ controls
    // (declared by the start-up/shell code, with their layout in main.cpp)

    // ------------------------------------------------ shell: menus, tab switch
    // ------------------------------------------------ slabs: CarregacmbLajes
    // ------------------------------------------------ plate analysis
    // ------------------------------------------------ plate view and display lists
    // ------------------------------------------------ colour map and results view
    // ------------------------------------------------ influence surfaces and vehicle effort
};

extern TForm1* Form1;
