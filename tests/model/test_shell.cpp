// Start-up and the main window's shell: the eight windows, the About window
// at the first showing, the menus, the tab switch, and the controls of the
// main window in their places with their states at start.
#include <string>
#include <vector>

#include "../support/app_fixture.h"
#include "model_helpers.h"
#include "platform/gl/gl_binding.h"

using namespace builders;
using namespace model_test;

namespace {

class Shell : public AppFixture {};

// Each row pairs a global window pointer with its expected name, size and placement. Only Form8
// has poDesigned placement, so its left and top are checked on their own after the loop.
TEST_F(Shell, CreatesTheEightWindowsInOrderHiddenWithTheirSizes) {
    struct Expected {
        TForm* form;
        const char* name;
        int width, height;
        TPosition position;
    } windows[] = {
        {Form1, "Form1", 1388, 796, poScreenCenter}, {Form2, "Form2", 819, 501, poScreenCenter},
        {Form3, "Form3", 308, 188, poScreenCenter},  {Form4, "Form4", 318, 416, poScreenCenter},
        {Form5, "Form5", 337, 456, poScreenCenter},  {Form6, "Form6", 605, 409, poScreenCenter},
        {Form7, "Form7", 404, 591, poScreenCenter},  {Form8, "Form8", 340, 636, poDesigned},
    };
    EXPECT_EQ(Application->MainForm(), Form1);
    for (const Expected& w : windows) {
        // ASSERT stops the test on a null pointer before the lines below dereference it. The
        // streamed name shows which window failed.
        ASSERT_NE(w.form, nullptr) << w.name;
        EXPECT_EQ(w.form->Name(), w.name);
        EXPECT_EQ(w.form->Caption(), "Tessaron") << w.name;
        EXPECT_EQ(w.form->Width(), w.width) << w.name;
        EXPECT_EQ(w.form->Height(), w.height) << w.name;
        EXPECT_EQ(w.form->Position, w.position) << w.name;
        EXPECT_TRUE(w.form->FixedSize) << w.name;
        EXPECT_FALSE(w.form->Visible()) << w.name;
    }
    // Form8 keeps its designed place instead of being centred, so its fixed left and top are part
    // of its start state.
    EXPECT_EQ(Form8->Left(), 830);
    EXPECT_EQ(Form8->Top(), 204);
    // The slab table starts empty, so does the mesh.
    EXPECT_EQ(Form2->GridLajes->RowCount(), 2);
    // Header plus one blank row (RowCount 2) is the empty table. No slab means no mesh nodes.
    EXPECT_EQ(Form1->model.NNOS, 0);
}

TEST_F(Shell, RunShowsTheMainWindowWithTheAboutWindowModalOverIt) {
    // Run is expected to return to the test with the main window showing and the About window
    // modal over it. The remaining windows stay hidden.
    Application->Run();
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form7->Visible());
    EXPECT_TRUE(Form7->Modal());
    for (TForm* f : std::vector<TForm*>{Form2, Form3, Form4, Form5, Form6, Form8})
        EXPECT_FALSE(f->Visible()) << f->Name();
    Form7->Close();
    EXPECT_FALSE(Form7->Visible());
    // At start tab 0 is active. It shows the loads switch and hides the vehicle switch and the
    // effort group; the tab-switch test below toggles exactly this pairing.
    EXPECT_EQ(Form1->PCTipoProcessamento->ActivePageIndex(), 0);
    EXPECT_TRUE(Form1->chkCarregamento->Visible());
    EXPECT_FALSE(Form1->chkVeiculoTipo->Visible());
    EXPECT_FALSE(Form1->GBCalcEsf->Visible());
    // Closing the main window ends the run.
    Form1->Close();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(Shell, TheAboutWindowShowsProductAndVersion) {
    EXPECT_EQ(Form7->ProductName->Caption(), "Tessaron");
    EXPECT_EQ(Form7->Version->Caption(), "Versão 21");
    // MenuItem10 reopens the About window, still modal, unlike the data windows below.
    Form1->MenuItem10->Click();
    EXPECT_TRUE(Form7->Modal());
}

TEST_F(Shell, MenuBarInOrder) {
    const TMainMenu* menu = Form1->Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Count(), 4);
    // Captions are gathered as one vector per top menu, title first and its items after. A single
    // comparison then reports any missing, extra or misordered entry at once.
    std::vector<std::vector<std::string>> captions;
    for (int i = 0; i < menu->Count(); ++i) {
        std::vector<std::string> entry{menu->Items(i)->Caption()};
        for (int j = 0; j < menu->Items(i)->Count(); ++j)
            entry.push_back(menu->Items(i)->Items(j)->Caption());
        captions.push_back(entry);
    }
    EXPECT_EQ(captions, (std::vector<std::vector<std::string>>{
                            {"Arquivo", "Novo", "Abrir", "Salvar como", "Salvar"},
                            {"Dados de Entrada", "Geometria", "Material", "Condições de contorno",
                             "Carregamentos", "Veículo-Tipo"},
                            {"Opções"},
                            {"Sobre"}}));
}

