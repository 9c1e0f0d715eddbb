// Dense routines of module Funcoes: what they write, what they leave alone,
// private copies of the inputs, and the order of the sums.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/Funcoes.h"

namespace {

TMatriz filled(size_t rows, size_t cols, double v) {
    return TMatriz(rows, TVetorE(cols, v));
}

// 1 .. rows*cols row by row.
TMatriz counting(size_t rows, size_t cols) {
    // For example, counting(2, 2) gives [[1,2],[3,4]].
    TMatriz m(rows, TVetorE(cols));
    double v = 1;
    for (auto& row : m)
        for (auto& x : row)
            x = v++;
    return m;
}

TEST(Dense, CountsOfZeroOrBelowLeaveTheResultUntouched) {
    const TMatriz seven = filled(3, 3, 7);
    const TVetorE sevens(3, 7);
    // Counts of 0 and -2 must leave every output at 7, whether the count is a row, column or inner
    // dimension.
    for (int32_t n : {0, -2}) {
        TMatriz m = seven;
        TVetorE v = sevens;
        TVetorI vi(3, 7);
        ZERAVETORE(v, n);
        ZERAVETORI(vi, n);
        IGUALAVETORE(v, TVetorE(3, 1), n);
        VMULTC(v, n, 2);
        EXPECT_EQ(v, sevens);
        EXPECT_EQ(vi, TVetorI(3, 7));
        ZERAMATRIZ(m, n, 3);
        ZERAMATRIZ(m, 3, n);
        ZERADIAG1(m, n, 3);
        MMULTC(m, 3, n, 2);
        MATRIZ_COL_EQUC(m, n, 3, 0, 1);
        TRANSPOSTA(m, counting(3, 3), n, 3);
        MULTM(m, counting(3, 3), counting(3, 3), n, 3, 3);
        MULTM(m, counting(3, 3), counting(3, 3), 3, 3, n);
        TMULTM(m, counting(3, 3), counting(3, 3), n, 3, 3);
        ADDM(m, counting(3, 3), counting(3, 3), 3, n);
        MULTV(v, counting(3, 3), sevens, n, 3);
        MULTVS(v, {0}, {0}, {1.0}, sevens, n, 1);
        EXPECT_EQ(m, seven);
        EXPECT_EQ(v, sevens);
    }
    // A product over an empty summation index is a zero result.
    TMatriz m = seven;
    // With an inner count of 0, the 2x2 block of the result is zeroed and the rest of m keeps its
    // 7s.
    MULTM(m, counting(2, 2), counting(2, 2), 2, 0, 2);
    EXPECT_EQ(m, (TMatriz{{0, 0, 7}, {0, 0, 7}, {7, 7, 7}}));
}

TEST(Dense, OnlyTheEntriesTheCountsCoverAreWritten) {
    TMatriz m = filled(3, 4, 7);
    // A count of 2 on a 3x4 matrix zeroes only the top-left 2x2 block.
    ZERAMATRIZ(m, 2, 2);
    EXPECT_EQ(m, (TMatriz{{0, 0, 7, 7}, {0, 0, 7, 7}, {7, 7, 7, 7}}));
    TVetorE v(4, 7);
    ZERAVETORE(v, 2);
    EXPECT_EQ(v, (TVetorE{0, 0, 7, 7}));
    IGUALAVETORE(v, {1, 2, 3, 4}, 3);
    EXPECT_EQ(v, (TVetorE{1, 2, 3, 7}));
    VMULTC(v, 2, -2);
    EXPECT_EQ(v, (TVetorE{-2, -4, 3, 7}));
    m = filled(2, 3, 2);
    MMULTC(m, 2, 2, 0.5);
    EXPECT_EQ(m, (TMatriz{{1, 1, 2}, {1, 1, 2}}));
}

TEST(Dense, IdentityAndConstantColumnOnRectangularMatrices) {
    TMatriz m = filled(3, 12, 9);
    // On 3x12, ones land at (0,0), (1,1) and (2,2) and all other entries become zero.
    ZERADIAG1(m, 3, 12);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 12; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1.0 : 0.0) << i << "," << j;

    m = filled(4, 4, 9);
    // Column 3 becomes 1 and every other entry becomes 0. An index outside 0..3 zeroes the whole
    // matrix.
    MATRIZ_COL_EQUC(m, 4, 4, 3, 1);
    EXPECT_EQ(m, TMatriz(4, TVetorE{0, 0, 0, 1}));
    for (int32_t outside : {-1, 4, 100}) {
        m = filled(4, 4, 9);
        MATRIZ_COL_EQUC(m, 4, 4, outside, 1);
        EXPECT_EQ(m, filled(4, 4, 0)) << outside;
    }
}

TEST(Dense, TransposedProductOfTheStrainMatrixShape) {
    // B^T * C as in the element stiffness: B 3 x 12, C 3 x 3.
    const TMatriz B = counting(3, 12);
    const TMatriz C = {{2, -1, 0.5}, {0, 3, 1}, {-4, 0.25, 1}};
    TMatriz BT = filled(12, 3, 0), expected = filled(12, 3, 0), got = filled(12, 3, 9);
    TRANSPOSTA(BT, B, 3, 12);
    for (size_t i = 0; i < 12; ++i)
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(BT[i][j], B[j][i]);
            for (size_t k = 0; k < 3; ++k)
                expected[i][j] += B[k][i] * C[k][j];
        }
    // TMULTM must match B^T·C both as summed by hand and as produced by TRANSPOSTA followed by
    // MULTM.
    TMULTM(got, B, C, 12, 3, 3);
    EXPECT_EQ(got, expected);
    TMatriz via_multm = filled(12, 3, 0);
    MULTM(via_multm, BT, C, 12, 3, 3);
    EXPECT_EQ(got, via_multm);
}

