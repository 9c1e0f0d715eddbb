// Element set-up and the stiffness coordinate list (layout in fem/analysis.h).
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fem/analysis.h"
#include "fem/kernel/element.h"

void element_setup(PlateModel& m, double precision, int n) {
    m.PRECISAO = precision;
    m.KAPPA = shear_correction_factor;
    if (n == linear_nodes || n == quadratic_nodes) {
        m.NGAUSS1 = gauss_points(n);
        m.NGAUSS2 = gauss_points(n);
    }
}

bool stiffness_list_fits(int32_t NELEM, int n) {
    const long long entries = static_cast<long long>(NELEM > 0 ? NELEM : 0) * 9 * n * n;
    return entries <= std::numeric_limits<int32_t>::max();
}

double run_bytes(int32_t NELEM, int32_t NNOS, int n) {
    const double elements = NELEM > 0 ? NELEM : 0, unknowns = 3.0 * (NNOS > 0 ? NNOS : 0);
    // KTL and KTC take 4 bytes per entry, KTV 8; per element E, NI and the
    // material's first rows; per unknown PZ, RES, the solver's copy of the
    // load and its five work vectors, and the support flag.
    return elements * 9 * n * n * 16 + elements * 20 + unknowns * (8 * 8 + 1);
}

void release_stiffness_list(PlateModel& m) {
    TVetorI().swap(m.KTL);
    TVetorI().swap(m.KTC);
    TVetorE().swap(m.KTV);
    m.NNULL = 0;
}

void build_stiffness_list(PlateModel& m, int n) {
    gauss_rule(m.GAUSS1, m.WGAUSS1, m.NGAUSS1);
    gauss_rule(m.GAUSS2, m.WGAUSS2, m.NGAUSS2);

    // The previous list goes before the new one is sized, so that both never
    // hold memory at once.
    release_stiffness_list(m);
    const std::size_t entries = static_cast<std::size_t>(m.NELEM) * 9 * n * n;
    m.KTL.resize(entries);
    m.KTC.resize(entries);
    m.KTV.resize(entries);

    TVetorE COORDX, COORDY;
    TMatriz KE;
    int32_t filled = 0;
    for (int32_t I = 0; I < m.NELEM; ++I) {
        const TVetorI& nodes = m.ELEM[I];
        element_coordinates(COORDX, COORDY, m.NOS, nodes, n);
        element_stiffness(KE, COORDX, COORDY, n, m.E[I], m.NI[I], m.H[I], m.KAPPA, m.GAUSS1,
                          m.WGAUSS1, m.NGAUSS1, m.GAUSS2, m.WGAUSS2, m.NGAUSS2);
        append_stiffness(m.KTL, m.KTC, m.KTV, filled, KE, nodes, n);
    }
    m.NNULL = filled;
}
