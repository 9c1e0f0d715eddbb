// The influence-surface run and the controls of its tab: the checks before a
// run and their warnings, the report lines, which changes start a run again,
// surfaces of an earlier mesh, the run lock, and conversion errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fem/event_backend.h"
#include "influence/influence_support.h"
#include "platform/gl/gl_recorder.h"
#include "support/app_fixture.h"
#include "view/gl_lists.h"

namespace {

using namespace influence_support;
using builders::NodeAt;

const char* const no_supports = "Inserir condições de contorno!!!";
const char* const which_node = "Calcular superfície para qual nó???";

TDateTime FixedClock() {
    return TDateTime(std::chrono::hours(24 * 365 * 30 + 13));
}

class SurfaceRun : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        AppFixture::TearDown();
    }

    // The 2 x 2 deck of the 4-node element on [0, 2]^2 and its centre node.
    int SmallDeck() {
        Deck(false, 2, 2, 2, 2);
        return NodeAt(1, 1);
    }

    void Run(int node, int variable = 0, int element = 0) {
        Form1->txtNo->SetText(std::to_string(node));
        Form1->cmbVariavelM->SetItemIndex(variable);
        Form1->cmbElemento->SetItemIndex(element);
        Form1->btCalcularSuperficie->Click();
    }

    static std::vector<std::string> MemoLines() { return Form1->Memo->Lines().Items(); }

    static void ExpectWarning(const std::string& text) {
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.type, mtWarning);
        EXPECT_EQ(box.buttons, mbOK | mbCancel);
    }
};

TEST_F(SurfaceRun, EmptySupportsAndNodeShowBothWarningsInOrderAndComputeNothing) {
    Form1->Memo->Lines().Add("anterior");
    Form1->btCalcularSuperficie->Click();
    ExpectWarning(no_supports);
    ExpectWarning(which_node);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});
    EXPECT_TRUE(Form1->results.RES.empty());
}

TEST_F(SurfaceRun, SupportsPresentAndNodeEmptyShowOnlyTheNodeWarning) {
    SmallDeck();
    Form1->Memo->Lines().Add("anterior");
    Form1->btCalcularSuperficie->Click();
    ExpectWarning(which_node);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});
}

TEST_F(SurfaceRun, NodeThatNoElementHoldsIsRefusedAndTheSurfaceStays) {
    const int centre = SmallDeck();
    Run(centre);
    ASSERT_TRUE(Form1->surface_exists());
    const TVetorE surface = Form1->results.RES;
    const std::vector<std::string> report = MemoLines();
    for (const char* node : {"9", "-1", "100000"}) {
        Form1->txtNo->SetText(node);
        EXPECT_EQ(Items(Form1->cmbElemento), std::vector<std::string>{"média"}) << node;
        Form1->btCalcularSuperficie->Click();
        ExpectWarning(which_node);
        EXPECT_EQ(Form1->results.RES, surface) << node;
        EXPECT_EQ(MemoLines(), report) << node;
    }
    // With no supports either, both boxes.
    Form5->btLimpar->Click();
    Form1->btCalcularSuperficie->Click();
    ExpectWarning(no_supports);
    ExpectWarning(which_node);
}

TEST_F(SurfaceRun, ReportLinesOfARun) {
    const int centre = SmallDeck();
    SetClockForTesting(FixedClock);
    const std::string t = TimeToStr(Now());
    Form1->Memo->Lines().Add("anterior");
    Run(centre);
    const std::vector<std::string> expected{
        "Início do Processamento: " + t,
        "Gerando matriz de rigidez...",
        "Matriz de rigidez criada: " + t,
        "Gerando vetor de esforços nodais...",
        "Vetor de esforços nodais gerado: " + t,
        "Resolvendo sistema de equações...",
        "Sistema de equações resolvido: " + t + " (0 ms)",
    };
    EXPECT_EQ(MemoLines(), expected);
    EXPECT_TRUE(Form1->surface_exists());
    EXPECT_FALSE(TForm1::analysis_running);
}

