/*
 * Checks how a uniform pressure is spread to nodal deflection loads by add_distributed_load, and
 * how element_node_results and element_force_rows turn a nodal vector into strains and internal
 * forces. load_shares places one element on global nodes 0 to n - 1, so its output is the per-node
 * w share. The force tests compare against closed forms for constant curvature and shear states
 * and against each other at the element nodes.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace fixtures;

namespace {

// The w shares of one element alone, nodes numbered 0 .. n-1.
TVetorE load_shares(const Element& e, double g) {
    TVetorE gp, wp;
    const int ng = gauss_points(e.n);
    gauss_rule(gp, wp, ng);
    // Zero-filled with 3 entries per node, since add_distributed_load adds onto what is there.
    TVetorE PZ(3 * e.n, 0.0);
    TVetorI nodes(e.n);
    std::iota(nodes.begin(), nodes.end(), 0);
    add_distributed_load(PZ, nodes, e.x, e.y, e.n, g, gp, wp, ng);
    // A pressure only loads deflection entries; both rotation entries of every node must stay
    // exactly 0.
    for (int a = 0; a < e.n; ++a) {
        EXPECT_EQ(PZ[3 * a + 1], 0.0);
        EXPECT_EQ(PZ[3 * a + 2], 0.0);
    }
    TVetorE w(e.n);
    for (int a = 0; a < e.n; ++a)
        w[a] = PZ[3 * a];
    return w;
}

double sum(const TVetorE& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}

} // namespace

TEST(DistributedLoad, LinearElementShares) {
    const Element e = make_element("", linear_nodes, distorted_corners());
    const TVetorE w = load_shares(e, 100);
    EXPECT_NEAR(w[0], 250.0 / 3, 1e-12);
    EXPECT_NEAR(w[1], 86, 1e-12);
    EXPECT_NEAR(w[2], 547.0 / 6, 1e-12);
    EXPECT_NEAR(w[3], 88.5, 1e-12);
    // The four shares 83.33, 86, 91.17 and 88.5 add up to 349.
    EXPECT_NEAR(sum(w), 349, 1e-11); // g times the area 3.49

    // A parallelogram of base 2 and height 1.5 has area 3; with g = 2 the total 6 splits into four
    // shares of 1.5.
    const TVetorE p =
        load_shares(make_element("", linear_nodes, {{0, 0}, {2, 0}, {3, 1.5}, {1, 1.5}}), 2);
    for (double v : p)
        EXPECT_NEAR(v, 2 * 3.0 / 4, 1e-14); // parallelogram: equal quarters
}

TEST(DistributedLoad, QuadraticElementShares) {
    // Straight sides: corners take negative shares (-1/12 of the total on a
    // parallelogram), mid-side nodes positive ones (1/3).
    const TVetorE r =
        load_shares(make_element("", quadratic_nodes, {{0, 0}, {2, 0}, {3, 1.5}, {1, 1.5}}), 2);
    // The total is 6: four corners at -6/12 = -0.5 and four mid-side nodes at 6/3 = 2, and 4(-0.5)
    // + 4(2) = 6.
    for (int a = 0; a < 4; ++a)
        EXPECT_NEAR(r[a], -6.0 / 12, 1e-13);
    for (int a = 4; a < 8; ++a)
        EXPECT_NEAR(r[a], 6.0 / 3, 1e-13);

    const TVetorE d = load_shares(make_element("", quadratic_nodes, distorted_corners()), 100);
    for (int a = 0; a < 4; ++a)
        EXPECT_LT(d[a], 0);
    for (int a = 4; a < 8; ++a)
        EXPECT_GT(d[a], 0);
    // Corners negative, mid-side nodes positive, and the straight sides keep the total at g times
    // the area.
    EXPECT_NEAR(sum(d), 349, 1e-11);

    // A curved side: the parabola through a mid-side node moved out by 0.1
    // adds 2/3 0.1 to the unit square's area.
    const TVetorE c =
        load_shares(make_element("", quadratic_nodes, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                 {{0, -0.1}, {0, 0}, {0, 0}, {0, 0}}),
                    3);
    // The first mid-side node is moved 0.1 down, so the area is 1 + (2/3)(0.1) and the total is 3
    // (1 + 0.2/3) = 3.2.
    EXPECT_NEAR(sum(c), 3 * (1 + 0.2 / 3), 1e-13);
}

// A clockwise element loads its nodes as its counter-clockwise twin does.
TEST(DistributedLoad, ClockwiseElementSameShares) {
    for (const Element& e : sample_elements()) {
        const std::vector<int> order = clockwise_order(e.n);
        // Share i of the clockwise element belongs to node order[i] of the original.
        const TVetorE a = load_shares(e, 7), b = load_shares(renumbered(e, order), 7);
        for (int i = 0; i < e.n; ++i)
            EXPECT_NEAR(b[i], a[order[i]], 1e-13) << e.name;
    }
}

// Shares add onto what the vector holds (concentrated loads, other elements)
// at the global deflection entries of the element's nodes.
TEST(DistributedLoad, AccumulatesIntoGlobalEntries) {
    // The unit square with g = 4 carries 4 in total, 1 per corner; two calls make 2 per node.
    const Element e = make_element("", linear_nodes, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    TVetorE gp, wp;
    gauss_rule(gp, wp, 2);
    TVetorE PZ(3 * 6, 0.0);
    PZ[3 * 5] = 10;
    PZ[3 * 5 + 1] = 4;
    // Local node a maps to global node nodes[a]; nodes 0 and 3 are outside the element and stay at
    // 0.
    const TVetorI nodes = {2, 5, 4, 1};
    add_distributed_load(PZ, nodes, e.x, e.y, 4, 4, gp, wp, 2);
    add_distributed_load(PZ, nodes, e.x, e.y, 4, 4, gp, wp, 2);
    // Node 5 starts at 10 and gains 2; its theta_x entry of 4 is left as it was.
    EXPECT_NEAR(PZ[3 * 5], 12, 1e-14);
    EXPECT_EQ(PZ[3 * 5 + 1], 4.0);
    EXPECT_NEAR(PZ[3 * 2], 2, 1e-14);
    EXPECT_NEAR(PZ[3 * 1], 2, 1e-14);
    EXPECT_NEAR(PZ[3 * 4], 2, 1e-14);
    EXPECT_EQ(PZ[0], 0.0);
    EXPECT_EQ(PZ[3 * 3], 0.0);
}

// Internal forces at the element nodes for states with known answers.
TEST(NodeResults, ConstantCurvatureAndShearStates) {
    // Plate rigidity D = E h^3 / (12 (1 - nu^2)) = 27 / 11.25 = 2.4 and G = 1000 / 2.5 = 400.
    const double E = 1000, nu = 0.25, h = 0.3, D = E * h * h * h / (12 * (1 - nu * nu));
    const double G = E / (2 * (1 + nu));
    for (const Element& base : sample_elements()) {
        if (base.name == "quadratic curved") continue;
        for (const Element& e : {base, renumbered(base, clockwise_order(base.n))}) {
            TMatriz S, F;
            element_node_results(S, F, nodal_vector(e, constant_curvature(0.7, -0.4, 0.25)), e.x,
                                 e.y, e.n, E, nu, h, shear_correction_factor);
            ASSERT_EQ(S.size(), static_cast<std::size_t>(e.n));
            // Each node has 5 results in the order kx, ky, kxy, gxz, gyz in S and Mx, My, Mxy, Qx,
            // Qy in F.
            ASSERT_EQ(F[0].size(), 5u);
            for (int J = 0; J < e.n; ++J) {
                const double expect_s[5] = {0.7, -0.4, 0.5, 0, 0};
                // Moments carry a minus sign: Mx = -D (kx + nu ky) = -2.4 (0.7 - 0.1) = -1.44.
                const double expect_f[5] = {-D * (0.7 + nu * -0.4), -D * (nu * 0.7 - 0.4),
                                            -D * (1 - nu) / 2 * 0.5, 0, 0};
                // Shear results are checked only on elements that keep the bending state
                // shear-free.
                for (int k = 0; k < (e.constant_moment_exact ? 5 : 3); ++k) {
                    EXPECT_NEAR(S[J][k], expect_s[k], 1e-12) << e.name << " node " << J;
                    EXPECT_NEAR(F[J][k], expect_f[k], 1e-12) << e.name << " node " << J;
                }
            }
            // w = y gives gyz = 1 and so Qy = K h G gamma = 0.3 x 400 K = 120 K, with no moments.
            element_node_results(S, F,
                                 nodal_vector(e, [](double, double y, double& w, double& tx,
                                                    double& ty) { w = y, tx = 0, ty = 0; }),
                                 e.x, e.y, e.n, E, nu, h, shear_correction_factor);
            for (int J = 0; J < e.n; ++J) {
                EXPECT_NEAR(S[J][4], 1, 1e-12) << e.name;
                EXPECT_NEAR(F[J][3], 0, 1e-10) << e.name;
                EXPECT_NEAR(F[J][4], shear_correction_factor * h * G, 1e-10) << e.name;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(F[J][k], 0, 1e-12) << e.name;
            }
        }
    }
}

// The force rows at node 0 of an a x b rectangle, in closed form.
TEST(ForceRows, RectangleAtFirstNode) {
    const double a = 2, b = 0.5, E = 100, nu = 0.3, h = 0.2, K = shear_correction_factor;
    const double D = E * h * h * h / (12 * (1 - nu * nu)), G = E / (2 * (1 + nu));
    const Element e = make_element("", linear_nodes, {{0, 0}, {a, 0}, {a, b}, {0, b}});
    TMatriz M, Q;
    // Natural point (-1, -1) is node 0.
    element_force_rows(M, Q, e.x, e.y, e.n, E, nu, h, K, -1, -1);
    ASSERT_EQ(M.size(), 3u);
    ASSERT_EQ(Q.size(), 2u);
    // Only the first rows, Mx and Qx, over 3 x 4 = 12 columns.
    TVetorE mx(12, 0.0), qx(12, 0.0);
    // At node 0, kx = -(theta_y1 - theta_y0) / a along edge 0-1 and ky = (theta_x3 - theta_x0) / b
    // along edge 0-3, so Mx = -D (kx + nu ky) gives these four entries.
    mx[2] = -D / a;
    mx[5] = D / a;
    mx[1] = nu * D / b;
    mx[10] = -nu * D / b;
    // gxz on edge 0-1 is the tied value (w1 - w0) / a plus the average of the two theta_y values,
    // times K h G.
    qx[0] = -K * h * G / a;
    qx[3] = K * h * G / a;
    qx[2] = K * h * G / 2;
    qx[5] = K * h * G / 2;
    for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(M[0][k], mx[k], 1e-13) << k;
        EXPECT_NEAR(Q[0][k], qx[k], 1e-13) << k;
    }
}

// The force rows at a node applied to a nodal vector give the node results.
TEST(ForceRows, AgreeWithNodeResults) {
    // The sine values fill every entry with a distinct non-zero number, so every column of the
    // force rows affects the comparison.
    for (const Element& e : sample_elements()) {
        TVetorE VW(3 * e.n);
        for (int k = 0; k < 3 * e.n; ++k)
            VW[k] = std::sin(1.3 * k + 0.4);
        TMatriz S, F;
        element_node_results(S, F, VW, e.x, e.y, e.n, 50, 0.2, 0.15, shear_correction_factor);
        for (int J = 0; J < e.n; ++J) {
            double s, t;
            node_natural(J, s, t);
            TMatriz M, Q;
            // The force rows at node J's natural point, applied to VW, must give the moments and
            // shears in row J of F.
            element_force_rows(M, Q, e.x, e.y, e.n, 50, 0.2, 0.15, shear_correction_factor, s, t);
            const TVetorE m = mat_vec(M, VW), q = mat_vec(Q, VW);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m[k], F[J][k], 1e-12) << e.name;
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(q[k], F[J][3 + k], 1e-12) << e.name;
        }
    }
}
