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

// A solve whose relative residual stays above the bound, or is no number,
// solved nothing: the error gives the residual and the likely causes; one
// within the bound passes.
TEST(Residual, AboveTheBoundIsNoSolution) {
    EXPECT_NO_THROW(check_residual(0));
    EXPECT_NO_THROW(check_residual(solved_residual_bound));
    for (const double residual : {std::nextafter(solved_residual_bound, 2.0), 4.79,
                                  std::numeric_limits<double>::quiet_NaN()}) {
        try {
            check_residual(residual);
            ADD_FAILURE() << residual << " passed";
        } catch (const EMathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "O sistema de equações não foi resolvido: o resíduo relativo |Y - K X| / |Y| "
                      "é " +
                          FormatFloat("0.000E+00", residual) +
                          ", acima de 0.7. A placa pode não estar presa o bastante para não se "
                          "mover como corpo rígido, ou ser fina demais para esta malha");
        }
    }
}
