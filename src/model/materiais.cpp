#include "model/materiais.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/geometria.h"
#include "model/input_tables.h"
#include "platform/dialogs.h"
#include "platform/rtl.h"
#include "view/main.h"

TForm4* Form4 = nullptr;

namespace {
const TFont kGroupFont{"Arial", 0, 16, fsBold, clDefault};
const TFont kTextFont{"Arial", 0, 15, 0, clDefault};

// Columns of the slab table read here.
constexpr int kColDivX = 9;
constexpr int kColDivY = 10;
} // namespace

TForm4::TForm4() : TForm("Form4") {
    SetBounds(0, 0, 318, 416);
    Position = poScreenCenter;

    GBProcedimentos1 = Create<TGroupBox>("GBProcedimentos1", 8, 8, 296, 400);
    GBProcedimentos1->SetCaption(" PROPRIEDADES DOS MATERIAIS ");
    GBProcedimentos1->SetFont(kGroupFont);
    TGroupBox* gb = GBProcedimentos1;

    btInserir = gb->Create<TButton>("btInserir", 32, 136, 71, 31);
    btInserir->SetCaption("Inserir");
    btLimpar = gb->Create<TButton>("btLimpar", 192, 136, 71, 31);
    btLimpar->SetCaption("Limpar");
    btRemover = gb->Create<TButton>("btRemover", 112, 136, 71, 31);
    btRemover->SetCaption("Remover");

    cmbLaje = gb->Create<TComboBox>("cmbLaje", 120, 40, 80, 25);
    cmbLaje->Items().Add("Nome");
    cmbLaje->SetItemIndex(0);
    cmbLaje->SetEnabled(false);

    GridMateriais = gb->Create<TStringGrid>("GridMateriais", 32, 184, 235, 180);
    setup_input_table(*GridMateriais, 3, 70, 25);

    Label1 = gb->Create<TLabel>("Label1", 192, 13, 8, 17);
    Label1->SetCaption("à");
    Label2 = gb->Create<TLabel>("Label2", 33, 10, 74, 17);
    Label2->SetCaption("Elementos:");
    Label2->SetEnabled(false);

    rbtElemento = gb->Create<TRadioButton>("rbtElemento", 10, 7, 24, 23);
    rbtElemento->SetChecked(true);
    rbtLaje = gb->Create<TRadioButton>("rbtLaje", 10, 40, 63, 23);
    rbtLaje->SetCaption(" Laje: ");

    txtPoisson = gb->Create<TLabeledEdit>("txtPoisson", 152, 96, 61, 24);
    txtPoisson->SetLabelCaption("Poisson");
    txtPoisson->SetText(locale_decimal("0.2"));
    txtElementoI = gb->Create<TLabeledEdit>("txtElementoI", 120, 7, 61, 24);
    txtElementoI->SetLabelCaption("   ");
    txtElementoF = gb->Create<TLabeledEdit>("txtElementoF", 216, 7, 61, 24);
    txtElementoF->SetLabelCaption("    ");
    txtE = gb->Create<TLabeledEdit>("txtE", 80, 96, 61, 24);
    txtE->SetLabelCaption("E");
    txtE->SetText("25000");

    for (TControl* c : gb->Controls())
        c->SetFont(kTextFont);

    OnShow = [this](TObject* s) { Inicio(s); };
    Label2->OnClick = [this](TObject* s) { Label2Click(s); };
    rbtElemento->OnClick = [this](TObject* s) { rbtCCLClick(s); };
    rbtLaje->OnClick = [this](TObject* s) { rbtCCLClick(s); };
    GridMateriais->OnClick = [this](TObject* s) { rbtCCLClick(s); };
    btInserir->OnClick = [this](TObject* s) { btInserirClick(s); };
    btRemover->OnClick = [this](TObject* s) { btRemoverClick(s); };
    btLimpar->OnClick = [this](TObject* s) { btlimparClick(s); };
}

void TForm4::Inicio(TObject*) {
    set_header(*GridMateriais, {" Elemento", "      E", " Poisson"});
}

void TForm4::Label2Click(TObject* Sender) {
    rbtElemento->SetChecked(true);
    rbtCCLClick(Sender);
}

std::vector<int> TForm4::winning_rows(int32_t elements, int& bad_row) const {
    const int last_row = GridMateriais->RowCount() - 2;
    std::vector<int> first_row(static_cast<std::size_t>(elements > 0 ? elements : 0), 0);
    bad_row = 0;
    for (int row = 1; row <= last_row; ++row) {
        int element = 0;
        if (!TryStrToInt(GridMateriais->Cells(0, row), element)) {
            bad_row = row;
            break;
        }
        if (element >= 0 && element < elements && first_row[element] == 0) first_row[element] = row;
    }
    return first_row;
}