TEST_F(Shell, MenusShowTheirWindowsWithoutBlocking) {
    struct Case {
        TMenuItem* item;
        TForm* form;
    } cases[] = {{Form1->MenuItem8, Form2},  {Form1->MenuItem11, Form4}, {Form1->MenuItem12, Form5},
                 {Form1->MenuItem13, Form6}, {Form1->MenuItem14, Form8}, {Form1->MenuItem9, Form3}};
    for (const Case& c : cases) {
        c.item->Click();
        EXPECT_TRUE(c.form->Visible()) << c.form->Name();
        EXPECT_FALSE(c.form->Modal()) << c.form->Name();
    }
}

TEST_F(Shell, ShowingAnOpenWindowAgainKeepsItsContents) {
    Form1->MenuItem8->Click();
    Form2->btInserir->Click();
    Form2->txtP2XR->SetText("321");
    Form1->MenuItem8->Click();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(DataRows(Form2->GridLajes).size(), 1u);
    EXPECT_EQ(Form2->txtP2XR->Text(), "321");
    // Closed and shown again: the same.
    Form2->Close();
    Form1->MenuItem8->Click();
    EXPECT_EQ(DataRows(Form2->GridLajes).size(), 1u);
    EXPECT_EQ(Form2->txtP2XR->Text(), "321");
}

TEST_F(Shell, NewProjectFromTheMenuClearsTheSlabs) {
    Form2->btInserir->Click();
    // Novo1 empties the slab table back to RowCount 2, retitles the main window "Novo" and leaves
    // no mesh nodes.
    Form1->Novo1->Click();
    EXPECT_EQ(Form2->GridLajes->RowCount(), 2);
    EXPECT_EQ(Form1->Caption(), "Novo");
    EXPECT_EQ(Form1->model.NNOS, 0);
}

// The tab switch offers the loads switch on tab 0 and the vehicle switch with
// the vehicle effort on tab 1; a switch it hides is unticked, and that untick
// repaints the view once (through the switch's own click).
TEST_F(Shell, TabSwitchShowsAndUntickesTheViewSwitches) {
    int load_clicks = 0, vehicle_clicks = 0;
    Form1->chkCarregamento->OnClick = [&](TObject*) { ++load_clicks; };
    Form1->chkVeiculoTipo->OnClick = [&](TObject*) { ++vehicle_clicks; };
    Form1->chkCarregamento->SetChecked(true);
    load_clicks = 0;

    // Moving to tab 1 must hide the loads switch and untick it through its own click, so
    // load_clicks becomes exactly 1.
    Form1->PCTipoProcessamento->UserSelectPage(1);
    EXPECT_TRUE(Form1->GBCalcEsf->Visible());
    EXPECT_FALSE(Form1->chkCarregamento->Visible());
    EXPECT_FALSE(Form1->chkCarregamento->Checked());
    EXPECT_TRUE(Form1->chkVeiculoTipo->Visible());
    EXPECT_FALSE(Form1->chkVeiculoTipo->Checked());
    EXPECT_EQ(load_clicks, 1);

    Form1->chkVeiculoTipo->SetChecked(true);
    vehicle_clicks = 0;
    Form1->PCTipoProcessamento->UserSelectPage(0);
    EXPECT_FALSE(Form1->GBCalcEsf->Visible());
    EXPECT_TRUE(Form1->chkCarregamento->Visible());
    EXPECT_FALSE(Form1->chkCarregamento->Checked());
    EXPECT_FALSE(Form1->chkVeiculoTipo->Visible());
    EXPECT_FALSE(Form1->chkVeiculoTipo->Checked());
    EXPECT_EQ(vehicle_clicks, 1);

    // Unticked already: nothing to repaint.
    Form1->PCTipoProcessamento->UserSelectPage(1);
    Form1->PCTipoProcessamento->UserSelectPage(0);
    EXPECT_EQ(load_clicks, 1);
    EXPECT_EQ(vehicle_clicks, 1);
}

