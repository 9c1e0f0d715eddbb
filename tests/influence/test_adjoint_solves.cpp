// The adjoint rows of a surface are solved together: each must come out bit for
// bit as its own solve, and the solver report must be the one the last row's
// own solve writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fem/analysis.h"
#include "fem/solve.h"
#include "influence/influence.h"
#include "influence/influence_support.h"
#include "model/condicoescontorno.h"
#include "support/app_fixture.h"

namespace {

using namespace influence_support;
using builders::NodeAt;

class AdjointSolves : public AppFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
};

// The report without its first and last lines, which carry the time of day.
std::vector<std::string> ReportBody() {
    std::vector<std::string> lines = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return {};
    return {lines.begin() + 1, lines.end() - 1};
}

bool SameBits(const TVetorE& a, const TVetorE& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The iteration lines of a report body (the others say where a solve went
// on past its step test).
std::size_t Iterations(const std::vector<std::string>& body) {
    std::size_t count = 0;
    for (const std::string& line : body)
        count += line.rfind("Iteração ", 0) == 0;
    return count;
}

// At the default tolerance, and at a tolerance of 1, where every row's step
// test holds at once and its solve goes on until the residual is small.
TEST_P(AdjointSolves, RowsSolvedTogetherAreTheirOwnSolvesAndTheReportIsTheLastOne) {
    const bool quadratic = GetParam();
    Deck(quadratic, 3, 2, 6, 4);
    for (const char* tolerance : {"1E-06", "1"}) {
        SCOPED_TRACE(std::string("tolerance ") + tolerance);
        builders::SetTolerance(tolerance);
        // A plate run leaves the list with its supports imposed.
        Form1->btCalcularPlaca->Click();
        ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        PlateModel& m = Form1->model;
        ASSERT_GT(m.NNULL, 0);
        const int n = quadratic ? 8 : 4;
        const int node = NodeAt(1.5, 1);
        std::vector<char> restrained = free_unknowns(m.NNOS);
        Form5->read_supports(
            [&](int32_t N, int component) { restrain_unknown(m, restrained, N, component); });

        for (int variable = 0; variable < influence_variables; ++variable) {
            SCOPED_TRACE("variable " + std::to_string(variable));
            InfluenceSurface s;
            prepare_adjoint_rows(s, m.PZ, m.NNOS, n);
            fill_adjoint_rows(s, m, n, node, variable);
            ASSERT_GE(s.NRESADJOINT, 2);
            const TMatriz rows = s.PZADJOINT;

            int passes = 0;
            EventPacer every_iteration([&] { ++passes; },
                                       std::chrono::steady_clock::duration::zero());
            TVetorE RES;
            EXPECT_TRUE(solve_adjoint_rows(s, m, RES, restrained, &every_iteration).capped.empty());
            const std::vector<std::string> together = ReportBody();
            const TVetorE last_load = m.PZ;

            std::size_t longest = 0;
            TVetorE own;
            for (int W = 0; W < s.NRESADJOINT; ++W) {
                for (std::size_t i = 0; i < m.PZ.size(); ++i)
                    m.PZ[i] = restrained[i] ? 0.0 : rows[W][i];
                solve_plate(own, m);
                EXPECT_TRUE(SameBits(s.PZADJOINT[W], own)) << "row " << W;
                longest = std::max(longest, Iterations(ReportBody()));
            }
            EXPECT_TRUE(SameBits(RES, own));
            EXPECT_TRUE(SameBits(last_load, m.PZ));
            EXPECT_EQ(together, ReportBody());
            // One pass of events per iteration of the rows still going, with
            // those the stopping rule looks ahead from an iterate it keeps
            // (a quarter of the steps so far, at most, where a row went on).
            EXPECT_GE(passes, static_cast<int>(longest));
            EXPECT_LE(passes, static_cast<int>(longest) * 5 / 4 + lookahead_steps);
            ASSERT_FALSE(together.empty());
            EXPECT_EQ(together.front().rfind("A solução ainda não tem a precisão necessária ", 0) ==
                          0,
                      *tolerance == '1' && !tolerance[1]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, AdjointSolves, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Quadratic" : "Linear"; });

TEST(EventPacerTest, PassesOnlyOnceTheIntervalHasGoneBy) {
    int passes = 0;
    EventPacer never([&] { ++passes; }, std::chrono::hours(1));
    for (int i = 0; i < 5; ++i)
        never.tick();
    EXPECT_EQ(passes, 0);
    EventPacer always([&] { ++passes; }, std::chrono::steady_clock::duration::zero());
    for (int i = 0; i < 5; ++i)
        always.tick();
    EXPECT_EQ(passes, 5);
    EventPacer empty({}, std::chrono::steady_clock::duration::zero());
    empty.tick(); // no pass to call
}

} // namespace
