// Every display of the project fixtures, read back from the plate view (Mesa's
// software GL under Xvfb) and compared pixel for pixel with the frame recorded
// when the display lists were last known to draw right: the geometry with every
// check box ticked, the mesh, each result variable at two resolutions (the
// second with the element outlines), a typed legend range, the results under
// the labels, an influence surface and the design vehicle on it.
//
// tests/data/frames/<fixture>.txt holds one line per display: its name and the
// SHA-1 of the frame's pixels (0xAARRGGBB, row by row from the top). A frame
// that differs is written as a PNG into the test's folder, named in the
// failure. Record the frames again only after a deliberate change of the
// picture, with
//
//     TESSARON_WRITE_FRAMES=1 <build>/tests/test_gui --gtest_filter='FrameReferences.*'
//
// TESSARON_FRAME_DIR=<folder> also writes every frame there as a PNG, to look
// at or to compare two builds.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_access.h"
#include "program_windows.h"
#include "view/main.h"

namespace {

namespace fs = std::filesystem;

struct FrameCase {
    const char* name;
    const char* fixture;
    const char* node;  // node of the influence surface
    const char *x, *y; // vehicle position
    int length_unit;   // cmbComprimento item of the vehicle preset: 1 cm, 2 m
    const char* error; // the error box that ends both runs, "" for none
};

const FrameCase frame_cases[] = {
    {"linear", "laje_500x150_linear.txt", "60", "200", "50", 1, ""},
    {"quadratic", "duas_lajes_quadratica.txt", "340", "450", "40", 1, ""},
    {"point_load", "carga_concentrada.txt", "40", "3", "3", 2, ""},
    // Held by its deflection along one side only: both runs fail, and every
    // result display after them is empty.
    {"outside_rows", "linhas_fora_da_malha.txt", "60", "200", "50", 1,
     "A placa pode se mover como corpo rígido: os apoios não a prendem o bastante"},
};

std::string frame_hash(const QImage& frame) {
    const QImage img = frame.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < img.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(img.constScanLine(y)),
                                    qsizetype(img.width()) * 4));
    return hash.result().toHex().toStdString();
}

// "name hash" lines, in the order recorded.
std::vector<std::pair<std::string, std::string>> read_references(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.rfind(' ');
        if (blank == std::string::npos) continue;
        out.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    }
    return out;
}

class FrameReferences : public ::testing::TestWithParam<FrameCase> {
  protected:
    void SetUp() override {
        writing_ = std::getenv("TESSARON_WRITE_FRAMES") != nullptr;
        if (const char* dir = std::getenv("TESSARON_FRAME_DIR")) frame_dir_ = dir;
        reference_path_ =
            fs::path(TESSARON_TEST_DATA) / "frames" / (std::string(GetParam().name) + ".txt");
        if (!writing_) {
            for (const auto& [name, hash] : read_references(reference_path_))
                references_[name] = hash;
            ASSERT_FALSE(references_.empty()) << reference_path_ << " holds no frame";
        }
        // The runs write their files into a folder of the test's own.
        old_dir_ = fs::current_path();
        work_dir_ = fs::temp_directory_path() /
                    ("tessaron-frames-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(work_dir_);
        fs::create_directories(work_dir_);
        fs::current_path(work_dir_);

        gui::CreateProgramWindows();
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tqt::WidgetOf(*Form1)));
        // The boxes of the test are answered by the headless service: a box that
        // should not come fails the test instead of waiting for a click.
        qt_dialogs_ = &Dialogs();
        SetDialogService(nullptr);
        Headless().Reset();
    }
    void TearDown() override {
        EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        Headless().Reset();
        SetDialogService(qt_dialogs_);
        gui::DestroyProgramWindows();
        fs::current_path(old_dir_);
        std::error_code ec;
        fs::remove_all(work_dir_, ec);
        if (writing_) {
            std::ofstream out(reference_path_, std::ios::binary);
            for (const auto& [name, hash] : written_)
                out << name << ' ' << hash << '\n';
        }
    }

    // The frame the view shows now, against its reference.
    void Check(const std::string& name) {
        QCoreApplication::processEvents();
        const QImage frame = tqt::GrabFrame(*Form1->GLArea1);
        ASSERT_EQ(frame.size(), QSize(750, 750)) << name;
        const std::string file = std::string(GetParam().name) + "-" + name + ".png";
        if (!frame_dir_.empty())
            frame.save(QString::fromStdString((fs::path(frame_dir_) / file).string()));
        const std::string hash = frame_hash(frame);
        if (writing_) {
            written_.emplace_back(name, hash);
            return;
        }
        const auto it = references_.find(name);
        ASSERT_NE(it, references_.end()) << name << " has no reference frame";
        if (it->second != hash) {
            const fs::path kept = old_dir_ / file;
            frame.save(QString::fromStdString(kept.string()));
            ADD_FAILURE() << "frame " << name << " differs from its reference; written to " << kept;
        }
        references_.erase(it);
    }

    void Open(const char* fixture) {
        Headless().files.push_back(std::string(TESSARON_TEST_DATA) + "/" + fixture);
        Form1->Abrir1->Click();
        Headless().Take(); // the open dialog
        ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    }

    bool writing_ = false;
    std::string frame_dir_;
    fs::path reference_path_, old_dir_, work_dir_;
    std::map<std::string, std::string> references_;
    std::vector<std::pair<std::string, std::string>> written_;
    DialogService* qt_dialogs_ = nullptr;
};

