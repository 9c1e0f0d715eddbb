// Square plates under uniform load, assembled with the element kernels into
// the unassembled coordinate list, solved with the conjugate-gradient solver
// and compared with plate theory (Timoshenko & Woinowsky-Krieger; the Navier
// series of the Mindlin plate for simple supports).
#include "fem/kernel/element.h"
#include "numerics/Funcoes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Plate {
    double a = 1;    // side
    double h = 0.01; // thickness
    double E = 1e4;
    double nu = 0.3;
    double q = 1; // uniform load, along w
    double D() const { return E * h * h * h / (12 * (1 - nu * nu)); }
    double G() const { return E / (2 * (1 + nu)); }
};

// The square [0, a]^2 in nd x nd elements. Nodes on a (2nd+1)^2 lattice of
// half-element steps; the 4-node mesh uses the even lattice points only, the
// 8-node mesh every point but the element centres.
struct Mesh {
    int n = 0;
    TMatriz NOS;
    std::vector<TVetorI> ELEM;
    int centre = -1;
};

Mesh square_mesh(int nd, int n, double a) {
    Mesh m;
    m.n = n;
    const int L = 2 * nd + 1;
    std::vector<int> id(L * L, -1);
    for (int j = 0; j < L; ++j)
        for (int i = 0; i < L; ++i) {
            const bool corner = i % 2 == 0 && j % 2 == 0;
            const bool side = (i + j) % 2 == 1;
            if (corner || (n == quadratic_nodes && side)) {
                id[j * L + i] = static_cast<int>(m.NOS.size());
                m.NOS.push_back({a * i / (L - 1), a * j / (L - 1)});
            }
        }
    auto at = [&](int i, int j) { return id[j * L + i]; };
    for (int j = 0; j < nd; ++j)
        for (int i = 0; i < nd; ++i) {
            const int i0 = 2 * i, j0 = 2 * j;
            TVetorI el = {at(i0, j0), at(i0 + 2, j0), at(i0 + 2, j0 + 2), at(i0, j0 + 2)};
            if (n == quadratic_nodes) {
                el.insert(el.end(),
                          {at(i0 + 1, j0), at(i0 + 2, j0 + 1), at(i0 + 1, j0 + 2), at(i0, j0 + 1)});
            }
            m.ELEM.push_back(el);
        }
    m.centre = at(nd, nd); // nd even: a corner node at the plate centre
    return m;
}

enum class Support { simply_supported, clamped };

struct Result {
    double w_centre = 0;
    double mx_centre = 0;
    int iterations = 0;
};

