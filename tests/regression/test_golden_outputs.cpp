// Golden outputs: every project fixture opened through the menu and run as a
// user runs it, with every file the runs write and every report line compared
// byte for byte against the copies under tests/data/golden. Only the time of
// day and the elapsed milliseconds of the report lines are masked.
//
// The runs are driven through the windows' controls alone, so the comparison
// holds whatever shape the code behind them takes. After a deliberate change
// of an output, write the copies again with
//
//     TESSARON_WRITE_GOLDEN=1 <build>/tests/test_regression
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace {

namespace fs = std::filesystem;

// The files a run may write, and the name of each one's golden copy.
struct OutputFile {
    const char* written;
    const char* golden;
};
constexpr OutputFile plate_files[] = {
    {"Parâmetros Nodais.txt", "plate_nodal.txt"},
    {"Deformações.txt", "plate_strains.txt"},
    {"Esforços.txt", "plate_forces.txt"},
    {"RelatórioSistema.txt", "plate_solver.txt"},
};
constexpr const char* influence_files[] = {
    "Superficie de influência - Momento X.txt",
    "Superficie de influência - Momento Y.txt",
    "Superficie de influência - Força Cortanto XZ.txt",
    "Superficie de influência - Força Cortante YZ.txt",
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Times of day and elapsed milliseconds are the only parts of a run that differ.
std::string mask_times(const std::string& text) {
    static const std::regex time(R"(\d{1,2}:\d{2}:\d{2})");
    static const std::regex elapsed(R"(\(\d+ ms\))");
    return std::regex_replace(std::regex_replace(text, time, "hh:mm:ss"), elapsed, "(N ms)");
}

// One run of a fixture: a case name and what is done after opening it.
struct GoldenCase {
    const char* name;
    const char* fixture;
    int variable;      // cmbVariavel item shown after the plate analysis
    const char* node;  // node of the influence surfaces, "" for none
    int element;       // cmbElemento item of the second surface
    const char* place; // vehicle position "x y" for the effort
    int length_unit;   // cmbComprimento item of the vehicle preset: 1 cm, 2 m
    const char* error; // the error box that ends the plate run, "" for none
};

const GoldenCase cases[] = {
    {"linear", "laje_500x150_linear.txt", 0, "60", 1, "200 50", 1, ""},
    {"quadratic", "duas_lajes_quadratica.txt", 4, "340", 2, "450 40", 1, ""},
    {"point_load", "carga_concentrada.txt", 7, "40", 3, "3 3", 2, ""},
    // Held by its deflection along one side only, the plate turns about it:
    // the run fails before the solve.
    {"outside_rows", "linhas_fora_da_malha.txt", 12, "", 0, "", 1,
     "A placa pode se mover como corpo rígido: os apoios não a prendem o bastante"},
};

class GoldenOutputs : public AppFixture, public ::testing::WithParamInterface<GoldenCase> {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
        golden_dir_ = fs::path(TESSARON_TEST_DATA) / "golden" / GetParam().name;
        writing_ = std::getenv("TESSARON_WRITE_GOLDEN") != nullptr;
    }

    // Compares an output with its golden copy (or writes the copy).
    void Check(const std::string& golden, const std::string& text) {
        const fs::path path = golden_dir_ / golden;
        if (writing_) {
            write_file(path, text);
            return;
        }
        ASSERT_TRUE(fs::exists(path)) << path << " is missing";
        EXPECT_TRUE(read_file(path) == text) << golden << " differs from " << path;
    }

    // Checks a written file (time-masked) and removes it, so that the next run
    // must write it again.
    void CheckFile(const std::string& written, const std::string& golden) {
        ASSERT_TRUE(fs::exists(written)) << written << " was not written";
        Check(golden, mask_times(read_file(written)));
        fs::remove(written);
    }

    static std::string Legend() {
        std::string out;
        for (const TLabel* l :
             {Form1->lblLegMax, Form1->lblLeg12, Form1->lblLeg11, Form1->lblLeg10, Form1->lblLeg9,
              Form1->lblLeg8, Form1->lblLeg7, Form1->lblLeg6, Form1->lblLeg5, Form1->lblLeg4,
              Form1->lblLeg3, Form1->lblLeg2, Form1->lblLeg1, Form1->lblLegMin})
            out += l->Caption() + "\r\n";
        return out;
    }

    fs::path golden_dir_;
    bool writing_ = false;
};

TEST_P(GoldenOutputs, RunsWriteTheGoldenBytes) {
    const GoldenCase& c = GetParam();
    Headless().files.push_back(std::string(TESSARON_TEST_DATA) + "/" + c.fixture);
    Form1->Abrir1->Click();
    Headless().Take(); // the open dialog
    ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    Form3->chkArquivoPlaca->SetChecked(true);

    // The plate analysis, its files and the legend of one result variable.
    Form1->PCTipoProcessamento->UserSelectPage(0);
    Form1->btCalcularPlaca->Click();
    if (*c.error) {
        EXPECT_EQ(Headless().Take().text, c.error);
    }
    ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    for (const OutputFile& f : plate_files) {
        // A run that fails before the solve writes no solver report.
        if (*c.error && !fs::exists(f.written)) {
            if (writing_) fs::remove(golden_dir_ / f.golden);
            EXPECT_FALSE(fs::exists(golden_dir_ / f.golden)) << f.written << " was not written";
            continue;
        }
        CheckFile(f.written, f.golden);
    }
    Form1->cmbVariavel->UserSelect(c.variable);
    std::string shown = Legend();
    std::string memo = mask_times(Form1->Memo->Lines().Text());

    // Influence surfaces: "média" of Mx, then one element of each other force.
    if (*c.node) {
        Form1->PCTipoProcessamento->UserSelectPage(1);
        Form1->txtNo->SetText(c.node);
        for (int variable = 0; variable < 4; ++variable) {
            Form1->cmbVariavelM->SetItemIndex(variable);
            Form1->cmbElemento->SetItemIndex(variable == 0 ? 0 : c.element);
            Form1->btCalcularSuperficie->Click();
            ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
            CheckFile(influence_files[variable], "surface_" + std::to_string(variable) + ".txt");
            CheckFile("RelatórioSistema.txt",
                      "surface_solver_" + std::to_string(variable) + ".txt");
            shown += Legend();
            memo += mask_times(Form1->Memo->Lines().Text());
            // The design vehicle of class 45 on the surface of Mx.
            if (variable == 0) {
                Form8->cmbComprimento->SetItemIndex(c.length_unit);
                Form8->cmbForca->SetItemIndex(1);
                Form8->btClasse45->Click();
                const std::string place = c.place;
                const size_t blank = place.find(' ');
                Form1->txtPosicaoVTX->SetText(place.substr(0, blank));
                Form1->txtPosicaoVTY->SetText(place.substr(blank + 1));
                Form1->btCalcularEsforco->Click();
                ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
                shown += "Esforço: " + Form1->txtEsforco->Text() + "\r\n";
            }
        }
    }
    Check("shown.txt", shown);
    Check("memo.txt", memo);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenOutputs, ::testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
