// The right-hand side PZ (3 NNOS): node n's entries 3n (force on w), 3n+1
// (moment on the rotation about x) and 3n+2 (moment on the rotation about
// y). Concentrated loads are assigned first; the consistent shares of the
// distributed loads are added to the w entries after them.
#include <cstddef>

#include "fem/analysis.h"
#include "fem/kernel/element.h"

void start_load_vector(PlateModel& m) {
    const int32_t unknowns = 3 * (m.NNOS > 0 ? m.NNOS : 0);
    TVetorE().swap(m.PZ);
    m.PZ.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(m.PZ, unknowns);
}

void apply_point_load(PlateModel& m, const NodalLoad& load) {
    if (load.node < 0 || load.node >= m.NNOS) return; // not a node of the current mesh
    const std::size_t at = 3 * static_cast<std::size_t>(load.node);
    m.PZ[at] = load.F;
    m.PZ[at + 1] = load.My;
    m.PZ[at + 2] = load.Mx;
}

void start_distributed_loads(PlateModel& m, int n) {
    gauss_rule(m.GAUSS1, m.WGAUSS1, gauss_points(n));
}

void apply_distributed_load(PlateModel& m, const ElementLoad& load, int n) {
    const int32_t e = load.element;
    if (e < 0 || e >= m.NELEM) return; // not an element of the current mesh
    TVetorE COORDX, COORDY;
    const TVetorI& nodes = m.ELEM[e];
    element_coordinates(COORDX, COORDY, m.NOS, nodes, n);
    add_distributed_load(m.PZ, nodes, COORDX, COORDY, n, load.g, m.GAUSS1, m.WGAUSS1,
                         gauss_points(n));
}
