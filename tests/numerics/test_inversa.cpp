// Gauss-Jordan inversion with partial pivoting and its report of a singular
// matrix (the caller's "Matriz Singular"; the inversion itself never opens a
// box), and the tolerant number reader of the slab preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/Funcoes.h"
#include "platform/dialogs.h"
#include "platform/rtl.h"

namespace {

class Inversa : public ::testing::Test {
  protected:
    void SetUp() override { Headless().Reset(); }
    void TearDown() override { EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe(); }
};

TEST_F(Inversa, InvertsWithRowSwaps) {
    TMatriz a = {{0, 1}, {1, 0}};
    INVERSA(a, 2);
    EXPECT_EQ(a, (TMatriz{{0, 1}, {1, 0}}));

    // Row 1 is the pivot of column 0 (6 > 4).
    a = {{4, 3}, {6, 3}};
    INVERSA(a, 2);
    EXPECT_DOUBLE_EQ(a[0][0], -0.5);
    EXPECT_DOUBLE_EQ(a[0][1], 0.5);
    EXPECT_DOUBLE_EQ(a[1][0], 1.0);
    EXPECT_DOUBLE_EQ(a[1][1], -2.0 / 3.0);

    a = {{4}};
    INVERSA(a, 1);
    EXPECT_EQ(a, (TMatriz{{0.25}}));
}

TEST_F(Inversa, MonomialMatrixOfAnEightNodeElement) {
    // Rows 1, x, y, x^2, xy, y^2, x^2 y, x y^2 at the nodes of a distorted
    // quadrilateral, as the point interpolation inverts them.
    const double nodes[8][2] = {{0, 0},   {2, 0.2}, {2.2, 1.9},  {-0.1, 2},
                                {1, 0.1}, {2.1, 1}, {1.1, 1.95}, {-0.05, 1}};
    TMatriz a(8, TVetorE(8));
    for (int i = 0; i < 8; ++i) {
        const double x = nodes[i][0], y = nodes[i][1];
        a[i] = {1, x, y, x * x, x * y, y * y, x * x * y, x * y * y};
    }
    TMatriz inv = a;
    INVERSA(inv, 8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double s = 0;
            for (int k = 0; k < 8; ++k)
                s += a[i][k] * inv[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10) << i << "," << j;
        }
}

TEST_F(Inversa, SingularMatrixIsReportedAndStaysPartlyEliminated) {
    // After the swap the second row becomes (0, 0): determinant 0.
    TMatriz a = {{1, 2}, {2, 4}};
    EXPECT_FALSE(INVERSA(a, 2)) << "singular";
    EXPECT_EQ(a, (TMatriz{{2, 4}, {0, 0}}));

    // A zero column: a zero pivot after pivoting.
    a = {{0, 1, 2}, {0, 3, 4}, {0, 5, 7}};
    EXPECT_FALSE(INVERSA(a, 3)) << "singular";
    EXPECT_EQ(a[0][0], 0);
    EXPECT_EQ(a[1][0], 0);

    a = {{0}};
    EXPECT_FALSE(INVERSA(a, 1)) << "singular";
    EXPECT_EQ(a, (TMatriz{{0}}));
}

TEST_F(Inversa, TiesKeepTheUpperRowAsPivot) {
    // |1| = |-1|: no swap, so the eliminated matrix keeps row 0 on top.
    TMatriz a = {{1, 2}, {-1, -2}};
    EXPECT_FALSE(INVERSA(a, 2)) << "singular";
    EXPECT_EQ(a, (TMatriz{{1, 2}, {0, 0}}));

    TMatriz b = {{1, 2}, {-1, 3}};
    INVERSA(b, 2);
    EXPECT_DOUBLE_EQ(b[0][0], 0.6);
    EXPECT_DOUBLE_EQ(b[0][1], -0.4);
    EXPECT_DOUBLE_EQ(b[1][0], 0.2);
    EXPECT_DOUBLE_EQ(b[1][1], 0.2);
}

TEST_F(Inversa, OnlyTheLinByLinBlockIsTouched) {
    // The swap of rows 0 and 1 moves their first two columns only.
    TMatriz a = {{4, 3, 7}, {6, 3, 8}, {9, 9, 9}};
    INVERSA(a, 2);
    EXPECT_EQ(a[0][2], 7);
    EXPECT_EQ(a[1][2], 8);
    EXPECT_EQ(a[2], (TVetorE{9, 9, 9}));
    EXPECT_DOUBLE_EQ(a[1][1], -2.0 / 3.0);

    TMatriz empty;
    INVERSA(empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST_F(Inversa, NanPropagatesWithoutABox) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMatriz a = {{nan, 1}, {1, 1}};
    EXPECT_TRUE(INVERSA(a, 2));
    EXPECT_TRUE(std::isnan(a[0][0]));
}

// The matrices of the point lookup's fit: the answer decides between the fitted
// polynomial and the shape-function fallback.
TEST_F(Inversa, ReportsExactlyTheSingularMatrices) {
    const struct {
        TMatriz m;
        bool singular;
    } cases[] = {
        {{{0, 1}, {1, 0}}, false},
        {{{4, 3}, {6, 3}}, false},
        {{{1, 2}, {2, 4}}, true},
        {{{1, 0, 2}, {3, 0, 1}, {2, 0, 5}}, true},
        {{{5}}, false},
        {{{0}}, true},
        {{{1, 1}, {1, 1 + 1e-17}}, true}, // 1 + 1e-17 rounds to 1
    };
    for (const auto& c : cases) {
        TMatriz copy = c.m;
        EXPECT_EQ(INVERSA(copy, int32_t(c.m.size())), !c.singular)
            << c.m.size() << " " << c.m[0][0];
    }
}

struct TolerantCase {
    char sep;
    const char* text;
    double value;
};

TEST(VERIFICAFORMATOE, ReadsBothSeparatorsInEitherLocale) {
    const TolerantCase cases[] = {
        {',', "2,5", 2.5},       {',', "2.5", 2.5},   {',', " -2.5 ", -2.5}, {',', "1e3", 1000},
        {',', "1.000,5", 0},     {',', "1,000.5", 0}, {',', "1.2.3", 0},     {',', "", 0},
        {',', "-", 0},           {',', "abc", 0},     {'.', "2.5", 2.5},     {'.', "2,5", 2.5},
        {'.', "-2,5e-1", -0.25}, {'.', "1e3", 1000},  {'.', "1,000.5", 0},   {'.', "1.000,5", 0},
        {'.', "1,2,3", 0},       {'.', "", 0},        {'.', "-", 0},         {'.', "abc", 0},
    };
    for (const auto& c : cases) {
        SetDecimalSeparator(c.sep);
        EXPECT_EQ(VERIFICAFORMATOE(c.text), c.value) << "\"" << c.text << "\" with " << c.sep;
    }
    SetDecimalSeparator('.');
}

} // namespace