TEST_F(Shell, TabSwitchChangesNoModelData) {
    Form2->btInserir->Click();
    // The node matrix is copied before the tab change. Equality afterwards shows the switch leaves
    // the mesh and the slab table as they were.
    const TMatriz nos = Form1->model.NOS;
    Form1->PCTipoProcessamento->UserSelectPage(1);
    EXPECT_EQ(Form1->model.NOS, nos);
    EXPECT_EQ(DataRows(Form2->GridLajes).size(), 1u);
}

// The main window's controls as the layout gives them: a sample of places and
// every state at start that later handlers rely on.
TEST_F(Shell, MainWindowControlsAtStart) {
    const TForm1& f = *Form1;
    struct Place {
        const TControl* c;
        const TControl* parent;
        int left, top, width, height;
    } places[] = {
        {f.GLArea1, &f, 8, 8, 750, 750},
        {f.GroupBox1, &f, 768, 8, 152, 560},
        {f.GroupBox3, &f, 768, 608, 152, 150},
        {f.Label1, &f, 928, 8, 431, 29},
        {f.Memo, &f, 928, 40, 448, 176},
        {f.GroupBox2, &f, 928, 232, 448, 216},
        {f.PCTipoProcessamento, &f, 928, 456, 448, 168},
        {f.GBCalcEsf, &f, 928, 638, 448, 120},
        {f.Cor13, f.GroupBox1, 20, 20, 30, 22},
        {f.Cor1, f.GroupBox1, 20, 335, 30, 22},
        {f.lblLegMax, f.GroupBox1, 56, 9, 71, 17},
        {f.lblLegMin, f.GroupBox1, 56, 350, 71, 17},
        {f.btAlterar, f.GroupBox1, 20, 484, 107, 31},
        {f.txtPontoY, f.GroupBox3, 20, 80, 107, 24},
        {f.TBResolucao, f.GroupBox2, 8, 154, 268, 28},
        {f.Panel4, f.CalcPlaca, 8, 8, 426, 120},
        {f.btCalcularPlaca, f.Panel4, 64, 72, 300, 31},
        {f.cmbElemento, f.Panel5, 104, 28, 80, 25},
        {f.btCalcularSuperficie, f.Panel5, 64, 72, 300, 31},
        {f.txtEsforco, f.GBCalcEsf, 111, 64, 115, 24},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.c->Parent(), p.parent) << p.c->Name();
        EXPECT_EQ((std::vector<int>{p.c->Left(), p.c->Top(), p.c->Width(), p.c->Height()}),
                  (std::vector<int>{p.left, p.top, p.width, p.height}))
            << p.c->Name();
    }
    // The two view switches share one spot because each tab shows only one of them.
    EXPECT_EQ(f.chkVeiculoTipo->Left(), f.chkCarregamento->Left());
    EXPECT_EQ(f.chkVeiculoTipo->Top(), f.chkCarregamento->Top());

    // Legend: swatches dark red (Cor1, bottom) to violet (Cor13, top), labels
    // from the top bound down.
    const TShape* swatches[13] = {f.Cor1, f.Cor2, f.Cor3,  f.Cor4,  f.Cor5,  f.Cor6, f.Cor7,
                                  f.Cor8, f.Cor9, f.Cor10, f.Cor11, f.Cor12, f.Cor13};
    const TColor colours[13] = {
        RGBToColor(153, 0, 0),    RGBToColor(238, 0, 0),   RGBToColor(255, 70, 0),
        RGBToColor(255, 159, 0),  RGBToColor(255, 247, 0), RGBToColor(195, 231, 17),
        RGBToColor(131, 205, 37), RGBToColor(66, 179, 56), RGBToColor(2, 154, 75),
        RGBToColor(26, 117, 138), RGBToColor(54, 80, 203), RGBToColor(97, 42, 255),
        RGBToColor(204, 0, 255)};
    // Index k holds Cor(k+1) and its colour, and the name check catches a mix-up in the array.
    // Each swatch must sit higher (smaller Top) than the previous one, so Cor1 is the bottom
    // swatch and Cor13 the top one.
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(swatches[k]->Name(), "Cor" + std::to_string(k + 1));
        EXPECT_EQ(swatches[k]->Brush().Color, colours[k]) << k + 1;
        if (k > 0) {
            EXPECT_LT(swatches[k]->Top(), swatches[k - 1]->Top());
        }
    }
    // These are the legend's start captions, before any result sets its range.
    EXPECT_EQ(f.lblLeg12->Caption(), "6.000E+02");
    EXPECT_EQ(f.lblLeg1->Caption(), "0.500E+02");
    EXPECT_EQ(f.lblLegMin->Caption(), "0.000E+00");
    EXPECT_EQ(f.txtMaxLeg->LabelCaption(), "Máx.");
    EXPECT_EQ(f.txtMinLeg->LabelCaption(), "Mín.");

    // View switches.
    EXPECT_TRUE(f.rbtGeometria->Checked());
    EXPECT_FALSE(f.rbtMalha->Checked() || f.rbtResultados->Checked());
    for (const TCheckBox* c :
         {f.chkNElementos, f.chkNNos, f.chkCContorno, f.chkPMateriais, f.chkCarregamento,
          f.chkIDLajes, f.chkVeiculoTipo, f.chkGridCalcPlaca})
        EXPECT_FALSE(c->Checked()) << c->Name();
    // The resolution slider runs from 1 to 20 and starts at the middle value 10.
    EXPECT_EQ(f.TBResolucao->Min(), 1);
    EXPECT_EQ(f.TBResolucao->Max(), 20);
    EXPECT_EQ(f.TBResolucao->Position(), 10);
    EXPECT_EQ(f.chkGridCalcPlaca->Caption(), " Grid");

    // Tabs.
    EXPECT_EQ(f.PCTipoProcessamento->PageCount(), 2);
    EXPECT_EQ(f.PCTipoProcessamento->Pages(0), f.CalcPlaca);
    EXPECT_EQ(f.CalcPlaca->Caption(), "Calcular Placa");
    EXPECT_EQ(f.SupInfl->Caption(), " Avaliar carregamento móvel");
    // The variable list holds 13 entries and starts on the first, "Deslocamento". Index 11 is
    // checked for its caption as spelled.
    EXPECT_EQ(f.cmbVariavel->Items().Count(), 13);
    EXPECT_EQ(f.cmbVariavel->ItemIndex(), 0);
    EXPECT_EQ(f.cmbVariavel->Text(), "Deslocamento");
    EXPECT_EQ(f.cmbVariavel->Items()[11], "Força Cortanto XZ");
    EXPECT_EQ(f.cmbElemento->Items().Items(), (std::vector<std::string>{"média"}));
    EXPECT_EQ(f.cmbElemento->ItemIndex(), 0);
    EXPECT_EQ(f.cmbVariavelM->Items().Items(),
              (std::vector<std::string>{"Momento X", "Momento Y", "Força Cortanto XZ",
                                        "Força Cortante YZ"}));
    EXPECT_EQ(f.cmbVariavelM->ItemIndex(), 0);
    EXPECT_EQ(f.txtPosicaoVTX->Text(), "0");
    EXPECT_EQ(f.txtPosicaoVTY->Text(), "0");
    EXPECT_EQ(f.txtEsforco->LabelCaption(), "ESFORÇO:   ");
    EXPECT_EQ(f.txtEsforco->LabelPosition(), lpLeft);
    EXPECT_EQ(f.txtEsforco->LabelFont().Style, TFontStyles(fsBold));
    EXPECT_EQ(f.txtEsforco->LabelFont().Color, clRed);
    // The message memo starts with no lines.
    EXPECT_TRUE(f.Memo->Lines().Count() == 0);
}

