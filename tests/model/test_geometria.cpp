// The slabs window: inserting, removing and clearing slab rows, the header
// texts, the slab-name lists of the materials and supports windows, and the
// preview drawn on the image canvas.
#include <string>
#include <vector>

#include "../support/app_fixture.h"
#include "model_helpers.h"

using namespace builders;
using namespace model_test;

namespace {

using Cells = std::vector<std::string>;

// The fixture works the slabs window through its edits and buttons, and reads back both its table
// and the drawing on its preview canvas.
class Geometria : public AppFixture {
  protected:
    TStringGrid* grid() const { return Form2->GridLajes; }
    // Texts go in P1X, P1Y, P2X, … P4Y order, so v must hold eight of them. Each SetText redraws
    // the preview, so the intermediate corners are drawn too.
    static void Corners(const std::vector<const char*>& v) {
        TLabeledEdit* f[8] = {Form2->txtP1XR, Form2->txtP1YR, Form2->txtP2XR, Form2->txtP2YR,
                              Form2->txtP3XR, Form2->txtP3YR, Form2->txtP4XR, Form2->txtP4YR};
        for (int i = 0; i < 8; ++i)
            f[i]->SetText(v[size_t(i)]);
    }
    // The corner pixels are those of the first polygon on the canvas. An empty result means no
    // polygon was drawn, which is how a blank preview shows.
    static std::vector<TPoint> CornerPixels() {
        for (const CanvasOp& op : Form2->Image1->Canvas().Ops())
            if (op.kind == CanvasOp::Polygon) return op.points;
        return {};
    }
};

// Relative mode is the default. The default fields give a 500 x 150 slab with 10 x 10 divisions
// and thickness 10. Insertion meshes at once: 11 x 11 = 121 nodes and 100 elements.
TEST_F(Geometria, DefaultsInsertTheDefaultSlab) {
    EXPECT_TRUE(Form2->chkRelativaR->Checked());
    Form2->btInserir->Click();
    ASSERT_EQ(grid()->RowCount(), 3);
    EXPECT_EQ(Row(grid(), 1),
              (Cells{"L1", "0", "0", "500", "0", "500", "150", "0", "150", "10", "10", "10"}));
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_EQ(Form1->model.NNOS, 121);
    EXPECT_EQ(Form1->model.NELEM, 100);
    // The fields keep their texts: a second click appends the same slab.
    Form2->btInserir->Click();
    ASSERT_EQ(grid()->RowCount(), 4);
    Cells second = Row(grid(), 1);
    // Names follow the row, so only the name cell tells the two rows apart.
    second[0] = "L2";
    EXPECT_EQ(Row(grid(), 2), second);
}

TEST_F(Geometria, RelativeCornersAreStoredAbsoluteWithP1AsTyped) {
    // In relative mode P2 to P4 are offsets from P1. P2 = (100 + 500, 50 + 0) = (600, 50), P3 =
    // (600, 200) and P4 = (100, 200).
    Corners({"100", "50", "500", "0", "500", "150", "0", "150"});
    Form2->btInserir->Click();
    const Cells row = Row(grid(), 1);
    EXPECT_EQ(Cells(row.begin() + 1, row.begin() + 9),
              (Cells{"100", "50", "600", "50", "600", "200", "100", "200"}));
}

TEST_F(Geometria, AbsoluteCornersPassThroughTheFloatConversion) {
    // With either decimal separator, P1X in cell 1 keeps the typed text "500.0" or "500,0". P2X in
    // cell 3 comes back from the float conversion as "500".
    for (char sep : {'.', ','}) {
        SetDecimalSeparator(sep);
        Form2->btLimpar->Click();
        Form2->chkRelativaR->SetChecked(false);
        const std::string fraction = std::string("500") + sep + "0";
        Corners({fraction.c_str(), "0", fraction.c_str(), "0", "500", "150", "0", "150"});
        Form2->btInserir->Click();
        EXPECT_EQ(grid()->Cells(1, 1), fraction);
        EXPECT_EQ(grid()->Cells(3, 1), "500");
    }
}

TEST_F(Geometria, EmptyFieldMakesInsertDoNothing) {
    TLabeledEdit* fields[] = {Form2->txtP1XR, Form2->txtP4YR, Form2->txtEspessura,
                              Form2->txtDivP1P2, Form2->txtDivP2P3};
    // Each field is emptied alone and then restored, so that one emptied field is the only cause
    // of the missing row.
    for (TLabeledEdit* f : fields) {
        const std::string keep = f->Text();
        f->SetText("");
        Form2->btInserir->Click();
        EXPECT_EQ(grid()->RowCount(), 2) << f->Name();
        f->SetText(keep);
    }
    // No insertion happened, so the mesh was never run and NNOS stays 0.
    EXPECT_EQ(Form1->model.NNOS, 0);
}

// Every number the mesh needs is converted before the row is added: a field
// that is no number ends the click in the error box with the table unchanged.
TEST_F(Geometria, FieldThatIsNoNumberLeavesTheTableUnchanged) {
    Form2->btInserir->Click();
    ASSERT_EQ(Form1->model.NNOS, 121);
    const auto before = DataRows(grid());
    // The cases cover letters, an incomplete exponent, a doubled sign, a non-integer division
    // count and a letter O in place of a zero, in both relative and absolute modes.
    struct Case {
        TLabeledEdit* field;
        const char* text;
        bool relative;
    } cases[] = {
        {Form2->txtP1XR, "abc", true},      {Form2->txtP1XR, "abc", false},
        {Form2->txtP3YR, "1e", true},       {Form2->txtP4XR, "--1", false},
        {Form2->txtDivP1P2, "2.5", true},   {Form2->txtDivP2P3, "dez", true},
        {Form2->txtEspessura, "1O", false},
    };
    for (const Case& c : cases) {
        Form2->chkRelativaR->SetChecked(c.relative);
        const std::string keep = c.field->Text();
        c.field->SetText(c.text);
        Form2->btInserir->Click();
        EXPECT_EQ(Headless().Take().kind, BoxRecord::Error) << c.field->Name() << " " << c.text;
        EXPECT_EQ(DataRows(grid()), before) << c.field->Name();
        EXPECT_TRUE(TrailingRowBlank(grid()));
        EXPECT_EQ(Form1->model.NNOS, 121);
        // Restoring the text keeps later cases from failing on an earlier field.
        c.field->SetText(keep);
    }
}

// A slab that the mesh generator would refuse is not added: with the box that
// says why, the table and the mesh as they were. Divisions whose mesh no
// memory holds; a corner relative to P1 that adds up beyond the range of
// doubles; an absolute corner whose stored text (15 digits) would read back
// beyond it.
TEST_F(Geometria, SlabThatCannotBeMeshedIsNotAdded) {
    Form2->btInserir->Click();
    ASSERT_EQ(Form1->model.NNOS, 121);
    const auto before = DataRows(grid());
    struct Case {
        std::vector<const char*> corners;
        const char* divisions;
        bool relative;
        const char* box;
    } cases[] = {
        {{"0", "0", "500", "0", "500", "150", "0", "150"},
         "100000",
         true,
         "Malha grande demais: a malha não cabe na memória!!!"},
        {{"1E308", "0", "1E308", "0", "1E308", "150", "0", "150"},
         "10",
         true,
         "Coordenadas grandes demais: um ponto da laje não é um número finito!!!"},
        {{"0", "0", "1.7976931348623157E308", "0", "500", "150", "0", "150"},
         "10",
         false,
         "Coordenadas grandes demais: um ponto da laje não é um número finito!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Form2->chkRelativaR->SetChecked(c.relative);
        Corners(c.corners);
        Form2->txtDivP1P2->SetText(c.divisions);
        Form2->txtDivP2P3->SetText(c.divisions);
        Form2->btInserir->Click();
        // A refused slab gives a warning message, not the error box that an unconvertible field
        // gives.
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Message);
        EXPECT_EQ(box.type, mtWarning);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(DataRows(grid()), before);
        EXPECT_TRUE(TrailingRowBlank(grid()));
        EXPECT_EQ(Form1->model.NNOS, 121);
    }
    // The finite corner 1E308 itself is a slab like any other.
    Form2->chkRelativaR->SetChecked(false);
    Corners({"0", "0", "500", "1E308", "500", "150", "0", "150"});
    Form2->txtDivP1P2->SetText("10");
    Form2->txtDivP2P3->SetText("10");
    Form2->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 4);
}

