#include "model/condicoescontorno.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "model/geometria.h"
#include "model/input_tables.h"
#include "model/opcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

TForm5* Form5 = nullptr;

namespace {
const TFont kGroupFont{"Arial", 0, 16, fsBold, clDefault};
const TFont kTextFont{"Arial", 0, 15, 0, clDefault};

std::string flag(const TCheckBox* box) {
    return box->Checked() ? "1" : "0";
}

// The support merge pass: every flag cell of a row that differs from the same
// cell of an earlier row of the same node becomes "1", so the last row of a
// node carries every restraint given to it. Earlier rows keep their flags and
// no row moves. A cell, once "1", stays "1", so a cell ends as "1" exactly when
// some earlier row of its node (as already merged) holds another text there:
// the distinct texts seen so far per node and column decide it in one sweep.
void merge_supports(TStringGrid& grid) {
    std::unordered_map<std::string, std::array<std::set<std::string>, 3>> seen;
    for (int i = 1; i <= grid.RowCount() - 2; ++i) {
        auto& texts = seen[grid.Cells(0, i)];
        for (int c = 1; c <= 3; ++c) {
            auto& column = texts[size_t(c - 1)];
            const std::string& own = grid.Cells(c, i);
            const bool differs =
                column.size() > 1 || (column.size() == 1 && *column.begin() != own);
            if (differs) grid.SetCells(c, i, "1");
            column.insert(grid.Cells(c, i));
        }
    }
}

// GridLajes columns of the end points (X1, Y1, X2, Y2) of each side, in the
// order of cmbLado: P1P2, P2P3, P3P4, P4P1.
constexpr int kSideCols[4][4] = {{1, 2, 3, 4}, {3, 4, 5, 6}, {5, 6, 7, 8}, {7, 8, 1, 2}};
} // namespace

TForm5::TForm5() : TForm("Form5") {
    SetBounds(0, 0, 337, 456);
    Position = poScreenCenter;

    GBProcedimentos1 = Create<TGroupBox>("GBProcedimentos1", 8, 8, 320, 440);
    GBProcedimentos1->SetCaption(" CONDIÇÕES DE CONTORNO ");
    GBProcedimentos1->SetFont(kGroupFont);
    TGroupBox* gb = GBProcedimentos1;

    btInserir = gb->Create<TButton>("btInserir", 33, 168, 71, 31);
    btInserir->SetCaption("Inserir");
    btLimpar = gb->Create<TButton>("btLimpar", 193, 168, 71, 31);
    btLimpar->SetCaption("Limpar");
    btRemover = gb->Create<TButton>("btRemover", 113, 168, 71, 31);
    btRemover->SetCaption("Remover");

    chkDesl = gb->Create<TCheckBox>("chkDesl", 96, 80, 123, 23);
    chkDesl->SetCaption(" Deslocamento");
    chkRotX = gb->Create<TCheckBox>("chkRotX", 96, 104, 121, 23);
    chkRotX->SetCaption(" Rotação em X");
    chkRotY = gb->Create<TCheckBox>("chkRotY", 96, 128, 121, 23);
    chkRotY->SetCaption(" Rotação em Y");

    cmbLaje = gb->Create<TComboBox>("cmbLaje", 216, 40, 80, 25);
    cmbLaje->Items().Add("Nome");
    cmbLaje->SetItemIndex(0);
    cmbLaje->SetEnabled(false);
    cmbLado = gb->Create<TComboBox>("cmbLado", 80, 40, 72, 25);
    cmbLado->Items().Assign({"P1P2", "P2P3", "P3P4", "P4P1"});
    cmbLado->SetItemIndex(0);
    cmbLado->SetEnabled(false);

    GridCContorno = gb->Create<TStringGrid>("GridCContorno", 16, 224, 280, 180);
    setup_input_table(*GridCContorno, 4, 62, 25);

    Label1 = gb->Create<TLabel>("Label1", 192, 13, 8, 17);
    Label1->SetCaption("à");
    Label2 = gb->Create<TLabel>("Label2", 33, 10, 30, 17);
    Label2->SetCaption("Nós:");
    Label2->SetEnabled(false);
    Label3 = gb->Create<TLabel>("Label3", 168, 44, 31, 17);
    Label3->SetCaption("Laje:");
    Label3->SetEnabled(false);

    rbtNo = gb->Create<TRadioButton>("rbtNo", 10, 7, 24, 23);
    rbtNo->SetChecked(true);
    rbtLaje = gb->Create<TRadioButton>("rbtLaje", 10, 40, 68, 23);
    rbtLaje->SetCaption(" Lado: ");

    txtNoF = gb->Create<TLabeledEdit>("txtNoF", 216, 7, 61, 24);
    txtNoF->SetLabelCaption("   ");
    txtNoI = gb->Create<TLabeledEdit>("txtNoI", 120, 7, 61, 24);
    txtNoI->SetLabelCaption("    ");

    for (TControl* c : gb->Controls())
        c->SetFont(kTextFont);

    OnShow = [this](TObject* s) { Inicio(s); };
    Label2->OnClick = [this](TObject* s) { Label2Click(s); };
    rbtNo->OnClick = [this](TObject* s) { rbtCCLClick(s); };
    rbtLaje->OnClick = [this](TObject* s) { rbtCCLClick(s); };
    txtNoI->OnChange = [this](TObject* s) { txtNoIChange(s); };
    btInserir->OnClick = [this](TObject* s) { btInserirClick(s); };
    btRemover->OnClick = [this](TObject* s) { btRemoverClick(s); };
    btLimpar->OnClick = [this](TObject* s) { btlimparClick(s); };
}

