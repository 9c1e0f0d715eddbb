// Element kinematics of the 4-node and 8-node plate elements: Gauss rules,
// shape functions, geometry map, Jacobian, bending and assumed-shear
// strain-displacement matrices. DOF order and strain signs: see element.h.
#include "fem/kernel/element.h"

#include <cassert>
#include <cmath>

namespace {

// Natural coordinates of the local nodes, corners first.
constexpr double node_xi[8] = {-1, 1, 1, -1, 0, 1, 0, -1};
constexpr double node_eta[8] = {-1, -1, 1, 1, -1, 0, 1, 0};

// MAA of both orders (see element_maa), rows monomials, columns local nodes.
constexpr double maa_quadratic[8][8] = {{-0.25, -0.25, -0.25, -0.25, 0.5, 0.5, 0.5, 0.5},
                                        {0, 0, 0, 0, 0, 0.5, 0, -0.5},
                                        {0, 0, 0, 0, -0.5, 0, 0.5, 0},
                                        {0.25, -0.25, 0.25, -0.25, 0, 0, 0, 0},
                                        {0.25, 0.25, 0.25, 0.25, -0.5, 0, -0.5, 0},
                                        {0.25, 0.25, 0.25, 0.25, 0, -0.5, 0, -0.5},
                                        {-0.25, -0.25, 0.25, 0.25, 0.5, 0, -0.5, 0},
                                        {-0.25, 0.25, 0.25, -0.25, 0, -0.5, 0, 0.5}};
constexpr double maa_linear[4][4] = {{0.25, 0.25, 0.25, 0.25},
                                     {-0.25, 0.25, 0.25, -0.25},
                                     {-0.25, -0.25, 0.25, 0.25},
                                     {0.25, -0.25, 0.25, -0.25}};

// Shape functions and their natural derivatives at (s, t) = (xi, eta).
void shape_and_derivatives(double N[8], double dNs[8], double dNt[8], int n, double s, double t) {
    if (n == quadratic_nodes) {
        for (int a = 0; a < 4; ++a) {
            const double sa = node_xi[a], ta = node_eta[a];
            N[a] = (1 + s * sa) * (1 + t * ta) * (s * sa + t * ta - 1) / 4;
            dNs[a] = sa * (1 + t * ta) * (2 * s * sa + t * ta) / 4;
            dNt[a] = ta * (1 + s * sa) * (s * sa + 2 * t * ta) / 4;
        }
        for (int a = 4; a < 8; ++a) {
            const double sa = node_xi[a], ta = node_eta[a];
            if (sa == 0) { // nodes 4 and 6, on the sides eta = -1 and eta = 1
                N[a] = (1 - s * s) * (1 + t * ta) / 2;
                dNs[a] = -s * (1 + t * ta);
                dNt[a] = ta * (1 - s * s) / 2;
            } else { // nodes 5 and 7, on the sides xi = 1 and xi = -1
                N[a] = (1 + s * sa) * (1 - t * t) / 2;
                dNs[a] = sa * (1 - t * t) / 2;
                dNt[a] = -t * (1 + s * sa);
            }
        }
    } else {
        for (int a = 0; a < 4; ++a) {
            const double sa = node_xi[a], ta = node_eta[a];
            N[a] = (1 + sa * s) * (1 + ta * t) / 4;
            dNs[a] = sa * (1 + ta * t) / 4;
            dNt[a] = ta * (1 + sa * s) / 4;
        }
    }
}

// Natural derivatives of the polynomial with coefficients c (x or y of the map).
void map_derivatives(const double* c, int n, double s, double t, double& d_s, double& d_t) {
    if (n == quadratic_nodes) {
        d_s = c[1] + c[3] * t + 2 * c[4] * s + 2 * c[6] * s * t + c[7] * t * t;
        d_t = c[2] + c[3] * s + 2 * c[5] * t + c[6] * s * s + 2 * c[7] * s * t;
    } else {
        d_s = c[1] + c[3] * t;
        d_t = c[2] + c[3] * s;
    }
}

// Covariant transverse shear strains of the plain interpolation at (s, t), as
// rows over the element DOFs:
//   e_xi  = sum dN_a/dxi  w_a - y_xi  N_a theta_x_a + x_xi  N_a theta_y_a,
//   e_eta = sum dN_a/deta w_a - y_eta N_a theta_x_a + x_eta N_a theta_y_a,
// that is x_xi gxz + y_xi gyz and x_eta gxz + y_eta gyz.
void covariant_shear(double e_xi[24], double e_eta[24], const double* COEFX, const double* COEFY,
                     int n, double s, double t) {
    double N[8], dNs[8], dNt[8];
    shape_and_derivatives(N, dNs, dNt, n, s, t);
    double x_s, x_t, y_s, y_t;
    map_derivatives(COEFX, n, s, t, x_s, x_t);
    map_derivatives(COEFY, n, s, t, y_s, y_t);
    for (int a = 0; a < n; ++a) {
        e_xi[3 * a] = dNs[a];
        e_xi[3 * a + 1] = -y_s * N[a];
        e_xi[3 * a + 2] = x_s * N[a];
        e_eta[3 * a] = dNt[a];
        e_eta[3 * a + 1] = -y_t * N[a];
        e_eta[3 * a + 2] = x_t * N[a];
    }
}

// Assumed covariant shear strains at (s, t), interpolated from tying points.
void assumed_shear(double et_xi[24], double et_eta[24], const double* COEFX, const double* COEFY,
                   int n, double s, double t) {
    const int m = 3 * n;
    double e_xi[24], e_eta[24], unused[24];
    if (n == quadratic_nodes) {
        // e_xi tied at xi = -+1/sqrt3 (linear in xi) times eta = -1, 0, 1
        // (quadratic in eta); e_eta the same with xi and eta exchanged.
        const double r3 = std::sqrt(3.0);
        const double tie_lin[2] = {-1 / r3, 1 / r3};
        const double tie_quad[3] = {-1, 0, 1};
        const double p_s[2] = {0.5 * (1 - r3 * s), 0.5 * (1 + r3 * s)};
        const double p_t[2] = {0.5 * (1 - r3 * t), 0.5 * (1 + r3 * t)};
        const double q_s[3] = {0.5 * s * (s - 1), 1 - s * s, 0.5 * s * (s + 1)};
        const double q_t[3] = {0.5 * t * (t - 1), 1 - t * t, 0.5 * t * (t + 1)};
        for (int k = 0; k < m; ++k)
            et_xi[k] = et_eta[k] = 0;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 3; ++j) {
                covariant_shear(e_xi, unused, COEFX, COEFY, n, tie_lin[i], tie_quad[j]);
                const double f = p_s[i] * q_t[j];
                for (int k = 0; k < m; ++k)
                    et_xi[k] += f * e_xi[k];
                covariant_shear(unused, e_eta, COEFX, COEFY, n, tie_quad[j], tie_lin[i]);
                const double g = q_s[j] * p_t[i];
                for (int k = 0; k < m; ++k)
                    et_eta[k] += g * e_eta[k];
            }
        }
    } else {
        // MITC4: e_xi tied at A = (0, -1) and C = (0, 1), e_eta at D = (-1, 0)
        // and B = (1, 0).
        double e_a[24], e_c[24], e_d[24], e_b[24];
        covariant_shear(e_a, unused, COEFX, COEFY, n, 0, -1);
        covariant_shear(e_c, unused, COEFX, COEFY, n, 0, 1);
        covariant_shear(unused, e_d, COEFX, COEFY, n, -1, 0);
        covariant_shear(unused, e_b, COEFX, COEFY, n, 1, 0);
        for (int k = 0; k < m; ++k) {
            et_xi[k] = 0.5 * (1 - t) * e_a[k] + 0.5 * (1 + t) * e_c[k];
            et_eta[k] = 0.5 * (1 - s) * e_d[k] + 0.5 * (1 + s) * e_b[k];
        }
    }
}

} // namespace

