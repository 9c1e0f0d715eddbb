// Element set-up and the stiffness coordinate list (layout in fem/analysis.h).
#include <cstddef>
#include <cstdint>
#include <exception>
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
    // material's first rows, and the solver's index of the list (under 8
    // bytes a node of an element); per unknown PZ, RES, the solver's copy of
    // the load, its five work vectors and the copy of an iterate its stopping
    // rule keeps, and the support flag.
    return elements * 9 * n * n * 16 + elements * (20 + 8.0 * n) + unknowns * (9 * 8 + 1);
}

void release_stiffness_list(PlateModel& m) {
    CoordIndices().swap(m.KTL);
    CoordIndices().swap(m.KTC);
    CoordValues().swap(m.KTV);
    m.NNULL = 0;
}

void build_stiffness_list(PlateModel& m, int n) {
    gauss_rule(m.GAUSS1, m.WGAUSS1, m.NGAUSS1);
    gauss_rule(m.GAUSS2, m.WGAUSS2, m.NGAUSS2);

    // A list of another size goes before the new one is sized, so that both
    // never hold memory at once; one of the same size is overwritten in place.
    // resize leaves the entries unwritten: the loop writes every one.
    const std::size_t block = 9 * static_cast<std::size_t>(n) * n;
    const std::size_t entries = static_cast<std::size_t>(m.NELEM > 0 ? m.NELEM : 0) * block;
    if (m.KTL.size() != entries || m.KTC.size() != entries || m.KTV.size() != entries)
        release_stiffness_list(m);
    m.NNULL = 0;
    m.KTL.resize(entries);
    m.KTC.resize(entries);
    m.KTV.resize(entries);

    // Each element writes its own block at I 9n^2 from numbers it alone reads,
    // so the list is the same bit for bit whatever the number of threads. The
    // element's work arrays live on its thread's stack: nothing is allocated
    // in the loop. The kernels raise nothing today; should an element raise,
    // the error of the lowest element goes on after the loop, as it would
    // from a loop in element order (no exception may leave a parallel region).
    const PlateModel& model = m;
    int32_t* const KTL = m.KTL.data();
    int32_t* const KTC = m.KTC.data();
    double* const KTV = m.KTV.data();
    std::exception_ptr error;
    int32_t error_element = std::numeric_limits<int32_t>::max();
#pragma omp parallel for schedule(static)
    for (int32_t I = 0; I < model.NELEM; ++I) {
        try {
            const TVetorI& nodes = model.ELEM[I];
            double COORDX[max_element_nodes], COORDY[max_element_nodes];
            for (int a = 0; a < n; ++a) {
                COORDX[a] = model.NOS[nodes[a]][0];
                COORDY[a] = model.NOS[nodes[a]][1];
            }
            double KE[max_element_dofs][max_element_dofs];
            element_stiffness(KE, COORDX, COORDY, n, model.E[I], model.NI[I], model.H[I],
                              model.KAPPA, model.GAUSS1.data(), model.WGAUSS1.data(), model.NGAUSS1,
                              model.GAUSS2.data(), model.WGAUSS2.data(), model.NGAUSS2);
            const std::size_t at = static_cast<std::size_t>(I) * block;
            write_stiffness_block(KTL + at, KTC + at, KTV + at, KE, nodes.data(), n);
        } catch (...) {
#pragma omp critical(stiffness_list_error)
            if (I < error_element) {
                error_element = I;
                error = std::current_exception();
            }
        }
    }
    if (error) std::rethrow_exception(error);
    m.NNULL = static_cast<int32_t>(entries);
}
