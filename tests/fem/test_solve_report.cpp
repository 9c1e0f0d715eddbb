// The solver's report file: written anew by every solve, one CR LF line per
// report line, and created before the solve touches its result.
#include <filesystem>
#include <string>
#include <vector>

#include "fem/solve.h"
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
    solve_reported(x, {0}, {0}, {1.0}, {1.0}, 1, 1, 1.0);
    EXPECT_EQ(CrLfLines(ReadBytes(SOLVER_REPORT_FILE)).size(), 2u);
}

TEST_F(SolveReport, ReportThatCannotBeCreatedLeavesXAlone) {
    UseTempDir();
    std::filesystem::create_directory(SOLVER_REPORT_FILE);
    TVetorE x = {3, 4};
    EXPECT_THROW(solve_reported(x, {0, 1}, {0, 1}, {1.0, 1.0}, {1, 1}, 2, 2, 1e-8), EInOutError);
    EXPECT_EQ(x, (TVetorE{3, 4}));
}
