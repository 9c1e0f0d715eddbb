// Runs that end in an error once they have begun, here a file the run writes
// that cannot be created, a disk that fills under it, or a field that is not
// finite: no result of that run or of the one before is current, the view and
// the read-outs show none, and the memo's last line says that the run failed
// and why. The run after it, on a disk with room, shows everything again.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "influence/influence_support.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "support/app_fixture.h"
#include "support/files.h"
#include "view/gl_lists.h"
#include "view/resultsview.h"
#include "view_support.h"

using namespace builders;
using namespace influence_support;

namespace {

constexpr int kMomentoX = 8; // item of cmbVariavel

// A file of the run that fails: it cannot be created (a folder holds its
// name), or the disk is full after `bytes` bytes of it.
constexpr long long kNotCreated = -1;
struct Fault {
    const char* file;
    long long bytes;
};

constexpr const char* kSolverReport = "RelatórioSistema.txt";
constexpr const char* kSurfaceFile = "Superficie de influência - Momento X.txt";

class FailedRuns : public AppFixture {
  protected:
    tgl::GlRecorder rec;
    int centre = -1;
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
        Deck(false, 4, 4, 4, 4); // 25 nodes, 16 elements
        SetLoad("-1");
        centre = NodeAt(2, 2);
        Form1->txtNoRes->SetText(std::to_string(centre));
        Form3->chkArquivoPlaca->SetChecked(true);
    }
    // The distributed load g on every element, in place of the one before.
    static void SetLoad(const std::string& g) {
        Form6->btLimparDistribuida->Click();
        SpreadLoads(0, 15, g);
    }
    // Clicks `button` with `fault` in place; the error box names the file, and
    // its text is returned.
    static std::string ClickFailing(TButton* button, const Fault& fault) {
        if (fault.bytes == kNotCreated) {
            std::filesystem::remove(fault.file); // the run before wrote it
            std::filesystem::create_directory(fault.file);
        } else {
            SetWriteFaultForTesting(fault.file, fault.bytes, ENOSPC);
        }
        button->Click();
        SetWriteFaultForTesting("", -1, 0);
        std::filesystem::remove_all(fault.file);
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error) << box.text;
        EXPECT_NE(box.text.find(fault.file), std::string::npos) << box.text;
        return box.text;
    }
    // What the user sees of "Momento X" at the centre node.
    static std::string ReadOutOfMomentoX() {
        Form1->txtValor->SetText("old");
        Form1->cmbVariavel->UserSelect(kMomentoX);
        return Form1->txtValor->Text();
    }
    void RunSurface() {
        Form1->txtNo->SetText(std::to_string(centre));
        Form1->cmbVariavelM->SetItemIndex(0);
        Form1->cmbElemento->SetItemIndex(0);
        Form1->btCalcularSuperficie->Click();
    }
    // The class-45 vehicle at the centre; its effort, or "" when none is computed.
    static std::string VehicleEffort() {
        Form8->cmbComprimento->SetItemIndex(2);
        Form8->cmbForca->SetItemIndex(1);
        Form8->btClasse45->Click();
        Form1->txtPosicaoVTX->SetText("2");
        Form1->txtPosicaoVTY->SetText("2");
        Form1->txtEsforco->SetText("");
        Form1->btCalcularEsforco->Click();
        return Form1->txtEsforco->Text();
    }
    static std::vector<std::string> LegendLabels() {
        std::vector<std::string> out;
        for (const TLabel* l :
             {Form1->lblLegMin, Form1->lblLeg1, Form1->lblLeg2, Form1->lblLeg3, Form1->lblLeg4,
              Form1->lblLeg5, Form1->lblLeg6, Form1->lblLeg7, Form1->lblLeg8, Form1->lblLeg9,
              Form1->lblLeg10, Form1->lblLeg11, Form1->lblLeg12, Form1->lblLegMax})
            out.push_back(l->Caption());
        return out;
    }
    bool MapShown() const {
        const auto map = rec.lists.find(lists::colour_map);
        return map != rec.lists.end() && !Vertices(map->second).empty();
    }
    // The window after a run that `error` ended: no map, no legend bounds, no
    // read-out, the memo's last line saying so; and no result to show when
    // asked (the plate results, the surface, the vehicle's effort on it).
    void ExpectNothingShown(const std::string& error) {
        EXPECT_FALSE(MapShown());
        EXPECT_TRUE(Form1->LEG.empty());
        EXPECT_EQ(LegendLabels(), std::vector<std::string>(14, ""));
        EXPECT_EQ(Form1->txtValor->Text(), "");
        EXPECT_EQ(Form1->txtEsforco->Text(), "");
        ASSERT_GT(Form1->Memo->Lines().Count(), 0);
        EXPECT_EQ(Form1->Memo->Lines().Items().back(),
                  "Processamento interrompido por erro: " + error);

        Form1->cmbVariavel->UserSelect(0);
        EXPECT_EQ(Form1->txtValor->Text(), ""); // the deflection
        EXPECT_EQ(ReadOutOfMomentoX(), "");
        EXPECT_FALSE(Form1->surface_exists());
        EXPECT_TRUE(Form1->results.RES.empty());
        EXPECT_EQ(VehicleEffort(), "");
    }
    // The map, its legend and the memo of a run that ended well.
    void ExpectRunShown(const std::string& last_line) {
        EXPECT_TRUE(MapShown());
        EXPECT_NE(Form1->lblLegMax->Caption(), "");
        ASSERT_GT(Form1->Memo->Lines().Count(), 0);
        EXPECT_EQ(Form1->Memo->Lines().Items().back().rfind(last_line, 0), 0u)
            << Form1->Memo->Lines().Items().back();
    }
};

