// The coordinate-list product and the conjugate-gradient solver with its
// report lines (the report file that holds them is tested with the analysis).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "numerics/Funcoes.h"
#include "numerics/cg_solver.h"
#include "platform/rtl.h"

namespace {

TDateTime ten_past_nine() {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 17;
    tm.tm_hour = 9;
    tm.tm_min = 10;
    tm.tm_sec = 11;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A coordinate list as the stiffness code builds it: element by element,
// every entry of every element matrix, duplicates kept.
struct List {
    CoordIndices L, C;
    CoordValues V;
    void add(int32_t r, int32_t c, double v) {
        L.push_back(r);
        C.push_back(c);
        V.push_back(v);
    }
    int32_t size() const { return static_cast<int32_t>(L.size()); }
    // Zeroes every entry in the row or column of a restrained unknown.
    void restrain(int32_t d) {
        for (size_t j = 0; j < L.size(); ++j)
            if (L[j] == d || C[j] == d) V[j] = 0;
    }
};

// Bilinear 4-node elements of the Laplace operator on an n x n grid of unit
// squares; nodes row by row, one unknown per node. The matrix is SPD once
// the boundary is restrained.
struct Membrane {
    int n;
    List list;
    std::vector<int32_t> boundary;
    explicit Membrane(int n_) : n(n_) {
        static const double ke[4][4] = {
            {4, -1, -2, -1}, {-1, 4, -1, -2}, {-2, -1, 4, -1}, {-1, -2, -1, 4}};
        const int nn = n + 1;
        for (int ey = 0; ey < n; ++ey)
            for (int ex = 0; ex < n; ++ex) {
                const int32_t e[4] = {ey * nn + ex, ey * nn + ex + 1, (ey + 1) * nn + ex + 1,
                                      (ey + 1) * nn + ex};
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b)
                        list.add(e[a], e[b], ke[a][b] / 6.0);
            }
        for (int y = 0; y < nn; ++y)
            for (int x = 0; x < nn; ++x)
                if (x == 0 || y == 0 || x == n || y == n) boundary.push_back(y * nn + x);
    }
    int32_t unknowns() const { return (n + 1) * (n + 1); }
    bool restrained(int32_t d) const {
        return std::find(boundary.begin(), boundary.end(), d) != boundary.end();
    }
    // Unit load on every free node, supports imposed as the analysis does.
    TVetorE load() const {
        TVetorE y(unknowns(), 1.0);
        for (int32_t d : boundary)
            y[d] = 0;
        return y;
    }
    void impose() {
        for (int32_t d : boundary)
            list.restrain(d);
    }
};

// The same system solved directly (dense Gaussian elimination), restrained
// unknowns set to 0.
TVetorE direct_solution(const Membrane& m) {
    const int32_t n = m.unknowns();
    TMatriz a(n, TVetorE(n + 1, 0.0));
    for (size_t j = 0; j < m.list.L.size(); ++j)
        a[m.list.L[j]][m.list.C[j]] += m.list.V[j];
    const TVetorE y = m.load();
    for (int32_t i = 0; i < n; ++i) {
        if (m.restrained(i)) a[i][i] = 1;
        a[i][n] = y[i];
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            if (f != 0)
                for (int32_t c = k; c <= n; ++c)
                    a[i][c] -= f * a[k][c];
        }
    TVetorE x(n);
    for (int32_t i = n - 1; i >= 0; --i) {
        double s = a[i][n];
        for (int32_t c = i + 1; c < n; ++c)
            s -= a[i][c] * x[c];
        x[i] = s / a[i][i];
    }
    return x;
}

class Solver : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        SetClockForTesting(ten_past_nine);
        lines_.clear();
    }
    void TearDown() override { SetClockForTesting(nullptr); }

    // SOLVEGRADCONJ with its report lines kept, those of the last solve only.
    static SolveLog solve(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                          const CoordValues& MAV, TVetorE Y, int32_t LIN, int32_t LINS,
                          double PRECISAO) {
        lines_.clear();
        return SOLVEGRADCONJ(X, MAL, MAC, MAV, std::move(Y), LIN, LINS, PRECISAO,
                             [](const std::string& line) { lines_.push_back(line); });
    }
    // The report as its file holds it: every line ended by CR LF.
    static std::string report_bytes() {
        std::string b;
        for (const std::string& line : lines_)
            b += line + "\r\n";
        return b;
    }
    static std::vector<std::string> report_lines() { return lines_; }
    // ERRO of each iteration line, in order.
    static std::vector<double> report_errors() {
        std::vector<double> errs;
        for (const auto& line : report_lines()) {
            const size_t p = line.find("--> erro = ");
            if (line.rfind("Iteração ", 0) == 0 && p != std::string::npos)
                errs.push_back(StrToFloat(line.substr(p + 11)));
        }
        return errs;
    }
    static constexpr const char* first_line = "Início da resolução do sistema linear: 09:10:11";
    static constexpr const char* last_line = "Fim da resolução do sistema linear: 09:10:11";
    static inline std::vector<std::string> lines_;
};

