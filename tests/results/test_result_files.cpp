// The three plate result files: names, header lines, the 24-character
// numbers, separators, CR LF, and when they are written, left alone and
// closed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "results/result_files.h"
#include "support/app_fixture.h"
#include "support/builders.h"
#include "support/files.h"

using namespace builders;

namespace {

const char* const kNodal = "Parâmetros Nodais.txt";
const char* const kStrains = "Deformações.txt";
const char* const kForces = "Esforços.txt";

// Code points of a UTF-8 text.
std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The fields after the leading integers: each 5 blanks then 24 characters.
std::vector<double> Numbers(const std::string& line, std::size_t from, int count) {
    std::vector<double> values;
    EXPECT_EQ(line.size(), from + count * 29u) << line;
    for (int k = 0; k < count; ++k) {
        const std::string field = line.substr(from + k * 29, 29);
        EXPECT_EQ(field.substr(0, 5), "     ") << line;
        values.push_back(std::strtod(field.substr(5).c_str(), nullptr));
    }
    return values;
}

// Descriptors open in this process on a file of the current folder.
int OpenFilesHere() {
    int open = 0;
    const auto here = std::filesystem::current_path();
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == here) ++open;
    }
    return open;
}

// A 2 x 2 plate, clamped along P4P1 (x = 0) and simply supported by Dz along
// P2P3 (x = a), loaded by g and a point load.
void SmallPlate(bool quadratic) {
    UseQuadratic(quadratic);
    InsertRectangle(0, 0, 10, 6, 2, 2, 0.2);
    MaterialOfSlab(0, "3E7", "0.2");
    SupportOnSide(0, 3, true, true, true);
    SupportOnSide(0, 1, true, false, false);
    SpreadLoads(0, Form1->model.NELEM - 1, "10");
    PointLoads(NodeAt(5, 3), NodeAt(5, 3), "-4", "1", "2");
}

} // namespace

class ResultFiles : public AppFixture {};

TEST_F(ResultFiles, HeaderLines) {
    const std::string nodal =
        "Nó     Deslocamento                Rotação X                   Rotação Y";
    const std::string strains =
        "Elemento    Nó     Curvatura X                Curvatura Y                   Curvatura XY  "
        "             Distorção XZ                Distorção YZ";
    const std::string forces =
        "Elemento    Nó     Momento X                   Momento Y                   Momento XY     "
        "             Força Cortante XZ           Força Cortante YZ";
    EXPECT_EQ(nodal_results_header(), nodal);
    EXPECT_EQ(element_strains_header(), strains);
    EXPECT_EQ(element_forces_header(), forces);
    EXPECT_EQ(Characters(nodal_results_header()), 72u);
    EXPECT_EQ(Characters(element_strains_header()), 143u);
    EXPECT_EQ(Characters(element_forces_header()), 148u);
}

TEST_F(ResultFiles, DataLineLayout) {
    EXPECT_EQ(nodal_results_line(0, 1.5, -1.25e-3, 0.0),
              "0      1.5000000000000000E+000     -1.2500000000000000E-003      "
              "0.0000000000000000E+000");
    // The double nearest to 1e-20 (the solver's start value) has these 17 digits.
    EXPECT_EQ(nodal_results_line(120, 1e-20, -0.0, 2.0 / 3),
              "120      9.9999999999999995E-021     -0.0000000000000000E+000      "
              "6.6666666666666663E-001");
    // Not-a-number and infinities right-aligned in the 24 characters.
    const double values[5] = {std::nan(""), 1.0 / 0.0, -1.0 / 0.0, -12345.678, 1e100};
    EXPECT_EQ(element_results_line(7, 42, values),
              "7" + std::string(11, ' ') + "42" + std::string(5 + 21, ' ') + "Nan" +
                  std::string(5 + 20, ' ') + "+Inf" + std::string(5 + 20, ' ') + "-Inf" +
                  "     -1.2345678000000000E+004      1.0000000000000000E+100");
}