TEST_F(Geometria, RemovingKeepsTheNamesAndMovesTheSlabsUp) {
    // The three slabs differ only in DivX, which is 2, 3 and 4, so cell (9, r) identifies each
    // slab after rows move.
    for (const char* div : {"2", "3", "4"}) {
        Form2->txtDivP1P2->SetText(div);
        Form2->btInserir->Click();
    }
    grid()->SelectRow(2);
    // Removing L2 moves the DivX-4 slab up into row 2, where it takes the name L2. The remesh
    // gives 2·10 + 4·10 = 60 elements, and the supports window's slab list follows.
    Form2->btRemover->Click();
    ASSERT_EQ(grid()->RowCount(), 4);
    EXPECT_EQ(Numbers(grid()), (Cells{"L1", "L2"}));
    EXPECT_EQ(grid()->Cells(9, 1), "2");
    EXPECT_EQ(grid()->Cells(9, 2), "4");
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_EQ(Form1->model.NELEM, 2 * 10 + 4 * 10);
    EXPECT_EQ(Form5->cmbLaje->Items().Items(), (Cells{"L1", "L2"}));

    // The last data row.
    grid()->SelectRow(2);
    Form2->btRemover->Click();
    EXPECT_EQ(DataRows(grid()).size(), 1u);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_EQ(Form1->model.NELEM, 20);
}

