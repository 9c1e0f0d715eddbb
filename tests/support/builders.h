// Builds plate models the way a user does: through the slabs, options,
// materials, supports and loads windows. Used by the analysis, results and
// validation tests (each includes it as "support/builders.h").
#pragma once

#include <cmath>
#include <string>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace plate_model {

inline std::string num(double v) {
    return FloatToStr(v);
}

// The element order; chosen before any slab exists, so no table is cleared.
inline void UseQuadratic(bool quadratic) {
    if (quadratic)
        Form3->rbtQIF->Click();
    else
        Form3->rbtLIF->Click();
}

inline void SetTolerance(const std::string& text) {
    Form3->txtPrecisao->SetText(text);
}

inline void AddSlab(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                    double y4, int div_x, int div_y, double h) {
    TForm2& f = *Form2;
    f.chkRelativaR->SetChecked(false);
    f.txtP1XR->SetText(num(x1));
    f.txtP1YR->SetText(num(y1));
    f.txtP2XR->SetText(num(x2));
    f.txtP2YR->SetText(num(y2));
    f.txtP3XR->SetText(num(x3));
    f.txtP3YR->SetText(num(y3));
    f.txtP4XR->SetText(num(x4));
    f.txtP4YR->SetText(num(y4));
    f.txtDivP1P2->SetText(std::to_string(div_x));
    f.txtDivP2P3->SetText(std::to_string(div_y));
    f.txtEspessura->SetText(num(h));
    f.btInserir->Click();
}

// An axis-parallel rectangle a x b with its lower-left corner at the origin.
inline void AddRectangle(double a, double b, int div_x, int div_y, double h) {
    AddSlab(0, 0, a, 0, a, b, 0, b, div_x, div_y, h);
}

inline void MaterialForSlab(int slab, const std::string& E, const std::string& nu) {
    TForm4& f = *Form4;
    f.rbtLaje->SetChecked(true);
    f.cmbLaje->SetItemIndex(slab);
    f.txtE->SetText(E);
    f.txtPoisson->SetText(nu);
    f.btInserir->Click();
}

inline void MaterialForElements(int first, int last, const std::string& E, const std::string& nu) {
    TForm4& f = *Form4;
    f.rbtElemento->SetChecked(true);
    f.txtElementoI->SetText(std::to_string(first));
    f.txtElementoF->SetText(std::to_string(last));
    f.txtE->SetText(E);
    f.txtPoisson->SetText(nu);
    f.btInserir->Click();
}

inline void Flags(bool dz, bool rx, bool ry) {
    Form5->chkDesl->SetChecked(dz);
    Form5->chkRotX->SetChecked(rx);
    Form5->chkRotY->SetChecked(ry);
}

// Side 0 "P1P2", 1 "P2P3", 2 "P3P4", 3 "P4P1" of a slab.
inline void SupportSide(int slab, int side, bool dz, bool rx, bool ry) {
    TForm5& f = *Form5;
    f.rbtLaje->SetChecked(true);
    f.cmbLaje->SetItemIndex(slab);
    f.cmbLado->SetItemIndex(side);
    Flags(dz, rx, ry);
    f.btInserir->Click();
}

inline void SupportNodes(int first, int last, bool dz, bool rx, bool ry) {
    TForm5& f = *Form5;
    f.rbtNo->SetChecked(true);
    f.txtNoI->SetText(std::to_string(first));
    f.txtNoF->SetText(std::to_string(last));
    Flags(dz, rx, ry);
    f.btInserir->Click();
}

// Hard simple support of slab 0 of a rectangle: the sides along y (P2P3 at
// x = a, P4P1 at x = 0) restrain Dz and Rx, the sides along x (P1P2 at
// y = 0, P3P4 at y = b) Dz and Ry.
inline void HardSimpleSupport() {
    SupportSide(0, 1, true, true, false);
    SupportSide(0, 3, true, true, false);
    SupportSide(0, 0, true, false, true);
    SupportSide(0, 2, true, false, true);
}

inline void Clamped() {
    for (int side = 0; side < 4; ++side)
        SupportSide(0, side, true, true, true);
}

inline void PointLoad(int first, int last, const std::string& F, const std::string& Mx,
                      const std::string& My) {
    TForm6& f = *Form6;
    f.txtNoI->SetText(std::to_string(first));
    f.txtNoF->SetText(std::to_string(last));
    f.txtF->SetText(F);
    f.txtMx->SetText(Mx);
    f.txtMy->SetText(My);
    f.btInserirConcentrada->Click();
}

inline void DistributedLoad(int first, int last, const std::string& g) {
    TForm6& f = *Form6;
    f.txtElemI->SetText(std::to_string(first));
    f.txtElemF->SetText(std::to_string(last));
    f.txtg->SetText(g);
    f.btInserirDistribuida->Click();
}

// The node at (x, y), or -1.
inline int NodeAt(double x, double y, double tol = 1e-9) {
    for (int n = 0; n < Form1->model.NNOS; ++n)
        if (std::abs(Form1->model.NOS[n][0] - x) <= tol &&
            std::abs(Form1->model.NOS[n][1] - y) <= tol)
            return n;
    return -1;
}

inline void RunPlate() {
    Form1->btCalcularPlaca->Click();
}

} // namespace plate_model