// Each adjoint solve that the iteration cap stops says so among the run's
// solve lines (a clamped 8-node plate with L/h = 1e5 and a tolerance of 0).
TEST_F(SurfaceRun, SolvesStoppedByTheIterationCapSaySoInTheReport) {
    using namespace builders;
    UseQuadratic(true);
    InsertRectangle(0, 0, 10, 10, 4, 4, 1e-4);
    MaterialOfSlab(0, "3E7", "0.2");
    Clamped();
    SetTolerance("0");
    Run(NodeAt(5, 5));
    const std::vector<std::string> lines = MemoLines();
    const auto solving = std::find(lines.begin(), lines.end(), "Resolvendo sistema de equações...");
    ASSERT_NE(solving, lines.end());
    const std::string cap_line =
        "Limite de iterações atingido: " + std::to_string(10 * 3 * Form1->model.NNOS);
    auto line = solving + 1;
    while (line != lines.end() && *line == cap_line)
        ++line;
    EXPECT_GE(line - solving - 1, 1);
    EXPECT_LE(line - solving - 1, Form1->surface.NRESADJOINT); // one line per capped row at most
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->rfind("Sistema de equações resolvido: ", 0), 0u) << *line;
}

TEST_F(SurfaceRun, EmptiedNodeLeavesOnlyMedia) {
    SmallDeck();
    Form1->txtNo->SetText("4");
    EXPECT_EQ(Items(Form1->cmbElemento).size(), 5u);
    Form1->cmbElemento->SetItemIndex(3);
    Form1->txtNo->SetText("");
    EXPECT_EQ(Items(Form1->cmbElemento), std::vector<std::string>{"média"});
    EXPECT_EQ(Form1->cmbElemento->ItemIndex(), 0);
}

TEST_F(SurfaceRun, ChangingTheForceOrElementRunsAgainOnlyWhileASurfaceExists) {
    const int centre = SmallDeck();
    Form1->txtNo->SetText(std::to_string(centre));
    Form1->Memo->Lines().Add("anterior");
    Form1->cmbVariavelM->UserSelect(1);
    Form1->cmbElemento->UserSelect(2);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});
    EXPECT_TRUE(Form1->results.RES.empty());

    Run(centre, 0, 0);
    const TVetorE mx = Form1->results.RES;
    Form1->Memo->Lines().Add("anterior");
    Form1->cmbVariavelM->UserSelect(1); // "Momento Y": the whole run again
    EXPECT_EQ(MemoLines().front().rfind("Início do Processamento: ", 0), 0u);
    EXPECT_EQ(MemoLines().size(), 7u);
    EXPECT_TRUE(std::filesystem::exists("Superficie de influência - Momento Y.txt"));
    EXPECT_NE(Form1->results.RES, mx);
    // On the square the My surface at the centre is the Mx surface turned by 90 degrees.
    const int a = NodeAt(1, 0), b = NodeAt(0, 1);
    EXPECT_NEAR(Form1->results.RES[3 * a], mx[3 * b], 1e-4 * std::fabs(mx[3 * b]));
}

TEST_F(SurfaceRun, AfterAPlateAnalysisTheListsStartNothing) {
    const int centre = SmallDeck();
    Run(centre);
    builders::RunPlate();
    ASSERT_TRUE(Form1->results.RES.empty());
    const std::vector<std::string> report = MemoLines();
    Form1->cmbElemento->UserSelect(1);
    Form1->cmbVariavelM->UserSelect(2);
    EXPECT_EQ(MemoLines(), report);
    EXPECT_FALSE(Form1->surface_exists());
}

