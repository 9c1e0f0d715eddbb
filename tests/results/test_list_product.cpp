// The solver's list product and its conjugate gradients on real plate lists:
// bit for bit the list pass of MULTVS and the iteration written out step by
// step on top of it, on one thread or several, for one right-hand side or
// several solved together.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/cg_solver.h"
#include "numerics/list_product.h"
#include "support/app_fixture.h"
#include "support/builders.h"

using namespace builders;

namespace {

// Two slabs side by side, the second numbered after the first, so the nodes
// of the common side have elements far apart in the list; hard simple
// support of slab 0, the far side of slab 1 on Dz only, a uniform load. Run
// once, so the list holds the zeroed entries of the supports. The lists have
// more than ListProduct::threaded_entries entries: SOLVEGRADCONJ runs its
// product on threads.
void TwoSlabPlate(bool quadratic) {
    const int div = quadratic ? 8 : 16;
    UseQuadratic(quadratic);
    InsertRectangle(0, 0, 4, 3, div, div, 0.2);
    InsertSlab(4, 0, 8, 0, 8, 3, 4, 3, div, div, 0.25);
    MaterialOfSlab(0, "3E7", "0.2");
    MaterialOfSlab(1, "2.5E7", "0.2");
    HardSimpleSupport();
    SupportOnSide(1, kP2P3, true, false, false);
    SpreadLoads(0, Form1->model.NELEM - 1, "10");
    SetTolerance("1E-10");
    RunPlate();
    ASSERT_GT(static_cast<std::size_t>(Form1->model.NNULL), ListProduct::threaded_entries);
}

const PlateModel& Model() {
    return Form1->model;
}

int32_t Unknowns() {
    return 3 * Model().NNOS;
}

// Equal bits, or both NaN (a NaN's payload depends on which operand the
// processor keeps; every NaN is written the same).
bool Same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

void ExpectSame(const TVetorE& got, const TVetorE& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 5; ++i)
        if (!Same(got[i], want[i])) {
            ++bad;
            ADD_FAILURE() << what << ": entry " << i << " is " << got[i] << ", not " << want[i];
        }
}

// Vectors to multiply: random values of both signs and many magnitudes,
// then the same with every special value a result vector can hold.
std::vector<TVetorE> Vectors(std::size_t n) {
    std::mt19937_64 rng(15);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    TVetorE plain(n);
    for (double& v : plain)
        v = std::ldexp(mantissa(rng), exponent(rng));
    TVetorE special = plain;
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             inf,
                             -inf,
                             -0.0,
                             0.0,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::min(),
                             1e300,
                             -1e300};
    for (std::size_t k = 0; k < std::size(values); ++k)
        special[(k * 7919 + 13) % n] = values[k];
    return {plain, special};
}

TVetorE Multvs(const TVetorE& x) {
    const PlateModel& m = Model();
    TVetorE y(x.size());
    MULTVS(y, m.KTL, m.KTC, m.KTV, x, Unknowns(), m.NNULL);
    return y;
}

// The iteration of SOLVEGRADCONJ written out step by step on MULTVS: the
// reference the solver must meet bit for bit. ERRO of every iteration goes
// to `erro`.
TVetorE ReferenceSolve(const TVetorE& Y, double PRECISAO, std::vector<double>& erro) {
    const PlateModel& m = Model();
    const std::size_t n = Y.size();
    TVetorE X(n, 1e-20), MMV(n, 1.0), RK, ZK(n), DK(n);
    for (std::size_t j = 0; j < static_cast<std::size_t>(m.NNULL); ++j)
        if (m.KTL[j] == m.KTC[j] && m.KTV[j] != 0) MMV[m.KTC[j]] = m.KTV[j];
    RK = Multvs(X);
    for (std::size_t i = 0; i < n; ++i) {
        RK[i] = Y[i] - RK[i];
        ZK[i] = RK[i] / MMV[i];
        DK[i] = ZK[i];
    }
    double ERRO = 1;
    while (ERRO > PRECISAO) {
        const TVetorE DAUX = Multvs(DK);
        double AUX2 = 0, AUX3 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            AUX2 += RK[i] * ZK[i];
            AUX3 += DK[i] * DAUX[i];
        }
        const double ALFA = AUX2 / AUX3;
        double BETA = 1 / AUX2;
        double step = 0, size = 0;
        for (std::size_t i = 0; i < n; ++i) {
            X[i] = ALFA * DK[i] + X[i];
            RK[i] = RK[i] - ALFA * DAUX[i];
            step += (ALFA * DK[i]) * (ALFA * DK[i]);
            size += X[i] * X[i];
        }
        ERRO = std::sqrt(step) / std::sqrt(size);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ZK[i] = RK[i] / MMV[i];
            sum += RK[i] * ZK[i];
        }
        BETA = BETA * sum;
        for (std::size_t i = 0; i < n; ++i)
            DK[i] = BETA * DK[i] + ZK[i];
        erro.push_back(ERRO);
    }
    return X;
}

