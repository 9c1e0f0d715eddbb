/*
 * Builds the design-vehicle window and keeps its wheel table. Row 0 of GridVeiculo is the header,
 * rows 1 up hold one wheel each (name, X, Y, force), and the last row always stays blank, so the
 * empty table has two rows. The handlers add, remove or clear rows, or fill in the class-45
 * preset, and each ends by calling Form1->DesenhoVeiculo. read_vehicle converts the texts when
 * asked.
 */
#include "model/veiculotipo.h"

#include <array>

#include "model/input_tables.h"
#include "platform/rtl.h"
#include "view/main.h"

TForm8* Form8 = nullptr;

namespace {
// kGroupFont is for the outer group box, kPresetFont for the preset box and its button, and
// kTextFont for the plain texts.
const TFont kGroupFont{"Arial", 0, 16, fsBold, clDefault};
const TFont kPresetFont{"Arial", 0, 15, fsBold, clDefault};
const TFont kTextFont{"Arial", 0, 15, 0, clDefault};

// The class-45 standard vehicle: six wheels of 75 kN on a 6 m × 3 m rectangle,
// three axles 1.5 m apart, wheels 0.5 m in from the long sides, 5 kN/m² around
// it. Texts per length unit (mm, cm, m); the distributed load per force unit
// (N, kN) over that length unit squared. Decimal points become the locale's
// separator when written.
struct Class45Texts {
    const char* a;
    const char* b;
    std::array<const char*, 6> x;
    std::array<const char*, 6> y;
    const char* load_n;
    const char* load_kn;
};
// The three entries follow the order of cmbComprimento's items (mm, cm, m), so its ItemIndex
// selects one directly. For cm, 5 kN/m² becomes 5000 N over 10000 cm², which gives "0.5"; for kN
// over mm² it is 5 over 1e6, which gives "0.000005".
constexpr std::array<Class45Texts, 3> kClass45 = {{
    {"6000",
     "3000",
     {"1500", "1500", "3000", "3000", "4500", "4500"},
     {"500", "2500", "500", "2500", "500", "2500"},
     "0.005",
     "0.000005"},
    {"600",
     "300",
     {"150", "150", "300", "300", "450", "450"},
     {"50", "250", "50", "250", "50", "250"},
     "0.5",
     "0.0005"},
    {"6",
     "3",
     {"1.5", "1.5", "3", "3", "4.5", "4.5"},
     {"0.5", "2.5", "0.5", "2.5", "0.5", "2.5"},
     "5000",
     "5"},
}};

// Every labelled edit is 61 by 24 pixels; callers choose its position and label text.
TLabeledEdit* labelled(TWinControl* parent, const char* name, int left, int top,
                       const char* label) {
    auto* e = parent->Create<TLabeledEdit>(name, left, top, 61, 24);
    e->SetLabelCaption(label);
    return e;
}
} // namespace

