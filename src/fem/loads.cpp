// The right-hand side PZ (3 NNOS): node n's entries 3n (force on w), 3n+1
// (moment on the rotation about x) and 3n+2 (moment on the rotation about
// y). Concentrated loads are assigned first; the consistent shares of the
// distributed loads are added to the w entries after them.
#include <cstddef>

#include "fem/kernel/element.h"
#include "model/carregamento.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

void add_distributed_loads(TStringGrid* grid, int n) {
    const int points = gauss_points(n);
    gauss_rule(GAUSS1, WGAUSS1, points);
    TVetorE COORDX, COORDY;
    for (int row = 1; row <= grid->RowCount() - 2; ++row) {
        const int e = StrToInt(grid->Cells(0, row));
        const double g = StrToFloat(grid->Cells(1, row));
        if (e < 0 || e >= NELEM) continue; // not an element of the current mesh
        const TVetorI& nodes = ELEM[e];
        element_coordinates(COORDX, COORDY, NOS, nodes, n);
        add_distributed_load(PZ, nodes, COORDX, COORDY, n, g, GAUSS1, WGAUSS1, points);
    }
}

} // namespace

void TForm1::VetorForcasNodais(TObject*) {
    const int32_t unknowns = 3 * (NNOS > 0 ? NNOS : 0);
    TVetorE().swap(PZ);
    PZ.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(PZ, unknowns);

    // A later row for the same node replaces all three values of an earlier
    // one. Column 2 is Mx (the rotation about y), column 3 My.
    TStringGrid* point_loads = Form6->GridConcentrada;
    for (int row = 1; row <= point_loads->RowCount() - 2; ++row) {
        const int node = StrToInt(point_loads->Cells(0, row));
        if (node < 0 || node >= NNOS) continue; // not a node of the current mesh
        const std::size_t at = 3 * static_cast<std::size_t>(node);
        PZ[at] = StrToFloat(point_loads->Cells(1, row));
        PZ[at + 1] = StrToFloat(point_loads->Cells(3, row));
        PZ[at + 2] = StrToFloat(point_loads->Cells(2, row));
    }

    const int n = element_nodes();
    if (n != 0) add_distributed_loads(Form6->GridDistribuida, n);
}
