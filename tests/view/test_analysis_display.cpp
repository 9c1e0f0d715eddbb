// A plate analysis ends on screen with the chosen result drawn as a colour map.
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "support/app_fixture.h"
#include "view/gl_lists.h"
#include "view_support.h"

using namespace builders;

namespace {

class AnalysisDisplayTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;
};

TEST_F(AnalysisDisplayTest, AnalysisEndsWithTheMapAndTheReadOut) {
    UseTempDir();
    Form3->chkArquivoPlaca->SetChecked(false);
    InsertRectangle(0, 0, 4, 4, 4, 4); // 25 nodes, 16 elements
    Form4->txtElementoI->SetText("0");
    Form4->txtElementoF->SetText("15");
    Form4->btInserir->Click();
    // Simply supported edges: Dz on every boundary node.
    Form5->chkDesl->SetChecked(true);
    Form5->rbtLaje->SetChecked(true);
    for (int side = 0; side < 4; ++side) {
        Form5->cmbLado->SetItemIndex(side);
        Form5->btInserir->Click();
    }
    Form6->txtElemI->SetText("0");
    Form6->txtElemF->SetText("15");
    Form6->txtg->SetText("-1");
    Form6->btInserirDistribuida->Click();
    Form1->txtNoRes->SetText("12"); // the centre
    Form1->TBResolucao->SetPosition(1);

    rec.calls.clear();
    Form1->btCalcularPlaca->Click();
    EXPECT_TRUE(Form1->results.RES.empty());
    ASSERT_EQ(Form1->results.DZ.size(), 25u);
    EXPECT_EQ(Form1->txtValor->Text(), FloatToStr(Form1->results.DZ[12]));
    EXPECT_LT(Form1->results.DZ[12], 0); // the load acts downwards
    EXPECT_FALSE(Vertices(rec.lists.at(lists::colour_map)).empty());
    EXPECT_EQ(Form1->lblLegMin->Caption(), FormatFloat("0.000E+00", Form1->results.DZ[12]));
    EXPECT_EQ(int(Form1->model.NOS.size()), Form1->model.NNOS);
    // The chosen variable can be changed afterwards.
    Form1->cmbVariavel->UserSelect(8);
    EXPECT_EQ(Form1->txtValor->Text(), FloatToStr(Form1->results.VMT[3 * 12]));
}

} // namespace