// The solver's report and the three result files, each failing when it is
// created and part-way: the plate run with the load doubled shows neither its
// own moments nor those of the run before, and the next run with room shows
// its own.
TEST_F(FailedRuns, PlateRunThatFailsShowsNoResultsOfItOrOfTheRunBefore) {
    RunPlate();
    const std::string single = ReadOutOfMomentoX();
    ASSERT_EQ(single, FloatToStr(Form1->results.VMT[3 * size_t(centre)]));
    ASSERT_NE(single, "0");
    SetLoad("-2");
    RunPlate();
    const std::string doubled = ReadOutOfMomentoX();
    ASSERT_NE(doubled, single);

    const Fault faults[] = {
        {kSolverReport, kNotCreated},           {kSolverReport, 50},
        {"Parâmetros Nodais.txt", kNotCreated}, {"Parâmetros Nodais.txt", 600},
        {"Deformações.txt", kNotCreated},       {"Deformações.txt", 600},
        {"Esforços.txt", kNotCreated},          {"Esforços.txt", 600},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.file) + " at " + std::to_string(fault.bytes));
        SetLoad("-1");
        RunPlate();
        ASSERT_EQ(ReadOutOfMomentoX(), single);
        SetLoad("-2");
        ExpectNothingShown(ClickFailing(Form1->btCalcularPlaca, fault));

        RunPlate();
        EXPECT_EQ(Form1->txtValor->Text(), doubled);
        ExpectRunShown("Esforços calculados: ");
    }
}

// A plate solve whose report cannot be created has put only its start value
// 0 into RES: with the stamp of the surface of the run before, that would
// read as a surface of zeros and an effort of "0". Part-way, the solve has
// begun and the rotations in RES are no longer 0.
TEST_F(FailedRuns, PlateRunThatFailsInTheSolveLeavesNoSurface) {
    for (const long long bytes : {kNotCreated, 50LL}) {
        SCOPED_TRACE(bytes);
        RunPlate();
        RunSurface();
        ASSERT_TRUE(Form1->surface_exists());
        ASSERT_NE(VehicleEffort(), "");

        ExpectNothingShown(ClickFailing(Form1->btCalcularPlaca, {kSolverReport, bytes}));
    }
}

// The influence run: its surface file or the solver's report failing when it
// is created and part-way leaves neither the surface of the run before nor the
// plate results current; the run after it gives the same surface and effort
// as before.
TEST_F(FailedRuns, InfluenceRunThatFailsShowsNoSurfaceOfItOrOfTheRunBefore) {
    RunPlate();
    RunSurface();
    ASSERT_TRUE(Form1->surface_exists());
    const TVetorE surface = Form1->results.RES;
    const std::string effort = VehicleEffort();
    ASSERT_NE(effort, "");

    const Fault faults[] = {
        {kSurfaceFile, kNotCreated},
        {kSurfaceFile, 50},
        {kSolverReport, kNotCreated},
        {kSolverReport, 50},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.file) + " at " + std::to_string(fault.bytes));
        RunPlate();
        RunSurface();
        ASSERT_EQ(VehicleEffort(), effort);
        ASSERT_NE(Form1->txtValor->Text(), "");
        ExpectNothingShown(ClickFailing(Form1->btCalcularSuperficie, fault));

        RunSurface();
        EXPECT_EQ(Form1->results.RES, surface);
        ExpectRunShown("Sistema de equações resolvido: ");
        EXPECT_EQ(VehicleEffort(), effort);
    }
}