TForm8::TForm8() : TForm("Form8") {
    SetBounds(830, 204, 340, 636);
    Position = poDesigned;

    GBProcedimentos1 = Create<TGroupBox>("GBProcedimentos1", 16, 8, 312, 608);
    GBProcedimentos1->SetCaption(" VEÍCULO TIPO ");
    GBProcedimentos1->SetFont(kGroupFont);
    TGroupBox* gb = GBProcedimentos1;

    btInserirVeiculo = gb->Create<TButton>("btInserirVeiculo", 40, 181, 71, 31);
    btInserirVeiculo->SetCaption("Inserir");
    btLimparVeiculo = gb->Create<TButton>("btLimparVeiculo", 200, 181, 71, 31);
    btLimparVeiculo->SetCaption("Limpar");
    btRemoverVeiculo = gb->Create<TButton>("btRemoverVeiculo", 120, 181, 71, 31);
    btRemoverVeiculo->SetCaption("Remover");

    GridVeiculo = gb->Create<TStringGrid>("GridVeiculo", 16, 232, 280, 180);
    setup_input_table(*GridVeiculo, 4, 62, 25);

    lblResolucao1 = gb->Create<TLabel>("lblResolucao1", 112, 3, 75, 17);
    lblResolucao1->SetCaption("Dimensões");
    lblResolucao2 = gb->Create<TLabel>("lblResolucao2", 128, 88, 47, 17);
    lblResolucao2->SetCaption("Rodas:");

    txtAreaDeContato = labelled(gb, "txtAreaDeContato", 232, 143, "Área");
    txtAreaDeContato->SetText("200");
    txtCarDist = labelled(gb, "txtCarDist", 232, 424, "Carregamento Distribuído:          ");
    txtCarDist->SetLabelPosition(lpLeft);
    txtRodaCarga = labelled(gb, "txtRodaCarga", 160, 143, "Força");
    txtRodaX = labelled(gb, "txtRodaX", 16, 143, "X");
    txtRodaY = labelled(gb, "txtRodaY", 88, 143, "Y");
    txtVeiculoA = labelled(gb, "txtVeiculoA", 88, 49, "A");
    txtVeiculoB = labelled(gb, "txtVeiculoB", 165, 49, "B");

    GBResultados1 = gb->Create<TGroupBox>("GBResultados1", 16, 464, 280, 104);
    GBResultados1->SetCaption(" VEÍCULO TIPO PADRÃO - TB ");

    // The plain font goes to every control in the box first, including GBResultados1. The
    // underlined headings and the preset box are set afterwards, so this order decides which font
    // wins.
    for (TControl* c : gb->Controls())
        c->SetFont(kTextFont);
    lblResolucao1->SetFont({"Arial", 0, 15, fsUnderline, clDefault});
    lblResolucao2->SetFont({"Arial", 0, 15, fsUnderline, clDefault});
    GBResultados1->SetFont(kPresetFont);

    TGroupBox* preset = GBResultados1;
    btClasse45 = preset->Create<TButton>("btClasse45", 192, 8, 72, 57);
    btClasse45->SetCaption("Inserir");
    btClasse45->SetFont(kPresetFont);
    cmbComprimento = preset->Create<TComboBox>("cmbComprimento", 120, 8, 64, 25);
    cmbComprimento->Items().Assign({"mm", "cm", "m"});
    cmbComprimento->SetItemIndex(0);
    cmbForca = preset->Create<TComboBox>("cmbForca", 120, 40, 64, 25);
    cmbForca->Items().Assign({"N", "kN"});
    cmbForca->SetItemIndex(0);
    Label4 = preset->Create<TLabel>("Label4", 16, 40, 42, 17);
    Label4->SetCaption("Força:");
    Label5 = preset->Create<TLabel>("Label5", 16, 16, 93, 17);
    Label5->SetCaption("Comprimento:");
    for (TControl* c : {static_cast<TControl*>(cmbComprimento), static_cast<TControl*>(cmbForca),
                        static_cast<TControl*>(Label4), static_cast<TControl*>(Label5)})
        c->SetFont(kTextFont);

    OnShow = [this](TObject* s) { Inicio(s); };
    btInserirVeiculo->OnClick = [this](TObject* s) { btInserirVeiculoClick(s); };
    btRemoverVeiculo->OnClick = [this](TObject* s) { btRemoverVeiculoClick(s); };
    btLimparVeiculo->OnClick = [this](TObject* s) { btLimparVeiculoClick(s); };
    btClasse45->OnClick = [this](TObject* s) { btClasse45Click(s); };
    txtAreaDeContato->OnChange = [this](TObject* s) { txtAreaDeContatoChange(s); };
}

VehicleInput TForm8::read_vehicle(const std::string& position_x,
                                  const std::string& position_y) const {
    VehicleInput v;
    // Rows 1 to RowCount-2 skip the header and the trailing blank row. For example, the 8 rows
    // left by the preset give wheels R1 to R6.
    for (int r = 1; r <= GridVeiculo->RowCount() - 2; ++r) {
        Wheel w;
        // Column 3 holds the force, column 1 X and column 2 Y.
        w.P = StrToFloat(GridVeiculo->Cells(3, r));
        w.X = StrToFloat(GridVeiculo->Cells(1, r));
        w.Y = StrToFloat(GridVeiculo->Cells(2, r));
        v.wheels.push_back(w);
    }
    v.contact_area = StrToFloat(txtAreaDeContato->Text());
    v.VTX = StrToFloat(position_x);
    v.VTY = StrToFloat(position_y);
    v.A = StrToFloat(txtVeiculoA->Text());
    v.B = StrToFloat(txtVeiculoB->Text());
    double q = 0;
    if (TryStrToFloat(txtCarDist->Text(), q)) v.q = q;
    return v;
}

