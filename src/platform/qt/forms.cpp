// Forms as top-level windows and the backend that shows, hides and runs them.
//
// A form is a QMainWindow whose central widget is the client area the
// controls are placed in; its menu bar is built from TForm::Menu() (an entry
// of the bar itself without sub-items is a clickable action of the bar). The
// window's close button asks the layer (TForm::Close), which hides the form;
// the main form's close terminates the application, and hiding it then ends
// every event loop, so Run returns.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <functional>

#include "platform/qt/binding_util.h"
#include "platform/qt/internal.h"
#include "platform/qt/qt_backend.h"

namespace tqt {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class FormWindow : public QMainWindow {
  public:
    FormWindow() = default;
    std::function<void()> on_close;

  protected:
    void closeEvent(QCloseEvent* e) override {
        // The layer decides: it hides the window (or keeps it, caNone).
        e->ignore();
        if (on_close) on_close();
    }
};

class FormPeer : public FormPeerBase {
  public:
    FormPeer(QtBackend& b, TForm& f) : FormPeerBase(b, f), form_(f) {}
    ~FormPeer() override {
        // A top-level window has no parent to take it along.
        if (window_) {
            window_->hide();
            window_->deleteLater();
        }
        widget_ = nullptr;
    }
    void Build(QWidget*) override {
        window_ = new FormWindow();
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->on_close = Guarded([this] { User([this] { form_.Close(); }); });
        client_ = new QWidget(window_);
        client_->setObjectName("client");
        window_->setCentralWidget(client_);
        SetWidget(window_);
        RebuildMenu();
    }
    QWidget* Container() override { return client_; }
    QWidget* Client() const override { return client_; }

    void ApplyAll() override {
        Applying scope(applying_);
        ApplyFont();
        ApplyPalette();
        ApplyCaption();
        Refresh();
        ApplyBounds();
        window_->setEnabled(form_.Enabled());
    }
    void Apply(Prop what) override {
        switch (what) {
        case Prop::Visible: // ShowForm, HideForm and RunModal show and hide the window
            break;
        case Prop::Items:
            RebuildMenu();
            break;
        default:
            Peer::Apply(what);
        }
    }
    void ApplyCaption() override { window_->setWindowTitle(Q(form_.Caption())); }
    void ApplyFont() override {
        QFont f = backend_.FontFor(form_);
        f.setResolveMask(QFont::AllPropertiesResolved);
        client_->setFont(f);
    }
    void ApplyPalette() override {
        QPalette pal;
        if (form_.Color() != clDefault) pal.setColor(QPalette::Window, ResolveColor(form_.Color()));
        client_->setPalette(pal);
        client_->setAutoFillBackground(form_.Color() != clDefault);
    }
    // Width x Height is the window's inner size; a menu bar takes its design
    // height out of it, and the client area keeps the rest, however tall the
    // real menu bar is.
    void ApplyBounds() override {
        int menu = form_.Menu() ? kDesignMenuBarHeight : 0;
        QSize client(backend_.Px(form_.Width()), backend_.Px(std::max(0, form_.Height() - menu)));
        int bar = 0;
        if (bar_) bar = std::max(bar_->heightForWidth(client.width()), bar_->sizeHint().height());
        QSize size(client.width(), client.height() + bar);
        client_->setMinimumSize(client);
        if (form_.FixedSize) {
            client_->setMaximumSize(client);
            window_->setFixedSize(size);
        } else {
            window_->setMinimumSize(0, 0);
            window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            window_->resize(size);
        }
        if (placed && form_.Position == poDesigned)
            window_->move(backend_.Px(form_.Left()), backend_.Px(form_.Top()));
    }
    void Refresh() override {
        Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        if (!form_.FixedSize) flags |= Qt::WindowMaximizeButtonHint;
        if (form_.BorderStyle == bsNone) flags = Qt::Window | Qt::FramelessWindowHint;
        if (form_.BorderStyle == bsDialog) flags = Qt::Dialog | Qt::WindowCloseButtonHint;
        if (window_->windowFlags() != flags) window_->setWindowFlags(flags);
        RefreshMenu();
    }

    void Place() override {
        QSize size = window_->size();
        QPoint at;
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        Peer* main = Application->MainForm() && Application->MainForm() != &form_
                         ? backend_.PeerOf(Application->MainForm())
                         : nullptr;
        switch (form_.Position) {
        case poDesigned:
            at = QPoint(backend_.Px(form_.Left()), backend_.Px(form_.Top()));
            break;
        case poMainFormCenter:
            if (main && main->widget() && main->widget()->isVisible()) {
                QRect m = main->widget()->frameGeometry();
                at = m.center() - QPoint(size.width() / 2, size.height() / 2);
                break;
            }
            [[fallthrough]];
        case poScreenCenter:
            at = desk.center() - QPoint(size.width() / 2, size.height() / 2);
            at.setX(std::max(at.x(), desk.left()));
            at.setY(std::max(at.y(), desk.top()));
            break;
        }
        window_->move(at);
        placed = true;
    }

