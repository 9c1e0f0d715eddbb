// A small window with one control of every kind, laid out like the program's
// input windows (design pixels at 120 ppi). Its handlers write to `log`.
#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"

// Each control pointer stays null until the constructor creates it, and the four menu items stay
// null when with_menu is false.
struct DemoForm : TForm {
    TGroupBox* GB = nullptr;
    TLabeledEdit* txtNoI = nullptr;      // label above
    TLabeledEdit* txtF = nullptr;        // label above
    TLabeledEdit* txtPrecisao = nullptr; // label on the left
    TButton* btInserir = nullptr;
    TButton* btLimpar = nullptr;
    TLabel* Label2 = nullptr;
    TStringGrid* Grid = nullptr;

    TGroupBox* GB2 = nullptr;
    TRadioButton* rbtLIF = nullptr;
    TRadioButton* rbtQIF = nullptr;
    TCheckBox* chkArquivo = nullptr;
    TComboBox* cmbComprimento = nullptr; // editable
    TComboBox* cmbVariavel = nullptr;    // list only
    TTrackBar* TBResolucao = nullptr;
    TShape* Swatch = nullptr;
    TImage* Image1 = nullptr;
    TPageControl* PC = nullptr;
    TTabSheet* CalcPlaca = nullptr;
    TTabSheet* SupInfl = nullptr;
    TButton* btCalcular = nullptr;
    TMemo* Memo = nullptr;

    TMenuItem* mArquivo = nullptr;
    TMenuItem* mNovo = nullptr;
    TMenuItem* mAbrir = nullptr;
    TMenuItem* mSobre = nullptr;

    // Each handler appends its own tag in the order the events fire, so a test can compare the
    // whole sequence and tell apart events, such as a change and a click on the same control.
    std::vector<std::string> log;

    // The lambda captures this and a copy of what, so it must not be called after the form is
    // gone.
    TNotifyEvent Note(const std::string& what) {
        return [this, what](TObject*) { log.push_back(what); };
    }