TEST_F(Solver, MultvsSumsDuplicatesInListOrderAndIgnoresZeroEntries) {
    List l;
    l.add(0, 0, 2);
    l.add(0, 1, -1);
    l.add(1, 1, 3);
    l.add(0, 0, 0.5); // a second share of the same entry
    l.add(1, 0, -1);
    const TVetorE x = {1, 2};
    TVetorE y(3, 9);
    MULTVS(y, l.L, l.C, l.V, x, 2, l.size());
    EXPECT_EQ(y, (TVetorE{0.5, 5, 9}));

    // Zeroed entries (restrained rows and columns) change nothing.
    List with_zeros = l;
    with_zeros.add(1, 1, 0);
    with_zeros.add(0, 1, 0);
    TVetorE y0(3, 9);
    MULTVS(y0, with_zeros.L, with_zeros.C, with_zeros.V, x, 2, with_zeros.size());
    EXPECT_EQ(y0, y);
}

// A tolerance of 1 or more holds before the first iteration. With a load,
// the start value is no solution (the error estimate looking ahead from it is
// far above its bound), so the solve says so in its report and goes on until
// it is solved; with no load, the start value solves the system and no
// iteration runs.
TEST_F(Solver, ToleranceOfOneOrMoreGoesOnWhileTheStartValueIsNoSolution) {
    Membrane m(4);
    m.impose();
    const TVetorE ref = direct_solution(m);
    double ref_max = 0;
    for (double v : ref)
        ref_max = std::max(ref_max, std::fabs(v));
    for (double tol : {1.0, 5.0}) {
        TVetorE x(m.unknowns() + 2, 7.0); // longer than LIN: the tail stays
        const TVetorE y = m.load();
        const SolveLog log =
            solve(x, m.list.L, m.list.C, m.list.V, y, m.unknowns(), m.list.size(), tol);
        EXPECT_EQ(x[m.unknowns()], 7.0);
        EXPECT_EQ(log.verdict, SolveVerdict::solved);
        EXPECT_EQ(log.went_on_at, 0);
        EXPECT_LE(log.measure, weighted_residual_bound);
        for (int32_t i = 0; i < m.unknowns(); ++i)
            EXPECT_NEAR(x[i], ref[i], 1e-2 * ref_max) << i;
        const std::string report = report_bytes();
        EXPECT_EQ(report.rfind(std::string(first_line) +
                                   "\r\nA solução ainda não tem a precisão necessária ",
                               0),
                  0u)
            << report;
        EXPECT_NE(report.find("\r\nIteração 1--> erro = "), std::string::npos) << report;

        const TVetorE none(std::size_t(m.unknowns()), 0.0);
        solve(x, m.list.L, m.list.C, m.list.V, none, m.unknowns(), m.list.size(), tol);
        for (int32_t i = 0; i < m.unknowns(); ++i)
            ASSERT_EQ(x[i], 1e-20) << i;
        EXPECT_EQ(report_bytes(), std::string(first_line) + "\r\n" + last_line + "\r\n");
    }
}

