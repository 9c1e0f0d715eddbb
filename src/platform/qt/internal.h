// Inside the Qt binding: the backend, the peer of every control and the helpers
// they share. A peer owns the widget of one control. It applies the control's
// state to the widget with the widget's signals blocked (so code changes never
// come back as user input) and turns the widget's user signals into the layer's
// user-side calls, then puts the widget back in step with the control.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/controls.h"

class QEventLoop;
class QAction;
class QLabel;

namespace tqt {

class QtBackend;

// Runs one piece of user input into the layer. The layer's own dispatch
// catches a handler's error when the event is outermost; when it arrives
// inside a modal loop opened by a handler, the error reaches here and gets the
// standard error box, so it never unwinds through Qt.
void RunUserInput(const std::function<void()>& f);

// A system colour (clBtnFace, clGrayText, ...) through the Qt palette; a plain
// colour as it is. clDefault gives `fallback`.
QColor ResolveColor(TColor c, const QColor& fallback = QColor(Qt::black));

// A font of the layer over `inherited`. Height is design pixels (scaled),
// Size points; everything else of `inherited` stays.
QFont MakeFont(const TFont& f, const QFont& inherited, double scale);
// The same for drawing in design pixels (canvas replay under a scaled painter).
QFont MakeDesignFont(const TFont& f, const QFont& inherited);

class Peer : public ControlPeer {
  public:
    Peer(QtBackend& backend, TControl& control);
    ~Peer() override;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Changed(TControl& control, Prop what) final;
    void Destroyed(TControl& control) final;

    TControl* control() const { return control_; }
    QWidget* widget() const { return widget_; }
    // Where the widgets of child controls go (containers only).
    virtual QWidget* Container() { return nullptr; }
    // A tab sheet's page joins its page control here.
    virtual void AddChildPeer(Peer& /*child*/) {}
    // Creates the widget under `parent` (nullptr for a form).
    virtual void Build(QWidget* parent) = 0;
    // Every property from the control, after Build.
    virtual void ApplyAll();
    // One property from the control to the widget.
    virtual void Apply(Prop what);
    // Re-reads the fields that change without a notification (captions of
    // menus, ReadOnly, Hint, ...), before a form is shown.
    virtual void Refresh() {}
    // The drawing control's repaint.
    virtual void Invalidate();
    // Lets go of the control for good (shutdown): the widget goes too.
    void Detach();
    // The font, after the control's or an ancestor's font changed.
    virtual void ApplyFont();

  protected:
    // The user's input: runs `f` against the layer, then puts the widget back in
    // step with the control (unless the handler destroyed it).
    void User(const std::function<void()>& f);
    // After user input: the state the widget shows (checked, text, ...).
    virtual void Resync() {}
    virtual void ApplyCaption() {}
    virtual void ApplyBounds();
    virtual void ApplyPalette();
    // Which palette role a control colour paints.
    virtual QPalette::ColorRole BackgroundRole() const { return QPalette::Window; }
    QRect DesignRect() const;
    void SetWidget(QWidget* w);

    QtBackend& backend_;
    TControl* control_;
    QPointer<QWidget> widget_;
    // Context object of every connection of this peer: they end with it.
    std::unique_ptr<QObject> guard_;
    // Set while the peer applies the control's state: user signals that the
    // widget raises meanwhile are echoes and ignored.
    bool applying_ = false;

    // A callback for a widget of ours that does nothing once the peer is gone.
    template <class F> auto Guarded(F f) {
        return [g = QPointer<QObject>(guard_.get()), f](auto&&... args) {
            if (g) f(std::forward<decltype(args)>(args)...);
        };
    }
    // Lets the derived peer drop its hold on a control that stays alive.
    virtual void OnDetach() {}

  private:
    friend class QtBackend;
};

// Sets `flag` for the life of the scope.
struct Applying {
    explicit Applying(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~Applying() { flag_ = saved_; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;
    bool& flag_;
    bool saved_;
};

std::unique_ptr<Peer> MakePeer(QtBackend& backend, TControl& control);
// The peers of their own source files.
std::unique_ptr<Peer> MakeFormPeer(QtBackend& backend, TForm& form);
std::unique_ptr<Peer> MakeGridPeer(QtBackend& backend, TStringGrid& grid);
std::unique_ptr<Peer> MakeImagePeer(QtBackend& backend, TImage& image);
std::unique_ptr<Peer> MakeShapePeer(QtBackend& backend, TShape& shape);
std::unique_ptr<Peer> MakeGLPeer(QtBackend& backend, TOpenGLControl& gl);

// The label widget of a labelled edit's peer (nullptr for other peers).
QLabel* LabelOfPeer(Peer* p);

// What the backend asks of a form's peer.
class FormPeerBase : public Peer {
  public:
    using Peer::Peer;
    // Places the window on the screen (first showing).
    virtual void Place() = 0;
    // Menus and other fields that change without a notification.
    virtual QAction* ActionOf(const TMenuItem& item) const = 0;
    virtual QWidget* Client() const = 0;
    bool placed = false;
};

class QtBackend : public Backend {
  public:
    QtBackend();
    ~QtBackend() override;

    void FormCreated(TForm& form) override;
    void ShowForm(TForm& form) override;
    void HideForm(TForm& form) override;
    void BringToFront(TForm& form) override;
    int RunModal(TForm& form) override;
    void ProcessMessages() override;
    void Run(TForm& main_form) override;
    void Invalidate(TOpenGLControl& c) override;

    double scale() const;
    void SetScaleForTesting(double s) { scale_override_ = s; }
    int Px(int design) const;
    QRect Rect(int left, int top, int width, int height) const;

    Peer* PeerOf(const TControl* c) const;
    // The control is going away: its peer goes with it.
    void Forget(const TControl* c);
    // Shutdown: every control loses its widget.
    void DetachAll();

    // The font a control's widget shows: its own over its parent's, except that
    // a group box's font is its caption's only (its children take the group's
    // parent's font).
    QFont FontFor(const TControl& c) const;
    // Applies the fonts of a control and of every control inside it.
    void RefreshFonts(TControl& c);

    // Set while the drawing control paints: an error box is then shown after
    // the paint, not inside it.
    int painting_gl = 0;

    QAction* ActionOf(const TMenuItem& item) const;

  private:
    // Creates the peers of a control and of everything inside it that has none.
    void EnsureTree(TControl& c, QWidget* parent_container, Peer* parent_peer);
    void EnsureForm(TForm& form);
    void ShowWindow(TForm& form);

    std::unordered_map<const TControl*, std::unique_ptr<Peer>> peers_;
    std::map<const TForm*, QEventLoop*> modal_loops_;
    double scale_override_ = 0;
};

// The installed backend (nullptr when none).
QtBackend* Instance();

} // namespace tqt
