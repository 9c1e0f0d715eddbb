// The button "Calcular Placa": its guards, the processing report and the run
// lock.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fem/event_backend.h"
#include "fem/solve.h"
#include "support/address_space.h"
#include "support/app_fixture.h"
#include "support/builders.h"
#include "support/files.h"

using namespace builders;

namespace {

TDateTime fixed_clock() {
    return TDateTime(std::chrono::hours(24 * 365 * 30));
}

struct FixedClock {
    FixedClock() { SetClockForTesting(&fixed_clock); }
    ~FixedClock() { SetClockForTesting(nullptr); }
};

// A 4 x 4 linear plate, simply supported along its four sides by Dz, loaded
// by g on every element.
void SmallPlate(const std::string& g = "10") {
    InsertRectangle(0, 0, 10, 10, 4, 4, 0.2);
    MaterialOfSlab(0, "3E7", "0.2");
    SoftSimpleSupport();
    SpreadLoads(0, Form1->model.NELEM - 1, g);
}

const std::vector<std::string>& Lines() {
    return Form1->Memo->Lines().Items();
}

} // namespace

class AnalysisDriver : public AppFixture {};

TEST_F(AnalysisDriver, EmptySupportsTableShowsOnlyTheWarning) {
    InsertRectangle(0, 0, 10, 10, 4, 4, 0.2);
    MaterialOfSlab(0, "3E7", "0.2");
    Form1->Memo->Lines().Add("relatório anterior");
    RunPlate();
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.text, "Inserir condições de contorno!!!");
    EXPECT_EQ(box.type, mtWarning);
    EXPECT_EQ(box.buttons, unsigned(mbOK | mbCancel));
    EXPECT_EQ(Lines(), std::vector<std::string>{"relatório anterior"});
    EXPECT_TRUE(Form1->model.E.empty() && Form1->model.KTL.empty() && Form1->model.PZ.empty() &&
                Form1->results.DZ.empty());
}

// Every line of a complete run, in order, each followed at once by the
// processing of pending events (once more after the result arrays are sized).
TEST_F(AnalysisDriver, ReportOfACompleteRun) {
    UseTempDir();
    FixedClock clock;
    SmallPlate();
    EventBackend backend;
    std::vector<int> lines_at_events;
    backend.on_process_messages = [&] {
        if (TForm1::analysis_running) lines_at_events.push_back(Form1->Memo->Lines().Count());
    };
    RunPlate();
    const std::string t = TimeToStr(fixed_clock());
    const std::vector<std::string> expected = {
        "Início do Processamento: " + t,
        "Gerando matriz de rigidez...",
        "Matriz de rigidez criada: " + t,
        "Gerando vetor de esforços nodais...",
        "Vetor de esforços nodais gerado: " + t,
        "Aplicando condições de contorno...",
        "Condições de contorno aplicadas: " + t,
        "Resolvendo sistema de equações...",
        "Sistema de equações resolvido: " + t + " (0 ms)",
        "Calculando esforços...",
        "Esforços calculados: " + t,
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(lines_at_events, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11}));
    EXPECT_FALSE(TForm1::analysis_running);
    EXPECT_EQ(Form1->results.DZ.size(), std::size_t(Form1->model.NNOS));
    EXPECT_TRUE(Form1->results.RES.empty());
}

TEST_F(AnalysisDriver, SolveLineGivesTheElapsedMilliseconds) {
    UseTempDir();
    SmallPlate();
    RunPlate();
    ASSERT_EQ(Lines().size(), 11u);
    const std::string& line = Lines()[8];
    const std::string head = "Sistema de equações resolvido: ";
    ASSERT_EQ(line.rfind(head, 0), 0u);
    const std::string rest = line.substr(head.size()); // "hh:mm:ss (N ms)"
    ASSERT_GE(rest.size(), 14u);
    EXPECT_EQ(rest.substr(8, 2), " (");
    EXPECT_EQ(rest.substr(rest.size() - 4), " ms)");
    const std::string ms = rest.substr(10, rest.size() - 14);
    EXPECT_FALSE(ms.empty());
    EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << ms;
}