TEST_P(FrameReferences, EveryDisplayKeepsItsPixels) {
    const FrameCase& c = GetParam();
    Open(c.fixture);
    TCheckBox* const labels[] = {Form1->chkNElementos, Form1->chkNNos,         Form1->chkCContorno,
                                 Form1->chkPMateriais, Form1->chkCarregamento, Form1->chkIDLajes};

    // The model layers.
    for (TCheckBox* box : labels)
        box->SetChecked(true);
    Check("geometria");
    for (TCheckBox* box : labels)
        box->SetChecked(false);
    Form1->rbtMalha->SetChecked(true);
    Check("malha");

    // The plate analysis and every result variable at two resolutions, the
    // second with the element outlines.
    Form3->chkArquivoPlaca->SetChecked(false);
    Form1->PCTipoProcessamento->UserSelectPage(0);
    Form1->btCalcularPlaca->Click();
    if (*c.error) {
        EXPECT_EQ(Headless().Take().text, c.error);
    }
    ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    Form1->rbtResultados->SetChecked(true);
    const int variables = Form1->cmbVariavel->Items().Count();
    for (int v = 0; v < variables; ++v) {
        Form1->cmbVariavel->UserSelect(v);
        Check("resultado" + std::to_string(v) + "-r10");
    }
    Form1->TBResolucao->SetPosition(20);
    Form1->chkGridCalcPlaca->SetChecked(true);
    for (int v = 0; v < variables; ++v) {
        Form1->cmbVariavel->UserSelect(v);
        Check("resultado" + std::to_string(v) + "-r20-grid");
    }
    Form1->chkGridCalcPlaca->SetChecked(false);
    Form1->TBResolucao->SetPosition(10);

    // A typed range narrower than the field: the steepest subdivision.
    Form1->cmbVariavel->UserSelect(0);
    Form1->txtMaxLeg->SetText(Form1->lblLeg7->Caption());
    Form1->txtMinLeg->SetText(Form1->lblLeg5->Caption());
    Form1->btAlterar->Click();
    Check("faixa-digitada");
    Form1->txtMaxLeg->SetText("");
    Form1->txtMinLeg->SetText("");

    // The labels over a result map.
    Form1->cmbVariavel->UserSelect(8);
    for (TCheckBox* box : labels)
        box->SetChecked(true);
    Check("resultado8-rotulos");
    for (TCheckBox* box : labels)
        box->SetChecked(false);

    // An influence surface, and the design vehicle of class 45 on it.
    Form1->PCTipoProcessamento->UserSelectPage(1);
    Form1->txtNo->SetText(c.node);
    Form1->cmbVariavelM->SetItemIndex(0);
    Form1->cmbElemento->SetItemIndex(0);
    Form1->btCalcularSuperficie->Click();
    if (*c.error) {
        EXPECT_EQ(Headless().Take().text, c.error);
    }
    ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    Form1->rbtResultados->SetChecked(true);
    Check("superficie");
    Form8->cmbComprimento->SetItemIndex(c.length_unit);
    Form8->cmbForca->SetItemIndex(1);
    Form8->btClasse45->Click();
    Form1->txtPosicaoVTX->SetText(c.x);
    Form1->txtPosicaoVTY->SetText(c.y);
    Form1->chkVeiculoTipo->SetChecked(true);
    Check("veiculo");

    if (!writing_) {
        for (const auto& [name, hash] : references_)
            ADD_FAILURE() << "the reference frame " << name << " was not shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameReferences, ::testing::ValuesIn(frame_cases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
