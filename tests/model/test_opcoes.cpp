// The options window: its defaults, the element-order switch with its
// warnings and the tables it empties, and the element set-up it ends with.
#include <string>
#include <vector>

#include "../support/app_fixture.h"
#include "model_helpers.h"

using namespace builders;
using namespace model_test;

namespace {

class Opcoes : public AppFixture {
  protected:
    // One row in each of the supports, concentrated-load and distributed-load
    // tables, and one material.
    static void FillTables(bool supports) {
        auto one_row = [](TStringGrid* g, std::vector<std::string> cells) {
            g->SetRowCount(3);
            for (int c = 0; c < int(cells.size()); ++c)
                g->SetCells(c, 1, cells[size_t(c)]);
        };
        if (supports) one_row(Form5->GridCContorno, {"0", "1", "1", "1"});
        one_row(Form6->GridConcentrada, {"60", "-10", "0", "0"});
        one_row(Form6->GridDistribuida, {"5", "-2"});
        one_row(Form4->GridMateriais, {"0", "25000", "0.2"});
    }
    static bool Empty(const TStringGrid* g) { return g->RowCount() == 2; }
    static void ExpectWarning(const std::string& text) {
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Message);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.type, mtWarning);
        EXPECT_EQ(box.buttons, TMsgDlgButtons(mbOK | mbCancel));
    }
};

TEST_F(Opcoes, Defaults) {
    EXPECT_TRUE(Form3->rbtLIF->Checked());
    EXPECT_FALSE(Form3->rbtQIF->Checked());
    EXPECT_EQ(Form3->rbtLIF->Caption(), " Aproximação Linear");
    EXPECT_EQ(Form3->rbtQIF->Caption(), " Aproximação Quadrática");
    EXPECT_EQ(Form3->txtPrecisao->Text(), "1.0E-06");
    EXPECT_EQ(Form3->txtPrecisao->LabelCaption(), "Tolerância do processo iterativo: ");
    EXPECT_TRUE(Form3->chkArquivoPlaca->Checked());
    EXPECT_EQ(Form3->chkArquivoPlaca->Caption(), " Salvar arquivo texto com os resultados");
}

// Where the separator is ",", the default tolerance is shown with it, so the
// element set-up reads it back.
TEST_F(Opcoes, DefaultToleranceTakesTheLocaleSeparator) {
    SetDecimalSeparator(',');
    TForm3 form;
    EXPECT_EQ(form.txtPrecisao->Text(), "1,0E-06");
    Form3->txtPrecisao->SetText(form.txtPrecisao->Text());
    Form1->TipoDePlaca(nullptr);
    EXPECT_EQ(Form1->model.PRECISAO, 1.0E-06);
}

TEST_F(Opcoes, WithoutSlabsOnlyTheRadioButtonsChange) {
    FillTables(true);
    Form3->rbtQIF->Click();
    EXPECT_TRUE(Form3->rbtQIF->Checked());
    EXPECT_FALSE(Form3->rbtLIF->Checked());
    Form3->rbtLIF->Click();
    EXPECT_TRUE(Form3->rbtLIF->Checked());
    EXPECT_FALSE(Empty(Form5->GridCContorno));
    EXPECT_FALSE(Empty(Form6->GridConcentrada));
    EXPECT_FALSE(Empty(Form6->GridDistribuida));
    EXPECT_EQ(Form1->model.NGAUSS1, 0); // the set-up did not run
}

TEST_F(Opcoes, QuadraticWithSupportsWarnsTwiceAndEmptiesSupportsAndLoads) {
    InsertDefaultSlab();
    FillTables(true);
    Form3->rbtQIF->Click();
    ExpectWarning("Reinserir condições de contorno!!!");
    ExpectWarning("Reinserir carregamento!!!");
    EXPECT_TRUE(Empty(Form5->GridCContorno));
    EXPECT_TRUE(Empty(Form6->GridConcentrada));
    EXPECT_TRUE(Empty(Form6->GridDistribuida));
    EXPECT_FALSE(Empty(Form4->GridMateriais));
    EXPECT_EQ(Form1->model.NNOS, 341);
    EXPECT_EQ(Form1->model.NELEM, 100);
    EXPECT_EQ(Form1->model.NGAUSS1, 3);
    EXPECT_EQ(Form1->model.NGAUSS2, 3);
    EXPECT_EQ(Form1->model.KAPPA, 5.0 / 6.0);
    EXPECT_EQ(Form1->model.PRECISAO, 1.0E-06);
}

