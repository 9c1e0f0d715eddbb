// The plate view: fit, zoom, pan, the cursor read-out, the replay of the lists and
// text.
#include <cmath>

#include "support/app_fixture.h"
#include "view/gl_lists.h"
#include "view/plateview.h"
#include "view_support.h"

using namespace builders;

namespace {

// The fitted window is a square holding every node and the origin: the larger of the two spans
// plus 5 % of it on each side, centred on the bounding box. For "wide" the box is 0..500 by
// 0..150, so the padding is 25 and the side is 550. Along y the centre is 75, so the window runs
// from 75 - 275 = -200 to 350. For "far" the origin stretches the box to 0..1100 by 0..2050, so
// the side is 2255 around the centres 550 and 1025.
TEST(FitWindow, SquareAroundNodesAndOrigin) {
    struct Case {
        const char* what;
        TMatriz NOS;
        ViewWindow expected;
    } cases[] = {
        // Equal spans: bounding box plus 5 % of the span on every side.
        {"equal spans", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {-5, 105, -5, 105}},
        // Wider than high: centred along y.
        {"wide", {{0, 0}, {500, 150}}, {-25, 525, -200, 350}},
        // Higher than wide: centred along x.
        {"high", {{0, 0}, {150, 500}}, {-200, 350, -25, 525}},
        // Far in the positive quadrant: the origin is fitted too, the mesh sits upper right.
        {"far", {{1000, 2000}, {1100, 2050}}, {-577.5, 1677.5, -102.5, 2152.5}},
        {"negative", {{-10, -10}, {-5, -8}}, {-10.5, 0.5, -10.5, 0.5}},
    };
    for (const Case& c : cases) {
        // Every row here counts as a mesh node, because the count passed is the row count.
        const ViewWindow w = fit_window(c.NOS, int32_t(c.NOS.size()));
        EXPECT_DOUBLE_EQ(w.xmin, c.expected.xmin) << c.what;
        EXPECT_DOUBLE_EQ(w.xmax, c.expected.xmax) << c.what;
        EXPECT_DOUBLE_EQ(w.ymin, c.expected.ymin) << c.what;
        EXPECT_DOUBLE_EQ(w.ymax, c.expected.ymax) << c.what;
    }
}

// With the count 2 only (0, 0) and (10, 10) are fitted, so the padding is 0.5. With the count 0
// the window stays default-constructed, and window_loadable refuses it, so no projection is built
// from it.
TEST(FitWindow, CountsOnlyTheMeshNodesAndRejectsAnEmptyWindow) {
    // Rows beyond NNOS (split nodes) are ignored.
    const TMatriz NOS = {{0, 0}, {10, 10}, {1000, 1000}};
    EXPECT_EQ(fit_window(NOS, 2), (ViewWindow{-0.5, 10.5, -0.5, 10.5}));
    const ViewWindow none = fit_window(NOS, 0);
    EXPECT_EQ(none, ViewWindow{});
    EXPECT_FALSE(window_loadable(none));
    EXPECT_TRUE(window_loadable({-0.5, 10.5, -0.5, 10.5}));
}

// Pixels run down from the top, so pixel y 0 maps to ymax. On this 750-pixel square control each
// pixel is 110 / 750 model units: pixel 375 maps to -5 + 55 = 50.
TEST(PixelToModel, TopLeftIsTheUpperLeftCorner) {
    const ViewWindow w{-5, 105, -5, 105};
    double x, y;
    pixel_to_model(w, 750, 750, 0, 0, x, y);
    EXPECT_DOUBLE_EQ(x, -5);
    EXPECT_DOUBLE_EQ(y, 105);
    pixel_to_model(w, 750, 750, 750, 750, x, y);
    EXPECT_DOUBLE_EQ(x, 105);
    EXPECT_DOUBLE_EQ(y, -5);
    pixel_to_model(ViewWindow{}, 750, 750, 300, 100, x, y); // no node yet: always 0
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// The rectangle's 2 x 2 elements put nodes at 0, 50 and 100 in each direction. Each test starts
// from the fit of those nodes.
class PlateViewTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;

    void SetUp() override {
        AppFixture::SetUp();
        InsertRectangle(0, 0, 100, 100, 2, 2); // window -5..105: 110 units on 750 pixels
    }

    // The last orthographic projection loaded.
    std::vector<double> LastOrtho() {
        const auto o = CallsNamed(rec.calls, "glOrtho");
        return o.empty() ? std::vector<double>{} : o.back().args;
    }
    // Pixel of a model coordinate in the fitted window.
    static int Px(double x) { return int(std::lround((x + 5) * 750 / 110)); }
    static int Py(double y) { return int(std::lround((105 - y) * 750 / 110)); }

    TOpenGLControl* view() { return Form1->GLArea1; }
};

TEST_F(PlateViewTest, MeshBuildFitsTheView) {
    EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -5);
    EXPECT_DOUBLE_EQ(Form1->COORDXMAX, 105);
    EXPECT_DOUBLE_EQ(Form1->COORDYMIN, -5);
    EXPECT_DOUBLE_EQ(Form1->COORDYMAX, 105);
    EXPECT_EQ(LastOrtho(), (std::vector<double>{-5, 105, -5, 105, -1, 1}));
}