// A whole run of each element order: the bytes of the three files.
TEST_F(ResultFiles, FilesOfARun) {
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic);
        UseTempDir();
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        Form5->btLimpar->Click();
        Form6->btLimparConcentrada->Click();
        Form6->btLimparDistribuida->Click();
        SmallPlate(quadratic);
        RunPlate();
        const int n = quadratic ? 8 : 4;

        const std::vector<std::string> nodal = CrLfLines(ReadBytes(kNodal));
        ASSERT_EQ(nodal.size(), std::size_t(1 + Form1->model.NNOS));
        EXPECT_EQ(nodal[0], nodal_results_header());
        for (int node = 0; node < Form1->model.NNOS; ++node) {
            const std::string& line = nodal[1 + node];
            const std::string number = std::to_string(node);
            ASSERT_EQ(line.substr(0, number.size()), number);
            const std::vector<double> v = Numbers(line, number.size(), 3);
            // 17 significant digits give the double back exactly.
            EXPECT_EQ(v[0], Form1->results.DZ[node]);
            EXPECT_EQ(v[1], Form1->results.RX[node]);
            EXPECT_EQ(v[2], Form1->results.RY[node]);
        }
        // Node 0 lies on the clamped side: the solver's start value, not 0.
        const std::string start_value = "      9.9999999999999995E-021";
        EXPECT_EQ(nodal[1], "0" + start_value + start_value + start_value);

        for (const char* name : {kStrains, kForces}) {
            SCOPED_TRACE(name);
            const std::vector<std::string> lines = CrLfLines(ReadBytes(name));
            ASSERT_EQ(lines.size(), std::size_t(1 + Form1->model.NELEM * (1 + n)));
            EXPECT_EQ(lines[0],
                      name == kStrains ? element_strains_header() : element_forces_header());
            for (int I = 0; I < Form1->model.NELEM; ++I) {
                EXPECT_EQ(lines[1 + I * (1 + n)], "");
                for (int J = 0; J < n; ++J) {
                    const std::string& line = lines[2 + I * (1 + n) + J];
                    const std::string head =
                        std::to_string(I) + "           " + std::to_string(Form1->model.ELEM[I][J]);
                    ASSERT_EQ(line.substr(0, head.size()), head);
                    Numbers(line, head.size(), 5);
                }
            }
        }
        // Node 0 is held by element 0 alone: its file values are the nodal values.
        const std::string head0 = "0           0";
        const std::vector<double> k = Numbers(CrLfLines(ReadBytes(kStrains))[2], head0.size(), 5);
        const std::vector<double> f = Numbers(CrLfLines(ReadBytes(kForces))[2], head0.size(), 5);
        EXPECT_EQ(k, (std::vector<double>{Form1->results.VKT[0], Form1->results.VKT[1],
                                          Form1->results.VKT[2], Form1->results.VGT[0],
                                          Form1->results.VGT[1]}));
        EXPECT_EQ(f, (std::vector<double>{Form1->results.VMT[0], Form1->results.VMT[1],
                                          Form1->results.VMT[2], Form1->results.VQT[0],
                                          Form1->results.VQT[1]}));
        EXPECT_EQ(OpenFilesHere(), 0);
    }
}

TEST_F(ResultFiles, SwitchOffLeavesEarlierFilesAlone) {
    UseTempDir();
    for (const char* name : {kNodal, kStrains}) {
        std::ofstream f(name, std::ios::binary);
        f << "antigo\r\n";
    }
    SmallPlate(false);
    Form3->chkArquivoPlaca->SetChecked(false);
    RunPlate();
    EXPECT_FALSE(Form1->results.DZ.empty());
    EXPECT_EQ(ReadBytes(kNodal), "antigo\r\n");
    EXPECT_EQ(ReadBytes(kStrains), "antigo\r\n");
    EXPECT_FALSE(std::filesystem::exists(kForces));
}

// A file that cannot be created, or an error later in the run, ends the run
// in the error box; the report holds the lines of the steps that ran and one
// that says the run failed, the files already created are empty and closed,
// and the run lock is released.
TEST_F(ResultFiles, ErrorsEndTheRunWithTheFilesClosed) {
    struct Case {
        const char* blocked; // a folder where the run wants a file
        std::vector<const char*> created;
        std::size_t report_lines; // the failure's line included
    };
    const Case cases[] = {
        {kStrains, {kNodal}, 6},
        // The solver's own report file: after the supports, before the solve.
        {"RelatórioSistema.txt", {kNodal, kStrains, kForces}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        UseTempDir();
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directory(c.blocked);
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        Form5->btLimpar->Click();
        Form6->btLimparConcentrada->Click();
        Form6->btLimparDistribuida->Click();
        SmallPlate(false);
        RunPlate();
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(Form1->Memo->Lines().Count(), int(c.report_lines));
        EXPECT_EQ(Form1->Memo->Lines().Items().back(),
                  "Processamento interrompido por erro: " + box.text);
        for (const char* name : c.created)
            EXPECT_EQ(ReadBytes(name), "") << name;
        EXPECT_EQ(OpenFilesHere(), 0);
        EXPECT_FALSE(TForm1::analysis_running);
        std::filesystem::remove_all(c.blocked);
    }
}
