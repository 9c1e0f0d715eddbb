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

namespace {

// KACC (m x m) += (B^T D B) w for the R x m matrix B of one point and the
// R x R constitutive matrix D, with the sums of TMULTM, MULTM, MMULTC and ADDM:
// AUX = B^T D and then AUX B, each entry from 0 in ascending order of the
// summation index; the product times w is added to the running sum.
template <int R>
void add_point(double KACC[max_element_dofs][max_element_dofs], const double B[][max_element_dofs],
               const double D[R][R], int m, double w) {
    double AUX[max_element_dofs][R];
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < R; ++j)
            AUX[i][j] = 0.0;
        for (int k = 0; k < R; ++k) {
            const double a = B[k][i];
            for (int j = 0; j < R; ++j)
                AUX[i][j] = a * D[k][j] + AUX[i][j];
        }
    }
    for (int i = 0; i < m; ++i) {
        double row[max_element_dofs];
        for (int j = 0; j < m; ++j)
            row[j] = 0.0;
        for (int k = 0; k < R; ++k) {
            const double a = AUX[i][k];
            const double* b = B[k];
            for (int j = 0; j < m; ++j)
                row[j] = a * b[j] + row[j];
        }
        double* acc = KACC[i];
        for (int j = 0; j < m; ++j)
            acc[j] = acc[j] + row[j] * w;
    }
}

} // namespace

// Integration weight of a point: w_J w_K |DETJ|. The absolute value makes a
// clockwise element (DETJ < 0) store the same stiffness and load shares as
// its counter-clockwise twin instead of their negatives; INVJACOB, B1 and B2
// keep the signed DETJ, which is what makes them the Cartesian matrices.
void element_stiffness(double KE[max_element_dofs][max_element_dofs], const double* COORDX,
                       const double* COORDY, int n, double E, double NI, double h, double KAPPA,
                       const double* GAUSS1, const double* WGAUSS1, int NGAUSS1,
                       const double* GAUSS2, const double* WGAUSS2, int NGAUSS2) {
    const int m = 3 * n;
    double K1[max_element_dofs][max_element_dofs], K2[max_element_dofs][max_element_dofs];
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            K1[i][j] = K2[i][j] = 0.0;
    double C[3][3], CS[2][2], COEFX[max_element_nodes], COEFY[max_element_nodes];
    double DETJ = 0, INVJACOB[2][2], B1[3][max_element_dofs], B2[2][max_element_dofs];
    element_material(C, CS, E, NI);
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);

    // Bending, rule 1: K1 = sum w |DETJ| B1^T C B1, then times h^3/12.
    for (int J = 0; J < NGAUSS1; ++J) {
        for (int K = 0; K < NGAUSS1; ++K) {
            element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, GAUSS1[K], GAUSS1[J]);
            add_point<3>(K1, B1, C, m, WGAUSS1[J] * WGAUSS1[K] * std::fabs(DETJ));
        }
    }
    const double bending = std::pow(h, 3) / 12;

    // Assumed transverse shear, rule 2: K2 = sum w |DETJ| B2^T CS B2, then
    // times KAPPA h.
    for (int J = 0; J < NGAUSS2; ++J) {
        for (int K = 0; K < NGAUSS2; ++K) {
            element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, GAUSS2[K], GAUSS2[J]);
            add_point<2>(K2, B2, CS, m, WGAUSS2[J] * WGAUSS2[K] * std::fabs(DETJ));
        }
    }
    const double shear = KAPPA * h;

    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            KE[i][j] = K1[i][j] * bending + K2[i][j] * shear;
}

void element_stiffness(TMatriz& KE, const TVetorE& COORDX, const TVetorE& COORDY, int n, double E,
                       double NI, double h, double KAPPA, const TVetorE& GAUSS1,
                       const TVetorE& WGAUSS1, int NGAUSS1, const TVetorE& GAUSS2,
                       const TVetorE& WGAUSS2, int NGAUSS2) {
    const int m = 3 * n;
    double ke[max_element_dofs][max_element_dofs];
    element_stiffness(ke, COORDX.data(), COORDY.data(), n, E, NI, h, KAPPA, GAUSS1.data(),
                      WGAUSS1.data(), NGAUSS1, GAUSS2.data(), WGAUSS2.data(), NGAUSS2);
    KE.assign(m, TVetorE());
    for (int i = 0; i < m; ++i)
        KE[i].assign(ke[i], ke[i] + m);
}

void write_stiffness_block(int32_t* KTL, int32_t* KTC, double* KTV,
                           const double KE[max_element_dofs][max_element_dofs],
                           const int32_t* nodes, int n) {
    std::size_t index = 0;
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
}

void append_stiffness(CoordIndices& KTL, CoordIndices& KTC, CoordValues& KTV, int32_t& NNULL,
                      const TMatriz& KE, const TVetorI& nodes, int n) {
    const std::size_t block = 9 * static_cast<std::size_t>(n) * n;
    const std::size_t base = static_cast<std::size_t>(NNULL);
    // Entries before the block that the arrays lack are zeros; the block
    // itself is written in full below.
    auto grow = [base, block](auto& v) {
        if (v.size() < base) v.resize(base, 0);
        if (v.size() < base + block) v.resize(base + block);
    };
    grow(KTL);
    grow(KTC);
    grow(KTV);
    double ke[max_element_dofs][max_element_dofs];
    for (int i = 0; i < 3 * n; ++i)
        for (int j = 0; j < 3 * n; ++j)
            ke[i][j] = KE[i][j];
    write_stiffness_block(KTL.data() + base, KTC.data() + base, KTV.data() + base, ke, nodes.data(),
                          n);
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