// SOLVEGRADCONJ on the model's list; its iteration lines go to `lines`.
TVetorE Solve(const TVetorE& Y, double PRECISAO, std::vector<std::string>& lines) {
    const PlateModel& m = Model();
    TVetorE X(static_cast<std::size_t>(Unknowns()));
    lines.clear();
    SOLVEGRADCONJ(X, m.KTL, m.KTC, m.KTV, Y, Unknowns(), m.NNULL, PRECISAO,
                  [&lines](const std::string& line) {
                      if (line.rfind("Iteração ", 0) == 0) lines.push_back(line);
                  });
    return X;
}

std::vector<std::string> LinesOf(const std::vector<double>& erro) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < erro.size(); ++k)
        lines.push_back(solver_iteration_line(static_cast<int64_t>(k + 1), erro[k]));
    return lines;
}

class ListProductTest : public AppFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
        TwoSlabPlate(GetParam());
    }
};

TEST_P(ListProductTest, ProductIsMultvsBitForBitOnAnyNumberOfThreads) {
    const std::size_t n = static_cast<std::size_t>(Unknowns());
    const std::vector<TVetorE> xs = Vectors(n);
    std::vector<TVetorE> want;
    for (const TVetorE& x : xs)
        want.push_back(Multvs(x));
    // 13 bands on a team of fewer threads: a thread takes several bands.
    for (int32_t threads : {1, 2, 3, 8, 13}) {
        const PlateModel& m = Model();
        const ListProduct product(m.KTL.data(), m.KTC.data(), m.KTV.data(), n, m.NNULL, threads);
        ASSERT_TRUE(product.grouped()) << threads;
        EXPECT_EQ(product.nodes_per_element(), GetParam() ? 8 : 4);
        EXPECT_EQ(product.bands(), threads);
        // The form beside the list: a few bytes a slot of 9n entries, under
        // 2 % of the list's 16 bytes an entry even on this small mesh.
        EXPECT_LT(product.extra_bytes(), 16u * m.NNULL / 50);
        for (std::size_t k = 0; k < xs.size(); ++k) {
            TVetorE y(n, 7.0);
            product.apply(y.data(), xs[k].data());
            ExpectSame(y, want[k],
                       "vector " + std::to_string(k) + " on " + std::to_string(threads) +
                           " thread(s)");
        }
        // Several vectors in one pass, the vectors in turn.
        for (std::size_t count : {2u, 5u}) {
            std::vector<TVetorE> ys(count, TVetorE(n, -3.0));
            std::vector<double*> y;
            std::vector<const double*> x;
            for (std::size_t k = 0; k < count; ++k) {
                y.push_back(ys[k].data());
                x.push_back(xs[k % xs.size()].data());
            }
            product.apply(y.data(), x.data(), count);
            for (std::size_t k = 0; k < count; ++k)
                ExpectSame(ys[k], want[k % xs.size()],
                           "vector " + std::to_string(k) + " of " + std::to_string(count));
        }
        // Five vectors in groups of lanes: two groups, the second filled up
        // with vectors whose products go nowhere.
        const std::size_t groups = (5 + ListProduct::lanes - 1) / ListProduct::lanes;
        std::vector<TVetorE> ys(groups * ListProduct::lanes, TVetorE(n, 5.0));
        std::vector<double*> y;
        std::vector<const double*> x;
        for (std::size_t k = 0; k < ys.size(); ++k) {
            y.push_back(ys[k].data());
            x.push_back(xs[k % xs.size()].data());
        }
        product.apply_lanes(y.data(), x.data(), groups);
        for (std::size_t k = 0; k < ys.size(); ++k)
            ExpectSame(ys[k], want[k % xs.size()],
                       "lane " + std::to_string(k) + " on " + std::to_string(threads) +
                           " thread(s)");
    }
}