// A clamped 8-node plate with L/h = 1e5 and a tolerance that no relative step
// meets: the solve stops at the iteration cap (10 per unknown), and the report
// says so where the run's solve lines are, as the solver report file does.
TEST_F(AnalysisDriver, SolveStoppedByTheIterationCapSaysSoInTheReport) {
    UseTempDir();
    UseQuadratic(true);
    InsertRectangle(0, 0, 10, 10, 4, 4, 1e-4);
    MaterialOfSlab(0, "3E7", "0.2");
    Clamped();
    SpreadLoads(0, Form1->model.NELEM - 1, "1");
    SetTolerance("0");
    RunPlate();
    const std::string cap_line =
        "Limite de iterações atingido: " + std::to_string(10 * 3 * Form1->model.NNOS);
    ASSERT_EQ(Lines().size(), 12u);
    EXPECT_EQ(Lines()[7], "Resolvendo sistema de equações...");
    EXPECT_EQ(Lines()[8], cap_line);
    EXPECT_EQ(Lines()[9].rfind("Sistema de equações resolvido: ", 0), 0u) << Lines()[9];
    const std::vector<std::string> report = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[report.size() - 2], cap_line);
}

// A load that does not convert ends the run in the standard error box; the
// report ends with the line before the load vector and the line that says the
// run failed, the lock and the list are released, so the corrected model runs.
TEST_F(AnalysisDriver, ConversionErrorInTheLoadsTableEndsTheRun) {
    UseTempDir();
    SmallPlate("1,5"); // the decimal separator is "."
    RunPlate();
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_NE(box.text.find("1,5"), std::string::npos) << box.text;
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[3], "Gerando vetor de esforços nodais...");
    EXPECT_EQ(Lines().back(), "Processamento interrompido por erro: " + box.text);
    EXPECT_FALSE(TForm1::analysis_running);
    const PlateModel& m = Form1->model;
    EXPECT_EQ(m.E.size(), size_t(m.NELEM)); // the steps before stay, but for
    EXPECT_EQ(m.NNULL, 0);                  // the list, which no view shows
    EXPECT_TRUE(m.KTL.empty() && m.KTC.empty() && m.KTV.empty());
    EXPECT_TRUE(Form1->results.DZ.empty());
    EXPECT_FALSE(std::filesystem::exists("Parâmetros Nodais.txt"));

    Form6->btLimparDistribuida->Click();
    SpreadLoads(0, Form1->model.NELEM - 1, "1.5");
    RunPlate();
    EXPECT_EQ(Lines().size(), 11u);
    EXPECT_GT(Form1->results.DZ[NodeAt(5, 5)], 0);
}

// A long solve lets pending events through between its iterations (here at
// every report line of the solver), under the same run lock as between the
// run's own lines, and its numbers and files stay those of a solve that
// passes none.
TEST_F(AnalysisDriver, SolveLetsEventsThroughAndKeepsItsNumbers) {
    UseTempDir();
    SmallPlate();
    RunPlate();
    const PlateResults before = Form1->results;
    const std::string nodal = ReadBytes("Parâmetros Nodais.txt");
    const std::vector<std::string> report = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    ASSERT_GT(report.size(), 3u);

    TForm1::solve_event_interval = std::chrono::steady_clock::duration::zero();
    EventBackend backend;
    int during_solve = 0;
    backend.on_process_messages = [&] {
        if (Lines().empty() || Lines().back() != "Resolvendo sistema de equações...") return;
        ++during_solve;
        Form2->btInserir->Click(); // another slab: refused
        Form1->btCalcularPlaca->Click();
    };
    RunPlate();
    // The pass after the run's own line, then one after each line of the
    // solver: its start, one per iteration, its end.
    EXPECT_EQ(during_solve, 1 + static_cast<int>(report.size()));
    EXPECT_EQ(Form1->model.NELEM, 16);
    EXPECT_EQ(Form1->results.DZ, before.DZ);
    EXPECT_EQ(Form1->results.RX, before.RX);
    EXPECT_EQ(Form1->results.RY, before.RY);
    EXPECT_EQ(ReadBytes("Parâmetros Nodais.txt"), nodal);
    const std::vector<std::string> again = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    ASSERT_EQ(again.size(), report.size());
    EXPECT_TRUE(std::equal(report.begin() + 1, report.end() - 1, again.begin() + 1));
}