    // With the menu, the form is 25 pixels taller: 585 instead of 560.
    explicit DemoForm(bool with_menu = true) : TForm("DemoForm") {
        // Group boxes use 16-point bold for their captions, and the form's text uses 14-point.
        TFont group_font{"Arial", 0, 16, fsBold, clDefault};
        TFont text_font{"Arial", 0, 14, 0, clDefault};
        SetFont(text_font);
        SetBounds(0, 0, 900, 560 + (with_menu ? 25 : 0));
        if (with_menu) {
            TMainMenu* menu = CreateMenu("MainMenu1");
            mArquivo = menu->Add("MenuItem1", "Arquivo");
            mNovo = mArquivo->Add("Novo1", "Novo");
            mAbrir = mArquivo->Add("Abrir1", "Abrir");
            mSobre = menu->Add("MenuItem10", "Sobre");
            mNovo->OnClick = Note("novo");
            mAbrir->OnClick = Note("abrir");
            mSobre->OnClick = Note("sobre");
        }

        // GB spans x 8 to 428; GB2 starts at 436 = 8 + 420 + 8 and ends at 892, leaving the same
        // 8-pixel margin inside the 900-pixel width.
        GB = Create<TGroupBox>("GB", 8, 8, 420, 544);
        GB->SetCaption(" CARGAS CONCENTRADAS ");
        GB->SetFont(group_font);
        txtNoI = GB->Create<TLabeledEdit>("txtNoI", 16, 24, 61, 24);
        txtNoI->SetLabelCaption("Nó inicial");
        txtNoI->OnChange = Note("txtNoI");
        txtF = GB->Create<TLabeledEdit>("txtF", 96, 24, 61, 24);
        txtF->SetLabelCaption("F");
        // Placed at x 300 because its label sits on the left and needs room.
        txtPrecisao = GB->Create<TLabeledEdit>("txtPrecisao", 300, 24, 72, 24);
        txtPrecisao->SetLabelPosition(lpLeft);
        txtPrecisao->SetLabelCaption("Tolerância: ");
        txtPrecisao->SetText("1.0E-06");
        btInserir = GB->Create<TButton>("btInserir", 16, 64, 71, 31);
        btInserir->SetCaption("Inserir");
        btInserir->OnClick = Note("inserir");
        // btLimpar gets no OnClick, so clicking it leaves log unchanged.
        btLimpar = GB->Create<TButton>("btLimpar", 96, 64, 71, 31);
        btLimpar->SetCaption("Limpar");
        Label2 = GB->Create<TLabel>("Label2", 184, 70, 74, 17);
        Label2->SetCaption("Elementos:");
        Label2->OnClick = Note("label");
        Grid = GB->Create<TStringGrid>("Grid", 16, 112, 280, 180);
        // Row 0 holds the headers and row 1 is the only data row. Four columns of 62 pixels (248)
        // fit inside the 280-pixel grid.
        Grid->SetColCount(4);
        Grid->SetRowCount(2);
        Grid->SetFixedCols(0);
        Grid->SetDefaultColWidth(62);
        Grid->SetDefaultRowHeight(25);
        Grid->OnClick = Note("grid");
        const char* headers[] = {"     Nó", "      F", "     Mx", "     My"};
        for (int c = 0; c < 4; ++c)
            Grid->SetCells(c, 0, headers[c]);

        GB2 = Create<TGroupBox>("GB2", 436, 8, 456, 544);
        GB2->SetCaption(" ELEMENTO FINITO ");
        GB2->SetFont(group_font);
        rbtLIF = GB2->Create<TRadioButton>("rbtLIF", 10, 8, 157, 23);
        rbtLIF->SetCaption(" Aproximação Linear");
        // The handlers are attached only after the initial check, so setting up the starting state
        // cannot add to log; the combo boxes and track bar follow the same order.
        rbtLIF->SetChecked(true);
        rbtQIF = GB2->Create<TRadioButton>("rbtQIF", 10, 36, 189, 23);
        rbtQIF->SetCaption(" Aproximação Quadrática");
        rbtLIF->OnClick = Note("rbtLIF");
        rbtQIF->OnClick = Note("rbtQIF");
        chkArquivo = GB2->Create<TCheckBox>("chkArquivo", 10, 64, 280, 23);
        chkArquivo->SetCaption(" Salvar arquivo texto com os resultados");
        chkArquivo->OnChange = Note("chk change");
        // OnChange and OnClick carry different tags, so a test can see which of the two fired and
        // in what order.
        chkArquivo->OnClick = Note("chk click");
        cmbComprimento = GB2->Create<TComboBox>("cmbComprimento", 10, 96, 64, 25);
        for (const char* s : {"mm", "cm", "m"})
            cmbComprimento->Items().Add(s);
        cmbComprimento->SetItemIndex(0);
        cmbComprimento->OnChange = Note("cmb change");
        cmbVariavel = GB2->Create<TComboBox>("cmbVariavel", 90, 96, 160, 25);
        // csDropDownList makes this box list-only, while cmbComprimento keeps the editable
        // default.
        cmbVariavel->Style = csDropDownList;
        for (const char* s : {"Deslocamento", "Rotação X", "Rotação Y"})
            cmbVariavel->Items().Add(s);
        cmbVariavel->SetItemIndex(0);
        cmbVariavel->OnChange = Note("var change");
        // Both OnChange and OnSelect are hooked, each with its own tag, so one selection can be
        // checked for firing either or both.
        cmbVariavel->OnSelect = Note("var select");
        TBResolucao = GB2->Create<TTrackBar>("TBResolucao", 8, 132, 268, 28);
        // Position 10 sits inside the 1 to 20 range.
        TBResolucao->SetRange(1, 20);
        TBResolucao->SetPosition(10);
        TBResolucao->OnChange = Note("track");
        Swatch = GB2->Create<TShape>("Swatch", 300, 132, 32, 24);
        Swatch->SetBrushColor(RGBToColor(0, 128, 255));
        Image1 = GB2->Create<TImage>("Image1", 10, 168, 250, 250);
        PC = GB2->Create<TPageControl>("PC", 268, 168, 180, 120);
        CalcPlaca = PC->Create<TTabSheet>("CalcPlaca", 0, 0, 0, 0);
        CalcPlaca->SetCaption("Calcular Placa");
        SupInfl = PC->Create<TTabSheet>("SupInfl", 0, 0, 0, 0);
        SupInfl->SetCaption(" Avaliar");
        // This button is a child of the first tab sheet, not of GB2, so it belongs to the Calcular
        // Placa page.
        btCalcular = CalcPlaca->Create<TButton>("btCalcular", 8, 8, 150, 31);
        btCalcular->SetCaption("Calcular Placa");
        PC->OnChange = Note("pages");
        Memo = GB2->Create<TMemo>("Memo", 268, 296, 180, 122);
        Memo->Lines().Add("Montando matriz...");
    }
};
