// Frames of the plate view, read back from the real OpenGL widget: the background,
// the model layers, the zoom rectangle, zoom, pan and fit with the mouse, labels,
// and colour maps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "model/Tessaron.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/sobre.h"
#include "model/veiculotipo.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_recorder.h"
#include "platform/qt/qt_access.h"
#include "platform/rtl.h"
#include "program_windows.h"
#include "support/builders.h"
#include "view/gl_lists.h"
#include "view/main.h"

namespace {

struct Rgb {
    int r, g, b;
};

bool Near(QRgb p, Rgb c, int tolerance = 2) {
    return std::abs(qRed(p) - c.r) <= tolerance && std::abs(qGreen(p) - c.g) <= tolerance &&
           std::abs(qBlue(p) - c.b) <= tolerance;
}

const Rgb background{219, 219, 219}; // 0.86
const Rgb face{105, 105, 105};       // 0.41

class PlateFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::CreateProgramWindows();
        Form1->Show();
        view = tqt::WidgetOf(*Form1->GLArea1);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tqt::WidgetOf(*Form1)));
        ASSERT_EQ(Frame().size(), QSize(750, 750)); // one device pixel per design pixel
    }
    void TearDown() override { gui::DestroyProgramWindows(); }

    QImage Frame() { return tqt::GrabFrame(*Form1->GLArea1); }

    // The slab 0..100 x 0..100 in 2 x 2 elements: the fitted window is -5..105, so
    // model point (x, y) is pixel ((x + 5) 750/110, (105 - y) 750/110).
    void InsertSquareSlab() {
        Form2->chkRelativaR->SetChecked(false);
        const char* corners[8] = {"0", "0", "100", "0", "100", "100", "0", "100"};
        TLabeledEdit* fields[8] = {Form2->txtP1XR, Form2->txtP1YR, Form2->txtP2XR, Form2->txtP2YR,
                                   Form2->txtP3XR, Form2->txtP3YR, Form2->txtP4XR, Form2->txtP4YR};
        for (int i = 0; i < 8; ++i)
            fields[i]->SetText(corners[i]);
        Form2->txtDivP1P2->SetText("2");
        Form2->txtDivP2P3->SetText("2");
        Form2->btInserir->Click();
        ASSERT_EQ(Form1->model.NNOS, 9);
    }
    static QPoint Pixel(double x, double y) {
        return QPoint(int(std::lround((x + 5) * 750 / 110)),
                      int(std::lround((105 - y) * 750 / 110)));
    }
    static int Count(const QImage& img, const QRect& area, const std::function<bool(QRgb)>& test) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += test(img.pixel(x, y));
        return n;
    }
    // A constant nodal field as the plate results, shown on " Resultados".
    void ShowConstantDeflection(double value) {
        Form1->results.DZ.assign(size_t(Form1->model.NNOS), value);
        Form1->results.RX = Form1->results.RY = Form1->results.DZ;
        Form1->results.VKT.assign(3 * size_t(Form1->model.NNOS), 0);
        Form1->results.VMT = Form1->results.VKT;
        Form1->results.VGT.assign(2 * size_t(Form1->model.NNOS), 0);
        Form1->results.VQT = Form1->results.VQTD = Form1->results.VGT;
        Form1->results.PLATERESULTSVERSION = Form1->model.MESHVERSION;
        Form1->rbtResultados->SetChecked(true);
        Form1->cmbVariavel->UserSelect(0);
    }

    QWidget* view = nullptr;
};

TEST_F(PlateFrames, EmptyViewIsTheBackground) {
    const QImage img = Frame();
    EXPECT_EQ(Count(img, img.rect(), [](QRgb p) { return !Near(p, background); }), 0);
}

TEST_F(PlateFrames, SlabAndMeshFacesAreGrey) {
    InsertSquareSlab();
    QImage img = Frame();
    EXPECT_TRUE(Near(img.pixel(Pixel(25, 25)), face)) << std::hex << img.pixel(Pixel(25, 25));
    EXPECT_TRUE(Near(img.pixel(Pixel(-3, 50)), background));
    EXPECT_TRUE(Near(img.pixel(Pixel(50, 103)), background));
    Form1->rbtMalha->SetChecked(true);
    img = Frame();
    EXPECT_TRUE(Near(img.pixel(Pixel(75, 25)), face));
    // The element outlines are black, also inside the slab.
    const QPoint edge = Pixel(50, 25);
    EXPECT_GT(Count(img, QRect(edge.x() - 2, edge.y(), 5, 1), [](QRgb p) { return qRed(p) < 60; }),
              0);
}

TEST_F(PlateFrames, SupportSymbolIsMagenta) {
    InsertSquareSlab();
    Form5->GridCContorno->SetRowCount(3);
    const char* row[4] = {"4", "1", "1", "1"}; // node 4 at (50, 50)
    for (int c = 0; c < 4; ++c)
        Form5->GridCContorno->SetCells(c, 1, row[c]);
    Form1->DesenhoCContorno(nullptr);
    auto magenta = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) > 200; };
    const QPoint node = Pixel(50, 50);
    const QRect around(node.x() - 15, node.y() - 15, 31, 31);
    EXPECT_EQ(Count(Frame(), around, magenta), 0); // switched off
    Form1->chkCContorno->SetChecked(true);
    EXPECT_GT(Count(Frame(), around, magenta), 20);
}