TEST_F(Solver, SolvesTheMembraneToToleranceWithRestrainedUnknownsAtTheStartValue) {
    Membrane m(12);
    m.impose();
    const TVetorE y = m.load();
    TVetorE x(m.unknowns());
    solve(x, m.list.L, m.list.C, m.list.V, y, m.unknowns(), m.list.size(), 1e-10);

    const TVetorE ref = direct_solution(m);
    double ref_max = 0;
    for (double v : ref)
        ref_max = std::max(ref_max, std::fabs(v));
    for (int32_t i = 0; i < m.unknowns(); ++i) {
        if (m.restrained(i))
            EXPECT_EQ(x[i], 1e-20) << "restrained unknown " << i;
        else
            EXPECT_NEAR(x[i], ref[i], 1e-8 * ref_max) << i;
    }
    // The residual through the reference product.
    TVetorE kx(m.unknowns());
    MULTVS(kx, m.list.L, m.list.C, m.list.V, x, m.unknowns(), m.list.size());
    for (int32_t i = 0; i < m.unknowns(); ++i)
        EXPECT_NEAR(kx[i], y[i], 1e-7) << i;

    const auto lines = report_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), first_line);
    EXPECT_EQ(lines.back(), last_line);
    const auto errs = report_errors();
    ASSERT_EQ(errs.size(), lines.size() - 2) << "every middle line is an iteration line";
    for (size_t k = 0; k < errs.size(); ++k)
        EXPECT_EQ(lines[k + 1].rfind("Iteração " + std::to_string(k + 1) + "--> erro = ", 0), 0u)
            << lines[k + 1];
    // 121 free unknowns: CG with the diagonal preconditioner needs a few dozen steps.
    EXPECT_GE(errs.size(), 10u);
    EXPECT_LE(errs.size(), 40u);
    EXPECT_NEAR(errs.front(), 1.0, 1e-12) << "the start vector is almost zero";
    EXPECT_LE(errs.back(), 1e-10);
    EXPECT_GT(errs[errs.size() - 2], 1e-10);
}

TEST_F(Solver, ZeroedEntriesGiveTheSameSolveAsTheListWithoutThem) {
    Membrane m(6);
    m.impose();
    List stripped;
    for (size_t j = 0; j < m.list.L.size(); ++j)
        if (m.list.V[j] != 0) stripped.add(m.list.L[j], m.list.C[j], m.list.V[j]);
    ASSERT_LT(stripped.size(), m.list.size());
    TVetorE a(m.unknowns()), b(m.unknowns());
    solve(a, m.list.L, m.list.C, m.list.V, m.load(), m.unknowns(), m.list.size(), 1e-12);
    const std::string report_a = report_bytes();
    solve(b, stripped.L, stripped.C, stripped.V, m.load(), m.unknowns(), stripped.size(), 1e-12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(report_bytes(), report_a);
}

TEST_F(Solver, PreconditionerIsTheLastNonZeroDiagonalShare) {
    // K = diag(4, 1), Y = (4, 1), solution (1, 1). The diagonal comes in
    // shares: unknown 0 gets 2 + 2, unknown 1 gets 0.5 + 0.25 + 0.25 and a
    // zeroed entry last. With M = diag(2, 0.25) (last non-zero shares) the
    // first step lands off the solution; with the sums or the first shares
    // (both proportional to K) it would land on it.
    List l;
    l.add(0, 0, 2);
    l.add(1, 1, 0.5);
    l.add(0, 0, 2);
    l.add(1, 1, 0.25);
    l.add(1, 1, 0.25);
    l.add(1, 1, 0);
    TVetorE x(2);
    solve(x, l.L, l.C, l.V, {4, 1}, 2, l.size(), 1e-12);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 1, 1e-14);
    // z0 = M^-1 Y = (2, 4), alpha = 12/32: X1 = (0.75, 1.5); X2 = (1, 1), so
    // the second relative step is |(0.25, -0.5)| / |(1, 1)|.
    const auto errs = report_errors();
    ASSERT_GE(errs.size(), 2u);
    EXPECT_NEAR(errs[1], std::sqrt(0.3125 / 2), 1e-12);
}

TEST_F(Solver, VanishedResidualReturnsTheSolutionNotNan) {
    // K = [2], Y = [2]: the first step is exact and leaves a zero residual.
    // Even with a tolerance of 0 the solve stops there.
    TVetorE x(1);
    solve(x, {0}, {0}, {2.0}, {2.0}, 1, 1, 0.0);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(report_lines(),
              (std::vector<std::string>{first_line, "Iteração 1--> erro = 1", last_line}));

    // Everything restrained: zero matrix, zero load, no step at all.
    TVetorE z(3, 5.0);
    solve(z, {0, 1, 2}, {0, 1, 2}, {0.0, 0.0, 0.0}, {0, 0, 0}, 3, 3, 1e-8);
    EXPECT_EQ(z, TVetorE(3, 1e-20));
    EXPECT_EQ(report_lines(), (std::vector<std::string>{first_line, last_line}));

    // A tolerance that no relative step reaches: the residual shrinks until
    // it underflows, and the solve returns the converged X.
    for (double tol : {0.0, -1.0}) {
        TVetorE x2(2);
        solve(x2, {0, 0, 1, 1}, {0, 1, 0, 1}, {2.0, 1.0, 1.0, 3.0}, {1, 2}, 2, 4, tol);
        EXPECT_NEAR(x2[0], 0.2, 1e-15) << tol;
        EXPECT_NEAR(x2[1], 0.6, 1e-15) << tol;
        for (double e : report_errors())
            EXPECT_FALSE(std::isnan(e));
    }
}