TEST(Dense, TheResultMayBeAnInput) {
    // Y := MA * Y uses the old Y throughout.
    TVetorE y = {1, 2, 3};
    // [[1,2,3],[4,5,6],[7,8,9]]·[1,2,3] gives 14, 32 and 50 only if every row reads the old y.
    MULTV(y, counting(3, 3), y, 3, 3);
    EXPECT_EQ(y, (TVetorE{14, 32, 50}));

    // K1 := K1 + K1A, the Gauss-point sum of the stiffness code.
    TMatriz k1 = counting(2, 2);
    ADDM(k1, k1, filled(2, 2, 10), 2, 2);
    EXPECT_EQ(k1, (TMatriz{{11, 12}, {13, 14}}));
    ADDM(k1, k1, k1, 2, 2);
    EXPECT_EQ(k1, (TMatriz{{22, 24}, {26, 28}}));

    TMatriz a = counting(2, 2); // [[1,2],[3,4]]
    MULTM(a, a, a, 2, 2, 2);
    EXPECT_EQ(a, (TMatriz{{7, 10}, {15, 22}}));
    a = counting(2, 2);
    // a^T·a with a = [[1,2],[3,4]] is [[10,14],[14,20]], so again the old a is read throughout.
    TMULTM(a, a, a, 2, 2, 2);
    EXPECT_EQ(a, (TMatriz{{10, 14}, {14, 20}}));
    a = counting(2, 2);
    TRANSPOSTA(a, a, 2, 2);
    EXPECT_EQ(a, (TMatriz{{1, 3}, {2, 4}}));
    TVetorE v = {1, 2};
    IGUALAVETORE(v, v, 2);
    EXPECT_EQ(v, (TVetorE{1, 2}));
}

TEST(Dense, ShortInputsActAsZeroPaddedAndStayAsTheyAre) {
    const TMatriz ma = {{1, 2, 3}, {4, 5}}; // second row one entry short
    const TVetorE x = {1, 1};               // one entry short
    TVetorE y(3, 9);
    // Row 0 gives 1+2+0 = 3 and row 1 gives 4+5 = 9. The missing row 2 gives 0. The inputs keep
    // their short sizes.
    MULTV(y, ma, x, 3, 3); // a missing third row too
    EXPECT_EQ(y, (TVetorE{3, 9, 0}));
    EXPECT_EQ(ma[1].size(), 2u);
    EXPECT_EQ(x.size(), 2u);

    TMatriz sum = filled(2, 3, 9);
    ADDM(sum, ma, {{10}}, 2, 3);
    // 1+10 = 11. Entries missing from both inputs count as 0.
    EXPECT_EQ(sum, (TMatriz{{11, 2, 3}, {4, 5, 0}}));

    TMatriz prod = filled(2, 2, 9);
    MULTM(prod, ma, {{1, 0}, {0, 1}}, 2, 3, 2); // the third row of MB is missing
    EXPECT_EQ(prod, (TMatriz{{1, 2}, {4, 5}}));

    TVetorE copy(3, 9);
    IGUALAVETORE(copy, {5}, 3);
    EXPECT_EQ(copy, (TVetorE{5, 0, 0}));

    TVetorE ys(3, 9);
    MULTVS(ys, {0, 1, 2}, {0, 1}, {1, 2, 3}, {4, 5}, 3, 4); // list and X short
    // Entry 2 has column 0 (padded), entry 3 is (0, 0, 0).
    EXPECT_EQ(ys, (TVetorE{4, 10, 12}));
}

TEST(Dense, LongInputsAreCutToTheCounts) {
    TVetorE y(2, 9);
    // Count 2 reads only the first two columns: 1+2 = 3 and 4+5 = 9. The 100 is ignored.
    MULTV(y, counting(3, 3), {1, 1, 100}, 2, 2);
    EXPECT_EQ(y, (TVetorE{3, 9}));
}

TEST(Dense, ProductsSumInAscendingOrderOfTheIndex) {
    // 1e16 + 1 is 1e16 in doubles: only the ascending order gives 1.
    const TVetorE row = {-1e16, 1e16, 1};
    TVetorE y(1);
    MULTV(y, {row}, {1, 1, 1}, 1, 3);
    EXPECT_EQ(y[0], 1.0);
    TMatriz m(1, TVetorE(1));
    MULTM(m, {row}, {{1}, {1}, {1}}, 1, 3, 1);
    EXPECT_EQ(m[0][0], 1.0);
    TMULTM(m, {{-1e16}, {1e16}, {1}}, {{1}, {1}, {1}}, 1, 3, 1);
    EXPECT_EQ(m[0][0], 1.0);
    TVetorE ys(3);
    MULTVS(ys, {0, 0, 0}, {0, 1, 2}, CoordValues(row.begin(), row.end()), {1, 1, 1}, 3, 3);
    EXPECT_EQ(ys[0], 1.0);
}

TEST(Dense, NanAndInfinityPropagate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TVetorE y(2);
    MULTV(y, {{1, 0}, {0, 1}}, {nan, 1}, 2, 2);
    EXPECT_TRUE(std::isnan(y[0]));
    // 0·NaN is NaN, and inf + (-inf) is NaN. The finite entry next to them is unaffected.
    EXPECT_TRUE(std::isnan(y[1])) << "0 * NaN is NaN";
    TMatriz m = {{inf, 1}};
    ADDM(m, m, {{-inf, 1}}, 1, 2);
    EXPECT_TRUE(std::isnan(m[0][0]));
    EXPECT_EQ(m[0][1], 2);
}

} // namespace
