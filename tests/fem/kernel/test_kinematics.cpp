/*
 * Checks the element geometry and strain routines: the Gauss rule, the interpolation matrix MAA
 * and shape functions, and element_kinematics, which returns DETJ, INVJACOB, the curvature matrix
 * B1, the shear matrix B2 and the material matrices C and CS at one natural point. Each test
 * builds elements from the fixtures, evaluates them at the shared sample points through the at
 * helper, and compares the results with closed forms, finite differences or a renumbered twin.
 * Nodal vectors hold three entries per node in the order w, theta_x, theta_y, so node a owns
 * columns 3a to 3a + 2 of B1 and B2.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fixtures;

namespace {

// Outputs of element_kinematics at one point: B1 has 3 rows (kx, ky, kxy) and B2 has 2 rows (gxz,
// gyz), each with 3 n columns, 24 for the 8-node element.
struct PointValues {
    double DETJ;
    TMatriz INVJACOB, B1, B2, C, CS;
};

// E = 1 and nu = 0.3 by default, so tests that only look at geometry or B matrices need not pass a
// material.
PointValues at(const Element& e, double xi, double eta, double E = 1, double nu = 0.3) {
    PointValues p;
    element_kinematics(p.DETJ, p.INVJACOB, p.B1, p.B2, p.C, p.CS, e.x, e.y, e.n, E, nu, xi, eta);
    return p;
}

// The centre, the four corners, two mid-edge points, (0, -1) and (-1, 0.5), and three interior
// points off both axes, so every check also runs on the element boundary.
const double sample_points[][2] = {{0, 0},      {-1, -1},     {1, -1},    {1, 1},  {-1, 1},
                                   {0.3, -0.7}, {-0.55, 0.2}, {0.9, 0.4}, {0, -1}, {-1, 0.5}};

// Map x(xi, eta), y(xi, eta) through the shape functions, for finite differences.
void map_point(const Element& e, double xi, double eta, double& x, double& y) {
    TVetorE N;
    shape_functions(N, e.n, xi, eta);
    // Isoparametric map x = sum N_a x_a; on the 8-node element the mid-side nodes take part, so a
    // curved side is followed.
    x = y = 0;
    for (int a = 0; a < e.n; ++a) {
        x += N[a] * e.x[a];
        y += N[a] * e.y[a];
    }
}

} // namespace

// For each rule size, checks the sizes, exactness up to degree 2 ng - 1 and failure at degree 2
// ng, then the exact values of the 3-point rule and the rule size chosen for each element type.
TEST(GaussRule, PointsWeightsAndExactness) {
    for (int ng : {2, 3}) {
        TVetorE g, w;
        gauss_rule(g, w, ng);
        ASSERT_EQ(g.size(), static_cast<std::size_t>(ng));
        ASSERT_EQ(w.size(), static_cast<std::size_t>(ng));
        // Exact for every monomial up to degree 2 ng - 1, not beyond.
        for (int d = 0; d <= 2 * ng; ++d) {
            double sum = 0;
            for (int i = 0; i < ng; ++i)
                sum += w[i] * std::pow(g[i], d);
            // The integral of s^d over [-1, 1]: zero for odd d, 2 / (d + 1) for even d, e.g. 2/3
            // for d = 2.
            const double exact = d % 2 ? 0.0 : 2.0 / (d + 1);
            // Degree 2 ng is the first one a Gauss rule misses: with 2 points at +-1/sqrt(3), s^4
            // sums to 2/9 against the exact 2/5, a gap of about 0.18.
            if (d < 2 * ng)
                EXPECT_NEAR(sum, exact, 1e-15) << ng << " points, degree " << d;
            else
                EXPECT_GT(std::fabs(sum - exact), 1e-3) << ng << " points, degree " << d;
        }
    }
    TVetorE g, w;
    gauss_rule(g, w, 3);
    // EXPECT_EQ, not EXPECT_NEAR: the middle point must be exactly 0, the outer pair exactly
    // symmetric and the middle weight exactly 8/9.
    EXPECT_EQ(g[1], 0.0);
    EXPECT_EQ(g[0], -g[2]);
    EXPECT_EQ(w[1], 8.0 / 9.0);
    // The linear element is integrated with 2 x 2 points, the quadratic one with 3 x 3.
    EXPECT_EQ(gauss_points(linear_nodes), 2);
    EXPECT_EQ(gauss_points(quadratic_nodes), 3);
}

// MAA turns the nodal values of each monomial into that monomial's unit
// coefficient vector, and its columns are the shape functions.
TEST(ElementMaa, InterpolatesMonomialsAndMatchesShapeFunctions) {
    using Mono = double (*)(double, double);
    // Order 1, s, t, st, s^2, t^2, s^2 t, s t^2: the first four span the 4-node element, all eight
    // the 8-node one.
    const Mono monomials[8] = {
        [](double, double) { return 1.0; },           [](double s, double) { return s; },
        [](double, double t) { return t; },           [](double s, double t) { return s * t; },
        [](double s, double) { return s * s; },       [](double, double t) { return t * t; },
        [](double s, double t) { return s * s * t; }, [](double s, double t) { return s * t * t; }};
    for (int n : {linear_nodes, quadratic_nodes}) {
        TMatriz MAA;
        element_maa(MAA, n);
        ASSERT_EQ(MAA.size(), static_cast<std::size_t>(n));
        // The sum over nodes of MAA[row][a] times monomial k at node a must be 1 for row k and 0
        // otherwise, so MAA is the inverse of the table of monomial values at the nodes.
        for (int k = 0; k < n; ++k) {
            for (int row = 0; row < n; ++row) {
                double c = 0;
                for (int a = 0; a < n; ++a) {
                    double s, t;
                    node_natural(a, s, t);
                    c += MAA[row][a] * monomials[k](s, t);
                }
                EXPECT_NEAR(c, row == k ? 1.0 : 0.0, 1e-15) << "n " << n << " monomial " << k;
            }
        }
        // At each sample point N_a must equal the sum over k of MAA[k][a] times monomial k there.
        for (auto& pt : sample_points) {
            TVetorE N;
            shape_functions(N, n, pt[0], pt[1]);
            double unity = 0;
            for (int a = 0; a < n; ++a) {
                double from_maa = 0;
                for (int k = 0; k < n; ++k)
                    from_maa += MAA[k][a] * monomials[k](pt[0], pt[1]);
                EXPECT_NEAR(N[a], from_maa, 1e-15);
                unity += N[a];
            }
            // The shape functions sum to 1 because the constant monomial is interpolated exactly.
            EXPECT_NEAR(unity, 1.0, 1e-15);
        }
    }
}

// The rectangle from (1, 1) to (4, 3) maps as x = 2.5 + 1.5 xi, y = 2 + eta, so DETJ = 1.5 and
// INVJACOB = diag(1/1.5, 1) = diag(2/3, 1) at every point, for both node counts.
TEST(ElementKinematics, RectangleHasConstantJacobian) {
    for (int n : {linear_nodes, quadratic_nodes}) {
        const Element e = make_element("3 x 2", n, {{1, 1}, {4, 1}, {4, 3}, {1, 3}});
        for (auto& pt : sample_points) {
            const PointValues p = at(e, pt[0], pt[1]);
            EXPECT_NEAR(p.DETJ, 1.5, 1e-14);
            EXPECT_NEAR(p.INVJACOB[0][0], 2.0 / 3.0, 1e-14);
            EXPECT_NEAR(p.INVJACOB[0][1], 0.0, 1e-14);
            EXPECT_NEAR(p.INVJACOB[1][0], 0.0, 1e-14);
            EXPECT_NEAR(p.INVJACOB[1][1], 1.0, 1e-14);
        }
    }
}

TEST(ElementKinematics, MatrixLayoutsAndMaterial) {
    const Element e = make_element("q", quadratic_nodes, distorted_corners());
    const PointValues p = at(e, 0.2, -0.4, 200, 0.25);
    // 3 curvature rows and 2 shear rows, each 3 entries times 8 nodes = 24 columns.
    ASSERT_EQ(p.B1.size(), 3u);
    ASSERT_EQ(p.B1[0].size(), 24u);
    ASSERT_EQ(p.B2.size(), 2u);
    ASSERT_EQ(p.B2[1].size(), 24u);
    for (int a = 0; a < 8; ++a) {
        // Bending never sees the deflection; kx only theta_y, ky only theta_x.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(p.B1[r][3 * a], 0.0);
        // Row 0 (kx) has no theta_x column and row 1 (ky) no theta_y column.
        EXPECT_EQ(p.B1[0][3 * a + 1], 0.0);
        EXPECT_EQ(p.B1[1][3 * a + 2], 0.0);
    }
    // Plane-stress factor E / (1 - nu^2) = 200 / 0.9375; the twist term is (1 - nu) / 2 = 0.375
    // times it.
    const double f = 200 / (1 - 0.25 * 0.25);
    EXPECT_DOUBLE_EQ(p.C[0][0], f);
    EXPECT_DOUBLE_EQ(p.C[0][1], 0.25 * f);
    EXPECT_DOUBLE_EQ(p.C[1][0], 0.25 * f);
    EXPECT_DOUBLE_EQ(p.C[1][1], f);
    EXPECT_DOUBLE_EQ(p.C[2][2], 0.375 * f);
    EXPECT_EQ(p.C[0][2], 0.0);
    // CS is G = E / (2 (1 + nu)) = 200 / 2.5 = 80 on the diagonal, with no thickness or shear
    // correction factor in it.
    EXPECT_DOUBLE_EQ(p.CS[0][0], 80.0);
    EXPECT_DOUBLE_EQ(p.CS[1][1], 80.0);
    EXPECT_EQ(p.CS[0][1], 0.0);
    EXPECT_EQ(p.CS[1][0], 0.0);

    // E = 0 gives all-zero C and CS; nu = 1 divides by 1 - nu^2 = 0, and the routine returns a
    // non-finite C rather than failing.
    const PointValues zero = at(e, 0, 0, 0, 0.3);
    EXPECT_EQ(max_abs(zero.C), 0.0);
    EXPECT_EQ(max_abs(zero.CS), 0.0);
    const PointValues nu1 = at(e, 0, 0, 10, 1.0);
    EXPECT_FALSE(std::isfinite(nu1.C[0][0]));
}

// The assumed shear on the square (+-1, +-1) in closed form: tied values, not
// the plain interpolation.
TEST(ElementKinematics, AssumedShearOnTheUnitSquare) {
    // The square with corners at +-1 maps onto itself, so the Cartesian and natural derivatives
    // coincide and the shear entries can be written in closed form.
    for (int n : {linear_nodes, quadratic_nodes}) {
        const Element e = make_element("square", n, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
        for (auto& pt : sample_points) {
            const double s = pt[0], t = pt[1];
            const PointValues p = at(e, s, t);
            // For node 0 of the 4-node element, gxz takes -(1 - t)/4 from w and +(1 - t)/4 from
            // theta_y, and gyz takes -(1 - s)/4 from theta_x; at t = -1 these are -1/2 and 1/2, at
            // t = 1 both vanish. Hence gxz = w,x + theta_y and gyz = w,y - theta_x.
            if (n == linear_nodes) {
                EXPECT_NEAR(p.B2[0][0], -(1 - t) / 4, 1e-15);
                EXPECT_NEAR(p.B2[0][2], (1 - t) / 4, 1e-15);
                EXPECT_NEAR(p.B2[1][1], -(1 - s) / 4, 1e-15);
            } else {
                // At the centre s = t = 0 the quadratic gxz entry for theta_y at node 0 is
                // (1)(-2/3)/4 = -1/6.
                EXPECT_NEAR(p.B2[0][2], (1 - t) * (s * t - t - 2.0 / 3.0) / 4, 1e-15);
                EXPECT_NEAR(p.B2[1][1], -(1 - s) * (s * t - s - 2.0 / 3.0) / 4, 1e-15);
            }
        }
    }
}

// Rigid-body states strain nothing, on straight, distorted and curved
// elements, numbered either way round.
TEST(ElementKinematics, RigidBodyStatesGiveNoStrain) {
    // A translation, w = x with theta_y = -1, and w = y with theta_x = 1: each has zero curvature
    // and, with the signs above, zero shear.
    const Field states[] = {
        [](double, double, double& w, double& tx, double& ty) { w = 1, tx = 0, ty = 0; },
        [](double x, double, double& w, double& tx, double& ty) { w = x, tx = 0, ty = -1; },
        [](double, double y, double& w, double& tx, double& ty) { w = y, tx = 1, ty = 0; },
    };
    for (const Element& base : sample_elements()) {
        // Each element is tested as given and with its nodes renumbered clockwise.
        for (const Element& e : {base, renumbered(base, clockwise_order(base.n))}) {
            for (const Field& f : states) {
                const TVetorE v = nodal_vector(e, f);
                for (auto& pt : sample_points) {
                    const PointValues p = at(e, pt[0], pt[1]);
                    for (double k : mat_vec(p.B1, v))
                        EXPECT_NEAR(k, 0, 1e-13) << e.name;
                    for (double g : mat_vec(p.B2, v))
                        EXPECT_NEAR(g, 0, 1e-13) << e.name;
                }
            }
        }
    }
}

// Sign conventions: theta_x = y bends about x (ky = 1), theta_y = x gives
// kx = -1, theta_x = x twists (kxy = 1).
TEST(ElementKinematics, CurvatureSigns) {
    // A rotation field and the curvatures (kx, ky, kxy) it must give everywhere.
    struct Case {
        Field f;
        double k[3];
    };
    // kx = -d theta_y / dx, ky = d theta_x / dy, and kxy gets d theta_x / dx with a plus sign.
    const Case cases[] = {
        {[](double, double y, double& w, double& tx, double& ty) { w = 0, tx = y, ty = 0; },
         {0, 1, 0}},
        {[](double x, double, double& w, double& tx, double& ty) { w = 0, tx = 0, ty = x; },
         {-1, 0, 0}},
        {[](double x, double, double& w, double& tx, double& ty) { w = 0, tx = x, ty = 0; },
         {0, 0, 1}},
    };
    for (const Element& e : sample_elements()) {
        for (const Case& c : cases) {
            const TVetorE v = nodal_vector(e, c.f);
            for (auto& pt : sample_points) {
                const TVetorE k = mat_vec(at(e, pt[0], pt[1]).B1, v);
                for (int r = 0; r < 3; ++r)
                    EXPECT_NEAR(k[r], c.k[r], 1e-12) << e.name;
            }
        }
    }
}

// Element-level patch states on straight-sided elements: a quadratic
// deflection with matching rotations gives its constant curvatures and no
// shear; w = x with no rotation a constant unit shear gxz.
TEST(ElementKinematics, ConstantCurvatureAndConstantShearStates) {
    // Runs on every sample element except the curved one, in both numberings.
    for (const Element& base : sample_elements()) {
        if (base.name == "quadratic curved") continue; // not exact on a curved map
        for (const Element& e : {base, renumbered(base, clockwise_order(base.n))}) {
            // Linear rotations: exact curvatures on every straight-sided element.
            const TVetorE bend = nodal_vector(e, constant_curvature(0.7, -0.4, 0.25));
            const TVetorE shear = nodal_vector(e, [](double x, double, double& w, double& tx,
                                                     double& ty) { w = x, tx = 0, ty = 0; });
            for (auto& pt : sample_points) {
                const PointValues p = at(e, pt[0], pt[1]);
                const TVetorE k = mat_vec(p.B1, bend);
                EXPECT_NEAR(k[0], 0.7, 1e-12) << e.name;
                EXPECT_NEAR(k[1], -0.4, 1e-12) << e.name;
                // The third argument 0.25 comes back doubled as kxy = 0.5; the patch test relies
                // on the same factor 2.
                EXPECT_NEAR(k[2], 0.5, 1e-12) << e.name;
                // Only elements flagged constant_moment_exact are required to keep the bending
                // state free of shear.
                if (e.constant_moment_exact) {
                    for (double g : mat_vec(p.B2, bend))
                        EXPECT_NEAR(g, 0, 1e-12) << e.name;
                }
                // w = x with no rotation gives gxz = w,x = 1 and gyz = 0.
                const TVetorE g = mat_vec(p.B2, shear);
                EXPECT_NEAR(g[0], 1, 1e-12) << e.name;
                EXPECT_NEAR(g[1], 0, 1e-12) << e.name;
            }
        }
    }
}

// A clockwise element has a negative DETJ and still the true Cartesian
// matrices: those of its counter-clockwise twin at the same physical point,
// with the columns following the renumbering.
TEST(ElementKinematics, ClockwiseElementKeepsCartesianMatrices) {
    for (const Element& e : sample_elements()) {
        const std::vector<int> order = clockwise_order(e.n);
        const Element cw = renumbered(e, order);
        for (auto& pt : sample_points) {
            const PointValues a = at(cw, pt[0], pt[1]);
            // The counter-clockwise twin is evaluated at (eta, xi), which reaches the same
            // physical point as (xi, eta) on the clockwise element.
            const PointValues b = at(e, pt[1], pt[0]);
            EXPECT_LT(a.DETJ, 0) << e.name;
            EXPECT_NEAR(a.DETJ, -b.DETJ, 1e-13) << e.name;
            // Exchanging xi and eta swaps the rows of the Jacobian, so the
            // columns of its inverse.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    EXPECT_NEAR(a.INVJACOB[i][j], b.INVJACOB[i][1 - j], 1e-13) << e.name;
            // Column block a2 of the clockwise matrices must equal block order[a2] of the twin's,
            // each in the same w, theta_x, theta_y order.
            for (int r = 0; r < 3; ++r)
                for (int a2 = 0; a2 < e.n; ++a2)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(a.B1[r][3 * a2 + c], b.B1[r][3 * order[a2] + c], 1e-12)
                            << e.name;
            for (int r = 0; r < 2; ++r)
                for (int a2 = 0; a2 < e.n; ++a2)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(a.B2[r][3 * a2 + c], b.B2[r][3 * order[a2] + c], 1e-12)
                            << e.name;
        }
    }
}

// DETJ is the exact determinant of the map, also on curved sides away from
// the element axes; INVJACOB is its inverse.
TEST(ElementKinematics, JacobianOfCurvedMap) {
    const Element e = element_named("quadratic curved");
    // Central differences with step 1e-6; the map is at most quadratic in s and in t separately,
    // so only rounding separates them from the exact derivatives.
    const double d = 1e-6;
    for (auto& pt : sample_points) {
        const double s = pt[0], t = pt[1];
        double xp, yp, xm, ym;
        map_point(e, s + d, t, xp, yp);
        map_point(e, s - d, t, xm, ym);
        const double x_s = (xp - xm) / (2 * d), y_s = (yp - ym) / (2 * d);
        map_point(e, s, t + d, xp, yp);
        map_point(e, s, t - d, xm, ym);
        const double x_t = (xp - xm) / (2 * d), y_t = (yp - ym) / (2 * d);
        const PointValues p = at(e, s, t);
        // The Jacobian determinant x_s y_t - x_t y_s.
        EXPECT_NEAR(p.DETJ, x_s * y_t - x_t * y_s, 1e-8);
        // INVJACOB times the Jacobian [[x_s, y_s], [x_t, y_t]] is the identity.
        EXPECT_NEAR(p.INVJACOB[0][0] * x_s + p.INVJACOB[0][1] * x_t, 1, 1e-8);
        EXPECT_NEAR(p.INVJACOB[0][0] * y_s + p.INVJACOB[0][1] * y_t, 0, 1e-8);
        EXPECT_NEAR(p.INVJACOB[1][0] * x_s + p.INVJACOB[1][1] * x_t, 0, 1e-8);
        EXPECT_NEAR(p.INVJACOB[1][0] * y_s + p.INVJACOB[1][1] * y_t, 1, 1e-8);
    }
    // A quadratic element with straight sides has the map of its corners.
    const Element q = element_named("quadratic distorted");
    const Element l = element_named("linear distorted");
    TVetorE cx, cy;
    // The last four map coefficients of a straight-sided 8-node element vanish, leaving the
    // bilinear map of its corners, so its DETJ matches the 4-node element's at every point.
    element_coefficients(cx, cy, q.x, q.y, q.n);
    for (int k = 4; k < 8; ++k) {
        EXPECT_NEAR(cx[k], 0, 1e-15);
        EXPECT_NEAR(cy[k], 0, 1e-15);
    }
    for (auto& pt : sample_points)
        EXPECT_NEAR(at(q, pt[0], pt[1]).DETJ, at(l, pt[0], pt[1]).DETJ, 1e-14);
}

TEST(ElementKinematics, DegenerateElementGivesNonFiniteValues) {
    // All four nodes lie on y = 0, so every y derivative is zero and DETJ is exactly 0.
    const Element e = make_element("flat", linear_nodes, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    const PointValues p = at(e, 0.1, 0.2);
    EXPECT_EQ(p.DETJ, 0.0);
    // Passes when at least one entry of INVJACOB is infinite or NaN, since the inverse divides by
    // the zero determinant.
    EXPECT_FALSE(std::isfinite(p.INVJACOB[0][0]) && std::isfinite(p.INVJACOB[1][1]) &&
                 std::isfinite(p.INVJACOB[0][1]) && std::isfinite(p.INVJACOB[1][0]));
}