TEST_F(PlateViewTest, LeftDragDownRightZoomsToTheRectangle) {
    view()->MouseDown(mbLeft, ssLeft, 75, 75); // (6, 94)
    EXPECT_TRUE(Form1->MOUSELCLICKED);
    view()->MouseMove(ssLeft, 375, 375); // (50, 50)
    EXPECT_EQ(Form1->txtPontoX->Text(), "5.000E+01");
    EXPECT_EQ(Form1->txtPontoY->Text(), "5.000E+01");
    // The blue rectangle, replayed after every other list.
    const auto& rect = rec.lists.at(lists::zoom_rectangle);
    EXPECT_EQ(Primitives(rect), std::vector<unsigned>{tgl::GL_LINE_LOOP});
    const auto v = Vertices(rect);
    ASSERT_EQ(v.size(), 4u);
    // The corners run from the press point, down, to the cursor, then across, with the press point
    // as the upper left.
    const double expected[4][2] = {{6, 94}, {6, 50}, {50, 50}, {50, 94}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].x, expected[k][0], 1e-9);
        EXPECT_NEAR(v[k].y, expected[k][1], 1e-9);
        EXPECT_EQ(v[k].r + v[k].g, 0);
        EXPECT_EQ(v[k].b, 1);
    }
    const auto replay = CallsNamed(rec.calls, "glCallList");
    ASSERT_FALSE(replay.empty());
    EXPECT_EQ(replay.back().args[0], lists::zoom_rectangle);

    // Releasing the button commits the rectangle as the window, loads its projection and deletes
    // the rectangle list.
    view()->MouseUp(mbLeft, 0, 375, 375);
    EXPECT_FALSE(Form1->MOUSELCLICKED);
    EXPECT_NEAR(Form1->COORDXMIN, 6, 1e-9);
    EXPECT_NEAR(Form1->COORDXMAX, 50, 1e-9);
    EXPECT_NEAR(Form1->COORDYMIN, 50, 1e-9);
    EXPECT_NEAR(Form1->COORDYMAX, 94, 1e-9);
    const auto o = LastOrtho();
    ASSERT_EQ(o.size(), 6u);
    EXPECT_NEAR(o[0], 6, 1e-9);
    EXPECT_NEAR(o[3], 94, 1e-9);
    EXPECT_EQ(rec.lists.count(lists::zoom_rectangle), 0u);
    // The read-out now maps with the zoomed window, stretched onto the square control.
    view()->MouseMove(0, 750, 0);
    EXPECT_EQ(Form1->txtPontoX->Text(), "5.000E+01");
    EXPECT_EQ(Form1->txtPontoY->Text(), "9.400E+01");
}

