#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace fixtures;

namespace {

TMatriz stiffness(const Element& e, double E, double nu, double h) {
    TVetorE g, w;
    const int ng = gauss_points(e.n);
    gauss_rule(g, w, ng);
    TMatriz KE;
    element_stiffness(KE, e.x, e.y, e.n, E, nu, h, shear_correction_factor, g, w, ng, g, w, ng);
    return KE;
}

// KE of the element renumbered by order, expressed in the original DOFs.
double max_permuted_difference(const TMatriz& K, const TMatriz& Kr, const std::vector<int>& order) {
    double d = 0;
    const int n = static_cast<int>(order.size());
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    d = std::max(d, std::fabs(Kr[3 * a + p][3 * b + q] -
                                              K[3 * order[a] + p][3 * order[b] + q]));
    return d;
}

} // namespace

// On the square (+-1, +-1) with E = 12, nu = 0, h = 1 (E h^3/12 = 1 and
// KAPPA h G = 5) the entries are known fractions.
TEST(ElementStiffness, ReferenceEntriesOnTheUnitSquare) {
    struct Entry {
        int i, j;
        double value;
    };
    const Entry linear[] = {{0, 0, 10.0 / 3}, {1, 1, 13.0 / 6}, {2, 2, 13.0 / 6}, {0, 1, 5.0 / 3},
                            {0, 2, -5.0 / 3}, {1, 2, -1.0 / 8}, {0, 3, -5.0 / 6}};
    const Entry quadratic[] = {{0, 0, 52.0 / 9},    {1, 1, 187.0 / 135},  {2, 2, 187.0 / 135},
                               {12, 12, 104.0 / 9}, {13, 13, 224.0 / 45}, {0, 1, 2.0 / 3}};
    const std::pair<double, double> square[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const TMatriz K4 = stiffness(make_element("", linear_nodes, {square, square + 4}), 12, 0, 1);
    for (const Entry& e : linear)
        EXPECT_NEAR(K4[e.i][e.j], e.value, 1e-14) << e.i << "," << e.j;
    const TMatriz K8 = stiffness(make_element("", quadratic_nodes, {square, square + 4}), 12, 0, 1);
    for (const Entry& e : quadratic)
        EXPECT_NEAR(K8[e.i][e.j], e.value, 1e-13) << e.i << "," << e.j;
}

// Symmetric, rigid-body states carry no energy, and exactly three zero-energy
// modes: no spurious mode from the assumed shear, thick or thin.
TEST(ElementStiffness, SymmetricWithExactlyThreeZeroEnergyModes) {
    const Field rigid[] = {
        [](double, double, double& w, double& tx, double& ty) { w = 1, tx = 0, ty = 0; },
        [](double x, double, double& w, double& tx, double& ty) { w = x, tx = 0, ty = -1; },
        [](double, double y, double& w, double& tx, double& ty) { w = y, tx = 1, ty = 0; },
    };
    for (const Element& e : sample_elements()) {
        for (double h : {0.5, 0.02}) {
            const TMatriz K = stiffness(e, 2.1e5, 0.3, h);
            const double kmax = max_abs(K);
            const int m = 3 * e.n;
            ASSERT_EQ(K.size(), static_cast<std::size_t>(m));
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < i; ++j)
                    ASSERT_NEAR(K[i][j], K[j][i], 1e-14 * kmax) << e.name << " " << i << "," << j;
            for (const Field& f : rigid)
                for (double r : mat_vec(K, nodal_vector(e, f)))
                    EXPECT_NEAR(r, 0, 1e-12 * kmax) << e.name << " h " << h;
            const std::vector<double> ev = symmetric_eigenvalues(K);
            int zero = 0;
            for (double l : ev) {
                EXPECT_GT(l, -1e-11 * ev.back()) << e.name;
                if (l < 1e-11 * ev.back()) ++zero;
            }
            EXPECT_EQ(zero, 3) << e.name << " h " << h << ", smallest non-zero "
                               << ev[3] / ev.back();
        }
    }
}

