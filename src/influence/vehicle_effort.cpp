// The vehicle effort: the internal force at the surface's node that the design
// vehicle causes with its rectangle's lower-left corner at (VTX, VTY).
//
//   effort = T(sum over wheels of P x mean of the surface over 12 points of
//              the wheel's square footprint)
//          + q x sum over elements whose nodal sum has the sign of T of
//              (mean nodal value) x |element area|
//          - q x sum over the 10 x 5 cells of the vehicle rectangle whose
//              corner sum has that sign of (mean corner value) x cell area,
// where T sets a wheel term below the solver tolerance (txtPrecisao) to 0: the
// distributed load q acts on the deck where it increases the effort, but not
// under the vehicle.
#include <cmath>
#include <cstddef>
#include <optional>

#include "fem/kernel/element.h"
#include "influence/influence.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "platform/rtl.h"
#include "view/main.h"

void TForm1::btCalculoEsforcoClick(TObject*) {
    const TStringGrid* wheels = Form8->GridVeiculo;
    if (wheels->RowCount() == 2 || !surface_exists()) return;
    singular_fit_reported = false;
    const int n = Form3->rbtQIF->Checked() ? quadratic_nodes : linear_nodes;

    TVetorE LISTA(static_cast<std::size_t>(NNOS));
    for (int32_t i = 0; i < NNOS; ++i)
        LISTA[i] = RES[3 * static_cast<std::size_t>(i)];
    double ESF = 0;

    // Wheels: the mean over the corners, the side midpoints and the quarter
    // points of the diagonals of the square contact area of side s.
    for (int r = 1; r <= wheels->RowCount() - 2; ++r) {
        const double P = StrToFloat(wheels->Cells(3, r));
        const double cx = StrToFloat(wheels->Cells(1, r)) + StrToFloat(txtPosicaoVTX->Text());
        const double cy = StrToFloat(wheels->Cells(2, r)) + StrToFloat(txtPosicaoVTY->Text());
        const double s = std::sqrt(StrToFloat(Form8->txtAreaDeContato->Text()));
        const double points[12][2] = {
            {cx - s / 2, cy - s / 2}, {cx + s / 2, cy - s / 2}, {cx + s / 2, cy + s / 2},
            {cx - s / 2, cy + s / 2}, {cx, cy - s / 2},         {cx + s / 2, cy},
            {cx, cy + s / 2},         {cx - s / 2, cy},         {cx - s / 4, cy - s / 4},
            {cx + s / 4, cy - s / 4}, {cx + s / 4, cy + s / 4}, {cx - s / 4, cy + s / 4}};
        double sum = 0;
        for (const auto& p : points)
            sum += VALORZ(p[0], p[1], LISTA);
        ESF = ESF + P * (sum / 12);
    }

    if (StrToFloat(Form3->txtPrecisao->Text()) > std::fabs(ESF)) ESF = 0;
    const int SINAL = sign_of(ESF);

    // q is read when a first element or cell needs it.
    std::optional<double> q;
    auto load = [&] {
        if (!q) q = StrToFloat(Form8->txtCarDist->Text());
        return *q;
    };

    // Elements of the same sign, over the whole deck. The area is taken
    // unsigned, as in the stiffness: an element numbered clockwise is loaded
    // like its counter-clockwise twin.
    for (int32_t e = 0; e < NELEM; ++e) {
        const TVetorI& nodes = ELEM[e];
        const double x0 = NOS[nodes[0]][0], y0 = NOS[nodes[0]][1];
        const double x1 = NOS[nodes[1]][0], y1 = NOS[nodes[1]][1];
        const double x2 = NOS[nodes[2]][0], y2 = NOS[nodes[2]][1];
        const double x3 = NOS[nodes[3]][0], y3 = NOS[nodes[3]][1];
        const double AREAELEM = std::fabs(0.5 * ((x2 - x0) * (y3 - y1) - (x3 - x1) * (y2 - y0)));
        double AUX = 0;
        for (int a = 0; a < n; ++a)
            AUX += LISTA[nodes[a]];
        if (sign_of(AUX) == SINAL) ESF = load() * ((AUX / n) * AREAELEM) + ESF;
    }

    // No distributed load under the vehicle: its rectangle in 10 x 5 cells.
    const double DELTAX = StrToFloat(Form8->txtVeiculoA->Text()) / 10;
    const double DELTAY = StrToFloat(Form8->txtVeiculoB->Text()) / 5;
    const double VTX = StrToFloat(txtPosicaoVTX->Text());
    const double VTY = StrToFloat(txtPosicaoVTY->Text());
    for (int I = 0; I < 10; ++I)
        for (int J = 0; J < 5; ++J) {
            double AUX = 0;
            for (int W = 0; W <= 1; ++W)
                for (int K = 0; K <= 1; ++K)
                    AUX += VALORZ(VTX + (I + K) * DELTAX, VTY + (J + W) * DELTAY, LISTA);
            if (sign_of(AUX) == SINAL) ESF = ESF - load() * (AUX * 0.25 * DELTAX * DELTAY);
        }

    txtEsforco->SetText(FloatToStr(ESF));
}