    QAction* ActionOf(const TMenuItem& item) const override {
        auto it = actions_.find(&item);
        return it == actions_.end() ? nullptr : it->second;
    }

  private:
    void RebuildMenu() {
        TMainMenu* menu = form_.Menu();
        menu_built_ = menu;
        actions_.clear();
        if (!menu) {
            if (bar_) {
                bar_->clear();
                bar_->hide();
            }
            return;
        }
        if (!bar_) {
            bar_ = window_->menuBar();
            // In the window, as designed, also on desktops with a global menu.
            bar_->setNativeMenuBar(false);
        }
        bar_->clear();
        bar_->show();
        signature_ = Signature(menu);
        for (int i = 0; i < menu->Count(); ++i) {
            TMenuItem* item = menu->Items(i);
            if (item->Count() == 0) {
                actions_[item] = AddAction(bar_, item);
            } else {
                QMenu* sub = bar_->addMenu(Q(item->Caption()));
                actions_[item] = sub->menuAction();
                AddItems(sub, item);
            }
        }
        RefreshMenu();
    }
    void AddItems(QMenu* menu, TMenuItem* parent) {
        QObject::connect(menu, &QMenu::aboutToShow, guard_.get(), [this] { RefreshMenu(); });
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (item->Caption() == "-") {
                actions_[item] = menu->addSeparator();
            } else if (item->Count() > 0) {
                QMenu* sub = menu->addMenu(Q(item->Caption()));
                actions_[item] = sub->menuAction();
                AddItems(sub, item);
            } else {
                actions_[item] = AddAction(menu, item);
            }
        }
    }
    QAction* AddAction(QWidget* where, TMenuItem* item) {
        auto* a = new QAction(Q(item->Caption()), where);
        where->addAction(a);
        QObject::connect(a, &QAction::triggered, guard_.get(), [this, item] {
            // The menu may have been replaced since it was built.
            if (form_.Menu() != menu_built_) return;
            User([item] { item->Click(); });
        });
        return a;
    }
    // Names and counts of the whole menu tree: when it changes, the bar is built anew.
    static std::string Signature(const TMenuItem* m) {
        std::string s = m->Name() + "(";
        for (int i = 0; i < m->Count(); ++i)
            s += Signature(m->Items(i)) + ",";
        return s + ")";
    }
    // Captions, Enabled and Visible change without a notification: read them
    // when a form is shown and when a menu opens.
    void RefreshMenu() {
        TMainMenu* menu = form_.Menu();
        if (menu != menu_built_ || (menu && Signature(menu) != signature_)) {
            RebuildMenu();
            return;
        }
        for (auto& [item, action] : actions_) {
            if (!action->isSeparator()) action->setText(Q(item->Caption()));
            action->setEnabled(item->Enabled);
            action->setVisible(item->Visible);
        }
    }

    TForm& form_;
    FormWindow* window_ = nullptr;
    QWidget* client_ = nullptr;
    QMenuBar* bar_ = nullptr;
    const TMainMenu* menu_built_ = nullptr;
    std::string signature_;
    std::map<const TMenuItem*, QAction*> actions_;
};

} // namespace

std::unique_ptr<Peer> MakeFormPeer(QtBackend& b, TForm& f) {
    return std::make_unique<FormPeer>(b, f);
}

// ---------------------------------------------------------------- backend

namespace {
QtBackend* instance = nullptr;
} // namespace

QtBackend* Instance() {
    return instance;
}

QtBackend::QtBackend() {
    instance = this;
}

QtBackend::~QtBackend() {
    DetachAll();
    if (instance == this) instance = nullptr;
}

double QtBackend::scale() const {
    if (scale_override_ > 0) return scale_override_;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() / 120.0 : 1.0;
}

int QtBackend::Px(int design) const {
    return DesignToScreen(design, scale());
}

QRect QtBackend::Rect(int left, int top, int width, int height) const {
    // Both edges rounded, so controls that touch in the design still touch.
    int x0 = Px(left), y0 = Px(top);
    return QRect(x0, y0, Px(left + width) - x0, Px(top + height) - y0);
}

Peer* QtBackend::PeerOf(const TControl* c) const {
    auto it = peers_.find(c);
    return it == peers_.end() ? nullptr : it->second.get();
}

void QtBackend::Forget(const TControl* c) {
    auto it = peers_.find(c);
    if (it == peers_.end()) return;
    // A modal loop of a form that goes away ends with it.
    for (auto& [form, loop] : modal_loops_)
        if (static_cast<const TControl*>(form) == c) loop->quit();
    std::unique_ptr<Peer> peer = std::move(it->second);
    peers_.erase(it);
}