void TForm5::Inicio(TObject*) {
    set_header(*GridCContorno, {"     Nó", "     Dz", "     Rx", "     Ry"});
}

void TForm5::Label2Click(TObject* Sender) {
    rbtNo->SetChecked(true);
    rbtCCLClick(Sender);
}

void TForm5::rbtCCLClick(TObject*) {
    const bool by_node = rbtNo->Checked();
    txtNoI->SetEnabled(by_node);
    txtNoF->SetEnabled(by_node);
    Label1->SetEnabled(by_node);
    cmbLado->SetEnabled(!by_node);
    cmbLaje->SetEnabled(!by_node);
    Label3->SetEnabled(!by_node);
    Label2->SetEnabled(!by_node);
}

void TForm5::txtNoIChange(TObject*) {}

void TForm5::read_supports(const std::function<void(int32_t node, int component)>& restrain) const {
    for (int row = 1; row <= GridCContorno->RowCount() - 2; ++row)
        for (int J = 1; J <= 3; ++J) {
            if (StrToInt(GridCContorno->Cells(J, row)) != 1) continue;
            restrain(StrToInt(GridCContorno->Cells(0, row)), J - 1);
        }
}

void TForm5::btInserirClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    // Relative tolerance of a side, read first in both modes (a bad text ends
    // the insertion before any row is added).
    const double t = Form3->tolerance();
    const std::vector<std::string> flags = {flag(chkDesl), flag(chkRotX), flag(chkRotY)};
    TStringGrid& slabs = *Form2->GridLajes;

    if (rbtNo->Checked()) {
        if (!txtNoI->Text().empty() && !txtNoF->Text().empty() && slabs.RowCount() > 2) {
            const int64_t last = StrToInt(txtNoF->Text());
            const int64_t first = StrToInt(txtNoI->Text());
            // Only the part of the range inside the mesh: nodes 0 to NNOS - 1.
            append_numbered_rows(*GridCContorno, std::max<int64_t>(first, 0),
                                 std::min<int64_t>(last, int64_t(Form1->model.NNOS) - 1), flags);
        }
        merge_supports(*GridCContorno);
    }

    if (rbtLaje->Checked() && cmbLaje->Items().Count() > 0 && cmbLaje->Items()[0] != "Nome") {
        // Item k of the slab list is slab row k + 1; a typed slab or side that
        // is no item of its list names nothing.
        const int s = cmbLaje->ItemIndex() + 1;
        const int side = cmbLado->ItemIndex();
        if (s >= 1 && s <= slabs.RowCount() - 2 && side >= 0 && side < 4) {
            const int* cols = kSideCols[side];
            const double x1 = StrToFloat(slabs.Cells(cols[0], s));
            const double y1 = StrToFloat(slabs.Cells(cols[1], s));
            const double x2 = StrToFloat(slabs.Cells(cols[2], s));
            const double y2 = StrToFloat(slabs.Cells(cols[3], s));
            const double d3 = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
            // A node lies on the side when the sum of its distances to the two
            // end points exceeds the side's length by at most t relative: an
            // ellipse with the end points as foci. A zero side gives 0/0 or x/0,
            // which never passes.
            std::vector<int64_t> on_side;
            const TMatriz& NOS = Form1->model.NOS;
            const int64_t nodes = std::min<int64_t>(Form1->model.NNOS, int64_t(NOS.size()));
            for (int64_t z = 0; z < nodes; ++z) {
                const double x = NOS[size_t(z)][0], y = NOS[size_t(z)][1];
                const double d1 = std::sqrt((x - x1) * (x - x1) + (y - y1) * (y - y1));
                const double d2 = std::sqrt((x - x2) * (x - x2) + (y - y2) * (y - y2));
                if (std::fabs(d1 + d2 - d3) / d3 <= t) on_side.push_back(z);
            }
            int row = append_rows(*GridCContorno, int(on_side.size()), flags);
            for (int64_t z : row < 0 ? std::vector<int64_t>() : on_side) {
                GridCContorno->SetCells(0, row, IntToStr(z));
                for (int c = 0; c < 3; ++c)
                    GridCContorno->SetCells(c + 1, row, flags[size_t(c)]);
                ++row;
            }
            merge_supports(*GridCContorno);
        }
    }

    Form1->DesenhoCContorno(Sender);
    Form1->Desenho(Sender);
}

void TForm5::btRemoverClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    remove_selected_row(*GridCContorno);
    Form1->DesenhoCContorno(Sender);
    Form1->Desenho(Sender);
}

void TForm5::btlimparClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads these tables
    empty_table(*GridCContorno);
    Form1->DesenhoCContorno(Sender);
    Form1->Desenho(Sender);
}