// A run whose field is not finite: the materials table emptied after a run
// (each element is warned, and the run goes on with modulus 0). The solve
// divides by a zero curvature; what it gives is no result. The run ends as a
// failed run: nothing of it or of the run before current or on screen, the
// memo's last line naming the cause, and the files it writes hold no line of
// such numbers. The run after the materials are back shows its own.
TEST_F(FailedRuns, RunWhoseFieldIsNotFiniteFails) {
    const std::string error =
        "Os deslocamentos não são números finitos: a placa tem elementos sem rigidez";
    RunPlate();
    RunSurface();
    ASSERT_TRUE(Form1->surface_exists());
    ASSERT_NE(VehicleEffort(), "");
    ASSERT_NE(ReadOutOfMomentoX(), "");

    Form4->btLimpar->Click();
    RunPlate();
    for (int e = 0; e < Form1->model.NELEM; ++e)
        EXPECT_EQ(Headless().Take().text,
                  "Náo foi definido o material do elemento " + std::to_string(e) + " !!!");
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, error);
    for (const std::string& line : Form1->Memo->Lines().Items())
        EXPECT_NE(line.rfind("Esforços calculados", 0), 0u) << line;
    for (const char* file : {"Parâmetros Nodais.txt", "Deformações.txt", "Esforços.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(ReadBytes(file), "") << file;
    }
    ExpectNothingShown(error);

    MaterialOfSlab(0, "10000", "0.3");
    RunPlate();
    ExpectRunShown("Esforços calculados: ");
}

// A thickness, modulus or Poisson's ratio that no plate can have (h <= 0,
// E <= 0, nu outside -1 < nu <= 0.5) gave a deflection of the wrong sign, or
// a matrix of infinities. Both runs refuse it before they begin, with a
// warning naming the slab or the element and the value typed, and change
// nothing; the limits themselves run.
TEST_F(FailedRuns, ValuesNoPlateCanHaveAreRefusedBeforeTheRun) {
    const std::string poisson = ": o coeficiente deve estar entre -1 e 0.5 (-1 < ν ≤ 0.5)!!!";
    struct Case {
        const char *h, *E, *nu;
        std::string warning; // "": the run goes on
    };
    const Case cases[] = {
        {"-0.1", "10000", "0.3",
         "A espessura da laje L1 é -0.1: a espessura deve ser maior que zero!!!"},
        {"0", "10000", "0.3", "A espessura da laje L1 é 0: a espessura deve ser maior que zero!!!"},
        {"1", "-10000", "0.3",
         "O módulo de elasticidade do elemento 0 é -10000: o módulo deve ser maior que zero!!!"},
        {"1", "0", "0.3",
         "O módulo de elasticidade do elemento 0 é 0: o módulo deve ser maior que zero!!!"},
        {"1", "10000", "2", "O coeficiente de Poisson do elemento 0 é 2" + poisson},
        {"1", "10000", "1", "O coeficiente de Poisson do elemento 0 é 1" + poisson},
        {"1", "10000", "-1", "O coeficiente de Poisson do elemento 0 é -1" + poisson},
        {"1", "10000", "-1.5", "O coeficiente de Poisson do elemento 0 é -1.5" + poisson},
        {"1", "10000", "0.5", ""},
        {"1", "10000", "-0.9", ""},
    };
    for (const Case& c : cases) {
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        Form5->btLimpar->Click();
        InsertSlab({"0", "0", "4", "0", "4", "4", "0", "4"}, "4", "4", c.h);
        MaterialOfSlab(0, c.E, c.nu);
        HardSimpleSupport();
        SetLoad("-1");
        for (TButton* button : {Form1->btCalcularPlaca, Form1->btCalcularSuperficie}) {
            SCOPED_TRACE(std::string(c.h) + " " + c.E + " " + c.nu + ", " + button->Caption());
            Form1->Memo->Lines().Clear();
            Form1->Memo->Lines().Add("before");
            if (button == Form1->btCalcularSuperficie)
                RunSurface();
            else
                button->Click();
            if (c.warning.empty()) {
                ExpectRunShown(button == Form1->btCalcularPlaca
                                   ? "Esforços calculados: "
                                   : "Sistema de equações resolvido: ");
                continue;
            }
            const BoxRecord box = Headless().Take();
            EXPECT_EQ(box.kind, BoxRecord::Message);
            EXPECT_EQ(box.type, mtWarning);
            EXPECT_EQ(box.text, c.warning);
            EXPECT_EQ(Form1->Memo->Lines().Items(), std::vector<std::string>{"before"});
        }
    }
}