Result analyse(const Plate& plate, int nd, int n, Support support) {
    const Mesh mesh = square_mesh(nd, n, plate.a);
    const int nnos = static_cast<int>(mesh.NOS.size());
    TVetorE GAUSS, WGAUSS;
    const int ng = gauss_points(n);
    gauss_rule(GAUSS, WGAUSS, ng);

    CoordIndices KTL, KTC;
    CoordValues KTV;
    TVetorE PZ(3 * nnos, 0.0);
    int32_t NNULL = 0;
    for (const TVetorI& el : mesh.ELEM) {
        TVetorE COORDX, COORDY;
        element_coordinates(COORDX, COORDY, mesh.NOS, el, n);
        TMatriz KE;
        element_stiffness(KE, COORDX, COORDY, n, plate.E, plate.nu, plate.h,
                          shear_correction_factor, GAUSS, WGAUSS, ng, GAUSS, WGAUSS, ng);
        append_stiffness(KTL, KTC, KTV, NNULL, KE, el, n);
        add_distributed_load(PZ, el, COORDX, COORDY, n, plate.q, GAUSS, WGAUSS, ng);
    }

    // Supports. Every boundary node has w = 0. The simple support is the
    // "hard" one of the Mindlin plate: the rotation whose vector lies along
    // the edge is free (the section turns about the edge), the one whose
    // vector is normal to the edge is fixed, since the edge stays straight:
    // theta_x (Rx, about x) on the edges x = 0 and x = a, theta_y (Ry) on
    // y = 0 and y = a. That is the support of the Navier series; the "soft"
    // support (w alone) gives a boundary layer in the twisting moment and a
    // somewhat larger deflection of thick plates. Clamped: all three fixed.
    std::vector<bool> fixed(3 * nnos, false);
    const double tol = 1e-9 * plate.a;
    for (int node = 0; node < nnos; ++node) {
        const double x = mesh.NOS[node][0], y = mesh.NOS[node][1];
        const bool on_x = std::fabs(x) < tol || std::fabs(x - plate.a) < tol;
        const bool on_y = std::fabs(y) < tol || std::fabs(y - plate.a) < tol;
        if (!on_x && !on_y) continue;
        fixed[3 * node] = true;
        if (support == Support::clamped || on_x) fixed[3 * node + 1] = true;
        if (support == Support::clamped || on_y) fixed[3 * node + 2] = true;
    }
    // As the analysis does it: a restrained DOF gets zero load and a zero row
    // and column; the solver leaves it at its start value.
    for (int d = 0; d < 3 * nnos; ++d)
        if (fixed[d]) PZ[d] = 0;
    for (int i = 0; i < NNULL; ++i)
        if (fixed[KTL[i]] || fixed[KTC[i]]) KTV[i] = 0;

    TVetorE RES(3 * nnos, 0.0);
    Result r;
    SOLVEGRADCONJ(RES, KTL, KTC, KTV, PZ, 3 * nnos, NNULL, 1e-10, [&r](const std::string& line) {
        if (line.rfind("Itera", 0) == 0) ++r.iterations;
    });

    r.w_centre = RES[3 * mesh.centre];
    // Centre moment: mean of the elements' own values at the centre node.
    int visits = 0;
    for (const TVetorI& el : mesh.ELEM) {
        for (int J = 0; J < n; ++J) {
            if (el[J] != mesh.centre) continue;
            TVetorE COORDX, COORDY, VW(3 * n);
            element_coordinates(COORDX, COORDY, mesh.NOS, el, n);
            for (int a = 0; a < n; ++a)
                for (int c = 0; c < 3; ++c)
                    VW[3 * a + c] = RES[3 * el[a] + c];
            TMatriz STRAINS, FORCES;
            element_node_results(STRAINS, FORCES, VW, COORDX, COORDY, n, plate.E, plate.nu, plate.h,
                                 shear_correction_factor);
            r.mx_centre += FORCES[J][0];
            ++visits;
        }
    }
    r.mx_centre /= visits;
    return r;
}

// Navier series of the simply supported (hard) Mindlin plate under uniform
// load at the centre: the Kirchhoff terms plus the shear terms. The bending
// moments of this plate equal those of the Kirchhoff plate.
void navier_centre(const Plate& p, double& w, double& mx, double& w_kirchhoff) {
    w = mx = w_kirchhoff = 0;
    for (int m = 1; m < 400; m += 2) {
        for (int k = 1; k < 400; k += 2) {
            const double sign = ((m + k) / 2 - 1) % 2 ? -1.0 : 1.0; // sin(m pi/2) sin(k pi/2)
            const double lambda = pi * pi * (m * m + k * k) / (p.a * p.a);
            const double load = 16 * p.q / (pi * pi * m * k);
            const double wb = load / (p.D() * lambda * lambda);
            w_kirchhoff += sign * wb;
            w += sign * (wb + load / (shear_correction_factor * p.G() * p.h * lambda));
            mx += sign * p.D() * wb * pi * pi * (m * m + p.nu * k * k) / (p.a * p.a);
        }
    }
}

class PlateValidation : public ::testing::Test {};

struct Order {
    const char* name;
    int n;
};
const Order orders[] = {{"4-node", linear_nodes}, {"8-node", quadratic_nodes}};

} // namespace

// The series reproduces the published coefficients, and its shear part is
// the Marcus-moment correction of the Mindlin plate:
// w = w_Kirchhoff + (Mx + My)/((1 + nu) KAPPA G h) at the centre.
TEST(NavierSeries, PublishedCoefficientsAndMindlinCorrection) {
    for (double h : {0.01, 0.1, 0.2}) {
        Plate p;
        p.h = h;
        double w, mx, wk;
        navier_centre(p, w, mx, wk);
        EXPECT_NEAR(wk * p.D() / (p.q * std::pow(p.a, 4)), 0.00406, 0.00406 * 1e-3);
        EXPECT_NEAR(mx / (p.q * p.a * p.a), 0.0479, 0.0479 * 1e-3);
        EXPECT_NEAR(w, wk + 2 * mx / ((1 + p.nu) * shear_correction_factor * p.G() * p.h),
                    1e-6 * w);
    }
}