TEST_F(Solver, IterationCapEndsASolveThatNeverMeetsTheTolerance) {
    // The 10 x 10 Hilbert matrix with tolerance 0: rounding keeps the
    // relative step finite and above 0 for ever.
    List l;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            l.add(i, j, 1.0 / (i + j + 1));
    TVetorE x(10);
    const SolveLog log = solve(x, l.L, l.C, l.V, TVetorE(10, 1.0), 10, l.size(), 0.0);
    const auto lines = report_lines();
    ASSERT_EQ(lines.size(), 1000u + 3u);
    EXPECT_EQ(lines[1000].rfind("Iteração 1000--> erro = ", 0), 0u) << lines[1000];
    EXPECT_EQ(lines[1001], "Limite de iterações atingido: 1000");
    EXPECT_EQ(lines[1002], last_line);
    EXPECT_TRUE(log.capped); // the caller shows the line where it reports the run
    for (double v : x)
        EXPECT_TRUE(std::isfinite(v));
    // A solve that meets its tolerance is not capped.
    EXPECT_FALSE(solve(x, l.L, l.C, l.V, TVetorE(10, 1.0), 10, l.size(), 1e-6).capped);
}

TEST_F(Solver, NanInTheMatrixEndsTheLoopAfterItsLine) {
    TVetorE x(2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    solve(x, {0, 1}, {0, 1}, {nan, 1.0}, {1, 1}, 2, 2, 1e-8);
    EXPECT_EQ(report_lines(),
              (std::vector<std::string>{first_line, "Iteração 1--> erro = Nan", last_line}));
    EXPECT_TRUE(std::isnan(x[0]));
}

// Systems without a unique solution still end. A plate whose elements all
// lack stiffness gives a zero list under load: the first step divides by 0
// and leaves infinities and NaN, whose step size ends the loop. An unknown
// with no entry at all (a node that only such elements hold) under load
// makes the system inconsistent, and the search reaches a zero curvature the
// same way. Without load on that unknown the system is consistent and the
// rest is solved; the unknown keeps the start value.
TEST_F(Solver, SingularSystemsEnd) {
    struct Case {
        const char* what;
        CoordIndices L, C;
        CoordValues V;
        TVetorE Y;
        std::size_t iterations;
        TVetorE x; // empty: not finite
    };
    const Case cases[] = {
        {"zero list under load", {0, 1, 2}, {0, 1, 2}, {0.0, 0.0, 0.0}, {1, 0, -2}, 1, {}},
        {"unknown without entries, loaded", {0}, {0}, {2.0}, {1, 1}, 2, {}},
        {"unknown without entries, not loaded", {0}, {0}, {2.0}, {1, 0}, 1, {0.5, 1e-20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVetorE x(c.Y.size());
        const int32_t n = int32_t(c.Y.size());
        EXPECT_FALSE(solve(x, c.L, c.C, c.V, c.Y, n, int32_t(c.L.size()), 1e-8).capped);
        EXPECT_EQ(report_lines().size(), c.iterations + 2); // the start and end lines
        EXPECT_EQ(report_lines().back(), last_line);
        if (c.x.empty()) {
            EXPECT_FALSE(
                std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); }));
        } else {
            ASSERT_EQ(x.size(), c.x.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                EXPECT_NEAR(x[i], c.x[i], 1e-15) << i;
        }
    }
}

TEST_F(Solver, ResultMayBeTheRightHandSideOrTheValues) {
    Membrane m(5);
    m.impose();
    TVetorE separate(m.unknowns());
    solve(separate, m.list.L, m.list.C, m.list.V, m.load(), m.unknowns(), m.list.size(), 1e-12);
    TVetorE same = m.load();
    solve(same, m.list.L, m.list.C, m.list.V, same, m.unknowns(), m.list.size(), 1e-12);
    EXPECT_EQ(same, separate);

    // K = [2] read from the vector that then receives the solution (the list
    // values are an array type of their own, so they cannot be that vector).
    TVetorE v = {2.0};
    solve(v, {0}, {0}, CoordValues(v.begin(), v.end()), {4.0}, 1, 1, 1e-12);
    EXPECT_EQ(v[0], 2.0);
}

TEST_F(Solver, ShortListActsAsPaddedWithZeroEntries) {
    // Two real entries, LINS = 4: the missing entries are (0, 0, 0).
    TVetorE x(2);
    solve(x, {0, 1}, {0, 1}, {2.0, 4.0}, {2, 4}, 2, 4, 1e-12);
    EXPECT_EQ(x, (TVetorE{1, 1}));
}

TEST_F(Solver, ErrorsFollowTheLocaleSeparator) {
    SetDecimalSeparator(',');
    TVetorE x(2);
    solve(x, {0, 0, 1, 1}, {0, 1, 0, 1}, {2.0, 1.0, 1.0, 3.0}, {1, 2}, 2, 4, 1e-12);
    const auto lines = report_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("Iteração 2--> erro = 0,", 0), 0u) << lines[2];
    SetDecimalSeparator('.');
}

} // namespace