int gauss_points(int n) {
    return n == quadratic_nodes ? 3 : 2;
}

void gauss_rule(TVetorE& GAUSS, TVetorE& WGAUSS, int NGAUSS) {
    if (NGAUSS == 3) {
        const double root = std::pow(0.6, 0.5);
        GAUSS = {-root, 0, root};
        WGAUSS = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    } else {
        assert(NGAUSS == 2);
        const double root = std::pow(3.0, 0.5);
        GAUSS = {-1 / root, 1 / root};
        WGAUSS = {1, 1};
    }
}

void node_natural(int a, double& CSI, double& ETA) {
    assert(a >= 0 && a < 8);
    CSI = node_xi[a];
    ETA = node_eta[a];
}

void element_maa(TMatriz& MAA, int n) {
    assert(n == linear_nodes || n == quadratic_nodes);
    const double* table = n == quadratic_nodes ? &maa_quadratic[0][0] : &maa_linear[0][0];
    MAA.assign(n, TVetorE(n, 0.0));
    for (int i = 0; i < n; ++i)
        MAA[i].assign(table + i * n, table + (i + 1) * n);
}

void shape_functions(TVetorE& N, int n, double CSI, double ETA) {
    double v[8], ds[8], dt[8];
    shape_and_derivatives(v, ds, dt, n, CSI, ETA);
    N.assign(v, v + n);
}