// Numbered clockwise, or starting at another corner, an element keeps its
// stiffness: the same matrix with the DOFs renumbered, not its negative.
TEST(ElementStiffness, IndependentOfNodeNumbering) {
    for (const Element& e : sample_elements()) {
        const TMatriz K = stiffness(e, 30, 0.2, 0.3);
        const double kmax = max_abs(K);
        const std::vector<int> rotated = e.n == quadratic_nodes
                                             ? std::vector<int>{1, 2, 3, 0, 5, 6, 7, 4}
                                             : std::vector<int>{1, 2, 3, 0};
        for (const std::vector<int>& order : {clockwise_order(e.n), rotated}) {
            const TMatriz Kr = stiffness(renumbered(e, order), 30, 0.2, 0.3);
            EXPECT_LT(max_permuted_difference(K, Kr, order), 1e-13 * kmax) << e.name;
        }
    }
}

TEST(ElementStiffness, ZeroModulusGivesZeroMatrix) {
    for (const Element& e : sample_elements()) {
        const TMatriz K = stiffness(e, 0, 0.3, 0.2);
        ASSERT_EQ(K.size(), static_cast<std::size_t>(3 * e.n));
        EXPECT_EQ(max_abs(K), 0.0) << e.name;
    }
}

// Bending scales with h^3 and shear with h: the split is visible in the
// rotation and deflection entries of a thick and a thin element.
TEST(ElementStiffness, ThicknessScaling) {
    const Element e = element_named("linear distorted");
    const TMatriz K1 = stiffness(e, 1, 0.3, 1), K2 = stiffness(e, 1, 0.3, 2);
    // A deflection-only row holds only shear terms: twice the thickness, twice the entry.
    EXPECT_NEAR(K2[0][0], 2 * K1[0][0], 1e-14);
    EXPECT_NEAR(K2[0][3], 2 * K1[0][3], 1e-14);
}

TEST(CoordinateList, LayoutOfOneElement) {
    for (int n : {linear_nodes, quadratic_nodes}) {
        const int m = 3 * n;
        TMatriz KE(m, TVetorE(m));
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                KE[i][j] = 100 * i + j; // each entry names its place
        TVetorI nodes;
        for (int a = 0; a < n; ++a)
            nodes.push_back(a == 0 ? 0 : a == 1 ? 1 : 10 + 7 * a);
        CoordIndices KTL, KTC;
        CoordValues KTV;
        int32_t NNULL = 0;
        append_stiffness(KTL, KTC, KTV, NNULL, KE, nodes, n);
        ASSERT_EQ(NNULL, 9 * n * n);
        ASSERT_EQ(KTL.size(), static_cast<std::size_t>(NNULL));
        // The first twelve entries: node pair (0, 0), then (0, 1).
        const int first_rows[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0};
        const int first_cols[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(KTL[i], first_rows[i]) << i;
            EXPECT_EQ(KTC[i], first_cols[i]) << i;
        }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) {
                        const int idx = a * 9 * n + b * 9 + p * 3 + q;
                        ASSERT_EQ(KTL[idx], 3 * nodes[a] + p) << n << " " << idx;
                        ASSERT_EQ(KTC[idx], 3 * nodes[b] + q) << n << " " << idx;
                        ASSERT_EQ(KTV[idx], KE[3 * a + p][3 * b + q]) << n << " " << idx;
                    }
    }
}

// Elements follow one another in blocks of 9n^2; arrays sized beforehand are
// written in place and keep their size.
TEST(CoordinateList, BlocksFollowElementOrder) {
    const int n = linear_nodes, block = 144;
    TMatriz KA(12, TVetorE(12, 1.0)), KB(12, TVetorE(12, 2.0));
    const TVetorI ea = {0, 1, 4, 3}, eb = {1, 2, 5, 4};
    CoordIndices KTL(2 * block, -1), KTC(2 * block, -1);
    CoordValues KTV(2 * block, -1.0);
    int32_t NNULL = 0;
    append_stiffness(KTL, KTC, KTV, NNULL, KA, ea, n);
    EXPECT_EQ(NNULL, block);
    EXPECT_EQ(KTV[block], -1.0);
    append_stiffness(KTL, KTC, KTV, NNULL, KB, eb, n);
    EXPECT_EQ(NNULL, 2 * block);
    EXPECT_EQ(KTL.size(), static_cast<std::size_t>(2 * block));
    EXPECT_EQ(KTV[block - 1], 1.0);
    EXPECT_EQ(KTV[block], 2.0);
    EXPECT_EQ(KTL[block], 3);
    EXPECT_EQ(KTC[block + 9], 6);
    // Shared node 1 has a diagonal entry for w in each block.
    int diagonal_w1 = 0;
    for (int i = 0; i < NNULL; ++i)
        if (KTL[i] == 3 && KTC[i] == 3) ++diagonal_w1;
    EXPECT_EQ(diagonal_w1, 2);
}

