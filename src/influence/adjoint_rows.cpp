// The adjoint load rows of an influence-surface run. For each element I that
// holds the node N, row r (in ascending element order) is
//   Mx, My:   -(h^3/12) (C B1) row 0 or 1,
//   Qxz, Qyz: KAPPA h (CS B2) row 0 or 1,
// of element I at N's natural point, scattered from the element DOFs
// (3a + c: component c of local node a) to the global DOFs 3 ELEM[I][a] + c.
// Its dot product with the nodal unknowns of a plate analysis is the force
// that the internal-force recovery finds for element I at N, before the nodal
// averaging; solving the plate with the row as load gives the surface.
#include <algorithm>
#include <cstddef>

#include "fem/kernel/element.h"
#include "influence/influence.h"

const char* const influence_variable_texts[influence_variables] = {
    "Momento X", "Momento Y", "Força Cortanto XZ", "Força Cortante YZ"};

int adjoint_row_minimum(int n) {
    return n == quadratic_nodes ? 5 : 4;
}

TVetorI holding_elements(const TMatrizI& ELEM, int32_t NELEM, int n, int32_t N) {
    TVetorI elements;
    const int32_t count = std::min<int32_t>(NELEM, int32_t(ELEM.size()));
    for (int32_t e = 0; e < count; ++e) {
        const TVetorI& nodes = ELEM[e];
        const int m = std::min<int>(n, int(nodes.size()));
        if (std::find(nodes.begin(), nodes.begin() + m, N) != nodes.begin() + m)
            elements.push_back(e);
    }
    return elements;
}

void prepare_adjoint_rows(InfluenceSurface& s, TVetorE& PZ, int32_t NNOS, int n) {
    const std::size_t dofs = 3 * static_cast<std::size_t>(NNOS > 0 ? NNOS : 0);
    TVetorE().swap(PZ);
    PZ.assign(dofs, 0.0);
    s.NRESADJOINT = 0;
    s.adjoint_elements.clear();
    TMatriz().swap(s.PZADJOINT);
    s.PZADJOINT.assign(static_cast<std::size_t>(adjoint_row_minimum(n)), TVetorE(dofs, 0.0));
}

void fill_adjoint_rows(InfluenceSurface& s, const PlateModel& m, int n, int32_t N, int variable) {
    const std::size_t dofs = 3 * static_cast<std::size_t>(m.NNOS > 0 ? m.NNOS : 0);
    const TVetorI holders = holding_elements(m.ELEM, m.NELEM, n, N);
    // Room for one row per holding element: where several slabs meet a node can
    // belong to more elements than the usual 4 or 5.
    if (holders.size() > s.PZADJOINT.size()) s.PZADJOINT.resize(holders.size(), TVetorE(dofs, 0.0));

    TVetorE COORDX, COORDY;
    TMatriz AUXMATRIZ_M, AUXMATRIZ_Q;
    for (const int32_t I : holders) {
        const int32_t r = s.NRESADJOINT++;
        s.adjoint_elements.push_back(I);
        const TVetorI& nodes = m.ELEM[I];
        element_coordinates(COORDX, COORDY, m.NOS, nodes, n);
        // An element listing the node twice takes the later position.
        int J = 0;
        for (int a = 0; a < n; ++a)
            if (nodes[a] == N) J = a;
        double CSI = 0, ETA = 0;
        node_natural(J, CSI, ETA);
        element_force_rows(AUXMATRIZ_M, AUXMATRIZ_Q, COORDX, COORDY, n, m.E[I], m.NI[I], m.H[I],
                           m.KAPPA, CSI, ETA);
        const TVetorE* source = nullptr;
        if (variable == 0 || variable == 1) source = &AUXMATRIZ_M[variable];
        if (variable == 2 || variable == 3) source = &AUXMATRIZ_Q[variable - 2];
        if (!source) continue; // no force chosen: the row stays zero
        TVetorE& row = s.PZADJOINT[r];
        for (int a = 0; a < n; ++a)
            for (int c = 0; c < 3; ++c)
                row[3 * static_cast<std::size_t>(nodes[a]) + c] = (*source)[3 * a + c];
    }
}