TEST_F(Geometria, RemovingTheTrailingRowRemovesNothingButRemeshes) {
    Form2->btInserir->Click();
    // NNOS is zeroed so that the 121 afterwards proves the mesh was generated again.
    Form1->model.NNOS = 0; // the regeneration puts it back
    grid()->SelectRow(grid()->RowCount() - 1);
    Form2->btRemover->Click();
    EXPECT_EQ(grid()->RowCount(), 3);
    EXPECT_EQ(Form1->model.NNOS, 121);
}

TEST_F(Geometria, ClearingEmptiesTheTableAndTheSlabLists) {
    Form2->btLimpar->Click(); // already empty
    EXPECT_EQ(grid()->RowCount(), 2);
    // With no slabs, both slab combos hold only the placeholder "Nome".
    EXPECT_EQ(Form4->cmbLaje->Items().Items(), (Cells{"Nome"}));
    EXPECT_EQ(Form5->cmbLaje->Items().Items(), (Cells{"Nome"}));
    Form2->btInserir->Click();
    Form2->btInserir->Click();
    EXPECT_EQ(Form4->cmbLaje->Items().Items(), (Cells{"L1", "L2"}));
    // Refilled lists select their first slab.
    EXPECT_EQ(Form4->cmbLaje->ItemIndex(), 0);
    EXPECT_EQ(Form5->cmbLaje->Text(), "L1");
    // Clearing empties the mesh too and puts the placeholder back as the selected item.
    Form2->btLimpar->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_EQ(Form1->model.NNOS, 0);
    EXPECT_EQ(Form1->model.NELEM, 0);
    EXPECT_EQ(Form5->cmbLaje->Items().Items(), (Cells{"Nome"}));
    EXPECT_EQ(Form5->cmbLaje->ItemIndex(), 0);
}

TEST_F(Geometria, ShowingWritesTheHeaderTexts) {
    // The 12 header cells are empty before Show. The grid has one fixed row and no fixed column.
    EXPECT_EQ(Row(grid(), 0), Cells(12, ""));
    EXPECT_EQ(grid()->ColCount(), 12);
    EXPECT_EQ(grid()->FixedRows(), 1);
    EXPECT_EQ(grid()->FixedCols(), 0);
    Form2->Show();
    EXPECT_EQ(Row(grid(), 0),
              (Cells{"   Nome", "    P1X", "    P1Y", "    P2X", "    P2Y", "    P3X", "    P3Y",
                     "    P4X", "    P4Y", "  Div. X", "  Div. Y", "      h"}));
    // The first showing also draws the preview of the default slab.
    EXPECT_EQ(CornerPixels(), (std::vector<TPoint>{{21, 156}, {229, 156}, {229, 94}, {21, 94}}));
}