// The stiffness is the sum that the dense routines form point by point:
// C from ZERADIAG1 and MMULTC, the map from MULTV with MAA, then AUX = B^T D
// (TMULTM), AUX B (MULTM), times the weight (MMULTC), added (ADDM), both parts
// scaled and added. The element routine does the same arithmetic on fixed
// arrays and must give the same bits, also where NaN and infinities arise
// (a collapsed element; nu = 1).
TEST(ElementStiffness, SameBitsAsTheDenseRoutines) {
    auto reference = [](const Element& e, double E, double NI, double h) {
        const int n = e.n, m = 3 * n, ng = gauss_points(n);
        TVetorE g, w;
        gauss_rule(g, w, ng);
        TMatriz C(3, TVetorE(3)), CS(2, TVetorE(2, 0.0)), MAA;
        ZERADIAG1(C, 3, 3);
        C[0][1] = C[1][0] = NI;
        C[2][2] = (1 - NI) * 0.5;
        MMULTC(C, 3, 3, E / (1 - NI * NI));
        CS[0][0] = CS[1][1] = E / ((NI + 1) * 2);
        element_maa(MAA, n);
        TVetorE COEFX(n), COEFY(n);
        MULTV(COEFX, MAA, e.x, n, n);
        MULTV(COEFY, MAA, e.y, n, n);
        TMatriz K1(m, TVetorE(m, 0.0)), K2 = K1, KA = K1, KE = K1, AUX(m, TVetorE(3, 0.0));
        TMatriz INVJACOB, B1, B2;
        double DETJ = 0;
        for (int part = 0; part < 2; ++part) {
            TMatriz& K = part == 0 ? K1 : K2;
            const int r = part == 0 ? 3 : 2;
            for (int J = 0; J < ng; ++J)
                for (int k = 0; k < ng; ++k) {
                    element_point(DETJ, INVJACOB, B1, B2, COEFX, COEFY, n, g[k], g[J]);
                    TMULTM(AUX, part == 0 ? B1 : B2, part == 0 ? C : CS, m, r, r);
                    MULTM(KA, AUX, part == 0 ? B1 : B2, m, r, m);
                    MMULTC(KA, m, m, w[J] * w[k] * std::fabs(DETJ));
                    ADDM(K, K, KA, m, m);
                }
        }
        MMULTC(K1, m, m, std::pow(h, 3) / 12);
        MMULTC(K2, m, m, shear_correction_factor * h);
        ADDM(KE, K1, K2, m, m);
        return KE;
    };
    std::vector<Element> elements = sample_elements();
    Element collapsed = element_named("linear distorted");
    collapsed.x[2] = collapsed.x[1], collapsed.y[2] = collapsed.y[1];
    elements.push_back(collapsed);
    for (const Element& e : elements)
        for (double nu : {0.2, 1.0}) {
            SCOPED_TRACE(e.name + " nu " + std::to_string(nu));
            const TMatriz expected = reference(e, 3e7, nu, 0.2);
            const TMatriz KE = stiffness(e, 3e7, nu, 0.2);
            ASSERT_EQ(KE.size(), expected.size());
            for (std::size_t i = 0; i < KE.size(); ++i)
                ASSERT_EQ(
                    std::memcmp(KE[i].data(), expected[i].data(), KE[i].size() * sizeof(double)), 0)
                    << "row " << i;
        }
}