// Only a drag to the right and downwards zooms. A click, or a drag in any other direction (even
// straight down), fits the whole mesh again.
TEST_F(PlateViewTest, ClickAndOtherDragsFit) {
    struct Drag {
        const char* what;
        int x0, y0, x1, y1;
    } drags[] = {
        {"click", 300, 300, 300, 300},          {"to upper left", 400, 400, 100, 100},
        {"to upper right", 100, 400, 400, 100}, {"to lower left", 400, 100, 100, 400},
        {"only downwards", 300, 100, 300, 400},
    };
    for (const Drag& d : drags) {
        // Start from a zoom, so that the fit shows.
        Form1->COORDXMIN = 10, Form1->COORDXMAX = 20, Form1->COORDYMIN = 10, Form1->COORDYMAX = 20;
        view()->MouseDown(mbLeft, ssLeft, d.x0, d.y0);
        view()->MouseMove(ssLeft, d.x1, d.y1);
        view()->MouseUp(mbLeft, 0, d.x1, d.y1);
        EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -5) << d.what;
        EXPECT_DOUBLE_EQ(Form1->COORDXMAX, 105) << d.what;
        EXPECT_DOUBLE_EQ(Form1->COORDYMAX, 105) << d.what;
        EXPECT_EQ(LastOrtho(), (std::vector<double>{-5, 105, -5, 105, -1, 1})) << d.what;
        EXPECT_FALSE(Form1->MOUSELCLICKED);
        EXPECT_EQ(rec.lists.count(lists::zoom_rectangle), 0u);
    }
}

// The 75-pixel drag is 11 units, so the window moves opposite to the cursor: x runs -5 - 11 .. 105
// - 11, and y runs -5 + 11 .. 105 + 11. While the drag lasts only the projection changes; the
// COORD fields take the shift on release.
TEST_F(PlateViewTest, RightDragPansWithTheCursor) {
    view()->MouseDown(mbRight, ssRight, Px(50), Py(50));
    EXPECT_TRUE(Form1->MOUSERCLICKED);
    rec.calls.clear();
    view()->MouseMove(ssRight, Px(61), Py(39)); // 11 right, 11 down
    // The picture follows: the window shifted by the drag; the variables stay.
    const auto o = LastOrtho();
    ASSERT_EQ(o.size(), 6u);
    EXPECT_NEAR(o[0], -16, 1e-9);
    EXPECT_NEAR(o[1], 94, 1e-9);
    EXPECT_NEAR(o[2], 6, 1e-9);
    EXPECT_NEAR(o[3], 116, 1e-9);
    EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -5);
    // Pixel 450 in the unshifted window reads -5 + 66 = 61.
    EXPECT_EQ(Form1->txtPontoX->Text(), "6.100E+01"); // mapped with the old window
    EXPECT_EQ(CallsNamed(rec.calls, "glClear").size(), 1u);

    rec.calls.clear();
    view()->MouseUp(mbRight, 0, Px(61), Py(39));
    EXPECT_FALSE(Form1->MOUSERCLICKED);
    EXPECT_NEAR(Form1->COORDXMIN, -16, 1e-9);
    EXPECT_NEAR(Form1->COORDXMAX, 94, 1e-9);
    EXPECT_NEAR(Form1->COORDYMIN, 6, 1e-9);
    EXPECT_NEAR(Form1->COORDYMAX, 116, 1e-9);
    // No repaint and no new projection on the release.
    EXPECT_TRUE(rec.calls.empty());
    // The point under the cursor is the one grabbed.
    view()->MouseMove(0, Px(61), Py(39));
    EXPECT_EQ(Form1->txtPontoX->Text(), "5.000E+01");
    EXPECT_EQ(Form1->txtPontoY->Text(), "5.000E+01");
}

// The press at pixel 75 and the release at pixel 375 give model 6/94 and 50/50. The middle button
// stores them as the MOUSE bounds but sets neither button flag and leaves the window as fitted.
TEST_F(PlateViewTest, MiddleButtonOnlyRecordsItsPoints) {
    view()->MouseDown(mbMiddle, ssMiddle, 75, 75);
    view()->MouseUp(mbMiddle, 0, 375, 375);
    EXPECT_NEAR(Form1->MOUSEXMIN, 6, 1e-9);
    EXPECT_NEAR(Form1->MOUSEYMAX, 94, 1e-9);
    EXPECT_NEAR(Form1->MOUSEXMAX, 50, 1e-9);
    EXPECT_NEAR(Form1->MOUSEYMIN, 50, 1e-9);
    EXPECT_FALSE(Form1->MOUSELCLICKED);
    EXPECT_FALSE(Form1->MOUSERCLICKED);
    EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -5);
}

