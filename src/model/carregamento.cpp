/*
 * Builds the loads window: two group boxes, each with a range of numbers, value fields, a table
 * and Insert, Remove and Clear buttons, with concentrated loads per node on the left and
 * distributed loads per element on the right. Every button handler returns at once while an
 * analysis runs, edits its own table through the shared input-table helpers, and then calls
 * DesenhoCarregamento and Desenho, the same pair ABRIR calls after reading the distributed-load
 * table. A run reads the tables back row by row through read_point_loads and
 * read_distributed_loads.
 */
#include "model/carregamento.h"

#include <cstdint>
#include <initializer_list>

#include "model/input_tables.h"
#include "platform/rtl.h"
#include "view/main.h"

// Set by CreateTessaronForms and reset to null by DestroyTessaronForms.
TForm6* Form6 = nullptr;

namespace {
// The bold font of the two group captions; kTextFont is then given to every control inside them.
const TFont kGroupFont{"Arial", 0, 16, fsBold, clDefault};
const TFont kTextFont{"Arial", 0, 15, 0, clDefault};

// The insertion of both halves: one row per number of the typed range, with
// the value texts as typed. Every field is required; the numbers are not
// compared with the mesh (the readers skip the ones outside it).
void insert_range(const TLabeledEdit* first, const TLabeledEdit* last,
                  std::initializer_list<const TLabeledEdit*> value_fields, TStringGrid& grid) {
    if (first->Text().empty() || last->Text().empty()) return;
    std::vector<std::string> values;
    for (const TLabeledEdit* f : value_fields) {
        if (f->Text().empty()) return;
        values.push_back(f->Text());
    }
    // The last number is converted before the first, so when both texts are bad it is the last
    // one's conversion error that is raised; either error stops the insertion before any row is
    // appended.
    const int64_t l = StrToInt(last->Text());
    const int64_t f = StrToInt(first->Text());
    append_numbered_rows(grid, f, l, values);
}

// Every value and range edit is 61 by 24; only its place and label differ.
TLabeledEdit* labelled(TWinControl* parent, const char* name, int left, int top,
                       const char* label) {
    auto* e = parent->Create<TLabeledEdit>(name, left, top, 61, 24);
    e->SetLabelCaption(label);
    return e;
}

// All six buttons sit on the same line at top 120, 71 by 31; only the left offset varies.
TButton* button(TWinControl* parent, const char* name, int left, const char* caption) {
    auto* b = parent->Create<TButton>(name, left, 120, 71, 31);
    b->SetCaption(caption);
    return b;
}
} // namespace

