// Project files that the fuzzing campaign of the reader keeps (tests/data/fuzz):
// the reproducers of faults it found, opened through the menu as the fuzz
// target opens them, and every seed opened and analysed without an error.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace {

class FuzzReproducers : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
    static void Open(const std::string& name) {
        Headless().files.push_back(std::string(TESSARON_TEST_DATA) + "/fuzz/" + name);
        Form1->Abrir1->Click();
        EXPECT_EQ(Headless().Take().kind, BoxRecord::OpenFile);
    }
};

// Divisions of 100000 x 100000 (a slab row whose cells shifted by one gives
// such counts): refused with a warning before anything is allocated, the row
// kept in the table, and every later mesh run says why again.
TEST_F(FuzzReproducers, DivisionsBeyondAnyMemoryAreRefusedOnEveryRun) {
    Open("divisoes_grandes.txt");
    for (int run = 0; run < 2; ++run) {
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Message);
        EXPECT_EQ(box.type, mtWarning);
        EXPECT_EQ(box.text, "Malha grande demais: a malha não cabe na memória!!!");
        EXPECT_EQ(Form1->model.NNOS, 0);
        EXPECT_EQ(Form2->GridLajes->RowCount(), 3);
        Form2->GridLajes->SelectRow(2); // the trailing row: nothing goes, the mesh is run
        Form2->btRemover->Click();
    }
    Headless().Take();
    Form2->GridLajes->SelectRow(1);
    Form2->btRemover->Click();
    EXPECT_TRUE(Headless().boxes.empty());
}

// A corner at 1E308 beside corners at 150: meshed at once, every grid point a
// node of its own.
TEST_F(FuzzReproducers, CornerAt1E308MeshesEveryGridPointApart) {
    Open("canto_1e308.txt");
    EXPECT_EQ(Form1->model.NNOS, 11 * 2001);
    EXPECT_EQ(Form1->model.NELEM, 10 * 2000);
}

TEST_F(FuzzReproducers, EverySeedOpensAndTheSmallOnesRun) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TESSARON_TEST_DATA) + "/fuzz")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("placa_", 0) != 0 && name != "vazio.txt") continue;
        SCOPED_TRACE(name);
        Open(name);
        EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        if (Form1->model.NNOS == 0) continue;
        Form1->btCalcularPlaca->Click();
        EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        ASSERT_EQ(Form1->results.DZ.size(), size_t(Form1->model.NNOS));
        for (double w : Form1->results.DZ)
            EXPECT_TRUE(std::isfinite(w));
        EXPECT_LT(*std::min_element(Form1->results.DZ.begin(), Form1->results.DZ.end()), 0);
    }
}

} // namespace