TEST_F(Opcoes, LinearWithSupportsWarnsOnceAndKeepsTheLoads) {
    Form3->rbtQIF->Click(); // empty table: nothing else happens
    InsertDefaultSlab();
    ASSERT_EQ(Form1->model.NNOS, 341);
    FillTables(true);
    Form3->rbtLIF->Click();
    ExpectWarning("Reinserir condições de contorno!!!");
    EXPECT_TRUE(Empty(Form5->GridCContorno));
    EXPECT_FALSE(Empty(Form6->GridConcentrada));
    EXPECT_FALSE(Empty(Form6->GridDistribuida));
    EXPECT_FALSE(Empty(Form4->GridMateriais));
    EXPECT_EQ(Form1->model.NNOS, 121);
    EXPECT_EQ(Form1->model.NGAUSS1, 2);
    EXPECT_EQ(Form1->model.NGAUSS2, 2);
}

TEST_F(Opcoes, WithoutSupportsNoWarning) {
    InsertDefaultSlab();
    FillTables(false);
    Form3->rbtQIF->Click(); // the load tables are emptied all the same
    EXPECT_TRUE(Empty(Form6->GridConcentrada));
    EXPECT_TRUE(Empty(Form6->GridDistribuida));
    EXPECT_EQ(Form1->model.NNOS, 341);

    FillTables(false);
    Form3->rbtLIF->Click();
    EXPECT_FALSE(Empty(Form6->GridConcentrada));
    EXPECT_FALSE(Empty(Form6->GridDistribuida));
    EXPECT_EQ(Form1->model.NNOS, 121);
}

// Ticking a button from code (as opening a project does) runs the same handler.
TEST_F(Opcoes, TickingFromCodeRunsTheHandler) {
    InsertDefaultSlab();
    Form3->rbtQIF->SetChecked(true);
    EXPECT_EQ(Form1->model.NNOS, 341);
    EXPECT_FALSE(Form3->rbtLIF->Checked());
}

// A tolerance that is no number fails in the element set-up, after the tables
// were emptied and the mesh regenerated.
TEST_F(Opcoes, ToleranceThatIsNoNumberEndsInTheErrorBoxAfterTheWork) {
    InsertDefaultSlab();
    FillTables(true);
    Form3->txtPrecisao->SetText("fino");
    Form3->rbtQIF->Click();
    ExpectWarning("Reinserir condições de contorno!!!");
    ExpectWarning("Reinserir carregamento!!!");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_TRUE(Empty(Form5->GridCContorno));
    EXPECT_TRUE(Empty(Form6->GridConcentrada));
    EXPECT_EQ(Form1->model.NNOS, 341);
    EXPECT_EQ(Form1->model.NGAUSS1, 0);
}

TEST_F(Opcoes, SetUpOfEachOrderWhateverCameBefore) {
    Form1->model.NGAUSS1 = Form1->model.NGAUSS2 = 7;
    Form1->model.KAPPA = 1;
    Form3->rbtQIF->Click();
    Form3->txtPrecisao->SetText("2.5E-9");
    Form1->TipoDePlaca(nullptr);
    EXPECT_EQ(Form1->model.NGAUSS1, 3);
    EXPECT_EQ(Form1->model.NGAUSS2, 3);
    EXPECT_EQ(Form1->model.KAPPA, 5.0 / 6.0);
    EXPECT_EQ(Form1->model.PRECISAO, 2.5E-9);
    Form3->rbtLIF->Click();
    Form1->TipoDePlaca(nullptr);
    EXPECT_EQ(Form1->model.NGAUSS1, 2);
    EXPECT_EQ(Form1->model.NGAUSS2, 2);
}

// While an analysis runs (it lets pending events through between its steps)
// the element order it reads cannot change: a click is undone.
TEST_F(Opcoes, OrderStaysWhileAnAnalysisRuns) {
    InsertDefaultSlab();
    FillTables(true);
    TForm1::analysis_running = true;
    Form3->rbtQIF->Click();
    TForm1::analysis_running = false;
    EXPECT_TRUE(Form3->rbtLIF->Checked());
    EXPECT_FALSE(Form3->rbtQIF->Checked());
    EXPECT_FALSE(Empty(Form5->GridCContorno));
    EXPECT_EQ(Form1->model.NNOS, 121);
}

} // namespace
