// The OpenGL drawing control on Qt: its paint event draws through the run-time
// GL binding into the widget's frame; the mouse comes in design pixels from the
// control's top-left corner; Invalidate repaints; MakeCurrent gives the context.
#include <gtest/gtest.h>

#include <QTest>

#include <ostream>
#include <stdexcept>
#include <vector>

#include "gui_support.h"
#include "platform/gl/gl_api.h"
#include "platform/qt/qt_access.h"
#include "platform/rtl.h"

using gui::ShownForm;

namespace {

struct ViewWindow : TForm {
    TOpenGLControl* GLArea1 = nullptr;
    int paints = 0;
    float red = 1, green = 0, blue = 0;
    struct Event {
        char kind; // 'd' down, 'm' move, 'u' up
        TMouseButton button;
        TShiftState shift;
        int x, y;
        bool operator==(const Event&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Event& e) {
            return os << e.kind << " b" << e.button << " s" << e.shift << " (" << e.x << ", " << e.y
                      << ")";
        }
    };
    std::vector<Event> mouse;

    ViewWindow() : TForm("Form1") {
        SetBounds(0, 0, 766, 766);
        GLArea1 = Create<TOpenGLControl>("GLArea1", 8, 8, 750, 750);
        GLArea1->OnPaint = [this](TObject*) {
            ++paints;
            tgl::glClearColor(red, green, blue, 1.0f);
            tgl::glClear(tgl::GL_COLOR_BUFFER_BIT | tgl::GL_DEPTH_BUFFER_BIT);
            GLArea1->SwapBuffers();
        };
        GLArea1->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            mouse.push_back({'d', b, s, x, y});
        };
        GLArea1->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
            mouse.push_back({'m', mbLeft, s, x, y});
        };
        GLArea1->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            mouse.push_back({'u', b, s, x, y});
        };
    }
};

QColor Pixel(const QImage& im, int x, int y) {
    return QColor(im.pixel(x, y));
}

TEST(GLControl, PaintEventDrawsThroughTheBindingIntoTheFrame) {
    ShownForm<ViewWindow> view;
    QWidget* gl = tqt::WidgetOf(*view->GLArea1);
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->geometry(), QRect(8, 8, 750, 750));
    QTRY_VERIFY(view->paints > 0);
    QImage frame = tqt::GrabFrame(*view->GLArea1);
    ASSERT_EQ(frame.size(), QSize(750, 750));
    EXPECT_EQ(Pixel(frame, 10, 10), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(frame, 749, 749), QColor(255, 0, 0));

    // Invalidate asks for a repaint, which runs the paint event again.
    view->red = 0.0f;
    view->green = 0.86f * 255 / 255;
    int before = view->paints;
    view->GLArea1->Invalidate();
    QTRY_VERIFY(view->paints > before);
    frame = tqt::GrabFrame(*view->GLArea1);
    EXPECT_EQ(Pixel(frame, 375, 375).green(), 219); // 0.86 of 255
    EXPECT_EQ(Pixel(frame, 375, 375).red(), 0);
}

TEST(GLControl, MakeCurrentOutsideThePaintAndItsFormat) {
    ShownForm<ViewWindow> view;
    QTRY_VERIFY(view->paints > 0);
    ASSERT_TRUE(view->GLArea1->MakeCurrent());
    // Work outside the paint event draws into the control's context.
    tgl::GLint samples = -1, depth = -1;
    tgl::glGetIntegerv(tgl::GL_SAMPLES, &samples);
    tgl::glGetIntegerv(tgl::GL_DEPTH_BITS, &depth);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(depth, 24);
    // SwapBuffers outside the paint event shows the frame by repainting.
    int before = view->paints;
    view->GLArea1->SwapBuffers();
    QTRY_VERIFY(view->paints > before);
}

TEST(GLControl, MouseInDesignPixelsFromTheTopLeftCorner) {
    ShownForm<ViewWindow> view;
    QWidget* gl = tqt::WidgetOf(*view->GLArea1);
    using E = ViewWindow::Event;
    // Without a button held QTest moves the real pointer: the X server reports it.
    QTest::mouseMove(gl, QPoint(300, 400));
    QTRY_COMPARE(view->mouse.size(), 1u);
    QTest::mousePress(gl, Qt::LeftButton, {}, QPoint(75, 150));
    QTest::mouseMove(gl, QPoint(600, 500));
    QTest::mouseRelease(gl, Qt::LeftButton, {}, QPoint(600, 500));
    QTest::mousePress(gl, Qt::RightButton, Qt::ShiftModifier, QPoint(749, 0));
    QTest::mouseRelease(gl, Qt::RightButton, Qt::ShiftModifier, QPoint(749, 0));
    std::vector<E> expected = {
        {'m', mbLeft, 0, 300, 400},
        {'d', mbLeft, ssLeft, 75, 150},
        {'m', mbLeft, ssLeft, 600, 500},
        {'u', mbLeft, 0, 600, 500},
        {'d', mbRight, ssShift | ssRight, 749, 0},
        {'u', mbRight, ssShift, 749, 0},
    };
    EXPECT_EQ(view->mouse, expected);
}

// Side buttons (back, forward) and any further button reach no handler: on
// the plate view they would otherwise count as the left button and zoom.
TEST(GLControl, OnlyTheThreeButtonsAreReported) {
    ShownForm<ViewWindow> view;
    QWidget* gl = tqt::WidgetOf(*view->GLArea1);
    for (Qt::MouseButton b : {Qt::BackButton, Qt::ForwardButton, Qt::ExtraButton3}) {
        QTest::mousePress(gl, b, {}, QPoint(100, 100));
        QTest::mouseRelease(gl, b, {}, QPoint(100, 100));
    }
    QTest::mousePress(gl, Qt::MiddleButton, {}, QPoint(10, 20));
    QTest::mouseRelease(gl, Qt::MiddleButton, {}, QPoint(10, 20));
    using E = ViewWindow::Event;
    std::vector<E> presses;
    for (const E& e : view->mouse)
        if (e.kind != 'm') presses.push_back(e);
    const std::vector<E> expected = {{'d', mbMiddle, ssMiddle, 10, 20}, {'u', mbMiddle, 0, 10, 20}};
    EXPECT_EQ(presses, expected);
}

TEST(GLControl, ScaledControlStillReportsDesignPixels) {
    tqt::SetDesignScaleForTesting(0.8);
    {
        ShownForm<ViewWindow> view;
        QWidget* gl = tqt::WidgetOf(*view->GLArea1);
        EXPECT_EQ(gl->size(), QSize(600, 600));
        QTest::mousePress(gl, Qt::LeftButton, {}, QPoint(599, 300));
        QTest::mouseRelease(gl, Qt::LeftButton, {}, QPoint(599, 300));
        ASSERT_EQ(view->mouse.size(), 2u);
        EXPECT_EQ(view->mouse[0].x, 748);
        EXPECT_EQ(view->mouse[0].y, 375);
    }
    tqt::SetDesignScaleForTesting(0);
}

TEST(GLControl, AnErrorInThePaintEventIsShownAfterThePaint) {
    ShownForm<ViewWindow> view;
    QTRY_VERIFY(view->paints > 0);
    bool boxed = false;
    view->GLArea1->OnPaint = [&](TObject*) { StrToFloat("zz"); };
    gui::WhenModal([&](QWidget* w) {
        boxed = true;
        view->GLArea1->OnPaint = nullptr;
        w->close();
    });
    view->GLArea1->Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(boxed, 10000);
}

} // namespace