// A library that cannot be bound stops the start-up before any window exists,
// with the message on standard error.
TEST_F(Shell, StartUpStopsWhenALibraryCannotBeBound) {
    // The forms are destroyed and Form1 is nulled first, so the test can show that start-up
    // creates none. Each case expects status 1, the exact message on standard error, the toolkit
    // callback never run, and no main form.
    Application->DestroyForms();
    Form1 = nullptr;
    struct Case {
        std::string opengl;
        std::vector<std::string> glut;
        std::string message;
    } cases[] = {
        {"libtessaron-no-such-gl.so",
         {"libglut.so.3.12"},
         "Could not load OpenGL from libtessaron-no-such-gl.so\n"},
        {"libGL.so.1",
         {"libtessaron-no-such-glut.so.3", "libtessaron-no-such-glut.so"},
         "Could not load Glut from libtessaron-no-such-glut.so\n"},
    };
    // In the first case the OpenGL library is missing. In the second, every GLUT name in the list
    // is missing, and the message names the last name tried.
    for (const Case& c : cases) {
        bool toolkit = false;
        ::testing::internal::CaptureStderr();
        const int status = RunTessaron([&] { toolkit = true; }, c.opengl, c.glut);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(toolkit);
        EXPECT_EQ(Application->MainForm(), nullptr);
        EXPECT_EQ(Form1, nullptr);
    }
    tgl::ResetGlBinding(); // the rest of the tests draw into no-ops again
}

} // namespace