namespace {

struct Case {
    const char* name;
    Support support;
    double h;
    // Iterations of the solve on the finest mesh (4-node, 8-node): a band
    // around what the preconditioned CG takes, not an exact count.
    int iterations_min[2], iterations_max[2];
    // Relative errors on the finest mesh must be below these (4-node, 8-node).
    double w_error_max[2], m_error_max[2];
};

// Errors over the meshes 4 x 4, 8 x 8, 16 x 16 must shrink at every step.
void check_case(const Case& c) {
    Plate p;
    p.h = c.h;
    double w_ref, m_ref, wk;
    if (c.support == Support::simply_supported) {
        navier_centre(p, w_ref, m_ref, wk);
    } else {
        // Clamped square plate, Kirchhoff theory: w = 0.00126 q a^4/D and
        // Mx = 0.0231 q a^2 at the centre in Timoshenko & Woinowsky-Krieger,
        // 0.00126532 and 0.0229051 to more digits (nu = 0.3). At h/a = 0.01 the
        // Mindlin deflection exceeds this by about 0.1 %.
        w_ref = 0.00126532 * p.q * std::pow(p.a, 4) / p.D();
        m_ref = 0.0229051 * p.q * p.a * p.a;
    }
    for (int o = 0; o < 2; ++o) {
        SCOPED_TRACE(std::string(c.name) + ", " + orders[o].name);
        double last_w = INFINITY, last_m = INFINITY;
        Result r;
        for (int nd : {4, 8, 16}) {
            r = analyse(p, nd, orders[o].n, c.support);
            const double ew = std::fabs(r.w_centre / w_ref - 1);
            const double em = std::fabs(r.mx_centre / m_ref - 1);
            EXPECT_LT(ew, last_w) << nd << " x " << nd;
            EXPECT_LT(em, last_m) << nd << " x " << nd;
            last_w = ew;
            last_m = em;
        }
        EXPECT_LT(last_w, c.w_error_max[o]);
        EXPECT_LT(last_m, c.m_error_max[o]);
        EXPECT_GE(r.iterations, c.iterations_min[o]);
        EXPECT_LE(r.iterations, c.iterations_max[o]);
    }
}

} // namespace

// Thin plate (h/a = 0.01) on hard simple supports, against the Mindlin series
// (0.05 % above the Kirchhoff deflection 0.00406 q a^4/D). The 8-node element
// is stiff on coarse meshes of thin plates (6 % low on 4 x 4, 57 % on 2 x 2):
// its 2 x 3 tying points per component leave it more shear constraints per
// element than MITC4 has; refinement removes it quickly.
TEST_F(PlateValidation, SimplySupportedThinPlate) {
    check_case({"simply supported, h/a 0.01",
                Support::simply_supported,
                0.01,
                {100, 270},
                {400, 1100},
                {2e-3, 1e-4},
                {2e-4, 3e-3}});
}

// Thick plates, where the shear deflection is 5 % (h/a = 0.1) and 21 %
// (h/a = 0.2) of the Kirchhoff deflection.
TEST_F(PlateValidation, SimplySupportedThickPlates) {
    check_case({"simply supported, h/a 0.1",
                Support::simply_supported,
                0.1,
                {20, 60},
                {80, 250},
                {2e-3, 1e-5},
                {2e-4, 3e-3}});
    check_case({"simply supported, h/a 0.2",
                Support::simply_supported,
                0.2,
                {20, 60},
                {80, 250},
                {1e-3, 1e-5},
                {2e-4, 3e-3}});
}

TEST_F(PlateValidation, ClampedThinPlate) {
    check_case({"clamped, h/a 0.01",
                Support::clamped,
                0.01,
                {80, 250},
                {320, 1000},
                {3e-3, 5e-3},
                {1e-2, 1e-2}});
}