void TForm8::Inicio(TObject*) {
    set_header(*GridVeiculo, {"   Roda", "      X", "      Y", "  Forca"});
}

void TForm8::btInserirVeiculoClick(TObject* Sender) {
    // A row is added only when all three edits hold text; in every case the drawing is refreshed.
    if (!txtRodaX->Text().empty() && !txtRodaY->Text().empty() && !txtRodaCarga->Text().empty()) {
        const std::vector<std::string> values = {txtRodaX->Text(), txtRodaY->Text(),
                                                 txtRodaCarga->Text()};
        const int r = append_rows(*GridVeiculo, 1, values);
        // A negative row number means no row was taken, and then nothing is written. Otherwise the
        // row is named after its number, for example "R3" for row 3.
        if (r >= 0) {
            GridVeiculo->SetCells(0, r, "R" + std::to_string(r));
            for (int c = 1; c <= 3; ++c)
                GridVeiculo->SetCells(c, r, values[size_t(c - 1)]);
        }
    }
    Form1->DesenhoVeiculo(Sender);
}

void TForm8::btRemoverVeiculoClick(TObject* Sender) {
    // The names stay on their rows, so row k is always wheel Rk.
    if (remove_selected_row(*GridVeiculo, 1))
        GridVeiculo->SetCells(0, GridVeiculo->RowCount() - 1, "");
    Form1->DesenhoVeiculo(Sender);
}

void TForm8::btLimparVeiculoClick(TObject* Sender) {
    // Every cell is emptied before the shrink to two rows, so the blank row 1 that remains keeps
    // no old text.
    for (int r = 1; r < GridVeiculo->RowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            GridVeiculo->SetCells(c, r, "");
    // Only A and B are emptied; the contact area and distributed load keep their texts.
    txtVeiculoA->SetText("");
    txtVeiculoB->SetText("");
    GridVeiculo->SetRowCount(2);
    Form1->DesenhoVeiculo(Sender);
}

void TForm8::btClasse45Click(TObject* Sender) {
    // A unit typed by hand that is no item of its list gives no preset.
    const int length_unit = cmbComprimento->ItemIndex();
    const int force_unit = cmbForca->ItemIndex();
    // These bounds also reject an index of -1, the value when nothing is selected.
    if (length_unit >= 0 && length_unit < 3 && force_unit >= 0 && force_unit < 2) {
        const Class45Texts& v = kClass45[size_t(length_unit)];
        const bool newton = force_unit == 0;
        // The preset replaces the whole table by exactly its six wheels.
        for (int r = 1; r < GridVeiculo->RowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                GridVeiculo->SetCells(c, r, "");
        // Eight rows: the header, six wheels and the trailing blank row.
        GridVeiculo->SetRowCount(8);
        txtVeiculoA->SetText(v.a);
        txtVeiculoB->SetText(v.b);
        for (int r = 1; r <= 6; ++r) {
            GridVeiculo->SetCells(0, r, "R" + std::to_string(r));
            GridVeiculo->SetCells(1, r, locale_decimal(v.x[size_t(r - 1)]));
            GridVeiculo->SetCells(2, r, locale_decimal(v.y[size_t(r - 1)]));
            // 75 kN per wheel is 75000 N; the force does not depend on the length unit.
            GridVeiculo->SetCells(3, r, newton ? "75000" : "75");
        }
        // The distributed load takes the chosen force unit over the chosen length unit squared.
        txtCarDist->SetText(locale_decimal(newton ? v.load_n : v.load_kn));
    }
    Form1->DesenhoVeiculo(Sender);
}

void TForm8::txtAreaDeContatoChange(TObject* Sender) {
    // A change of contact area calls both Form1->DesenhoVeiculo and Form1->Desenho.
    Form1->DesenhoVeiculo(Sender);
    Form1->Desenho(Sender);
}