// A slab typed with two equal corners is a triangle whose elements at the
// apex have a Jacobian that vanishes there: the displacements are finite, the
// efforts at the apex are not, and the run fails at them, naming the node.
TEST_F(FailedRuns, PlateRunWhoseEffortsAreNotFiniteFails) {
    RunPlate();
    ASSERT_TRUE(MapShown());
    Form2->btLimpar->Click();
    Form4->btLimpar->Click();
    Form5->btLimpar->Click();
    InsertSlab(0, 0, 4, 0, 4, 4, 4, 4, 4, 4, 0.1);
    MaterialOfSlab(0, "10000", "0.3");
    HardSimpleSupport();
    SetLoad("-1");
    const int apex = NodeAt(4, 4);
    ASSERT_EQ(apex, Form1->model.NNOS - 1);

    RunPlate();
    const std::string error =
        "Os esforços do nó " + std::to_string(apex) + " não são números finitos";
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, error);
    const std::vector<std::string> memo = Form1->Memo->Lines().Items();
    ASSERT_GE(memo.size(), 2u);
    EXPECT_EQ(memo[memo.size() - 2], "Calculando esforços...");
    EXPECT_EQ(CrLfLines(ReadBytes("Parâmetros Nodais.txt")).size(), size_t(Form1->model.NNOS) + 1);
    ExpectNothingShown(error);
}

// Elements without material in the last row, along a supported side: the
// nodes only they hold have their deflection restrained and a rotation with
// no stiffness at all but no load either. The system is singular yet has a
// solution, found with that rotation at its start value. Each element is
// warned, and the field is finite: the run ends well.
TEST_F(FailedRuns, PlateWithSomeElementsWithoutMaterialMayStillBeSolved) {
    Form4->btLimpar->Click();
    MaterialForElements(0, 11, "10000", "0.3");
    RunPlate();
    for (int e = 12; e < 16; ++e)
        EXPECT_EQ(Headless().Take().text,
                  "Náo foi definido o material do elemento " + std::to_string(e) + " !!!");
    ExpectRunShown("Esforços calculados: ");
    EXPECT_NE(ReadOutOfMomentoX(), "");
    for (const double w : Form1->results.DZ)
        EXPECT_TRUE(std::isfinite(w));
}

// The checks before a run begins refuse it with their warning and change
// nothing: the results, their map, legend and read-outs, and the memo stay.
TEST_F(FailedRuns, RunsRefusedBeforeTheyBeginChangeNothing) {
    RunPlate();
    RunSurface();
    const std::string effort = VehicleEffort();
    const std::string read_out = Form1->txtValor->Text();
    const std::vector<std::string> legend = LegendLabels();
    const std::vector<std::string> memo = Form1->Memo->Lines().Items();
    ASSERT_TRUE(MapShown());
    ASSERT_NE(read_out, "");

    for (TButton* button : {Form1->btCalcularPlaca, Form1->btCalcularSuperficie}) {
        SCOPED_TRACE(button->Caption());
        SetAvailableMemoryForTesting([]() -> uint64_t { return 1000; });
        button->Click();
        SetAvailableMemoryForTesting(nullptr);
        EXPECT_EQ(Headless().Take().text,
                  "Malha grande demais: a matriz de rigidez não cabe na memória!!!");
        EXPECT_TRUE(MapShown());
        EXPECT_EQ(LegendLabels(), legend);
        EXPECT_EQ(Form1->txtValor->Text(), read_out);
        EXPECT_EQ(Form1->txtEsforco->Text(), effort);
        EXPECT_EQ(Form1->Memo->Lines().Items(), memo);
        EXPECT_TRUE(Form1->surface_exists());
    }
    Form5->btLimpar->Click();
    Form1->btCalcularPlaca->Click();
    EXPECT_EQ(Headless().Take().text, "Inserir condições de contorno!!!");
    EXPECT_EQ(Form1->Memo->Lines().Items(), memo);
    EXPECT_EQ(VehicleEffort(), effort);
    EXPECT_EQ(ReadOutOfMomentoX(), FloatToStr(Form1->results.VMT[3 * size_t(centre)]));
}

} // namespace