TEST_F(PlateFrames, LeftDragDrawsTheBlueRectangleAndZooms) {
    InsertSquareSlab();
    auto is_background = [](QRgb p) { return Near(p, background); };
    QImage img = Frame();
    EXPECT_GT(Count(img, img.rect(), is_background), 10000); // the margins
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(75, 75));
    QTest::mouseMove(view, QPoint(375, 375));
    img = Frame();
    // A line of one pixel between two pixel rows, multisampled: half blue over grey.
    auto blue = [](QRgb p) { return qBlue(p) > qRed(p) + 80 && qBlue(p) > qGreen(p) + 80; };
    EXPECT_GT(Count(img, QRect(100, 70, 250, 11), blue), 100);  // top edge
    EXPECT_GT(Count(img, QRect(370, 100, 11, 250), blue), 100); // right edge
    EXPECT_EQ(Count(img, QRect(150, 150, 150, 150), blue), 0);  // not filled
    EXPECT_EQ(Form1->txtPontoX->Text(), "5.000E+01");
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(375, 375));
    // Zoomed into the slab (6..50 x 50..94): grey everywhere, no rectangle.
    EXPECT_NEAR(Form1->COORDXMIN, 6, 1e-9);
    EXPECT_NEAR(Form1->COORDYMAX, 94, 1e-9);
    img = Frame();
    EXPECT_EQ(Count(img, img.rect(), is_background), 0);
    EXPECT_EQ(Count(img, img.rect(), blue), 0);
    EXPECT_TRUE(Near(img.pixel(375, 375), face));

    // A click fits again.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -5);
    img = Frame();
    EXPECT_GT(Count(img, img.rect(), is_background), 10000);
}

TEST_F(PlateFrames, RightDragPans) {
    InsertSquareSlab();
    // The left edge of the slab is at pixel 34.
    EXPECT_TRUE(Near(Frame().pixel(84, 375), face));
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(375, 375));
    QTest::mouseMove(view, QPoint(475, 375));
    QImage img = Frame();
    EXPECT_TRUE(Near(img.pixel(84, 375), background)); // the picture moved 100 pixels right
    EXPECT_TRUE(Near(img.pixel(140, 375), face));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(475, 375));
    EXPECT_NEAR(Form1->COORDXMIN, -5 - 100 * 110.0 / 750, 1e-9);
    img = Frame(); // the release keeps the moved picture
    EXPECT_TRUE(Near(img.pixel(84, 375), background));
    EXPECT_TRUE(Near(img.pixel(140, 375), face));
}

TEST_F(PlateFrames, LabelsDrawDarkPixels) {
    InsertSquareSlab();
    auto dark = [](QRgb p) { return qRed(p) < 50 && qGreen(p) < 50 && qBlue(p) < 50; };
    const QPoint node = Pixel(50, 50); // node 4, inside the grey slab
    const QRect text(node.x(), node.y() - 20, 20, 22);
    EXPECT_EQ(Count(Frame(), text, dark), 0);
    Form1->chkNNos->SetChecked(true);
    EXPECT_GT(Count(Frame(), text, dark), 10);
    // Element 3 at the centre of (50..100) x (50..100).
    const QPoint centre = Pixel(75, 75);
    const QRect label(centre.x(), centre.y() - 20, 20, 22);
    EXPECT_EQ(Count(Frame(), label, dark), 0);
    Form1->chkNElementos->SetChecked(true);
    EXPECT_GT(Count(Frame(), label, dark), 10);
}

TEST_F(PlateFrames, ConstantFieldIsAllDarkRed) {
    InsertSquareSlab();
    ShowConstantDeflection(-2.5);
    const QImage img = Frame();
    const QRect inside(Pixel(1, 99), Pixel(99, 1));
    EXPECT_EQ(Count(img, inside, [](QRgb p) { return !Near(p, Rgb{153, 0, 0}); }), 0);
    EXPECT_TRUE(Near(img.pixel(Pixel(-3, 50)), background));
}

TEST_F(PlateFrames, ValueOnAnInnerBoundTakesTheClassBelow) {
    InsertSquareSlab();
    Form1->txtMaxLeg->SetText("13");
    Form1->txtMinLeg->SetText("0");
    ShowConstantDeflection(5); // LEG[5]: class 4, (1, 0.97, 0)
    const QImage img = Frame();
    const QRect inside(Pixel(1, 99), Pixel(99, 1));
    EXPECT_EQ(Count(img, inside, [](QRgb p) { return !Near(p, Rgb{255, 247, 0}); }), 0);
    EXPECT_EQ(Form1->lblLeg5->Caption(), "5.000E+00");
}

} // namespace