void element_coordinates(TVetorE& COORDX, TVetorE& COORDY, const TMatriz& NOS, const TVetorI& nodes,
                         int n) {
    COORDX.assign(n, 0.0);
    COORDY.assign(n, 0.0);
    for (int a = 0; a < n; ++a) {
        COORDX[a] = NOS[nodes[a]][0];
        COORDY[a] = NOS[nodes[a]][1];
    }
}

void element_coefficients(double COEFX[max_element_nodes], double COEFY[max_element_nodes],
                          const double* COORDX, const double* COORDY, int n) {
    assert(n == linear_nodes || n == quadratic_nodes);
    const double* table = n == quadratic_nodes ? &maa_quadratic[0][0] : &maa_linear[0][0];
    // The sums of MULTV: from 0, ascending over the nodes.
    for (int i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        for (int j = 0; j < n; ++j) {
            x = table[i * n + j] * COORDX[j] + x;
            y = table[i * n + j] * COORDY[j] + y;
        }
        COEFX[i] = x;
        COEFY[i] = y;
    }
}

void element_coefficients(TVetorE& COEFX, TVetorE& COEFY, const TVetorE& COORDX,
                          const TVetorE& COORDY, int n) {
    double cx[max_element_nodes], cy[max_element_nodes];
    element_coefficients(cx, cy, COORDX.data(), COORDY.data(), n);
    COEFX.assign(cx, cx + n);
    COEFY.assign(cy, cy + n);
}

void element_material(double C[3][3], double CS[2][2], double E, double NI) {
    // Every entry is scaled, zeros included: nu = 1 makes them NaN as well.
    const double scale = E / (1 - NI * NI);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[i][j] = (i == j ? 1.0 : 0.0) * scale;
    C[0][1] = NI * scale;
    C[1][0] = NI * scale;
    C[2][2] = ((1 - NI) * 0.5) * scale;
    const double G = E / ((NI + 1) * 2);
    CS[0][0] = G;
    CS[0][1] = 0;
    CS[1][0] = 0;
    CS[1][1] = G;
}

void element_material(TMatriz& C, TMatriz& CS, double E, double NI) {
    double c[3][3], cs[2][2];
    element_material(c, cs, E, NI);
    C.assign(3, TVetorE());
    for (int i = 0; i < 3; ++i)
        C[i].assign(c[i], c[i] + 3);
    CS.assign(2, TVetorE());
    for (int i = 0; i < 2; ++i)
        CS[i].assign(cs[i], cs[i] + 2);
}