TForm6::TForm6() : TForm("Form6") {
    SetBounds(0, 0, 605, 409);
    Position = poScreenCenter;

    GBProcedimentos1 = Create<TGroupBox>("GBProcedimentos1", 8, 8, 312, 392);
    GBProcedimentos1->SetCaption(" CARGAS CONCENTRADAS ");
    GBProcedimentos1->SetFont(kGroupFont);
    GBProcedimentos2 = Create<TGroupBox>("GBProcedimentos2", 328, 8, 264, 392);
    GBProcedimentos2->SetCaption(" CARGAS DISTRIBUÍDAS ");
    GBProcedimentos2->SetFont(kGroupFont);
    TGroupBox* left = GBProcedimentos1;
    TGroupBox* right = GBProcedimentos2;

    btInserirConcentrada = button(left, "btInserirConcentrada", 40, "Inserir");
    btInserirDistribuida = button(right, "btInserirDistribuida", 16, "Inserir");
    btLimparConcentrada = button(left, "btLimparConcentrada", 200, "Limpar");
    btLimparDistribuida = button(right, "btLimparDistribuida", 176, "Limpar");
    btRemoverConcentrada = button(left, "btRemoverConcentrada", 120, "Remover");
    btRemoverDistribuida = button(right, "btRemoverDistribuida", 96, "Remover");

    GridConcentrada = left->Create<TStringGrid>("GridConcentrada", 16, 176, 280, 180);
    // Four columns for node, F, Mx and My, and two below for element and g, matching the headers
    // Inicio sets.
    setup_input_table(*GridConcentrada, 4, 62, 25);
    GridDistribuida = right->Create<TStringGrid>("GridDistribuida", 48, 176, 168, 180);
    setup_input_table(*GridDistribuida, 2, 70, 25);

    Label1 = right->Create<TLabel>("Label1", 128, 30, 8, 17);
    Label1->SetCaption("à");
    Label3 = right->Create<TLabel>("Label3", 97, 0, 70, 17);
    Label3->SetCaption("Elementos");

    txtNoF = labelled(left, "txtNoF", 176, 24, "Nó Final");
    txtElemF = labelled(right, "txtElemF", 155, 23, "    ");
    txtNoI = labelled(left, "txtNoI", 80, 23, "Nó inicial");
    txtF = labelled(left, "txtF", 59, 80, "F");
    txtMx = labelled(left, "txtMx", 131, 80, "Mx");
    txtMy = labelled(left, "txtMy", 203, 80, "My");
    txtElemI = labelled(right, "txtElemI", 56, 23, "   ");
    txtg = labelled(right, "txtg", 97, 80, "g");

    // Runs after every child exists, so a control created after this loop would keep its default
    // font.
    for (TGroupBox* gb : {left, right})
        for (TControl* c : gb->Controls())
            c->SetFont(kTextFont);

    // The headers are written each time the window is shown, not once at construction.
    OnShow = [this](TObject* s) { Inicio(s); };
    btInserirConcentrada->OnClick = [this](TObject* s) { btInserirConcentradaClick(s); };
    btInserirDistribuida->OnClick = [this](TObject* s) { btInserirDistribuidaClick(s); };
    btRemoverConcentrada->OnClick = [this](TObject* s) { btRemoverConcentradaClick(s); };
    btRemoverDistribuida->OnClick = [this](TObject* s) { btRemoverDistribuidaClick(s); };
    btLimparConcentrada->OnClick = [this](TObject* s) { btLimparConcentradaClick(s); };
    btLimparDistribuida->OnClick = [this](TObject* s) { btLimparDistribuidaClick(s); };
}

void TForm6::read_point_loads(int32_t nodes,
                              const std::function<void(const NodalLoad&)>& use) const {
    const TStringGrid* grid = GridConcentrada;
    // Row 0 is the header and the last row the trailing blank one, so a table with only those two
    // rows hands nothing to `use`.
    for (int row = 1; row <= grid->RowCount() - 2; ++row) {
        NodalLoad p;
        p.node = StrToInt(grid->Cells(0, row));
        if (p.node < 0 || p.node >= nodes) continue; // not a node of the current mesh
        p.F = StrToFloat(grid->Cells(1, row));
        // Column 3 holds My and column 2 Mx; the values are taken in that order.
        p.My = StrToFloat(grid->Cells(3, row));
        p.Mx = StrToFloat(grid->Cells(2, row));
        use(p);
    }
}

void TForm6::read_distributed_loads(const std::function<void(const ElementLoad&)>& use) const {
    const TStringGrid* grid = GridDistribuida;
    for (int row = 1; row <= grid->RowCount() - 2; ++row) {
        ElementLoad d;
        d.element = StrToInt(grid->Cells(0, row));
        d.g = StrToFloat(grid->Cells(1, row));
        use(d);
    }
}

void TForm6::Inicio(TObject*) {
    // The leading blanks keep the header texts roughly aligned over the 62-wide columns.
    set_header(*GridConcentrada, {"     Nó", "      F", "     Mx", "     My"});
    set_header(*GridDistribuida, {"Elemento", "       g"});
}

void TForm6::btInserirConcentradaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    insert_range(txtNoI, txtNoF, {txtF, txtMx, txtMy}, *GridConcentrada);
    // The load layer is rebuilt before the whole view is redrawn.
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}

void TForm6::btInserirDistribuidaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    insert_range(txtElemI, txtElemF, {txtg}, *GridDistribuida);
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}

void TForm6::btRemoverConcentradaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    remove_selected_row(*GridConcentrada);
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}

void TForm6::btRemoverDistribuidaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    remove_selected_row(*GridDistribuida);
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}

// NOVO calls this to empty the table; since NOVO itself returns during a run, the guard here only
// matters for the button.
void TForm6::btLimparConcentradaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    empty_table(*GridConcentrada);
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}

void TForm6::btLimparDistribuidaClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    empty_table(*GridDistribuida);
    Form1->DesenhoCarregamento(Sender);
    Form1->Desenho(Sender);
}