TEST_F(Geometria, ClosingHidesTheWindowAndAsksTheViewToRepaint) {
    Form2->Show();
    Form2->btInserir->Click();
    // The invalidate count is sampled after the insertion, so the +1 below comes from Close alone.
    const int before = Form1->GLArea1->InvalidateCount();
    Form2->Close();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form1->GLArea1->InvalidateCount(), before + 1);
    // MenuItem8 shows the window again, and the table it shows still holds its row.
    Form1->MenuItem8->Click();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(DataRows(grid()).size(), 1u);
}

TEST_F(Geometria, PreviewOfTheDefaultSlab) {
    // The drawing is made in order: a background fill, the corner polygon, one dot per corner,
    // then one label per corner.
    Form2->DesenhoAux(nullptr);
    const auto& ops = Form2->Image1->Canvas().Ops();
    ASSERT_EQ(ops.size(), 1u + 1u + 4u + 4u);
    EXPECT_EQ(ops[0].kind, CanvasOp::FillRect);
    // The first FillRect covers the whole 250 x 250 image with clBtnFace.
    EXPECT_EQ(ops[0].points, (std::vector<TPoint>{{0, 0}, {250, 250}}));
    EXPECT_EQ(ops[0].brush.Color, clBtnFace);
    EXPECT_EQ(ops[1].kind, CanvasOp::Polygon);
    // The side is Z = 1.2 x 500 = 600 units over 250 pixels, and the slab is centred. y = 0 lies
    // 375 units from the top, giving 156.25 → 156. x = 500 lies 550 units across, giving 229.2 →
    // 229.
    EXPECT_EQ(ops[1].points, (std::vector<TPoint>{{21, 156}, {229, 156}, {229, 94}, {21, 94}}));
    EXPECT_EQ(ops[1].brush.Color, clGrayText);
    EXPECT_EQ(ops[1].pen, TPen{});
    const char* names[4] = {"P1", "P2", "P3", "P4"};
    for (int k = 0; k < 4; ++k) {
        const CanvasOp& dot = ops[size_t(2 + k)];
        const TPoint c = ops[1].points[size_t(k)];
        EXPECT_EQ(dot.kind, CanvasOp::Ellipse);
        EXPECT_EQ(dot.brush.Color, clRed);
        // Each dot is a red ellipse of radius 2 pixels centred on its corner, and each label is
        // drawn 20 pixels above that corner.
        EXPECT_EQ(dot.points, (std::vector<TPoint>{{c.X - 2, c.Y - 2}, {c.X + 2, c.Y + 2}}));
        const CanvasOp& text = ops[size_t(6 + k)];
        EXPECT_EQ(text.kind, CanvasOp::TextOut);
        EXPECT_EQ(text.text, names[k]);
        EXPECT_EQ(text.points, (std::vector<TPoint>{{c.X, c.Y - 20}}));
        EXPECT_EQ(text.brush.Style, bsClear);
        EXPECT_EQ(text.font.Name, "Arial");
        EXPECT_EQ(text.font.Size, 10);
        EXPECT_EQ(text.font.Style, TFontStyles(fsBold));
        EXPECT_EQ(text.font.Color, clDefault);
    }
}

TEST_F(Geometria, PreviewPixelExamples) {
    struct Case {
        std::vector<const char*> corners;
        bool relative;
        std::vector<TPoint> pixels;
    } cases[] = {
        // A square: Z = 120.
        {{"0", "0", "100", "0", "100", "100", "0", "100"},
         true,
         {{21, 229}, {229, 229}, {229, 21}, {21, 21}}},
        // Relative offsets from P1 give the same picture as the default slab.
        {{"100", "50", "500", "0", "500", "150", "0", "150"},
         true,
         {{21, 156}, {229, 156}, {229, 94}, {21, 94}}},
        {{"100", "50", "600", "50", "600", "200", "100", "200"},
         false,
         {{21, 156}, {229, 156}, {229, 94}, {21, 94}}},
        // Near the top of the doubles, where the extent times 250 overflows.
        {{"0", "0", "1e307", "0", "1e307", "1e307", "0", "1e307"},
         false,
         {{21, 229}, {229, 229}, {229, 21}, {21, 21}}},
        {{"-7e307", "0", "7e307", "0", "7e307", "4.2e307", "-7e307", "4.2e307"},
         false,
         {{21, 156}, {229, 156}, {229, 94}, {21, 94}}},
        // Either separator, whatever the locale; text that is no number counts as 0.
        {{"0", "0", "2,5", "0", "2.5", "2,5", "x", "2.5"},
         false,
         {{21, 229}, {229, 229}, {229, 21}, {21, 21}}},
    };
    for (const Case& c : cases) {
        Form2->chkRelativaR->SetChecked(c.relative);
        Corners(c.corners);
        EXPECT_EQ(CornerPixels(), c.pixels) << c.corners[2];
    }
}

