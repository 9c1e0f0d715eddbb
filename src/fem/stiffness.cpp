// Element set-up and the stiffness coordinate list (layout in fem/analysis.h).
#include <cstddef>
#include <cstdint>
#include <limits>

#include <unistd.h>

#include "fem/analysis.h"
#include "fem/kernel/element.h"

namespace {

// Bytes of physical memory of the machine (0 when unknown).
unsigned long long physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

} // namespace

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
    // KTL and KTC take 4 bytes per entry, KTV 8.
    const unsigned long long bytes = static_cast<unsigned long long>(entries) * 16;
    const unsigned long long memory = physical_memory();
    return entries <= std::numeric_limits<int32_t>::max() && (memory == 0 || bytes < memory);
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
