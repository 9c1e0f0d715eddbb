// The solver's report file: written anew by every solve, one CR LF line per
// report line, and created before the solve touches its result. And the check
// that a solution is finite.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fem/solve.h"
#include "numerics/cg_solver.h"
#include "support/app_fixture.h"
#include "support/files.h"

class SolveReport : public AppFixture {};

TEST_F(SolveReport, EverySolveWritesItsOwnReportFile) {
    UseTempDir();
    TVetorE x(2);
    solve_reported(x, {0, 0, 1, 1}, {0, 1, 0, 1}, {2.0, 1.0, 1.0, 3.0}, {1, 2}, 2, 4, 1e-12);
    const std::vector<std::string> first = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first.front().rfind("Início da resolução do sistema linear: ", 0), 0u);
    EXPECT_EQ(first[1].rfind("Iteração 1--> erro = ", 0), 0u);
    EXPECT_EQ(first.back().rfind("Fim da resolução do sistema linear: ", 0), 0u);
    // A solve that runs no iteration replaces the file with its two lines.
    solve_reported(x, {0}, {0}, {1.0}, {0.0}, 1, 1, 1.0);
    EXPECT_EQ(CrLfLines(ReadBytes(SOLVER_REPORT_FILE)).size(), 2u);
}

TEST_F(SolveReport, ReportThatCannotBeCreatedLeavesXAlone) {
    UseTempDir();
    std::filesystem::create_directory(SOLVER_REPORT_FILE);
    TVetorE x = {3, 4};
    EXPECT_THROW(solve_reported(x, {0, 1}, {0, 1}, {1.0, 1.0}, {1, 1}, 2, 2, 1e-8), EInOutError);
    EXPECT_EQ(x, (TVetorE{3, 4}));
}

// A solution that is not finite is no result: the error says so and names
// the cause it finds, the lowest element whose block of the list is not
// finite before elements without stiffness. A finite solution passes, with or
// without such elements.
TEST(FiniteSolution, ErrorNamesTheCause) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        TVetorE X, E, H;
        std::size_t spoilt_entry; // of the list (3 elements of 4 entries), or none
        const char* cause;        // nullptr: no error
    };
    constexpr std::size_t none = SIZE_MAX;
    const Case cases[] = {
        {"finite", {1e-20, 2, DBL_MAX}, {1, 1, 1}, {1, 1, 1}, none, nullptr},
        {"finite, without stiffness", {1e-20, 1e-20, 1e-20}, {0, 0, 0}, {1, 1, 1}, none, nullptr},
        {"no cause found", {1, nan, 1}, {1, 1, 1}, {1, 1, 1}, none, ""},
        {"modulus 0",
         {inf, 1, 1},
         {1, 0, 1},
         {1, 1, 1},
         none,
         ": a placa tem elementos sem rigidez"},
        {"thickness 0",
         {1, 1, -inf},
         {1, 1, 1},
         {1, 1, 0},
         none,
         ": a placa tem elementos sem rigidez"},
        {"matrix of element 2",
         {nan, nan, nan},
         {0, 1, 1},
         {1, 1, 1},
         8,
         ": a matriz de rigidez do elemento 2 não é finita"},
        {"matrix of element 1, last entry",
         {nan, nan, nan},
         {1, 1, 1},
         {1, 1, 1},
         7,
         ": a matriz de rigidez do elemento 1 não é finita"},
        {"beyond the list", {nan, nan, nan}, {1, 1, 1}, {1, 1, 1}, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlateModel m;
        m.NELEM = 3;
        m.E = c.E;
        m.H = c.H;
        m.NNULL = 12;
        m.KTV.assign(13, 1.0);
        if (c.spoilt_entry != none) m.KTV[c.spoilt_entry] = nan;
        if (!c.cause) {
            EXPECT_NO_THROW(check_finite_solution(m, c.X, "deslocamentos"));
            continue;
        }
        try {
            check_finite_solution(m, c.X, "deslocamentos");
            ADD_FAILURE() << "no error";
        } catch (const EMathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Os deslocamentos não são números finitos") + c.cause);
        }
    }
}

// Only a solve its stopping rule found solved is shown: one that the cap
// ended short of the accuracy, or that broke down, fails with the iterations
// and the thinness of the plate (the larger side over the thinnest slab).
TEST(SolveVerdicts, OnlyASolvedSystemPasses) {
    PlateModel m;
    m.NOS = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}};
    m.H = {0.02, 0.01};
    SolveLog log;
    log.iterations = 1234;
    log.verdict = SolveVerdict::solved;
    EXPECT_NO_THROW(check_solved(m, log));
    for (const SolveVerdict v : {SolveVerdict::capped, SolveVerdict::broke_down}) {
        log.verdict = v;
        try {
            check_solved(m, log);
            ADD_FAILURE() << "passed";
        } catch (const EMathError& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind(std::string(solve_failed_lead) + "1234 iterações", 0),
                0u)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("(placa de h/L = 1/1000). Experimente elementos "
                                                 "de 4 nós ou uma placa mais espessa"),
                      std::string::npos)
                << e.what();
        }
    }
}