TEST_F(SurfaceRun, ANewMeshOfTheSameSizeMakesTheSurfaceStale) {
    const int centre = SmallDeck();
    Run(centre);
    ASSERT_TRUE(Form1->surface_exists());
    const int32_t nodes = Form1->model.NNOS;
    // The same slab again with another thickness: same node count, another mesh.
    Form2->btLimpar->Click();
    builders::InsertRectangle(0, 0, 2, 2, 2, 2, 0.2);
    ASSERT_EQ(Form1->model.NNOS, nodes);
    ASSERT_EQ(Form1->results.RES.size(), 3u * nodes);
    EXPECT_FALSE(Form1->surface_exists());

    // The view, the combos and the effort find no surface.
    Form1->lblLegMax->SetCaption("antes");
    Form1->CPVerResultadoS(nullptr);
    EXPECT_EQ(Form1->lblLegMax->Caption(), "antes");
    const std::vector<std::string> report = MemoLines();
    Form1->cmbVariavelM->UserSelect(1);
    EXPECT_EQ(MemoLines(), report);
    Form8->btClasse45->Click();
    Form1->txtEsforco->SetText("antes");
    Form1->btCalcularEsforco->Click();
    EXPECT_EQ(Form1->txtEsforco->Text(), "antes");

    // A click computes the surface of the new mesh.
    Form1->btCalcularSuperficie->Click();
    EXPECT_TRUE(Form1->surface_exists());
}

// Every new mesh refills the element list for the typed node at once. A chosen
// element that still holds the node stays chosen; one that no longer does
// leaves no choice, and the run asks for one instead of taking "média".
TEST_F(SurfaceRun, ElementListFollowsEveryNewMeshAndNoChoiceChangesSilently) {
    const int centre = SmallDeck();
    Form1->txtNo->SetText(std::to_string(centre));
    ASSERT_EQ(Items(Form1->cmbElemento), ElementList({0, 1, 2, 3}));
    Form1->cmbElemento->SetItemIndex(3); // element 2

    // A slab appended elsewhere renumbers nothing before it: the choice stays.
    builders::InsertRectangle(10, 0, 12, 2, 2, 2, 0.1);
    builders::MaterialOfSlab(1, "10000", "0.3");
    EXPECT_EQ(Items(Form1->cmbElemento), ElementList({0, 1, 2, 3}));
    EXPECT_EQ(Form1->cmbElemento->Text(), "2");

    // The 8-node mesh numbers its nodes otherwise; the supports go with the order.
    builders::UseQuadratic(true);
    Headless().Take(); // "Reinserir condições de contorno!!!"
    Headless().Take(); // "Reinserir carregamento!!!"
    builders::HardSimpleSupport(0);
    builders::HardSimpleSupport(1);
    const std::vector<int> now = ElementsAt(centre);
    ASSERT_EQ(std::find(now.begin(), now.end(), 2), now.end()) << "another node in this mesh";
    EXPECT_EQ(Items(Form1->cmbElemento), ElementList(now));
    EXPECT_EQ(Form1->cmbElemento->ItemIndex(), -1);
    EXPECT_EQ(Form1->cmbElemento->Text(), "");

    Form1->Memo->Lines().Add("anterior");
    Form1->btCalcularSuperficie->Click();
    ExpectWarning("Calcular superfície para qual elemento???");
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});
    EXPECT_FALSE(Form1->surface_exists());

    Form1->cmbElemento->SetItemIndex(1);
    Form1->btCalcularSuperficie->Click();
    EXPECT_TRUE(Form1->surface_exists());
    EXPECT_EQ(Form1->cmbElemento->Text(), std::to_string(now[0]));

    // "média" stays "média", also on an empty mesh.
    Form1->cmbElemento->SetItemIndex(0);
    Form2->btLimpar->Click();
    EXPECT_EQ(Items(Form1->cmbElemento), std::vector<std::string>{"média"});
    EXPECT_EQ(Form1->cmbElemento->ItemIndex(), 0);
}