std::string TForm4::impossible_material(int32_t elements) const {
    int bad_row = 0;
    const std::vector<int> first_row = winning_rows(elements, bad_row);
    for (std::size_t I = 0; I < first_row.size(); ++I) {
        const int row = first_row[I];
        if (row == 0) continue;
        const std::string element = IntToStr(static_cast<long long>(I));
        double E = 0, nu = 0;
        if (TryStrToFloat(GridMateriais->Cells(1, row), E) && !(E > 0))
            return "O módulo de elasticidade do elemento " + element + " é " +
                   GridMateriais->Cells(1, row) + ": o módulo deve ser maior que zero!!!";
        if (TryStrToFloat(GridMateriais->Cells(2, row), nu) && !(nu > -1 && nu <= 0.5))
            return "O coeficiente de Poisson do elemento " + element + " é " +
                   GridMateriais->Cells(2, row) + ": o coeficiente deve estar entre " +
                   FloatToStr(-1) + " e " + FloatToStr(0.5) + " (" + FloatToStr(-1) + " < ν ≤ " +
                   FloatToStr(0.5) + ")!!!";
    }
    return {};
}

void TForm4::read_materials(int32_t elements, TVetorE& E, TVetorE& NI) const {
    elements = elements > 0 ? elements : 0;
    // The previous arrays go before the new ones are sized.
    TVetorE().swap(E);
    TVetorE().swap(NI);
    E.resize(static_cast<std::size_t>(elements), 0.0);
    NI.resize(static_cast<std::size_t>(elements), 0.0);

    // One pass over the element column instead of a scan per element: the
    // first row naming each element, and the first row whose number does not
    // convert. Every per-element scan of the table would reach that row
    // unless an earlier row names the element, so the same elements get
    // their material, the same warnings appear, in the same order, before
    // the same conversion error. Rows naming no element of the mesh are
    // never matched.
    int bad_row = 0;
    const std::vector<int> first_row = winning_rows(elements, bad_row);

    // Cancel on a missing material's box asks about no further element of
    // this run: a slab without materials would otherwise ask once for each
    // of its thousands of elements. The run goes on as after OK.
    bool asking = true;
    for (int32_t I = 0; I < elements; ++I) {
        const int row = first_row[I];
        if (row != 0) {
            E[I] = StrToFloat(GridMateriais->Cells(1, row));
            NI[I] = StrToFloat(GridMateriais->Cells(2, row));
        } else if (bad_row != 0) {
            StrToInt(GridMateriais->Cells(0, bad_row)); // the conversion error that the scan meets
        } else if (asking) {
            asking = MessageDlg("Náo foi definido o material do elemento " + IntToStr(I) + " !!!",
                                mtWarning, mbOK | mbCancel, 0) != mrCancel;
        }
    }
}

void TForm4::rbtCCLClick(TObject*) {
    const bool by_element = rbtElemento->Checked();
    txtElementoI->SetEnabled(by_element);
    txtElementoF->SetEnabled(by_element);
    Label1->SetEnabled(by_element);
    cmbLaje->SetEnabled(!by_element);
    Label2->SetEnabled(!by_element);
}

void TForm4::btInserirClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    TStringGrid& slabs = *Form2->GridLajes;
    const std::vector<std::string> values = {txtE->Text(), txtPoisson->Text()};
    const bool have_values = !txtE->Text().empty() && !txtPoisson->Text().empty();

    if (rbtElemento->Checked() && have_values && !txtElementoI->Text().empty() &&
        !txtElementoF->Text().empty() && slabs.RowCount() > 2) {
        const int64_t last = StrToInt(txtElementoF->Text());
        const int64_t first = StrToInt(txtElementoI->Text());
        // Only the part of the range inside the mesh: element numbers are 0 to NELEM - 1.
        append_numbered_rows(*GridMateriais, std::max<int64_t>(first, 0),
                             std::min<int64_t>(last, int64_t(Form1->model.NELEM) - 1), values);
    }

    if (rbtLaje->Checked() && have_values && cmbLaje->Text() != "Nome") {
        // Item k of the list is slab row k + 1; a typed name that is no item
        // names no slab.
        const int k = cmbLaje->ItemIndex();
        if (k >= 0 && k + 1 <= slabs.RowCount() - 2) {
            // Elements are numbered slab by slab in table order, as the mesh
            // generator numbers them.
            auto elements = [&slabs](int r) {
                return slab_elements(StrToInt(slabs.Cells(kColDivX, r)),
                                     StrToInt(slabs.Cells(kColDivY, r)));
            };
            int64_t first = 0;
            for (int r = 1; r <= k; ++r)
                first += elements(r);
            const int64_t count = elements(k + 1);
            append_numbered_rows(
                *GridMateriais, std::max<int64_t>(first, 0),
                std::min<int64_t>(first + count - 1, int64_t(Form1->model.NELEM) - 1), values);
        }
    }

    Form1->TextoMateriais(Sender);
    Form1->Desenho(Sender);
}

void TForm4::btRemoverClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    remove_selected_row(*GridMateriais);
    Form1->TextoMateriais(Sender);
    Form1->Desenho(Sender);
}

void TForm4::btlimparClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    empty_table(*GridMateriais);
    Form1->TextoMateriais(Sender);
    Form1->Desenho(Sender);
}