// Each mode replays its own background list first, then the lists of the switched-on overlays in a
// fixed order. The results mode leaves out the list that the slab-name switch adds in geometry
// mode.
TEST_F(PlateViewTest, DesenhoReplaysTheSwitchedOnListsInOrder) {
    for (TCheckBox* c : {Form1->chkIDLajes, Form1->chkCContorno, Form1->chkCarregamento,
                         Form1->chkNNos, Form1->chkNElementos, Form1->chkPMateriais})
        c->SetChecked(true);
    Form1->chkVeiculoTipo->SetChecked(true);
    struct Mode {
        TRadioButton* button;
        std::vector<unsigned> lists;
    } modes[] = {
        {Form1->rbtGeometria, {1, 11, 6, 3, 4, 21, 22, 23}},
        {Form1->rbtResultados, {5, 6, 3, 4, 21, 22, 23}}, // no slab names
        {Form1->rbtMalha, {2, 6, 3, 4, 21, 22, 23}},
    };
    for (const Mode& m : modes) {
        m.button->SetChecked(true);
        rec.calls.clear();
        Form1->Desenho(nullptr);
        ASSERT_GE(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[0].name, "glClearColor");
        // The recorded arguments are doubles, so the colour is compared as the float 0.86f
        // widened, not as 0.86.
        EXPECT_EQ(rec.calls[0].args, (std::vector<double>{0.86f, 0.86f, 0.86f, 1}));
        EXPECT_EQ(rec.calls[1].name, "glClear");
        EXPECT_EQ(rec.calls[1].args[0], tgl::GL_COLOR_BUFFER_BIT | tgl::GL_DEPTH_BUFFER_BIT);
        std::vector<unsigned> replayed;
        for (const auto& c : CallsNamed(rec.calls, "glCallList"))
            replayed.push_back(unsigned(c.args[0]));
        EXPECT_EQ(replayed, m.lists);
    }
    // Switches off: only the background list of the mode.
    for (TCheckBox* c :
         {Form1->chkIDLajes, Form1->chkCContorno, Form1->chkCarregamento, Form1->chkNNos,
          Form1->chkNElementos, Form1->chkPMateriais, Form1->chkVeiculoTipo})
        c->SetChecked(false);
    rec.calls.clear();
    // The mesh mode is still selected from the loop, and the click turns node numbers back on.
    // That is why the mesh background list is followed by the node-number list.
    Form1->chkNNos->Click(); // a view switch repaints by itself
    EXPECT_EQ(CallsNamed(rec.calls, "glClear").size(), 1u);
    const auto replay = CallsNamed(rec.calls, "glCallList");
    ASSERT_EQ(replay.size(), 2u);
    EXPECT_EQ(replay[0].args[0], lists::mesh);
    EXPECT_EQ(replay[1].args[0], lists::node_numbers);
}

// The UTF-8 text is drawn one Latin-1 byte per glyph, so "ó" becomes the single byte 0xF3.
TEST_F(PlateViewTest, GlWriteSetsTheRasterAndDrawsLatin1Bytes) {
    rec.calls.clear();
    Form1->glWrite(1.5f, -2.25f, "Nó 7");
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls[0].name, "glRasterPos2f");
    EXPECT_EQ(rec.calls[0].args, (std::vector<double>{1.5, -2.25}));
    EXPECT_EQ(tgl::GlRecorder::Text(rec.calls), "N\xF3 7");
}

class EmptyViewTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;
};

// With no node the fit gives an unloadable window. No orthographic projection is loaded, only the
// identity, nothing is replayed after the clear, and the cursor read-out maps every pixel to 0.
TEST_F(EmptyViewTest, NoNodeKeepsTheIdentityAndShowsOnlyTheBackground) {
    Form2->btLimpar->Click(); // an empty mesh: the builders and the fit run
    EXPECT_TRUE(CallsNamed(rec.calls, "glOrtho").empty());
    EXPECT_FALSE(CallsNamed(rec.calls, "glLoadIdentity").empty());
    rec.calls.clear();
    Form1->Desenho(nullptr);
    EXPECT_EQ(CallsNamed(rec.calls, "glClear").size(), 1u);
    EXPECT_TRUE(CallsNamed(rec.calls, "glCallList").empty());
    Form1->GLArea1->MouseMove(0, 400, 123);
    EXPECT_EQ(Form1->txtPontoX->Text(), "0.000E+00");
    EXPECT_EQ(Form1->txtPontoY->Text(), "0.000E+00");
}

} // namespace