// A click taken while the run processes pending events is refused, and
// neither the element order nor the result-file switch changed meanwhile
// reaches the run: all three files are written whole.
TEST_F(AnalysisDriver, RunLockKeepsTheModelOfTheRun) {
    UseTempDir();
    SmallPlate();
    EventBackend backend;
    int nested_clicks = 0;
    backend.on_process_messages = [&] {
        if (!TForm1::analysis_running) return;
        ++nested_clicks;
        Form3->chkArquivoPlaca->SetChecked(!Form3->chkArquivoPlaca->Checked());
        Form3->rbtQIF->Click();    // another element order
        Form2->btInserir->Click(); // another slab
        Form1->btCalcularPlaca->Click();
    };
    RunPlate();
    EXPECT_EQ(nested_clicks, 12);
    ASSERT_EQ(Lines().size(), 11u);
    EXPECT_EQ(Lines().front().rfind("Início do Processamento: ", 0), 0u);
    EXPECT_EQ(Lines().back().rfind("Esforços calculados: ", 0), 0u);
    EXPECT_FALSE(TForm1::analysis_running);
    // The run and its results belong to the model of its start.
    EXPECT_TRUE(Form3->rbtLIF->Checked());
    EXPECT_EQ(Form1->model.NELEM, 16);
    EXPECT_EQ(Form1->model.NNULL, 16 * 144);
    EXPECT_EQ(Form1->results.DZ.size(), 25u);

    auto line_count = [](const char* name) {
        TextFile f;
        f.AssignFile(name);
        f.Reset();
        int n = 0;
        while (!f.Eof()) {
            f.ReadLn();
            ++n;
        }
        f.CloseFile();
        return n;
    };
    EXPECT_EQ(line_count("Parâmetros Nodais.txt"), 1 + Form1->model.NNOS);
    EXPECT_EQ(line_count("Deformações.txt"), 1 + Form1->model.NELEM * 5);
    EXPECT_EQ(line_count("Esforços.txt"), 1 + Form1->model.NELEM * 5);
}

// A model whose coordinate list exceeds the 32-bit entry count is refused
// before the report or any array changes.
TEST_F(AnalysisDriver, TooLargeModelIsRefusedBeforeTheRun) {
    SmallPlate();
    Form1->Memo->Lines().Add("relatório anterior");
    Form1->model.NELEM = 20000000; // 144 entries each: 2.88e9
    RunPlate();
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.text, "Malha grande demais: a matriz de rigidez não cabe na memória!!!");
    EXPECT_EQ(box.type, mtWarning);
    EXPECT_EQ(Lines(), std::vector<std::string>{"relatório anterior"});
    EXPECT_TRUE(Form1->model.E.empty() && Form1->model.KTL.empty() && Form1->model.PZ.empty());
}

uint64_t g_available = 0;
uint64_t Available() {
    return g_available;
}

// The check counts the whole run, not the list alone: a 20 x 20 plate whose
// list (921 600 bytes) fits in 90 % of 1.1 MiB is refused there, since its
// vectors and results bring it to about 1.08 MB, and runs with 1.25 MiB. The
// influence surface of a node that 120 elements hold (30 slabs one over the
// other) adds 120 rows of 3 NNOS values: refused where the plate runs.
TEST_F(AnalysisDriver, RunThatDoesNotFitTheMemoryLeftIsRefused) {
    UseTempDir();
    const PlateModel& m = Form1->model;
    const PlateResults& r = Form1->results;
    SetAvailableMemoryForTesting(Available);
    g_available = UINT64_MAX; // for the model; then what the runs may have
    InsertRectangle(0, 0, 10, 10, 20, 20, 0.2);
    MaterialOfSlab(0, "3E7", "0.2");
    SoftSimpleSupport();
    g_available = uint64_t(1.1 * (1 << 20));
    RunPlate();
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.text, "Malha grande demais: a matriz de rigidez não cabe na memória!!!");
    EXPECT_TRUE(m.E.empty() && m.KTL.empty() && m.PZ.empty() && r.DZ.empty());
    g_available = uint64_t(1.25 * (1 << 20));
    RunPlate();
    EXPECT_EQ(r.DZ.size(), size_t(m.NNOS));

    g_available = UINT64_MAX;
    Form1->Novo1->Click(); // frees the list
    EXPECT_EQ(m.KTL.capacity() + m.KTC.capacity() + m.KTV.capacity(), 0u);
    for (int i = 0; i < 30; ++i)
        InsertRectangle(0, 0, 10, 10, 4, 4, 0.2);
    MaterialForElements(0, m.NELEM - 1, "3E7", "0.2");
    SoftSimpleSupport();
    const int centre = NodeAt(5, 5);
    g_available = uint64_t((double(m.NELEM) * 144 * 16 + 60 * 3 * m.NNOS * 8) / 0.9);
    Form1->txtNo->SetText(std::to_string(centre));
    Form1->btCalcularSuperficie->Click();
    box = Headless().Take();
    EXPECT_EQ(box.text, "Malha grande demais: a matriz de rigidez não cabe na memória!!!");
    EXPECT_TRUE(r.RES.empty() && Form1->surface.PZADJOINT.empty() && m.KTL.empty());
    RunPlate();
    EXPECT_EQ(r.DZ.size(), size_t(m.NNOS));
}

