// Runs that end in an error part-way, here a disk that fills under one of the
// files a run writes: the view and the read-out then show either the whole of
// a run's results or none, never a field that was sized but not computed.
#include <cerrno>
#include <string>

#include "influence/influence_support.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "support/app_fixture.h"
#include "view/resultsview.h"

using namespace builders;
using namespace influence_support;

namespace {

constexpr int kMomentoX = 8; // item of cmbVariavel

class FailedRuns : public AppFixture {
  protected:
    int centre = -1;
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
        Deck(false, 4, 4, 4, 4); // 25 nodes, 16 elements
        SpreadLoads(0, 15, "-1");
        centre = NodeAt(2, 2);
        Form1->txtNoRes->SetText(std::to_string(centre));
        Form3->chkArquivoPlaca->SetChecked(true);
    }
    // "Calcular Placa" with the disk full after `bytes` bytes of `file`.
    void RunPlateFailing(const std::string& file, long long bytes) {
        SetWriteFaultForTesting(file, bytes, ENOSPC);
        Form1->btCalcularPlaca->Click();
        SetWriteFaultForTesting("", -1, 0);
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error) << box.text;
        EXPECT_NE(box.text.find(file), std::string::npos) << box.text;
    }
    // What the user sees of "Momento X" at the centre node.
    std::string ReadOutOfMomentoX() {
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
    std::string VehicleEffort() {
        Form8->cmbComprimento->SetItemIndex(2);
        Form8->cmbForca->SetItemIndex(1);
        Form8->btClasse45->Click();
        Form1->txtPosicaoVTX->SetText("2");
        Form1->txtPosicaoVTY->SetText("2");
        Form1->txtEsforco->SetText("");
        Form1->btCalcularEsforco->Click();
        return Form1->txtEsforco->Text();
    }
};

// The nodal file fails before the moments are computed, the strain and force
// files while they are: no result of that run is shown, and the next run on
// a disk with room shows all of them.
TEST_F(FailedRuns, PlateRunWhoseResultFileFailsShowsNoResults) {
    Form1->btCalcularPlaca->Click();
    const std::string moment = ReadOutOfMomentoX();
    ASSERT_EQ(moment, FloatToStr(Form1->results.VMT[3 * size_t(centre)]));
    ASSERT_NE(moment, "0");

    for (const char* file : {"Parâmetros Nodais.txt", "Deformações.txt", "Esforços.txt"}) {
        SCOPED_TRACE(file);
        RunPlateFailing(file, 600);
        EXPECT_EQ(ReadOutOfMomentoX(), "");
        Form1->cmbVariavel->UserSelect(0);
        EXPECT_EQ(Form1->txtValor->Text(), ""); // the deflection neither
        EXPECT_TRUE(Form1->results.RES.empty());

        Form1->btCalcularPlaca->Click();
        EXPECT_EQ(ReadOutOfMomentoX(), moment);
    }
}

// A run that fails before it replaces the plate results (its solver report
// cannot be written) leaves those of the run before, whole; but the solve has
// already taken RES, so an influence surface in it is gone.
TEST_F(FailedRuns, PlateRunThatFailsInTheSolveLeavesTheEarlierResultsAndNoSurface) {
    Form1->btCalcularPlaca->Click();
    const std::string moment = ReadOutOfMomentoX();
    RunSurface();
    ASSERT_TRUE(Form1->surface_exists());
    const std::string effort = VehicleEffort();
    ASSERT_NE(effort, "");

    RunPlateFailing("RelatórioSistema.txt", 50);
    EXPECT_EQ(ReadOutOfMomentoX(), moment);
    EXPECT_FALSE(Form1->surface_exists());
    EXPECT_TRUE(Form1->results.RES.empty());
    EXPECT_EQ(VehicleEffort(), "");
}

// The influence run and the vehicle effort: a surface file or a solver report
// that fails leaves no surface to show or to evaluate; the run after it gives
// the same surface and effort as before.
TEST_F(FailedRuns, InfluenceRunWhoseFileFailsLeavesNoSurface) {
    RunSurface();
    ASSERT_TRUE(Form1->surface_exists());
    const TVetorE surface = Form1->results.RES;
    const std::string effort = VehicleEffort();
    ASSERT_NE(effort, "");

    for (const char* file : {"Superficie de influência - Momento X.txt", "RelatórioSistema.txt"}) {
        SCOPED_TRACE(file);
        SetWriteFaultForTesting(file, 50, ENOSPC);
        RunSurface();
        SetWriteFaultForTesting("", -1, 0);
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error) << box.text;
        EXPECT_FALSE(Form1->surface_exists());
        EXPECT_TRUE(Form1->results.RES.empty());
        EXPECT_EQ(VehicleEffort(), "");

        RunSurface();
        EXPECT_EQ(Form1->results.RES, surface);
        EXPECT_EQ(VehicleEffort(), effort);
    }
}

} // namespace