TEST_F(SurfaceRun, TypedTextsThatAreNoItemsStartNoRunAndNameNoFile) {
    const int centre = SmallDeck();
    Form1->txtNo->SetText(std::to_string(centre));
    Form1->Memo->Lines().Add("anterior");
    Form1->cmbElemento->UserType("3x");
    Form1->btCalcularSuperficie->Click();
    ExpectWarning("Calcular superfície para qual elemento???");
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});

    Form1->cmbElemento->SetItemIndex(0);
    Form1->cmbVariavelM->UserType("../../Momento X");
    Form1->btCalcularSuperficie->Click();
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"anterior"});
    EXPECT_TRUE(Form1->results.RES.empty());
    for (const auto& entry : std::filesystem::directory_iterator("."))
        ADD_FAILURE() << entry.path();
}

TEST_F(SurfaceRun, RunLockRefusesASecondRunAndTheChoicesStayThoseOfTheClick) {
    const int centre = SmallDeck();
    const int other = NodeAt(1, 0);
    EventBackend backend;
    bool acted = false;
    backend.on_process_messages = [&] {
        if (acted || Form1->Memo->Lines().Count() < 3) return;
        acted = true;
        // What a user can do while the run processes pending events.
        Form1->btCalcularSuperficie->Click();
        Form1->txtNo->SetText(std::to_string(other));
        Form1->cmbVariavelM->SetItemIndex(3);
        Form1->cmbElemento->SetItemIndex(1);
        Form3->chkArquivoPlaca->SetChecked(false);
    };
    Run(centre);
    ASSERT_TRUE(acted);
    EXPECT_FALSE(TForm1::analysis_running);
    int starts = 0;
    for (const std::string& line : MemoLines())
        starts += line.rfind("Início", 0) == 0;
    EXPECT_EQ(starts, 1);
    // The run kept its node, force, element choice and file switch.
    const std::vector<std::string> file =
        CrLfLines(ReadBytes("Superficie de influência - Momento X.txt"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0].find("Nó            0 "), 0u) << file[0];
    const TVetorE surface = Form1->results.RES;
    backend.on_process_messages = nullptr;
    Run(centre, 0, 0);
    EXPECT_EQ(Form1->results.RES, surface);
}

TEST_F(SurfaceRun, NodeTextThatIsNoWholeNumber) {
    SmallDeck();
    Form1->txtNo->SetText("4,5");
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(Items(Form1->cmbElemento), std::vector<std::string>{"média"});

    // The run meets the same failure when it builds the rows; what it did
    // stays, but for the list, which no view shows.
    Form1->btCalcularSuperficie->Click();
    box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    const std::vector<std::string> lines = MemoLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Gerando vetor de esforços nodais...");
    EXPECT_EQ(lines[4], "Processamento interrompido por erro: " + box.text);
    EXPECT_FALSE(TForm1::analysis_running);
    EXPECT_TRUE(Form1->results.RES.empty());
    const PlateModel& m = Form1->model;
    EXPECT_EQ(m.E.size(), size_t(m.NELEM));
    EXPECT_EQ(m.NNULL, 0);
    EXPECT_TRUE(m.KTL.empty() && m.KTV.empty() && Form1->surface.PZADJOINT.empty());
}

TEST_F(SurfaceRun, TypingThePositionRedrawsTheVehicleAndKeepsTheEffort) {
    SmallDeck();
    Form8->cmbComprimento->SetItemIndex(2); // m
    Form8->cmbForca->SetItemIndex(1);       // kN
    Form8->btClasse45->Click();
    Form1->txtEsforco->SetText("12,5");
    tgl::GlRecorder rec;
    Form1->txtPosicaoVTY->SetText("2");
    Form1->txtPosicaoVTX->SetText("-1");
    ASSERT_TRUE(rec.lists.count(lists::vehicle));
    const std::vector<tgl::GlCall>& vehicle = rec.lists.at(lists::vehicle);
    std::vector<double> first;
    for (const tgl::GlCall& c : vehicle)
        if (c.name.rfind("glVertex", 0) == 0) {
            first = c.args;
            break;
        }
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], -1);
    EXPECT_EQ(first[1], 2);
    EXPECT_EQ(Form1->txtEsforco->Text(), "12,5");
}

} // namespace