namespace {

// A probe that answers from numbers set by the test and counts what the rule
// asked of it.
struct FakeProbe final : SolveProbe {
    double energy_value = 1.0, residual2 = 0.0, change = 0.0;
    int kept = 0, restored = 0, dropped = 0;
    double energy() override { return energy_value; }
    double weighted_residual2() override { return residual2; }
    void keep() override { ++kept; }
    void restore() override { ++restored; }
    void drop() override { ++dropped; }
    double field_change() override { return change; }
};

// Runs the rule over a solve whose step test holds at iterate `k`, each step
// looked ahead adding `alfa_aux2`, until it answers; returns that answer.
SolveVerdict RunRule(SolveControl& c, FakeProbe& p, int64_t k, double alfa_aux2,
                     int64_t cap = 1000) {
    for (int64_t J = 0; J <= cap + 1000; ++J) {
        const double ERRO = J < k ? 1.0 : 1e-9;
        const SolveVerdict v = c.check(J, ERRO, J > k ? alfa_aux2 : 0.5, 1.0, false, p);
        if (v != SolveVerdict::going_on) return v;
    }
    return SolveVerdict::going_on;
}

} // namespace

// The rule on its own: where the step test holds the iterate is kept, looked
// ahead from, and given back when the estimate and the change are within their
// bounds (the solve then ends at the step test as it always did); otherwise the
// solve goes on, and a solve the cap ends short of the bounds is capped.
TEST(SolveRule, KeepsTheIterateOnlyWhereTheLookaheadFindsItSolved) {
    struct Case {
        const char* what;
        double alfa_aux2, change, residual2;
        SolveVerdict verdict;
        int64_t iterations, went_on_at;
    };
    // Energy 1 and d = 20 steps: an estimate of sqrt(20 alfa_aux2).
    const Case cases[] = {
        {"estimate and change within", 1e-8, 1e-5, 0.0, SolveVerdict::solved, 30, -1},
        {"estimate above, residual never small", 1e-4, 0.0, 1.0, SolveVerdict::capped, 1000, 30},
        {"change above, residual never small", 1e-8, 1e-2, 1.0, SolveVerdict::capped, 1000, 30},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        FakeProbe p;
        p.change = t.change;
        p.residual2 = t.residual2;
        SolveControl c(1e-6, 1000, 1.0, 100);
        EXPECT_EQ(RunRule(c, p, 30, t.alfa_aux2), t.verdict);
        EXPECT_EQ(c.iterations(), t.iterations);
        EXPECT_EQ(c.went_on_at(), t.went_on_at);
        EXPECT_EQ(p.kept, 1);
        EXPECT_EQ(p.restored, t.verdict == SolveVerdict::solved ? 1 : 0);
        EXPECT_EQ(c.reached_cap(), t.verdict == SolveVerdict::capped);
    }
    // A step that is no number; no load (the start value solves it at once).
    FakeProbe p;
    SolveControl broke(1e-6, 1000, 1.0, 100);
    EXPECT_EQ(broke.check(3, std::numeric_limits<double>::quiet_NaN(), 1, 1, false, p),
              SolveVerdict::broke_down);
    SolveControl unloaded(1.0, 1000, 0.0, 100);
    EXPECT_EQ(unloaded.check(0, 1.0, 0, 0, false, p), SolveVerdict::solved);
    EXPECT_EQ(unloaded.iterations(), 0);
    EXPECT_EQ(p.kept, 0);
}
