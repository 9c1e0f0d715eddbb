// The OpenGL drawing control: a QOpenGLWidget in the default surface format
// (Compatibility profile, double buffer, 24-bit depth, 4 samples; set before
// the QApplication exists). The program's GL calls go through the run-time
// binding of platform/gl into whatever context is current, so this file makes
// none of them itself except the viewport.
//
// Paint: Qt binds the widget's framebuffer and makes its context current, the
// viewport is set to the whole control in device pixels, then the control's
// paint event runs. Qt presents the frame, so SwapBuffers inside the paint
// event does nothing; outside it (a handler that drew after MakeCurrent) it
// asks for a repaint, which shows the same picture.
//
// Mouse: positions are design pixels from the control's top-left corner (see
// qt_backend.h), the units of the control's Width and Height. Moves are
// reported with and without a button held; presses and releases of buttons
// other than left, right and middle are not reported.
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include "platform/qt/binding_util.h"
#include "platform/qt/internal.h"

namespace tqt {
namespace {

class GLWidget : public QOpenGLWidget {
  public:
    explicit GLWidget(QWidget* parent) : QOpenGLWidget(parent) {}
    std::function<void()> on_paint;
    std::function<void(QMouseEvent*, int)> on_mouse; // 0 press, 1 move, 2 release

  protected:
    void paintGL() override {
        if (on_paint) on_paint();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (on_mouse) on_mouse(e, 0);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (on_mouse) on_mouse(e, 1);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (on_mouse) on_mouse(e, 2);
    }
};

// The three buttons of the layer. Any other (a side button: back, forward)
// reaches no handler, so it neither zooms nor pans.
bool ButtonOf(Qt::MouseButton b, TMouseButton& button) {
    switch (b) {
    case Qt::LeftButton:
        button = mbLeft;
        return true;
    case Qt::RightButton:
        button = mbRight;
        return true;
    case Qt::MiddleButton:
        button = mbMiddle;
        return true;
    default:
        return false;
    }
}

TShiftState ShiftOf(const QMouseEvent* e) {
    TShiftState s = 0;
    Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

class GLPeer : public Peer, public TOpenGLControl::GLContext {
  public:
    GLPeer(QtBackend& b, TOpenGLControl& c) : Peer(b, c), gl_(c) {}
    void Build(QWidget* parent) override {
        w_ = new GLWidget(parent);
        w_->setFormat(QSurfaceFormat::defaultFormat());
        w_->setMouseTracking(true);
        w_->on_paint = Guarded([this] { Paint(); });
        w_->on_mouse = Guarded([this](QMouseEvent* e, int kind) { Mouse(e, kind); });
        SetWidget(w_);
        gl_.SetContext(this);
    }
    void Invalidate() override {
        if (w_) w_->update();
    }

    bool MakeCurrent() override {
        // The context exists once the widget has been shown.
        if (!w_ || !w_->isValid()) return false;
        w_->makeCurrent();
        return QOpenGLContext::currentContext() == w_->context();
    }
    void SwapBuffers() override {
        if (!painting_ && w_) w_->update();
    }

  protected:
    void OnDetach() override { gl_.SetContext(nullptr); }

  private:
    void Paint() {
        if (!control_) return;
        ++backend_.painting_gl;
        painting_ = true;
        if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
            qreal dpr = w_->devicePixelRatioF();
            ctx->functions()->glViewport(0, 0, int(w_->width() * dpr), int(w_->height() * dpr));
        }
        User([this] { gl_.Paint(); });
        painting_ = false;
        --backend_.painting_gl;
    }
    void Mouse(QMouseEvent* e, int kind) {
        double s = backend_.scale();
        int x = ScreenToDesign(e->position().x(), s);
        int y = ScreenToDesign(e->position().y(), s);
        TShiftState shift = ShiftOf(e);
        TMouseButton b = mbLeft;
        if (kind != 1 && !ButtonOf(e->button(), b)) {
            e->ignore();
            return;
        }
        switch (kind) {
        case 0:
            User([this, b, shift, x, y] { gl_.MouseDown(b, shift, x, y); });
            break;
        case 1:
            User([this, shift, x, y] { gl_.MouseMove(shift, x, y); });
            break;
        default:
            User([this, b, shift, x, y] { gl_.MouseUp(b, shift, x, y); });
            break;
        }
    }
    TOpenGLControl& gl_;
    GLWidget* w_ = nullptr;
    bool painting_ = false;
};

} // namespace

std::unique_ptr<Peer> MakeGLPeer(QtBackend& b, TOpenGLControl& c) {
    return std::make_unique<GLPeer>(b, c);
}

QImage GrabGLOfPeer(Peer* p) {
    auto* gl = p ? dynamic_cast<QOpenGLWidget*>(p->widget()) : nullptr;
    return gl ? gl->grabFramebuffer() : QImage();
}

} // namespace tqt
