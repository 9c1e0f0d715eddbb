// Builds plate models the way a user does: through the slabs, options,
// materials, supports and loads windows, typing texts and clicking buttons.
// Every test that needs a project builds it from these.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace builders {

inline std::string num(double v) {
    return FloatToStr(v);
}

inline void ShowInputWindows() {
    Form2->Show();
    Form4->Show();
    Form5->Show();
    Form6->Show();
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

// Types a slab with absolute corners P1 .. P4 (x, y texts) into the slabs window
// and inserts it; the mesh is generated again.
inline void InsertSlab(const std::array<std::string, 8>& corners, const std::string& div_x = "10",
                       const std::string& div_y = "10", const std::string& h = "10") {
    TForm2& f = *Form2;
    f.chkRelativaR->SetChecked(false);
    TLabeledEdit* fields[8] = {f.txtP1XR, f.txtP1YR, f.txtP2XR, f.txtP2YR,
                               f.txtP3XR, f.txtP3YR, f.txtP4XR, f.txtP4YR};
    for (int i = 0; i < 8; ++i)
        fields[i]->SetText(corners[size_t(i)]);
    f.txtDivP1P2->SetText(div_x);
    f.txtDivP2P3->SetText(div_y);
    f.txtEspessura->SetText(h);
    f.btInserir->Click();
}

// The same with numbers, written as the program writes them.
inline void InsertSlab(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, int div_x, int div_y, double h) {
    InsertSlab({num(x1), num(y1), num(x2), num(y2), num(x3), num(y3), num(x4), num(y4)},
               std::to_string(div_x), std::to_string(div_y), num(h));
}

// An axis-parallel rectangle (x0, y0)-(x1, y1).
inline void InsertRectangle(double x0, double y0, double x1, double y1, int div_x, int div_y,
                            double h = 10) {
    InsertSlab(x0, y0, x1, y0, x1, y1, x0, y1, div_x, div_y, h);
}

// The slab (0, 0), (500, 0), (500, 150), (0, 150).
inline void InsertDefaultSlab(const std::string& div_x = "10", const std::string& div_y = "10") {
    InsertSlab({"0", "0", "500", "0", "500", "150", "0", "150"}, div_x, div_y);
}

// Item `slab` of the slab list.
inline void MaterialOfSlab(int slab, const std::string& E, const std::string& nu) {
    TForm4& f = *Form4;
    f.rbtLaje->Click();
    f.cmbLaje->UserSelect(slab);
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

// The numbers of element I of a mesh whose elements differ: element 0 takes
// the thickness, E and nu given, each later one others (thickness up to 1.8
// times, E up to 2 times, nu up to 0.12 more), so that a step that reads one
// element's numbers for another shows in what it builds.
inline double VariedThickness(double h, std::size_t I) {
    return h * (1 + 0.2 * static_cast<double>(I % 5));
}
inline double VariedModulus(double e, std::size_t I) {
    return e * (1 + 0.5 * static_cast<double>(I % 3));
}
inline double VariedPoisson(double nu, std::size_t I) {
    return nu + 0.04 * static_cast<double>(I % 4);
}

// Gives every element of the mesh its own E and nu through the materials
// window, one element at a time: VariedModulus(E, I), VariedPoisson(nu, I).
inline void VariedMaterials(double E, double nu) {
    for (int32_t I = 0; I < Form1->model.NELEM; ++I)
        MaterialForElements(I, I, num(VariedModulus(E, static_cast<std::size_t>(I))),
                            num(VariedPoisson(nu, static_cast<std::size_t>(I))));
}

inline void Flags(bool dz, bool rx, bool ry) {
    Form5->chkDesl->SetChecked(dz);
    Form5->chkRotX->SetChecked(rx);
    Form5->chkRotY->SetChecked(ry);
}

// Sides in the order of cmbLado.
enum { kP1P2 = 0, kP2P3 = 1, kP3P4 = 2, kP4P1 = 3 };

// Side `side` of slab item `slab`.
inline void SupportOnSide(int slab, int side, bool dz, bool rx, bool ry) {
    TForm5& f = *Form5;
    Flags(dz, rx, ry);
    f.rbtLaje->Click();
    f.cmbLaje->UserSelect(slab);
    f.cmbLado->UserSelect(side);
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

// Hard simple support of an axis-parallel slab whose P1P2 lies along x: the
// sides along y (x = const: P2P3, P4P1) restrain Dz and Rx, the sides along x
// (y = const: P1P2, P3P4) restrain Dz and Ry.
inline void HardSimpleSupport(int slab = 0) {
    SupportOnSide(slab, kP1P2, true, false, true);
    SupportOnSide(slab, kP2P3, true, true, false);
    SupportOnSide(slab, kP3P4, true, false, true);
    SupportOnSide(slab, kP4P1, true, true, false);
}

// Soft simple support: Dz alone on the four sides.
inline void SoftSimpleSupport(int slab = 0) {
    for (int side = 0; side < 4; ++side)
        SupportOnSide(slab, side, true, false, false);
}

inline void Clamped(int slab = 0) {
    for (int side = 0; side < 4; ++side)
        SupportOnSide(slab, side, true, true, true);
}

inline void PointLoads(const std::string& first, const std::string& last, const std::string& F,
                       const std::string& Mx, const std::string& My) {
    TForm6& f = *Form6;
    f.txtNoI->SetText(first);
    f.txtNoF->SetText(last);
    f.txtF->SetText(F);
    f.txtMx->SetText(Mx);
    f.txtMy->SetText(My);
    f.btInserirConcentrada->Click();
}
inline void PointLoads(int first, int last, const std::string& F, const std::string& Mx,
                       const std::string& My) {
    PointLoads(std::to_string(first), std::to_string(last), F, Mx, My);
}

inline void SpreadLoads(const std::string& first, const std::string& last, const std::string& g) {
    TForm6& f = *Form6;
    f.txtElemI->SetText(first);
    f.txtElemF->SetText(last);
    f.txtg->SetText(g);
    f.btInserirDistribuida->Click();
}
inline void SpreadLoads(int first, int last, const std::string& g) {
    SpreadLoads(std::to_string(first), std::to_string(last), g);
}

// The node at (x, y), or -1.
inline int NodeAt(double x, double y, double tol = 1e-9) {
    const PlateModel& m = Form1->model;
    for (int n = 0; n < m.NNOS; ++n)
        if (std::abs(m.NOS[n][0] - x) <= tol && std::abs(m.NOS[n][1] - y) <= tol) return n;
    return -1;
}

inline void RunPlate() {
    Form1->btCalcularPlaca->Click();
}

} // namespace builders