// Lanes summed band by band in lanes, or, with the nodes numbered at random
// so that each band's nodes are spread over the whole numbering, straight
// into the vectors: MULTVS either way, in each compiled copy of the lane
// kernels (numerics/lanes.h). The portable copy is the one a processor
// without AVX2 runs; a processor with AVX2 never takes it by itself, so it
// is asked for here. The copies thus agree with MULTVS and with each other.
TEST_P(ListProductTest, LanesAreMultvsForAnyNodeNumberingInEveryCopy) {
    const PlateModel& m = Model();
    const std::size_t n = static_cast<std::size_t>(Unknowns());
    const std::size_t entries = static_cast<std::size_t>(m.NNULL);
    const std::vector<TVetorE> xs = Vectors(n);
    {
        const ListProduct product(m.KTL.data(), m.KTC.data(), m.KTV.data(), n, entries);
        EXPECT_EQ(product.lane_copy(), processor_lane_copy()) << "the processor's, unasked";
    }
    int copies_run = 0;
    for (LaneCopy copy : {LaneCopy::portable, LaneCopy::avx2}) {
        const std::string name = copy == LaneCopy::portable ? "portable" : "AVX2";
        if (!lane_copy_runs(copy)) {
            RecordProperty(name, "not run: this processor has no such unit");
            continue;
        }
        ++copies_run;
        for (bool scattered : {false, true}) {
            std::vector<int32_t> node(n / 3);
            for (std::size_t k = 0; k < node.size(); ++k)
                node[k] = static_cast<int32_t>(k);
            if (scattered) std::shuffle(node.begin(), node.end(), std::mt19937(7));
            CoordIndices L(entries), C(entries);
            for (std::size_t j = 0; j < entries; ++j) {
                L[j] = 3 * node[static_cast<std::size_t>(m.KTL[j] / 3)] + m.KTL[j] % 3;
                C[j] = 3 * node[static_cast<std::size_t>(m.KTC[j] / 3)] + m.KTC[j] % 3;
            }
            std::vector<TVetorE> want;
            for (std::size_t k = 0; k < ListProduct::lanes; ++k) {
                want.emplace_back(n);
                coordinate_list_product(want.back().data(), L.data(), C.data(), m.KTV.data(),
                                        xs[k % xs.size()].data(), n, entries);
            }
            // One band (no node where bands meet) and eight.
            for (int32_t threads : {1, 8}) {
                ListProduct product(L.data(), C.data(), m.KTV.data(), n, entries, threads);
                ASSERT_TRUE(product.grouped());
                ASSERT_TRUE(product.use_lane_copy(copy)) << name;
                EXPECT_EQ(product.lane_copy(), copy);
                std::vector<TVetorE> ys(ListProduct::lanes, TVetorE(n, 5.0));
                std::vector<double*> y;
                std::vector<const double*> x;
                for (std::size_t k = 0; k < ys.size(); ++k) {
                    y.push_back(ys[k].data());
                    x.push_back(xs[k % xs.size()].data());
                }
                // Twice: the second product finds the sums of the first in place.
                for (int pass = 0; pass < 2; ++pass) {
                    product.apply_lanes(y.data(), x.data(), 1);
                    for (std::size_t k = 0; k < ys.size(); ++k)
                        ExpectSame(ys[k], want[k],
                                   name + " copy, " + (scattered ? "scattered" : "in order") +
                                       ", " + std::to_string(threads) + " band(s), lane " +
                                       std::to_string(k));
                }
            }
        }
    }
    EXPECT_GE(copies_run, 1);
#if defined(__x86_64__)
    // Where the processor has AVX2 (every machine the tests run on so far),
    // both copies ran.
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(copies_run, 2);
    }
#endif
}