void QtBackend::DetachAll() {
    for (auto& [control, peer] : peers_)
        peer->Detach();
    for (auto& [form, loop] : modal_loops_)
        loop->quit();
    peers_.clear();
}

QFont QtBackend::FontFor(const TControl& c) const {
    // A group box's font dresses its caption; what it holds takes the font
    // from the group's own parent.
    const TWinControl* p = c.Parent();
    while (p && dynamic_cast<const TGroupBox*>(p))
        p = p->Parent();
    QFont inherited = p ? FontFor(*p) : QApplication::font();
    return MakeFont(c.Font(), inherited, scale());
}

void QtBackend::RefreshFonts(TControl& c) {
    if (Peer* p = PeerOf(&c)) p->ApplyFont();
    if (auto* w = dynamic_cast<TWinControl*>(&c))
        for (TControl* child : w->Controls())
            RefreshFonts(*child);
}

QAction* QtBackend::ActionOf(const TMenuItem& item) const {
    for (auto& [control, peer] : peers_)
        if (auto* f = dynamic_cast<FormPeerBase*>(peer.get()))
            if (QAction* a = f->ActionOf(item)) return a;
    return nullptr;
}

void QtBackend::EnsureTree(TControl& c, QWidget* parent_container, Peer* parent_peer) {
    Peer* p = PeerOf(&c);
    if (!p) {
        std::unique_ptr<Peer> peer = MakePeer(*this, c);
        p = peer.get();
        peers_[&c] = std::move(peer);
        p->Build(parent_container);
        c.SetPeer(p);
        if (parent_peer) parent_peer->AddChildPeer(*p);
        p->ApplyAll();
    }
    if (auto* w = dynamic_cast<TWinControl*>(&c))
        for (TControl* child : w->Controls())
            EnsureTree(*child, p->Container(), p);
}

void QtBackend::EnsureForm(TForm& form) {
    EnsureTree(form, nullptr, nullptr);
}

void QtBackend::FormCreated(TForm& form) {
    EnsureForm(form);
}

void QtBackend::ShowWindow(TForm& form) {
    EnsureForm(form);
    auto* peer = dynamic_cast<FormPeerBase*>(PeerOf(&form));
    if (!peer || !peer->widget()) return;
    QWidget* w = peer->widget();
    {
        Applying scope(peer->applying_);
        peer->Refresh();
        peer->ApplyBounds();
    }
    if (!peer->placed) peer->Place();
    // The other windows stay over the main window, as owned windows do.
    TForm* main = Application->MainForm();
    if (main && main != &form) {
        if (Peer* mp = PeerOf(main); mp && mp->widget()) {
            w->winId();
            mp->widget()->winId();
            if (w->windowHandle() && mp->widget()->windowHandle())
                w->windowHandle()->setTransientParent(mp->widget()->windowHandle());
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void QtBackend::ShowForm(TForm& form) {
    ShowWindow(form);
}

void QtBackend::HideForm(TForm& form) {
    if (Peer* p = PeerOf(&form); p && p->widget()) p->widget()->hide();
    auto it = modal_loops_.find(&form);
    if (it != modal_loops_.end()) it->second->quit();
    // The main form's Close terminated the application: every loop ends.
    if (&form == Application->MainForm() && Application->Terminated()) QCoreApplication::exit(0);
}

void QtBackend::BringToFront(TForm& form) {
    EnsureForm(form);
    Peer* p = PeerOf(&form);
    if (!p || !p->widget()) return;
    p->widget()->show();
    p->widget()->raise();
    p->widget()->activateWindow();
}

int QtBackend::RunModal(TForm& form) {
    EnsureForm(form);
    // Its show event may have closed it already.
    if (!form.Visible()) return mrCancel;
    Peer* p = PeerOf(&form);
    if (!p || !p->widget()) return mrCancel;
    QPointer<QWidget> w = p->widget();
    // Modality takes effect when the window is shown.
    if (w->isVisible()) w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    ShowWindow(form);
    QEventLoop loop;
    modal_loops_[&form] = &loop;
    if (form.Visible() && !Application->Terminated()) loop.exec(QEventLoop::DialogExec);
    modal_loops_.erase(&form);
    if (w && !w->isVisible()) w->setWindowModality(Qt::NonModal);
    return mrCancel;
}

void QtBackend::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBackend::Run(TForm& main_form) {
    EnsureForm(main_form);
    if (!main_form.Visible())
        main_form.Show();
    else
        ShowWindow(main_form);
    // The main form may have closed already (from inside its show event).
    if (Application->Terminated() || !main_form.Visible()) return;
    QApplication::exec();
}

void QtBackend::Invalidate(TOpenGLControl& c) {
    if (Peer* p = PeerOf(&c)) p->Invalidate();
}

} // namespace tqt