// A run that fails on the way, here because the list cannot be allocated,
// gives back what it sized: no list is left holding the memory.
TEST_F(AnalysisDriver, RunThatFailsReleasesItsList) {
    if (!allocation_failure_throws) GTEST_SKIP() << "no std::bad_alloc under the address sanitizer";
    UseTempDir();
    const PlateModel& m = Form1->model;
    SetAvailableMemoryForTesting([]() -> uint64_t { return UINT64_MAX; });
    InsertRectangle(0, 0, 10, 10, 300, 300, 0.2); // a list of 207 MB
    MaterialOfSlab(0, "3E7", "0.2");
    SupportOnSide(0, 0, true, true, true);
    {
        AddressSpaceCap cap(64ull << 20);
        RunPlate();
    }
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, "std::bad_alloc");
    EXPECT_FALSE(TForm1::analysis_running);
    EXPECT_EQ(m.NNULL, 0);
    EXPECT_TRUE(m.KTL.empty() && m.KTC.empty() && m.KTV.empty() && m.PZ.empty());
    EXPECT_EQ(m.KTL.capacity() + m.KTC.capacity() + m.KTV.capacity(), 0u);
}

// A project whose tables keep rows for nodes and elements that the mesh no
// longer has (a slab removed after they were entered): every reader skips
// them, and the results are those of the tables without them.
TEST_F(AnalysisDriver, RowsOutsideTheMeshAreSkipped) {
    UseTempDir();
    Headless().files.push_back(std::string(TESSARON_TEST_DATA) + "/linhas_fora_da_malha.txt");
    Form1->Abrir1->Click();
    Headless().Take(); // the open dialog
    ASSERT_EQ(Form1->model.NNOS, 121);
    ASSERT_EQ(Form1->model.NELEM, 100);
    // The project holds Dz alone along P4P1: clamp that side, so that the
    // plate is a sound cantilever.
    SupportOnSide(0, 3, true, true, true);
    RunPlate();
    ASSERT_EQ(Lines().size(), 11u);
    const TVetorE dz = Form1->results.DZ, vmt = Form1->results.VMT, vqt = Form1->results.VQT;
    for (double w : dz)
        ASSERT_TRUE(std::isfinite(w));
    EXPECT_NE(dz[120], dz[0]);

    // The same tables without the rows outside the mesh.
    auto keep_rows_inside = [](TStringGrid* grid, int limit) {
        for (int row = grid->RowCount() - 2; row >= 1; --row) {
            const int number = StrToInt(grid->Cells(0, row));
            if (number >= 0 && number < limit) continue;
            for (int r = row; r < grid->RowCount() - 1; ++r)
                for (int c = 0; c < grid->ColCount(); ++c)
                    grid->SetCells(c, r, grid->Cells(c, r + 1));
            grid->SetRowCount(grid->RowCount() - 1);
        }
    };
    const int rows_before = Form5->GridCContorno->RowCount() + Form6->GridConcentrada->RowCount() +
                            Form6->GridDistribuida->RowCount() + Form4->GridMateriais->RowCount();
    keep_rows_inside(Form4->GridMateriais, Form1->model.NELEM);
    keep_rows_inside(Form5->GridCContorno, Form1->model.NNOS);
    keep_rows_inside(Form6->GridConcentrada, Form1->model.NNOS);
    keep_rows_inside(Form6->GridDistribuida, Form1->model.NELEM);
    const int rows_after = Form5->GridCContorno->RowCount() + Form6->GridConcentrada->RowCount() +
                           Form6->GridDistribuida->RowCount() + Form4->GridMateriais->RowCount();
    EXPECT_EQ(rows_before - rows_after, 100 + 11 + 2 + 5);
    RunPlate();
    EXPECT_EQ(Form1->results.DZ, dz);
    EXPECT_EQ(Form1->results.VMT, vmt);
    EXPECT_EQ(Form1->results.VQT, vqt);
}

// The run ends by showing the chosen result variable with its node read-out;
// a run that an error ends shows nothing.
TEST_F(AnalysisDriver, DisplayFollowsOnlyACompleteRun) {
    UseTempDir();
    SmallPlate("1,5");
    Form1->txtNoRes->SetText("12"); // the centre node
    RunPlate();
    Headless().Take();
    EXPECT_EQ(Form1->txtValor->Text(), "");
    Form6->btLimparDistribuida->Click();
    SpreadLoads(0, Form1->model.NELEM - 1, "10");
    RunPlate();
    EXPECT_EQ(Form1->txtValor->Text(), FloatToStr(Form1->results.DZ[12]));
}