double element_detj(const TVetorE& COEFX, const TVetorE& COEFY, int n, double CSI, double ETA) {
    double x_s, x_t, y_s, y_t;
    map_derivatives(COEFX.data(), n, CSI, ETA, x_s, x_t);
    map_derivatives(COEFY.data(), n, CSI, ETA, y_s, y_t);
    return x_s * y_t - x_t * y_s;
}

void element_point(double& DETJ, double INVJACOB[2][2], double B1[3][max_element_dofs],
                   double B2[2][max_element_dofs], const double* COEFX, const double* COEFY, int n,
                   double CSI, double ETA) {
    const int m = 3 * n;

    // Jacobian [[x_xi, y_xi], [x_eta, y_eta]] and its inverse in closed form;
    // DETJ keeps its sign so that INVJACOB is the true inverse on a clockwise
    // element too.
    double x_s, x_t, y_s, y_t;
    map_derivatives(COEFX, n, CSI, ETA, x_s, x_t);
    map_derivatives(COEFY, n, CSI, ETA, y_s, y_t);
    DETJ = x_s * y_t - x_t * y_s;
    INVJACOB[0][0] = y_t / DETJ;
    INVJACOB[0][1] = -y_s / DETJ;
    INVJACOB[1][0] = -x_t / DETJ;
    INVJACOB[1][1] = x_s / DETJ;

    // Bending: kx = -dthy/dx, ky = dthx/dy, kxy = dthx/dx - dthy/dy.
    double N[8], dNs[8], dNt[8];
    shape_and_derivatives(N, dNs, dNt, n, CSI, ETA);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < m; ++k)
            B1[r][k] = 0.0;
    for (int a = 0; a < n; ++a) {
        const double AUXX = INVJACOB[0][0] * dNs[a] + INVJACOB[0][1] * dNt[a];
        const double AUXY = INVJACOB[1][0] * dNs[a] + INVJACOB[1][1] * dNt[a];
        B1[0][3 * a + 2] = -AUXX;
        B1[1][3 * a + 1] = AUXY;
        B1[2][3 * a + 1] = AUXX;
        B1[2][3 * a + 2] = -AUXY;
    }

    // Assumed shear: covariant strains to (gxz, gyz) with INVJACOB at the point.
    double et_xi[24], et_eta[24];
    assumed_shear(et_xi, et_eta, COEFX, COEFY, n, CSI, ETA);
    for (int k = 0; k < m; ++k) {
        B2[0][k] = INVJACOB[0][0] * et_xi[k] + INVJACOB[0][1] * et_eta[k];
        B2[1][k] = INVJACOB[1][0] * et_xi[k] + INVJACOB[1][1] * et_eta[k];
    }
}

void element_point(double& DETJ, TMatriz& INVJACOB, TMatriz& B1, TMatriz& B2, const TVetorE& COEFX,
                   const TVetorE& COEFY, int n, double CSI, double ETA) {
    const int m = 3 * n;
    double inv[2][2], b1[3][max_element_dofs], b2[2][max_element_dofs];
    element_point(DETJ, inv, b1, b2, COEFX.data(), COEFY.data(), n, CSI, ETA);
    INVJACOB.assign(2, TVetorE());
    for (int r = 0; r < 2; ++r)
        INVJACOB[r].assign(inv[r], inv[r] + 2);
    B1.assign(3, TVetorE());
    for (int r = 0; r < 3; ++r)
        B1[r].assign(b1[r], b1[r] + m);
    B2.assign(2, TVetorE());
    for (int r = 0; r < 2; ++r)
        B2[r].assign(b2[r], b2[r] + m);
}

void element_kinematics(double& DETJ, TMatriz& INVJACOB, TMatriz& B1, TMatriz& B2, TMatriz& C,
                        TMatriz& CS, const TVetorE& COORDX, const TVetorE& COORDY, int n, double E,
                        double NI, double CSI, double ETA) {
    TVetorE COEFX, COEFY;
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);
    element_material(C, CS, E, NI);
    element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, CSI, ETA);
}
