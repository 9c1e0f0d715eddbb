// Element stiffness, its coordinate-list entries, distributed-load shares and
// internal forces at the element nodes. DOF order and signs: see element.h.
#include "fem/kernel/element.h"

#include <cmath>
#include <cstddef>

namespace {

void size_matrix(TMatriz& M, int rows, int cols) {
    M.assign(rows, TVetorE(cols, 0.0));
}

} // namespace

// Integration weight of a point: w_J w_K |DETJ|. The absolute value makes a
// clockwise element (DETJ < 0) store the same stiffness and load shares as
// its counter-clockwise twin instead of their negatives; INVJACOB, B1 and B2
// keep the signed DETJ, which is what makes them the Cartesian matrices.
void element_stiffness(TMatriz& KE, const TVetorE& COORDX, const TVetorE& COORDY, int n, double E,
                       double NI, double h, double KAPPA, const TVetorE& GAUSS1,
                       const TVetorE& WGAUSS1, int NGAUSS1, const TVetorE& GAUSS2,
                       const TVetorE& WGAUSS2, int NGAUSS2) {
    const int m = 3 * n;
    TMatriz K1, K2, K1A, K2A, AUX, C, CS, INVJACOB, B1, B2;
    size_matrix(K1, m, m);
    size_matrix(K2, m, m);
    size_matrix(K1A, m, m);
    size_matrix(K2A, m, m);
    size_matrix(KE, m, m);
    size_matrix(AUX, m, 3);
    double DETJ = 0;

    TVetorE COEFX, COEFY;
    element_material(C, CS, E, NI);
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);

    // Bending, rule 1: K1 = sum w |DETJ| B1^T C B1, then times h^3/12.
    for (int J = 0; J < NGAUSS1; ++J) {
        for (int K = 0; K < NGAUSS1; ++K) {
            element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, GAUSS1[K], GAUSS1[J]);
            TMULTM(AUX, B1, C, m, 3, 3);
            MULTM(K1A, AUX, B1, m, 3, m);
            MMULTC(K1A, m, m, WGAUSS1[J] * WGAUSS1[K] * std::fabs(DETJ));
            ADDM(K1, K1, K1A, m, m);
        }
    }
    MMULTC(K1, m, m, std::pow(h, 3) / 12);

    // Assumed transverse shear, rule 2: K2 = sum w |DETJ| B2^T CS B2, then
    // times KAPPA h. Only the first two columns of AUX are used here.
    for (int J = 0; J < NGAUSS2; ++J) {
        for (int K = 0; K < NGAUSS2; ++K) {
            element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, GAUSS2[K], GAUSS2[J]);
            TMULTM(AUX, B2, CS, m, 2, 2);
            MULTM(K2A, AUX, B2, m, 2, m);
            MMULTC(K2A, m, m, WGAUSS2[J] * WGAUSS2[K] * std::fabs(DETJ));
            ADDM(K2, K2, K2A, m, m);
        }
    }
    MMULTC(K2, m, m, KAPPA * h);

    ADDM(KE, K1, K2, m, m);
}

void append_stiffness(TVetorI& KTL, TVetorI& KTC, TVetorE& KTV, int32_t& NNULL, const TMatriz& KE,
                      const TVetorI& nodes, int n) {
    const std::size_t block = 9 * static_cast<std::size_t>(n) * n;
    const std::size_t base = static_cast<std::size_t>(NNULL);
    if (KTL.size() < base + block) KTL.resize(base + block);
    if (KTC.size() < base + block) KTC.resize(base + block);
    if (KTV.size() < base + block) KTV.resize(base + block);
    std::size_t index = base;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            for (int p = 0; p < 3; ++p) {
                for (int q = 0; q < 3; ++q) {
                    KTL[index] = 3 * nodes[a] + p;
                    KTC[index] = 3 * nodes[b] + q;
                    KTV[index] = KE[3 * a + p][3 * b + q];
                    ++index;
                }
            }
        }
    }
    NNULL = static_cast<int32_t>(base + block);
}

// |DETJ| for the same reason as in the stiffness: a clockwise element gets the
// load shares of its counter-clockwise twin.
void add_distributed_load(TVetorE& PZ, const TVetorI& nodes, const TVetorE& COORDX,
                          const TVetorE& COORDY, int n, double g, const TVetorE& GAUSS1,
                          const TVetorE& WGAUSS1, int NGAUSS1) {
    TVetorE COEFX, COEFY, N;
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);
    for (int J = 0; J < NGAUSS1; ++J) {
        for (int K = 0; K < NGAUSS1; ++K) {
            const double CSI = GAUSS1[K], ETA = GAUSS1[J];
            const double DETJ = element_detj(COEFX, COEFY, n, CSI, ETA);
            shape_functions(N, n, CSI, ETA);
            for (int a = 0; a < n; ++a) {
                double& entry = PZ[3 * nodes[a]];
                entry = WGAUSS1[J] * WGAUSS1[K] * N[a] * g * std::fabs(DETJ) + entry;
            }
        }
    }
}

void element_node_results(TMatriz& STRAINS, TMatriz& FORCES, const TVetorE& VW,
                          const TVetorE& COORDX, const TVetorE& COORDY, int n, double E, double NI,
                          double h, double KAPPA) {
    const int m = 3 * n;
    TMatriz C, CS, INVJACOB, B1, B2;
    TVetorE COEFX, COEFY, VM(3, 0.0), VQ(2, 0.0);
    double DETJ = 0;
    element_material(C, CS, E, NI);
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);
    size_matrix(STRAINS, n, 5);
    size_matrix(FORCES, n, 5);
    for (int J = 0; J < n; ++J) {
        double CSI, ETA;
        node_natural(J, CSI, ETA);
        element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, CSI, ETA);
        MULTV(VM, B1, VW, 3, m);
        MULTV(VQ, B2, VW, 2, m);
        STRAINS[J] = {VM[0], VM[1], VM[2], VQ[0], VQ[1]};
        MULTV(VM, C, VM, 3, 3);
        MULTV(VQ, CS, VQ, 2, 2);
        VMULTC(VM, 3, std::pow(h, 3) / (-12));
        VMULTC(VQ, 2, h * KAPPA);
        FORCES[J] = {VM[0], VM[1], VM[2], VQ[0], VQ[1]};
    }
}

void element_force_rows(TMatriz& AUXMATRIZ_M, TMatriz& AUXMATRIZ_Q, const TVetorE& COORDX,
                        const TVetorE& COORDY, int n, double E, double NI, double h, double KAPPA,
                        double CSI, double ETA) {
    const int m = 3 * n;
    TMatriz C, CS, INVJACOB, B1, B2;
    double DETJ = 0;
    element_kinematics(DETJ, INVJACOB, B1, B2, C, CS, COORDX, COORDY, n, E, NI, CSI, ETA);
    size_matrix(AUXMATRIZ_M, 3, m);
    size_matrix(AUXMATRIZ_Q, 2, m);
    MULTM(AUXMATRIZ_M, C, B1, 3, 3, m);
    MMULTC(AUXMATRIZ_M, 3, m, std::pow(h, 3) / (-12));
    MULTM(AUXMATRIZ_Q, CS, B2, 2, 2, m);
    MMULTC(AUXMATRIZ_Q, 2, m, h * KAPPA);
}