namespace {

TEST_F(PlateFrames, MeshCheckCountsEveryLabelButNoCopyOfAGlyph) {
    // A deck of 250 x 250 8-node elements: its labels (node and element numbers and a
    // material label per element, 313,001) cost some hundred bytes each, while a copy
    // of every character's bitmap (Mesa: about 2.8 kB each) would take some 5 GB.
    const double nodes = 188001, elements = 62500;
    const double bytes = Form1->mesh_list_bytes(nodes, elements);
    EXPECT_GT(bytes, (nodes + 2 * elements) * 50);
    EXPECT_LT(bytes, 0.5e9);
    // The material labels are counted with the element's other lists.
    EXPECT_GT(Form1->mesh_list_bytes(nodes, elements + 1000) - bytes,
              Form1->mesh_list_bytes(nodes + 1000, elements) - bytes);
}

TEST_F(PlateFrames, MeshCheckChargesEveryLabelTheViewBuilds) {
    // The 2 x 2 mesh with a material row for every element. Its lists as the view
    // compiles them: a label is one call of the glyph lists.
    InsertSquareSlab();
    builders::MaterialForElements(0, 3, "25000", "0.2");
    tgl::GlRecorder rec;
    Form1->DesenhoMalha(nullptr);
    Form1->TextoMateriais(nullptr);
    auto labels = [&](tgl::GLuint list) {
        const auto& calls = rec.lists.at(list);
        return double(std::count_if(calls.begin(), calls.end(),
                                    [](const tgl::GlCall& c) { return c.name == "glCallLists"; }));
    };
    const double nodes = Form1->model.NNOS, elements = Form1->model.NELEM;
    ASSERT_EQ(labels(lists::node_numbers), nodes);
    ASSERT_EQ(labels(lists::element_numbers), elements);
    ASSERT_EQ(labels(lists::material_labels), elements);
    const double element_labels =
        (labels(lists::element_numbers) + labels(lists::material_labels)) / elements;

    // What the check charges a node (its number only) and an element (its face and
    // outline and its labels). Every node and element is charged, none is left out.
    const double bytes = Form1->mesh_list_bytes(nodes, elements);
    const double label = Form1->mesh_list_bytes(nodes + 1, elements) - bytes;
    const double element = Form1->mesh_list_bytes(nodes, elements + 1) - bytes;
    EXPECT_EQ(bytes, nodes * label + elements * element);
    // Mesa (llvmpipe) takes some 75 bytes for a label and 190 for the face and
    // outline of an element (100,000 of either compiled into a list). The check
    // charges at least that, and gives an element's lists, its labels included, the
    // room over it that it gives a label.
    constexpr double mesa_label = 75, mesa_face_and_outline = 190;
    EXPECT_GE(label, mesa_label);
    EXPECT_GE(element / (mesa_face_and_outline + element_labels * mesa_label), label / mesa_label);
}

} // namespace

namespace {

// Counts the replays of each list through the real GL while it lives.
class ReplayCounter {
  public:
    ReplayCounter() : real_(tgl::gl_api.glCallList) {
        counter_ = this;
        tgl::gl_api.glCallList = &Count;
    }
    ~ReplayCounter() {
        tgl::gl_api.glCallList = real_;
        counter_ = nullptr;
    }
    std::map<tgl::GLuint, int> replays;

  private:
    static void Count(tgl::GLuint list) {
        ++counter_->replays[list];
        counter_->real_(list);
    }
    static inline ReplayCounter* counter_ = nullptr;
    void (*real_)(tgl::GLuint);
};

// Lets the queued paints run.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST_F(PlateFrames, EveryRepaintReplaysTheShownListsOnce) {
    InsertSquareSlab();
    Form1->rbtMalha->SetChecked(true);
    Settle();
    ReplayCounter counter;
    // A label check box: its glyphs replayed once, not once by the handler and once
    // more by the paint that presenting the frame asks for.
    Form1->chkNNos->SetChecked(true);
    Settle();
    EXPECT_EQ(counter.replays,
              (std::map<tgl::GLuint, int>{{lists::mesh, 1}, {lists::node_numbers, 1}}));
    // A plain mouse move over the view: the read-out, and one repaint.
    counter.replays.clear();
    QMouseEvent move(QEvent::MouseMove, QPointF(375, 375), view->mapToGlobal(QPointF(375, 375)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    Settle();
    EXPECT_EQ(Form1->txtPontoX->Text(), "5.000E+01");
    EXPECT_EQ(counter.replays,
              (std::map<tgl::GLuint, int>{{lists::mesh, 1}, {lists::node_numbers, 1}}));
    // The frame shows the labels all the same.
    auto dark = [](QRgb p) { return qRed(p) < 50 && qGreen(p) < 50 && qBlue(p) < 50; };
    const QPoint node = Pixel(50, 50);
    EXPECT_GT(Count(Frame(), QRect(node.x(), node.y() - 20, 20, 22), dark), 10);
}

} // namespace
