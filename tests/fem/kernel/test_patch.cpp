// Patch test on the distorted five-element patch of MacNeal and Harder: the
// boundary nodes get a constant-curvature state, the inner nodes are solved
// for, and the element matrices must reproduce the state exactly.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <map>

using namespace fixtures;

namespace {

struct Patch {
    int n;
    TMatriz NOS;
    std::vector<TVetorI> ELEM;
    std::vector<bool> boundary;
};

// Adds the mid-side nodes of the 8-node element, one per side, shared
// between neighbours; a mid-side node is on the boundary when both ends are.
Patch with_elements(int n, TMatriz nodes, std::vector<bool> boundary,
                    const std::vector<TVetorI>& corners) {
    Patch p{n, std::move(nodes), {}, std::move(boundary)};
    std::map<std::pair<int, int>, int> mid;
    for (TVetorI el : corners) {
        if (n == quadratic_nodes) {
            for (int s = 0; s < 4; ++s) {
                const int a = el[s], b = el[(s + 1) % 4];
                const auto key = std::minmax(a, b);
                auto it = mid.find(key);
                if (it == mid.end()) {
                    it = mid.emplace(key, static_cast<int>(p.NOS.size())).first;
                    p.NOS.push_back(
                        {0.5 * (p.NOS[a][0] + p.NOS[b][0]), 0.5 * (p.NOS[a][1] + p.NOS[b][1])});
                    p.boundary.push_back(p.boundary[a] && p.boundary[b]);
                }
                el.push_back(it->second);
            }
        }
        p.ELEM.push_back(el);
    }
    return p;
}

// MacNeal and Harder: five general quadrilaterals in a 0.24 x 0.12 rectangle.
Patch macneal_patch(int n) {
    return with_elements(n,
                         {{0, 0},
                          {0.24, 0},
                          {0.24, 0.12},
                          {0, 0.12},
                          {0.04, 0.02},
                          {0.18, 0.03},
                          {0.16, 0.08},
                          {0.08, 0.08}},
                         {true, true, true, true, false, false, false, false},
                         {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}});
}

// Nine parallelograms of unequal sizes and shapes: an unevenly spaced 3 x 3
// grid under a shear map.
Patch skewed_patch(int n) {
    const double xs[4] = {0, 0.3, 0.55, 1.0}, ys[4] = {0, 0.2, 0.6, 0.8};
    TMatriz nodes;
    std::vector<bool> boundary;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            nodes.push_back({xs[i] + 0.4 * ys[j], 0.2 * xs[i] + ys[j]});
            boundary.push_back(i == 0 || i == 3 || j == 0 || j == 3);
        }
    std::vector<TVetorI> corners;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            corners.push_back({4 * j + i, 4 * j + i + 1, 4 * (j + 1) + i + 1, 4 * (j + 1) + i});
    return with_elements(n, nodes, boundary, corners);
}

} // namespace

// MITC4 on both patches; the 8-node element on the parallelogram patch only,
// the shapes on which its serendipity interpolation holds a quadratic
// deflection (on the MacNeal patch it is close, not exact).
TEST(PatchTest, ConstantCurvatureIsReproduced) {
    const double E = 1e6, nu = 0.25, A = 1e-3, B = 2e-3, Cxy = -0.5e-3;
    struct Case {
        const char* name;
        Patch p;
    };
    const Case cases[] = {{"MacNeal, 4 nodes", macneal_patch(linear_nodes)},
                          {"skewed, 4 nodes", skewed_patch(linear_nodes)},
                          {"skewed, 8 nodes", skewed_patch(quadratic_nodes)}};
    for (const Case& c : cases) {
        for (double h : {0.001, 0.05}) {
            const Patch& p = c.p;
            const int n = p.n;
            const int ndof = 3 * static_cast<int>(p.NOS.size());
            TVetorE gp, wp;
            const int ng = gauss_points(n);
            gauss_rule(gp, wp, ng);

            // Assemble the coordinate list into a dense matrix.
            CoordIndices KTL, KTC;
            CoordValues KTV;
            int32_t NNULL = 0;
            for (const TVetorI& el : p.ELEM) {
                TVetorE x, y;
                element_coordinates(x, y, p.NOS, el, n);
                TMatriz KE;
                element_stiffness(KE, x, y, n, E, nu, h, shear_correction_factor, gp, wp, ng, gp,
                                  wp, ng);
                append_stiffness(KTL, KTC, KTV, NNULL, KE, el, n);
            }
            ASSERT_EQ(NNULL, static_cast<int32_t>(p.ELEM.size()) * 9 * n * n);
            TMatriz K(ndof, TVetorE(ndof, 0.0));
            for (int i = 0; i < NNULL; ++i)
                K[KTL[i]][KTC[i]] += KTV[i];

            // Exact state; boundary DOFs prescribed, inner DOFs solved.
            const Field f = constant_curvature(A, B, Cxy);
            TVetorE exact(ndof);
            for (std::size_t node = 0; node < p.NOS.size(); ++node)
                f(p.NOS[node][0], p.NOS[node][1], exact[3 * node], exact[3 * node + 1],
                  exact[3 * node + 2]);
            std::vector<int> free;
            for (int d = 0; d < ndof; ++d)
                if (!p.boundary[d / 3]) free.push_back(d);
            const int nf = static_cast<int>(free.size());
            TMatriz Kff(nf, TVetorE(nf));
            TVetorE rhs(nf, 0.0);
            for (int i = 0; i < nf; ++i) {
                for (int j = 0; j < nf; ++j)
                    Kff[i][j] = K[free[i]][free[j]];
                for (int d = 0; d < ndof; ++d)
                    if (p.boundary[d / 3]) rhs[i] -= K[free[i]][d] * exact[d];
            }
            const TVetorE u = dense_solve(Kff, rhs);
            for (int i = 0; i < nf; ++i)
                EXPECT_NEAR(u[i], exact[free[i]], 1e-9 * std::max(1.0, std::fabs(exact[free[i]])))
                    << c.name << " h " << h << " dof " << free[i];

            // Curvatures and moments at every element node are those of the state.
            TVetorE full = exact;
            for (int i = 0; i < nf; ++i)
                full[free[i]] = u[i];
            const double D = E * h * h * h / (12 * (1 - nu * nu));
            for (const TVetorI& el : p.ELEM) {
                TVetorE x, y, VW(3 * n);
                element_coordinates(x, y, p.NOS, el, n);
                for (int a = 0; a < n; ++a)
                    for (int k = 0; k < 3; ++k)
                        VW[3 * a + k] = full[3 * el[a] + k];
                TMatriz S, F;
                element_node_results(S, F, VW, x, y, n, E, nu, h, shear_correction_factor);
                for (int J = 0; J < n; ++J) {
                    SCOPED_TRACE(c.name);
                    EXPECT_NEAR(S[J][0], A, 1e-9);
                    EXPECT_NEAR(S[J][1], B, 1e-9);
                    EXPECT_NEAR(S[J][2], 2 * Cxy, 1e-9);
                    EXPECT_NEAR(S[J][3], 0, 1e-9);
                    EXPECT_NEAR(S[J][4], 0, 1e-9);
                    EXPECT_NEAR(F[J][0], -D * (A + nu * B), 1e-9 * D);
                    EXPECT_NEAR(F[J][1], -D * (nu * A + B), 1e-9 * D);
                }
            }
        }
    }
}
