// The main window's layout: every control in its place, with its caption and
// its state at start. Places are design pixels at 120 ppi, relative to the
// parent control. Handlers are wired here by the code that owns them. Also the
// one reset of the model state.
#include "view/main.h"

#include <string>

#include "fem/analysis.h"

namespace {

// Returns a bold font by value. Only the report title passes a height (24); the group boxes keep
// the default 0 exactly as it is set on the TFont.
TFont Bold(int height = 0) {
    TFont f;
    f.Style = fsBold;
    f.Height = height;
    return f;
}

// Creates a labeled edit under parent at the given design-pixel place, then sets its label text
// and side. Only txtEsforco puts the label on the left; every other caller keeps it above.
TLabeledEdit* LabeledEdit(TWinControl* parent, const std::string& name, int left, int top,
                          int width, int height, const std::string& label,
                          TLabelPosition position = lpAbove) {
    auto* e = parent->Create<TLabeledEdit>(name, left, top, width, height);
    e->SetLabelCaption(label);
    e->SetLabelPosition(position);
    return e;
}

// The height is fixed at 17 px, the same height the legend's bound labels use.
TLabel* Label(TWinControl* parent, const std::string& name, int left, int top, int width,
              const std::string& caption) {
    auto* l = parent->Create<TLabel>(name, left, top, width, 17);
    l->SetCaption(caption);
    return l;
}

// Works for any control type that has SetCaption; here that is group boxes, tab sheets, buttons,
// radio buttons, check boxes and one label.
template <class T>
T* Captioned(TWinControl* parent, const std::string& name, int left, int top, int width, int height,
             const std::string& caption) {
    auto* c = parent->Create<T>(name, left, top, width, height);
    c->SetCaption(caption);
    return c;
}

} // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm("Form1") {
    // 1388 x 796 with the menu bar; the client area below it is 1388 x 771.
    SetBounds(0, 0, 1388, 796);
    Position = poScreenCenter;
    // Each time the window is shown it runs the handler of the "Sobre" menu item, so the about box
    // comes up whenever the form is shown.
    OnShow = [this](TObject* s) { MenuItem10Click(s); };

    // ---------------------------------------------------------------- menu
    MainMenu1 = CreateMenu("MainMenu1");
    // Two levels only: four top menus, with the file and input-data items under "Arquivo" and
    // "Dados de Entrada"; "Opções" and "Sobre" act directly on click.
    MenuItem1 = MainMenu1->Add("MenuItem1", "Arquivo");
    Novo1 = MenuItem1->Add("Novo1", "Novo");
    Abrir1 = MenuItem1->Add("Abrir1", "Abrir");
    Salvarcomo1 = MenuItem1->Add("Salvarcomo1", "Salvar como");
    Salvar1 = MenuItem1->Add("Salvar1", "Salvar");
    MenuItem7 = MainMenu1->Add("MenuItem7", "Dados de Entrada");
    MenuItem8 = MenuItem7->Add("MenuItem8", "Geometria");
    MenuItem11 = MenuItem7->Add("MenuItem11", "Material");
    MenuItem12 = MenuItem7->Add("MenuItem12", "Condições de contorno");
    MenuItem13 = MenuItem7->Add("MenuItem13", "Carregamentos");
    MenuItem14 = MenuItem7->Add("MenuItem14", "Veículo-Tipo");
    MenuItem9 = MainMenu1->Add("MenuItem9", "Opções");
    MenuItem10 = MainMenu1->Add("MenuItem10", "Sobre");
    Novo1->OnClick = [this](TObject* s) { Novo1Click(s); };
    Abrir1->OnClick = [this](TObject* s) { Abrir1Click(s); };
    Salvarcomo1->OnClick = [this](TObject* s) { Salvarcomo1Click(s); };
    Salvar1->OnClick = [this](TObject* s) { Salvar1Click(s); };
    MenuItem8->OnClick = [this](TObject* s) { MenuItem8Click(s); };
    MenuItem11->OnClick = [this](TObject* s) { MenuItem11Click(s); };
    MenuItem12->OnClick = [this](TObject* s) { MenuItem12Click(s); };
    MenuItem13->OnClick = [this](TObject* s) { MenuItem13Click(s); };
    MenuItem14->OnClick = [this](TObject* s) { MenuItem14Click(s); };
    MenuItem9->OnClick = [this](TObject* s) { MenuItem9Click(s); };
    MenuItem10->OnClick = [this](TObject* s) { MenuItem10Click(s); };

    // ---------------------------------------------------------------- plate view
    GLArea1 = Create<TOpenGLControl>("GLArea1", 8, 8, 750, 750);

    // ---------------------------------------------------------------- legend
    GroupBox1 = Captioned<TGroupBox>(this, "GroupBox1", 768, 8, 152, 560, " Legenda ");
    GroupBox1->SetFont(Bold());
    {
        // Top swatch first: Cor13 (violet) down to Cor1 (dark red).
        TShape** swatch[13] = {&Cor13, &Cor12, &Cor11, &Cor10, &Cor9, &Cor8, &Cor7,
                               &Cor6,  &Cor5,  &Cor4,  &Cor3,  &Cor2, &Cor1};
        // Swatches are 22 px high and 26 or 27 px apart, which leaves a gap of about 4 px between
        // neighbouring bands.
        const int swatch_top[13] = {20, 46, 72, 99, 125, 151, 178, 204, 230, 256, 282, 309, 335};
        const TColor swatch_color[13] = {
            RGBToColor(204, 0, 255),  RGBToColor(97, 42, 255),  RGBToColor(54, 80, 203),
            RGBToColor(26, 117, 138), RGBToColor(2, 154, 75),   RGBToColor(66, 179, 56),
            RGBToColor(131, 205, 37), RGBToColor(195, 231, 17), RGBToColor(255, 247, 0),
            RGBToColor(255, 159, 0),  RGBToColor(255, 70, 0),   RGBToColor(238, 0, 0),
            RGBToColor(153, 0, 0)};
        // Swatch i is named "Cor" + (13 - i), so i = 0 gives Cor13 at the top (violet) and i = 12
        // gives Cor1 at 335. The pointer array writes each new control into its form field.
        for (int i = 0; i < 13; ++i) {
            *swatch[i] = GroupBox1->Create<TShape>("Cor" + std::to_string(13 - i), 20,
                                                   swatch_top[i], 30, 22);
            (*swatch[i])->SetBrushColor(swatch_color[i]);
        }
        // Bound labels, top (LEG[13]) to bottom (LEG[0]).
        TLabel** label[14] = {&lblLegMax, &lblLeg12, &lblLeg11, &lblLeg10, &lblLeg9,
                              &lblLeg8,   &lblLeg7,  &lblLeg6,  &lblLeg5,  &lblLeg4,
                              &lblLeg3,   &lblLeg2,  &lblLeg1,  &lblLegMin};
        const char* label_name[14] = {"lblLegMax", "lblLeg12", "lblLeg11", "lblLeg10", "lblLeg9",
                                      "lblLeg8",   "lblLeg7",  "lblLeg6",  "lblLeg5",  "lblLeg4",
                                      "lblLeg3",   "lblLeg2",  "lblLeg1",  "lblLegMin"};
        // There are 14 bounds for 13 bands. Each label sits about 11 px above its swatch top (9
        // against 20), so its middle falls near a band edge, and the last one, at 350, marks the
        // bottom edge of Cor1.
        const int label_top[14] = {9, 35, 61, 88, 114, 140, 166, 192, 219, 245, 271, 298, 324, 350};
        // The start captions run from 0.000E+00 to 6.500E+02 in steps of 0.5E+02, from the bottom
        // label to the top one.
        const char* label_text[14] = {"6.500E+02", "6.000E+02", "5.500E+02", "5.000E+02",
                                      "4.500E+02", "4.000E+02", "3.500E+02", "3.000E+02",
                                      "2.500E+02", "2.000E+02", "1.500E+02", "1.000E+02",
                                      "0.500E+02", "0.000E+00"};
        for (int i = 0; i < 14; ++i) {
            *label[i] = GroupBox1->Create<TLabel>(label_name[i], 56, label_top[i], 71, 17);
            (*label[i])->SetCaption(label_text[i]);
        }
    }
    // These two edits and btAlterar sit under the 13 bands inside the 560 px legend box;
    // btAlterarClick handles the button.
    txtMaxLeg = LabeledEdit(GroupBox1, "txtMaxLeg", 20, 400, 107, 24, "Máx.");
    txtMinLeg = LabeledEdit(GroupBox1, "txtMinLeg", 20, 450, 107, 24, "Mín.");
    btAlterar = Captioned<TButton>(GroupBox1, "btAlterar", 20, 484, 107, 31, "Alterar");

    // ---------------------------------------------------------------- cursor coordinates
    GroupBox3 = Captioned<TGroupBox>(this, "GroupBox3", 768, 608, 152, 150, " Coordenadas ");
    GroupBox3->SetFont(Bold());
    txtPontoX = LabeledEdit(GroupBox3, "txtPontoX", 20, 30, 107, 24, "X :");
    txtPontoY = LabeledEdit(GroupBox3, "txtPontoY", 20, 80, 107, 24, "Y :");

    // ---------------------------------------------------------------- processing report
    Label1 = Captioned<TLabel>(this, "Label1", 928, 8, 431, 29, "RELATÓRIO DE PROCESSAMENTO");
    Label1->SetFont(Bold(24));
    Memo = Create<TMemo>("Memo", 928, 40, 448, 176);
    {
        TFont f;
        f.Name = "MS Sans Serif";
        f.Height = 14;
        Memo->SetFont(f);
    }
    // The vertical scroll bar appears only when the lines overflow the memo's 176 px height.
    Memo->ScrollBars = TMemo::ssAutoVertical;

    // ---------------------------------------------------------------- view switches
    GroupBox2 = Captioned<TGroupBox>(this, "GroupBox2", 928, 232, 448, 216, " Visualização ");
    GroupBox2->SetFont(Bold());
    rbtGeometria = Captioned<TRadioButton>(GroupBox2, "rbtGeometria", 10, 9, 110, 24, " Geometria");
    rbtMalha = Captioned<TRadioButton>(GroupBox2, "rbtMalha", 120, 9, 88, 24, " Malha");
    rbtResultados =
        Captioned<TRadioButton>(GroupBox2, "rbtResultados", 208, 9, 140, 24, " Resultados");
    // Geometry is the view checked at start; every switch below redraws through Desenho.
    rbtGeometria->SetChecked(true);
    chkNElementos =
        Captioned<TCheckBox>(GroupBox2, "chkNElementos", 10, 41, 200, 24, " Nº dos elementos");
    chkNNos = Captioned<TCheckBox>(GroupBox2, "chkNNos", 210, 41, 230, 24, " Nº dos nós");
    chkCContorno =
        Captioned<TCheckBox>(GroupBox2, "chkCContorno", 10, 72, 200, 24, " Condições de contorno");
    chkPMateriais = Captioned<TCheckBox>(GroupBox2, "chkPMateriais", 210, 72, 232, 24,
                                         " Propriedades dos Materiais");
    chkCarregamento =
        Captioned<TCheckBox>(GroupBox2, "chkCarregamento", 10, 102, 200, 24, " Carregamento");
    chkIDLajes = Captioned<TCheckBox>(GroupBox2, "chkIDLajes", 210, 102, 230, 24, " ID das Lajes");
    // It takes the same place as chkCarregamento, at (10, 102), and starts hidden.
    chkVeiculoTipo =
        Captioned<TCheckBox>(GroupBox2, "chkVeiculoTipo", 10, 102, 200, 24, " Veículo-Tipo");
    chkVeiculoTipo->Hide();
    lblResolucao = Label(GroupBox2, "lblResolucao", 22, 136, 80, "Resolução:");
    TBResolucao = GroupBox2->Create<TTrackBar>("TBResolucao", 8, 154, 268, 28);
    // The resolution runs from 1 to 20 and starts in the middle, at 10.
    TBResolucao->SetRange(1, 20);
    TBResolucao->SetPosition(10);
    chkGridCalcPlaca =
        Captioned<TCheckBox>(GroupBox2, "chkGridCalcPlaca", 340, 151, 80, 24, " Grid");

    // ---------------------------------------------------------------- processing tabs
    PCTipoProcessamento = Create<TPageControl>("PCTipoProcessamento", 928, 456, 448, 168);
    PCTipoProcessamento->OnChange = [this](TObject* s) { PCTipoProcessamentoChange(s); };

    // Both tab sheets take the same bounds inside the page control; only one is visible at a time.
    CalcPlaca =
        Captioned<TTabSheet>(PCTipoProcessamento, "CalcPlaca", 4, 28, 440, 136, "Calcular Placa");
    Panel4 = CalcPlaca->Create<TPanel>("Panel4", 8, 8, 426, 120);
    Panel4->BevelOuter = bvNone;
    txtNoRes = LabeledEdit(Panel4, "txtNoRes", 20, 29, 75, 24, "Nó:");
    txtValor = LabeledEdit(Panel4, "txtValor", 106, 30, 142, 24, "Valor:");
    Label2 = Label(Panel4, "Label2", 256, 10, 60, "Variável:");
    cmbVariavel = Panel4->Create<TComboBox>("cmbVariavel", 256, 29, 151, 25);
    for (const char* item :
         {"Deslocamento", "Rotação X", "Rotação Y", "Curvatura XX", "Curvatura YY", "Distorção XY",
          "Distorção XZ", "Distorção YZ", "Momento X", "Momento Y", "Momento XY",
          "Força Cortanto XZ", "Força Cortante YZ"})
        cmbVariavel->Items().Add(item);
    cmbVariavel->SetItemIndex(0);
    btCalcularPlaca =
        Captioned<TButton>(Panel4, "btCalcularPlaca", 64, 72, 300, 31, "Calcular Placa");
    btCalcularPlaca->OnClick = [this](TObject* s) { btCalcularPlacaClick(s); };

    SupInfl = Captioned<TTabSheet>(PCTipoProcessamento, "SupInfl", 4, 28, 440, 136,
                                   " Avaliar carregamento móvel");
    Panel5 = SupInfl->Create<TPanel>("Panel5", 8, 8, 426, 120);
    Panel5->BevelOuter = bvNone;
    txtNo = LabeledEdit(Panel5, "txtNo", 20, 29, 75, 24, "Nó:");
    Label5 = Label(Panel5, "Label5", 106, 10, 70, "Elemento:");
    cmbElemento = Panel5->Create<TComboBox>("cmbElemento", 104, 28, 80, 25);
    // Holds only "média" until fill_element_list refills it. That refill puts "média" first, then
    // each element that holds the node typed in txtNo.
    cmbElemento->Items().Add("média");
    cmbElemento->SetItemIndex(0);
    Label4 = Label(Panel5, "Label4", 256, 10, 60, "Variável:");
    cmbVariavelM = Panel5->Create<TComboBox>("cmbVariavelM", 256, 29, 151, 25);
    // btCalcularSuperficieClick rejects an index outside 0 to influence_variables - 1. The run
    // then uses the item's index as the force, so the order of these four items is what the run
    // reads.
    for (const char* item : {"Momento X", "Momento Y", "Força Cortanto XZ", "Força Cortante YZ"})
        cmbVariavelM->Items().Add(item);
    cmbVariavelM->SetItemIndex(0);
    btCalcularSuperficie = Captioned<TButton>(Panel5, "btCalcularSuperficie", 64, 72, 300, 31,
                                              "Calcular Superfície de Influência");
    // The "Calcular Placa" tab is the one shown at start.
    PCTipoProcessamento->SetActivePageIndex(0);

    // ---------------------------------------------------------------- vehicle effort
    GBCalcEsf = Captioned<TGroupBox>(this, "GBCalcEsf", 928, 638, 448, 120,
                                     " Cálculo de Esforço - Superfície de Influência ");
    GBCalcEsf->SetFont(Bold());
    // Starts hidden; nothing in this constructor shows it.
    GBCalcEsf->Hide();
    lblResolucao1 = Label(GBCalcEsf, "lblResolucao1", 16, 24, 170, "Posição do Veículo-Tipo: ");
    txtPosicaoVTX = LabeledEdit(GBCalcEsf, "txtPosicaoVTX", 245, 24, 75, 24, "X");
    // The two position texts are set to "0" before their OnChange handlers are wired further down,
    // so setting them here does not reach Form8.
    txtPosicaoVTX->SetText("0");
    txtPosicaoVTY = LabeledEdit(GBCalcEsf, "txtPosicaoVTY", 333, 24, 75, 24, "Y");
    txtPosicaoVTY->SetText("0");
    btCalcularEsforco =
        Captioned<TButton>(GBCalcEsf, "btCalcularEsforco", 245, 57, 163, 31, "Calcular Esforço");
    // Of the labeled edits, only this one puts its label on the left, in bold red.
    txtEsforco = LabeledEdit(GBCalcEsf, "txtEsforco", 111, 64, 115, 24, "ESFORÇO:   ", lpLeft);
    {
        TFont f = Bold();
        f.Color = clRed;
        txtEsforco->SetLabelFont(f);
    }

    // ---------------------------------------------------------------- plate view handlers
    GLArea1->OnPaint = [this](TObject* s) { Desenho(s); };
    // Press, move and release are forwarded with their button, shift state and pixel position
    // unchanged.
    GLArea1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        GLArea1MouseDown(s, b, sh, x, y);
    };
    GLArea1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        GLArea1MouseMove(s, sh, x, y);
    };
    GLArea1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        GLArea1MouseUp(s, b, sh, x, y);
    };
    // The three radio buttons are listed through TCheckBox* so that one loop can give all ten
    // switches the same redraw handler.
    for (TCheckBox* view_switch :
         {static_cast<TCheckBox*>(rbtGeometria), static_cast<TCheckBox*>(rbtMalha),
          static_cast<TCheckBox*>(rbtResultados), chkNElementos, chkNNos, chkCContorno,
          chkPMateriais, chkCarregamento, chkIDLajes, chkVeiculoTipo})
        view_switch->OnClick = [this](TObject* s) { Desenho(s); };
    TBResolucao->OnChange = [this](TObject* s) { TBResolucaoChange(s); };
    // The grid box reuses the resolution handler, so toggling it acts the same as moving the track
    // bar.
    chkGridCalcPlaca->OnClick = [this](TObject* s) { TBResolucaoChange(s); };
    btAlterar->OnClick = [this](TObject* s) { btAlterarClick(s); };
    // Changing the node number or the chosen variable on the plate tab runs the same handler.
    txtNoRes->OnChange = [this](TObject* s) { cmbVariavelChange(s); };
    cmbVariavel->OnChange = [this](TObject* s) { cmbVariavelChange(s); };

    // ---------------------------------------------------------------- influence surfaces
    // Wired after the texts at start are set: the vehicle window does not exist yet.
    txtNo->OnChange = [this](TObject* s) { txtNoChange(s); };
    cmbElemento->OnChange = [this](TObject* s) { cmbElementoChange(s); };
    // Changing the force reuses the element handler. It runs the surface again only when a node is
    // typed and surface_exists holds for the current results.
    cmbVariavelM->OnChange = [this](TObject* s) { cmbElementoChange(s); };
    btCalcularSuperficie->OnClick = [this](TObject* s) { btCalcularSuperficieClick(s); };
    txtPosicaoVTX->OnChange = [this](TObject* s) { txtPosicaoVTXChange(s); };
    txtPosicaoVTY->OnChange = [this](TObject* s) { txtPosicaoVTXChange(s); };
    btCalcularEsforco->OnClick = [this](TObject* s) { btCalculoEsforcoClick(s); };

    // Runs last, once every control exists, so the model starts with no nodal results and no
    // stiffness list.
    reset_model();
}

// Clears the seven nodal result vectors listed here and releases the model's stiffness list; none
// of the other model or surface data is touched.
void TForm1::reset_model() {
    for (TVetorE* nodal : {&results.DZ, &results.RX, &results.RY, &results.VMT, &results.VQT,
                           &results.VKT, &results.VGT})
        nodal->clear();
    release_stiffness_list(model);
}
