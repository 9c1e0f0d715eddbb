#include "model/geometria.h"

#include <cmath>
#include <string>

#include "model/condicoescontorno.h"
#include "model/materiais.h"
#include "numerics/Funcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

TForm2* Form2 = nullptr;

namespace {

constexpr int kColumns = 12;
const char* const kHeaders[kColumns] = {"   Nome", "    P1X",  "    P1Y",  "    P2X",
                                        "    P2Y", "    P3X",  "    P3Y",  "    P4X",
                                        "    P4Y", "  Div. X", "  Div. Y", "      h"};

} // namespace

TForm2::TForm2() : TForm("Form2") {
    SetBounds(0, 0, 819, 501);
    Position = poScreenCenter;

    GroupBox1 = Create<TGroupBox>("GroupBox1", 8, 8, 800, 487);
    GroupBox1->SetCaption("  MALHA  ");
    {
        TFont f;
        f.Name = "Arial";
        f.Height = 16;
        f.Style = fsBold;
        GroupBox1->SetFont(f);
    }
    Image1 = GroupBox1->Create<TImage>("Image1", 40, 8, 250, 250);

    GroupBox2 = GroupBox1->Create<TGroupBox>("GroupBox2", 320, 0, 210, 200);
    GroupBox2->SetCaption(" Pontos ");
    TLabel** row_label[4] = {&Label1, &Label2, &Label3, &Label4};
    TLabeledEdit** corner[8] = {&txtP1XR, &txtP1YR, &txtP2XR, &txtP2YR,
                                &txtP3XR, &txtP3YR, &txtP4XR, &txtP4YR};
    const char* corner_name[8] = {"txtP1XR", "txtP1YR", "txtP2XR", "txtP2YR",
                                  "txtP3XR", "txtP3YR", "txtP4XR", "txtP4YR"};
    const char* corner_default[8] = {"0", "0", "500", "0", "500", "150", "0", "150"};
    for (int p = 0; p < 4; ++p) {
        const int top = 20 + 30 * p;
        *row_label[p] =
            GroupBox2->Create<TLabel>("Label" + std::to_string(p + 1), 20, top + 4, 20, 17);
        (*row_label[p])->SetCaption("P" + std::to_string(p + 1));
        for (int c = 0; c < 2; ++c) {
            const int i = 2 * p + c;
            *corner[i] =
                GroupBox2->Create<TLabeledEdit>(corner_name[i], c == 0 ? 50 : 120, top, 61, 24);
            (*corner[i])->SetLabelCaption(c == 0 ? "X" : "Y");
            (*corner[i])->SetText(corner_default[i]);
        }
    }
    chkRelativaR = GroupBox2->Create<TCheckBox>("chkRelativaR", 20, 144, 180, 24);
    chkRelativaR->SetCaption("Coord. relativas ao P1");
    {
        TFont f;
        f.Style = fsUnderline;
        chkRelativaR->SetFont(f);
    }
    chkRelativaR->SetChecked(true);

    GroupBox3 = GroupBox1->Create<TGroupBox>("GroupBox3", 538, 0, 210, 88);
    GroupBox3->SetCaption(" Divisões ");
    txtDivP1P2 = GroupBox3->Create<TLabeledEdit>("txtDivP1P2", 130, 0, 61, 24);
    txtDivP1P2->SetLabelCaption("Divisões em P1P2: ");
    txtDivP1P2->SetLabelPosition(lpLeft);
    txtDivP1P2->SetText("10");
    txtDivP2P3 = GroupBox3->Create<TLabeledEdit>("txtDivP2P3", 130, 30, 61, 24);
    txtDivP2P3->SetLabelCaption("Divisões em P2P3: ");
    txtDivP2P3->SetLabelPosition(lpLeft);
    txtDivP2P3->SetText("10");
    txtEspessura = GroupBox1->Create<TLabeledEdit>("txtEspessura", 469, 224, 61, 24);
    txtEspessura->SetLabelCaption("Espessura da placa: ");
    txtEspessura->SetLabelPosition(lpLeft);
    txtEspessura->SetText("10");

    btInserir = GroupBox1->Create<TButton>("btInserir", 608, 120, 71, 31);
    btInserir->SetCaption("Inserir");
    btRemover = GroupBox1->Create<TButton>("btRemover", 608, 161, 71, 31);
    btRemover->SetCaption("Remover");
    btLimpar = GroupBox1->Create<TButton>("btLimpar", 608, 200, 71, 31);
    btLimpar->SetCaption("Limpar");

    GridLajes = GroupBox1->Create<TStringGrid>("GridLajes", 8, 272, 774, 180);
    GridLajes->SetColCount(kColumns);
    GridLajes->SetRowCount(2);
    GridLajes->SetFixedRows(1);
    GridLajes->SetFixedCols(0);
    GridLajes->SetDefaultColWidth(62);
    GridLajes->SetDefaultRowHeight(25);
    GridLajes->RowSelect = true;
    GridLajes->Editing = false;

    // Handlers last: the defaults above run no code of the window.
    for (TLabeledEdit** e : corner)
        (*e)->OnChange = [this](TObject* s) { DesenhoAux(s); };
    chkRelativaR->OnChange = [this](TObject* s) { DesenhoAux(s); };
    btInserir->OnClick = [this](TObject* s) { btInserirClick(s); };
    btRemover->OnClick = [this](TObject* s) { btRemoverClick(s); };
    btLimpar->OnClick = [this](TObject* s) { btLimparClick(s); };
    OnShow = [this](TObject* s) { Inicio(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TForm2::Inicio(TObject* Sender) {
    for (int c = 0; c < kColumns; ++c)
        GridLajes->SetCells(c, 0, kHeaders[c]);
    DesenhoAux(Sender);
}

void TForm2::btInserirClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads the mesh
    const TLabeledEdit* required[11] = {txtP1XR,      txtP1YR,    txtP2XR,   txtP2YR,
                                        txtP3XR,      txtP3YR,    txtP4XR,   txtP4YR,
                                        txtEspessura, txtDivP1P2, txtDivP2P3};
    for (const TLabeledEdit* e : required)
        if (e->Text().empty()) return;

    // Every number the mesh will need is converted before the table changes:
    // a field that is no number ends here with the table as it was.
    const TLabeledEdit* corner[8] = {txtP1XR, txtP1YR, txtP2XR, txtP2YR,
                                     txtP3XR, txtP3YR, txtP4XR, txtP4YR};
    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = StrToFloat(corner[i]->Text());
    const int div_x = StrToInt(txtDivP1P2->Text());
    const int div_y = StrToInt(txtDivP2P3->Text());
    StrToFloat(txtEspessura->Text());

    double ox = 0, oy = 0;
    if (chkRelativaR->Checked()) {
        ox = v[0];
        oy = v[1];
    }
    // The corner cells as the row holds them: P1 as typed, the others absolute.
    std::string cells[8] = {txtP1XR->Text(), txtP1YR->Text()};
    for (int i = 2; i < 8; ++i)
        cells[i] = FloatToStr(v[i] + (i % 2 == 0 ? ox : oy));
    // A slab that the mesh generator would refuse is not added.
    if (!slab_can_be_meshed(cells, div_x, div_y)) return;

    GridLajes->SetRowCount(GridLajes->RowCount() + 1);
    const int r = GridLajes->RowCount() - 2;
    GridLajes->SetCells(0, r, "L" + std::to_string(r));
    for (int i = 0; i < 8; ++i)
        GridLajes->SetCells(1 + i, r, cells[i]);
    GridLajes->SetCells(9, r, txtDivP1P2->Text());
    GridLajes->SetCells(10, r, txtDivP2P3->Text());
    GridLajes->SetCells(11, r, txtEspessura->Text());
    GeradorMalha(Sender);
}

void TForm2::btLimparClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads the mesh
    GridLajes->SetRowCount(2);
    for (int c = 0; c < kColumns; ++c)
        GridLajes->SetCells(c, 1, "");
    GeradorMalha(Sender);
}

void TForm2::btRemoverClick(TObject* Sender) {
    if (TForm1::analysis_running) return; // a run in progress reads the mesh
    const int s = GridLajes->Row();
    const int last = GridLajes->RowCount() - 1; // the trailing blank row
    if (s >= 1 && s < last) {
        // Names stay in place; the slabs below the removed one move up.
        for (int i = s; i <= last - 1; ++i)
            for (int c = 1; c < kColumns; ++c)
                GridLajes->SetCells(c, i, GridLajes->Cells(c, i + 1));
        GridLajes->SetRowCount(last);
        GridLajes->SetCells(0, GridLajes->RowCount() - 1, "");
    }
    GeradorMalha(Sender);
}

void TForm2::DesenhoAux(TObject*) {
    const TLabeledEdit* corner[8] = {txtP1XR, txtP1YR, txtP2XR, txtP2YR,
                                     txtP3XR, txtP3YR, txtP4XR, txtP4YR};
    for (const TLabeledEdit* e : corner)
        if (e->Text().empty()) return;

    TCanvas& canvas = Image1->Canvas();
    canvas.Clear();

    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = VERIFICAFORMATOE(corner[i]->Text());
    double ox = 0, oy = 0;
    if (chkRelativaR->Checked()) {
        ox = v[0];
        oy = v[1];
    }
    double x[4], y[4];
    x[0] = v[0];
    y[0] = v[1];
    for (int k = 1; k < 4; ++k) {
        x[k] = v[2 * k] + ox;
        y[k] = v[2 * k + 1] + oy;
    }
    double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
    for (int k = 1; k < 4; ++k) {
        xmin = std::fmin(xmin, x[k]);
        xmax = std::fmax(xmax, x[k]);
        ymin = std::fmin(ymin, y[k]);
        ymax = std::fmax(ymax, y[k]);
    }
    const double dx = xmax - xmin, dy = ymax - ymin;
    // Side of the square of model space that fills the image; nearbyint
    // rounds halves to even in the default rounding mode.
    const double z = std::nearbyint(1.2 * (dy >= dx ? dy : dx));
    // A point-like (or non-finite) quadrilateral leaves the image blank.
    if (!(z >= 0.5) || !std::isfinite(z)) return;

    // A length of model space in pixels, the product with 250 formed first;
    // near the top of the doubles (an extent near 1E307) that product
    // overflows, and the quotient is formed first instead.
    const auto pixels = [z](double length) {
        const double p = length * 250 / z;
        return std::nearbyint(std::isfinite(p) ? p : length / z * 250);
    };
    std::vector<TPoint> px(4);
    for (int k = 0; k < 4; ++k) {
        const double X = pixels((z - dx) * 0.5 + (x[k] - xmin));
        const double Y = pixels(z - ((z - dy) * 0.5 + (y[k] - ymin)));
        // The corners lie in the image (a pixel or so aside): anything else is
        // not drawn.
        if (!(std::fabs(X) <= 1000 && std::fabs(Y) <= 1000)) return;
        px[size_t(k)] = TPoint{int(X), int(Y)};
    }

    canvas.Brush = TBrush{clBtnFace, bsSolid};
    canvas.FillRect(0, 0, 250, 250);
    canvas.Brush = TBrush{clGrayText, bsSolid};
    canvas.Pen = TPen{};
    canvas.Polygon(px);
    canvas.Brush = TBrush{clRed, bsSolid};
    for (const TPoint& p : px)
        canvas.Ellipse(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);
    canvas.Brush.Style = bsClear;
    TFont font;
    font.Name = "Arial";
    font.Size = 10;
    font.Style = fsBold;
    canvas.Font = font;
    for (int k = 0; k < 4; ++k)
        canvas.TextOut(px[size_t(k)].X, px[size_t(k)].Y - 20, "P" + std::to_string(k + 1));
}

void TForm2::FormClose(TObject*, TCloseAction&) {
    Form1->GLArea1->Invalidate();
}