// Lists that are no element blocks take the list pass and still agree.
TEST_P(ListProductTest, OtherShapesFallBackToTheListPass) {
    const std::size_t n = static_cast<std::size_t>(Unknowns());
    const TVetorE x = Vectors(n)[0];
    struct Shape {
        const char* what;
        void (*change)(CoordIndices& L, CoordIndices& C, CoordValues& V);
    };
    const Shape shapes[] = {
        {"two entries of one block swapped",
         [](CoordIndices& L, CoordIndices& C, CoordValues& V) {
             const std::size_t j = L.size() / 2;
             std::swap(L[j], L[j + 5]);
             std::swap(C[j], C[j + 5]);
             std::swap(V[j], V[j + 5]);
         }},
        {"a column moved to another node",
         [](CoordIndices&, CoordIndices& C, CoordValues&) { C[C.size() - 1] = 0; }},
        {"the last entry dropped",
         [](CoordIndices& L, CoordIndices& C, CoordValues& V) {
             L.pop_back();
             C.pop_back();
             V.pop_back();
         }},
    };
    for (const Shape& s : shapes) {
        CoordIndices L = Model().KTL, C = Model().KTC;
        CoordValues V = Model().KTV;
        s.change(L, C, V);
        const int32_t lins = static_cast<int32_t>(L.size());
        TVetorE want(n);
        MULTVS(want, L, C, V, x, Unknowns(), lins);
        const ListProduct product(L.data(), C.data(), V.data(), n, L.size(), 4);
        EXPECT_FALSE(product.grouped()) << s.what;
        TVetorE y(n);
        product.apply(y.data(), x.data());
        ExpectSame(y, want, s.what);
        std::vector<TVetorE> ys(ListProduct::lanes, TVetorE(n, 5.0));
        std::vector<double*> yp;
        std::vector<const double*> xp(ListProduct::lanes, x.data());
        for (TVetorE& v : ys)
            yp.push_back(v.data());
        product.apply_lanes(yp.data(), xp.data(), 1);
        for (std::size_t k = 0; k < ys.size(); ++k)
            ExpectSame(ys[k], want, std::string(s.what) + ", lane " + std::to_string(k));
    }
}

TEST_P(ListProductTest, SolverIsTheIterationOnMultvsBitForBit) {
    for (double tolerance : {1e-6, 1e-12}) {
        std::vector<double> erro;
        const TVetorE want = ReferenceSolve(Model().PZ, tolerance, erro);
        std::vector<std::string> lines;
        ExpectSame(Solve(Model().PZ, tolerance, lines), want, "X");
        EXPECT_EQ(lines, LinesOf(erro)) << tolerance;
        EXPECT_GT(erro.size(), 20u);
    }
}

// Rows solved together: each is what SOLVEGRADCONJ gives it alone, with
// its own iteration count (a zero row too: it walks from the start value
// down to the zero solution).
TEST_P(ListProductTest, RowsSolvedTogetherAreEachTheirOwnSolve) {
    const std::size_t n = static_cast<std::size_t>(Unknowns());
    auto unit = [&](int node, int component, double value) {
        TVetorE row(n, 0.0);
        row[3 * static_cast<std::size_t>(node) + component] = value;
        return row;
    };
    const PlateModel& m = Model();
    TVetorE scaled = m.PZ;
    for (double& v : scaled)
        v *= -3;
    const int inner = NodeAt(2, 1.5), other = NodeAt(6, 0.75);
    ASSERT_GE(inner, 0);
    ASSERT_GE(other, 0);
    TVetorE short_row = unit(inner, 0, 1);
    short_row.resize(n / 2); // padded with zeros
    const TMatriz Y = {m.PZ,   unit(inner, 0, 1), unit(other, 1, 2.5), TVetorE(n, 0.0),
                       scaled, short_row};

    TMatriz X;
    std::vector<SolveLog> logs;
    solve_rows(X, m.KTL, m.KTC, m.KTV, Y, Unknowns(), m.NNULL, 1e-8, logs);
    ASSERT_EQ(X.size(), Y.size());
    ASSERT_EQ(logs.size(), Y.size());
    std::vector<int64_t> counts;
    for (std::size_t r = 0; r < Y.size(); ++r) {
        std::vector<std::string> lines;
        ExpectSame(X[r], Solve(Y[r], 1e-8, lines), "row " + std::to_string(r));
        EXPECT_EQ(LinesOf(logs[r].erro), lines) << "row " << r;
        EXPECT_EQ(logs[r].iterations, static_cast<int64_t>(logs[r].erro.size()));
        EXPECT_FALSE(logs[r].capped);
        counts.push_back(logs[r].iterations);
    }
    EXPECT_NE(counts[1], counts[2]) << "rows stop on their own";

    // The solutions may replace the rows.
    TMatriz same = Y;
    std::vector<SolveLog> same_logs;
    solve_rows(same, m.KTL, m.KTC, m.KTV, same, Unknowns(), m.NNULL, 1e-8, same_logs);
    for (std::size_t r = 0; r < Y.size(); ++r)
        ExpectSame(same[r], X[r], "in place, row " + std::to_string(r));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ListProductTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Quadratic" : "Linear"; });

} // namespace