TEST_F(Geometria, PreviewRedrawsOnEveryCornerAndSwitchChange) {
    Form2->txtP3XR->SetText("250");
    // P3 is (250, 150). The x extent is still 500, so x sits (250 + 50)·250/600 = 125 pixels in.
    EXPECT_EQ(CornerPixels()[2], (TPoint{125, 94}));
    Form2->chkRelativaR->SetChecked(false); // same numbers, absolute now: unchanged here
    EXPECT_EQ(CornerPixels()[2], (TPoint{125, 94}));
    // Z = 720 and the slab is centred 60 units in x and 285 units in y. P1 maps to (60,
    // 435)·250/720 ≈ (20.8, 151.0), and P4 maps to (160, 285), giving (56, 99).
    Form2->txtP1XR->SetText("-100"); // x extent 600, Z = 720
    EXPECT_EQ(CornerPixels()[0], (TPoint{21, 151}));
    EXPECT_EQ(CornerPixels()[3], (TPoint{56, 99}));
}

TEST_F(Geometria, PreviewWithAnEmptyCornerKeepsTheFormerDrawing) {
    Form2->DesenhoAux(nullptr);
    const auto before = Form2->Image1->Canvas().Ops().size();
    // An empty corner skips the redraw, so the operation count and the polygon both stay as they
    // were.
    Form2->txtP2YR->SetText("");
    EXPECT_EQ(Form2->Image1->Canvas().Ops().size(), before);
    EXPECT_FALSE(CornerPixels().empty());
}

// All corners equal, or an extent whose 1.2 times rounds to 0: a blank image.
TEST_F(Geometria, PointLikePreviewIsBlank) {
    // The first case puts every corner at (7, 7) through zero offsets. The second gives 1.2·0.4 =
    // 0.48, which rounds to 0. The third spans an x extent beyond the range of doubles.
    for (const auto& corners :
         {std::vector<const char*>{"7", "7", "0", "0", "0", "0", "0", "0"},
          std::vector<const char*>{"0", "0", "0.4", "0", "0.4", "0.1", "0", "0.1"},
          std::vector<const char*>{"0", "0", "1e308", "0", "-1e308", "0", "0", "0"}}) {
        // Each case starts from the default slab's drawing, so an empty canvas afterwards shows
        // that the preview was cleared.
        Form2->chkRelativaR->SetChecked(true);
        Corners({"0", "0", "500", "0", "500", "150", "0", "150"});
        Form2->DesenhoAux(nullptr);
        ASSERT_FALSE(Form2->Image1->Canvas().Ops().empty());
        Corners(corners);
        EXPECT_TRUE(Form2->Image1->Canvas().Ops().empty()) << corners[2];
    }
}

TEST_F(Geometria, TableStaysWhileAnAnalysisRuns) {
    Form2->btInserir->Click();
    Form2->btInserir->Click();
    // While analysis_running is set, insert, remove and clear all leave the two slabs and their
    // 200 elements unchanged.
    TForm1::analysis_running = true;
    Form2->btInserir->Click();
    grid()->SelectRow(1);
    Form2->btRemover->Click();
    Form2->btLimpar->Click();
    TForm1::analysis_running = false;
    EXPECT_EQ(Numbers(grid()), (Cells{"L1", "L2"}));
    EXPECT_EQ(Form1->model.NELEM, 200);
}

} // namespace
