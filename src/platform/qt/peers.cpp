// The peers of the plain controls: labels, buttons, edits, labelled edits,
// check boxes, radio buttons, combo boxes, the memo, group boxes, panels, page
// controls with their tab sheets and track bars.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <type_traits>

#include "platform/qt/internal.h"
#include "platform/rtl.h"

namespace tqt {

// ---------------------------------------------------------------- common

void RunUserInput(const std::function<void()>& f) {
    // Every user action passes through here. Whatever it throws, standard or not, ends in
    // Application->ShowException, so nothing propagates back into the Qt signal or event dispatch
    // that called the slot.
    try {
        f();
    } catch (const std::exception& e) {
        // A standard exception shows its own what() text in the error box.
        Application->ShowException(e.what());
    } catch (...) {
        // Anything not derived from std::exception carries no text, so the box gets a fixed
        // message instead.
        Application->ShowException("Erro desconhecido");
    }
}

// The guard object is created with the peer. Every QObject::connect in the peers below uses it as
// the context object, so those connections live exactly as long as the peer holds it.
Peer::Peer(QtBackend& backend, TControl& control)
    : backend_(backend), control_(&control), guard_(std::make_unique<QObject>()) {}

Peer::~Peer() {
    // Connections made with guard_ as context end here, before the widget goes.
    guard_.reset();
    // widget_ is a QPointer: it is null when Qt has already deleted the widget (with its parent,
    // for instance), so nothing is hidden or deleted twice.
    if (widget_) {
        // Hiding at once takes the control off the screen, although the deletion itself waits for
        // the event loop.
        widget_->hide();
        // Later, not now: the peer may go from inside one of the widget's own
        // signals (a handler that destroys its form).
        widget_->deleteLater();
    }
}

// The layer's change notifications enter here. Before Build, or after Detach or Destroyed, there
// is no widget or control and nothing is applied. applying_ is set and the widget's signals are
// blocked for the whole Apply, so nothing the widget raises reaches User. Applying restores the
// earlier value, so nested scopes leave the flag as they found it.
void Peer::Changed(TControl& /*control*/, Prop what) {
    if (!control_ || !widget_) return;
    Applying scope(applying_);
    QSignalBlocker block(widget_.data());
    Apply(what);
}

// control_ is cleared first, so nothing after this sees the dying control. Forget then drops this
// peer, which may delete this object, so no member is touched after the call.
void Peer::Destroyed(TControl& control) {
    control_ = nullptr;
    backend_.Forget(&control);
}

// A second call finds control_ null and does nothing. OnDetach runs while control_ still points at
// the control, so a derived peer can still reach it. The control then forgets its peer.
void Peer::Detach() {
    if (!control_) return;
    OnDetach();
    control_->SetPeer(nullptr);
    control_ = nullptr;
}

// Precondition: control_ is set and w is not null. The widget takes the control's Name as its
// objectName.
void Peer::SetWidget(QWidget* w) {
    widget_ = w;
    w->setObjectName(QString::fromStdString(control_->Name()));
}

// The control's design coordinates, turned into widget pixels by the backend's Rect.
QRect Peer::DesignRect() const {
    return backend_.Rect(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

void Peer::ApplyBounds() {
    widget_->setGeometry(DesignRect());
}

// The resolve mask marks every property of the font as set explicitly, so Qt does not merge it
// with the parent widget's font. A later font change on the parent widget then cannot leak into
// this one.
void Peer::ApplyFont() {
    QFont f = backend_.FontFor(*control_);
    f.setResolveMask(QFont::AllPropertiesResolved);
    widget_->setFont(f);
    // Qt's parts of a widget (a grid's headers, a combo's edit, a page
    // control's tabs) may keep a font they took from an earlier parent (a bold
    // group caption): they get the control's font too. The widgets of other
    // controls inside a container keep their own.
    if (!Container()) {
        // findChildren is recursive: every descendant widget gets the font, not only direct
        // children.
        for (QWidget* part : widget_->findChildren<QWidget*>())
            part->setFont(f);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget_.data())) {
        tabs->tabBar()->setFont(f);
    }
}

void Peer::ApplyPalette() {
    // An empty palette: every role not set here comes from the parent widget.
    QPalette pal;
    // Auto fill is turned on only when the colour went into the Window role. Button or Base
    // colours are painted by the widget itself (see the BackgroundRole overrides).
    bool fill = false;
    if (control_->Color() != clDefault) {
        pal.setColor(BackgroundRole(), ResolveColor(control_->Color()));
        fill = BackgroundRole() == QPalette::Window;
    }
    // The font colour goes into the three text roles of the Active and Inactive groups only. The
    // Disabled group is left to the style, so a disabled control keeps its greyed text.
    if (control_->Font().Color != clDefault) {
        QColor c = ResolveColor(control_->Font().Color);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                pal.setColor(group, role, c);
    }
    // The whole palette is replaced, so a colour set back to clDefault drops out rather than
    // lingering.
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(fill);
}

// The full pass after Build runs with signals blocked throughout. The font comes before caption
// and bounds, because labels and check boxes size their bounds from the font's metrics. Refresh
// also runs before bounds.
void Peer::ApplyAll() {
    Applying scope(applying_);
    QSignalBlocker block(widget_.data());
    ApplyFont();
    ApplyPalette();
    ApplyCaption();
    Refresh();
    ApplyBounds();
    widget_->setEnabled(control_->Enabled());
    widget_->setVisible(control_->Visible());
    widget_->setToolTip(QString::fromStdString(control_->Hint()));
}

// Props not handled here (Text, Checked, Items, Position, ActivePage, ...) are taken by the
// derived Apply overrides before they call this one. Any other value is ignored.
void Peer::Apply(Prop what) {
    switch (what) {
    case Prop::Bounds:
        ApplyBounds();
        break;
    case Prop::Visible:
        widget_->setVisible(control_->Visible());
        break;
    case Prop::Enabled:
        widget_->setEnabled(control_->Enabled());
        break;
    case Prop::Caption:
        ApplyCaption();
        break;
    case Prop::Font:
        // A font change can reach every control inside this one, so the backend refreshes the
        // whole subtree. The palette is redone because the font's colour lives in the palette.
        backend_.RefreshFonts(*control_);
        ApplyPalette();
        break;
    case Prop::Color:
        ApplyPalette();
        break;
    default:
        break;
    }
}

void Peer::Invalidate() {
    if (widget_) widget_->update();
}

// User input is ignored while the peer applies the layer's state (an echo) or after the control
// let go. alive watches guard_, because a handler can destroy the control and, through Destroyed
// and Forget, this peer. Afterwards Resync runs with signals blocked, so the widget shows whatever
// state the layer kept, e.g. the layer's text rather than the typed one.
void Peer::User(const std::function<void()>& f) {
    if (applying_ || !control_) return;
    QPointer<QObject> alive(guard_.get());
    RunUserInput(f);
    // The handler may have destroyed the control, and this peer with it.
    if (!alive || !control_ || !widget_) return;
    Applying scope(applying_);
    QSignalBlocker block(widget_.data());
    Resync();
}

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// ---------------------------------------------------------------- label

class ClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // Set by LabelPeer to a guarded callback. An empty function makes a release do nothing.
    std::function<void()> on_click;

  protected:
    // A click counts only when the left button is released inside the label, so pressing and
    // dragging off the label cancels it.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click)
            on_click();
    }
};

class LabelPeer : public Peer {
  public:
    LabelPeer(QtBackend& b, TLabel& c) : Peer(b, c), label_(c) {}
    void Build(QWidget* parent) override {
        w_ = new ClickLabel(parent);
        // Plain text: a caption containing markup characters is shown literally.
        w_->setTextFormat(Qt::PlainText);
        // ClickLabel's std::function has no connection context that Qt could end, so Guarded makes
        // it inert once guard_ is gone.
        w_->on_click = Guarded([this] { User([this] { label_.Click(); }); });
        SetWidget(w_);
    }
    // taCenter and taRightJustify map to their Qt alignments; any other value is left-aligned. The
    // text always sits at the top.
    void Refresh() override {
        Qt::Alignment h = label_.Alignment == TLabel::taCenter         ? Qt::AlignHCenter
                          : label_.Alignment == TLabel::taRightJustify ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
        w_->setAlignment(h | Qt::AlignTop);
    }
    // A new caption can change an auto-sized label's width, so the bounds are applied again.
    void ApplyCaption() override {
        w_->setText(Q(label_.Caption()));
        ApplyBounds();
    }
    // New font metrics change the auto size too.
    void ApplyFont() override {
        Peer::ApplyFont();
        ApplyBounds();
    }
    // Example: a scaled rect 40 wide, text advance 57 gives width 58. A text narrower than the
    // rect keeps the rect's width. Height works the same way against the font's height.
    void ApplyBounds() override {
        QRect r = DesignRect();
        if (label_.AutoSize) {
            // An auto-sized label shows its whole text (it grows, never cuts).
            QFontMetrics fm(w_->font());
            r.setWidth(std::max(r.width(), fm.horizontalAdvance(w_->text()) + 1));
            r.setHeight(std::max(r.height(), fm.height()));
        }
        w_->setGeometry(r);
    }

  private:
    TLabel& label_;
    ClickLabel* w_ = nullptr;
};

// ---------------------------------------------------------------- button

class ButtonPeer : public Peer {
  public:
    ButtonPeer(QtBackend& b, TButton& c) : Peer(b, c), button_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QPushButton(parent);
        // Without autoDefault, a focused button does not become the default button of a dialog.
        w_->setAutoDefault(false);
        // clicked comes only from user presses or click(), never from setText.
        QObject::connect(w_, &QPushButton::clicked, guard_.get(),
                         [this] { User([this] { button_.Click(); }); });
        SetWidget(w_);
    }
    void ApplyCaption() override { w_->setText(Q(button_.Caption())); }
    // Color paints the button face through the Button role, and auto fill stays off.
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Button; }

  private:
    TButton& button_;
    QPushButton* w_ = nullptr;
};

// ---------------------------------------------------------------- edit

class EditPeer : public Peer {
  public:
    EditPeer(QtBackend& b, TEdit& c) : Peer(b, c), edit_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QLineEdit(parent);
        // textEdited is raised only by typing, not by setText, so the program's own text never
        // comes back as input.
        QObject::connect(w_, &QLineEdit::textEdited, guard_.get(), [this](const QString& s) {
            // Each keystroke sets the layer's text. Resync then re-reads it, and ApplyText leaves
            // the widget alone while the two agree, so the cursor stays where the user is typing.
            User([this, s] { edit_.SetText(s.toStdString()); });
        });
        SetWidget(w_);
    }
    // Text is not part of Peer::ApplyAll, and the base scope has ended by now, so a fresh scope
    // and blocker cover it.
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        ApplyText();
    }
    void Apply(Prop what) override {
        if (what == Prop::Text)
            ApplyText();
        else
            Peer::Apply(what);
    }
    // ReadOnly changes without a notification, so it is read on Refresh.
    void Refresh() override { w_->setReadOnly(edit_.ReadOnly); }
    // Color paints the edit's field through the Base role.
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

  protected:
    void Resync() override { ApplyText(); }
    void ApplyText() {
        // Only a real difference: rewriting the same text would move the
        // cursor of a user who is typing. A text the program sets is shown
        // from its start (Qt would leave the cursor at its end and show the
        // end of a long number: 6672.30402051503 would read "72.30402051503").
        QString t = Q(edit_.Text());
        // Equal text returns early, so user typing that the layer accepted unchanged keeps its
        // cursor.
        if (w_->text() == t) return;
        w_->setText(t);
        w_->setCursorPosition(0);
    }
    TEdit& edit_;
    QLineEdit* w_ = nullptr;
};

// An edit with its label beside it, in the edit's parent.
class LabeledEditPeer : public EditPeer {
  public:
    LabeledEditPeer(QtBackend& b, TLabeledEdit& c) : EditPeer(b, c), labeled_(c) {}
    // The label is a child of the edit's parent, not of the edit, so the base destructor does not
    // remove it. It is hidden and deleted later in the same way. The QPointer is null if its
    // parent already took it.
    ~LabeledEditPeer() override {
        if (label_) {
            label_->hide();
            label_->deleteLater();
        }
    }
    void Build(QWidget* parent) override {
        EditPeer::Build(parent);
        // The label is made in the parent, because it lies outside the edit's rectangle.
        label_ = new QLabel(parent);
        label_->setTextFormat(Qt::PlainText);
        // Example: an edit named Edit1 gives a label named "Edit1.EditLabel".
        label_->setObjectName(Q(labeled_.Name() + ".EditLabel"));
        // The caption sits under every edit of its parent, as a caption drawn
        // on the parent would: where a caption runs into the edit above it (a
        // column of edits with their captions above), the edit stays whole.
        label_->lower();
    }
    // After the edit's full pass, the label gets its text and place, palette, enabled state and
    // visibility.
    void ApplyAll() override {
        EditPeer::ApplyAll();
        ApplyLabel();
        label_->setPalette(LabelPalette());
        label_->setEnabled(labeled_.Enabled());
        label_->setVisible(labeled_.Visible());
    }
    // The edit goes first: the label's place is computed from the edit's rectangle. A label Qt
    // already deleted gets nothing.
    void Apply(Prop what) override {
        EditPeer::Apply(what);
        if (!label_) return;
        switch (what) {
        // Caption2 rebuilds the label's font, which through ApplyLabel also resets its text and
        // place, and then its palette.
        case Prop::Caption2:
            ApplyLabelFont();
            label_->setPalette(LabelPalette());
            break;
        case Prop::Bounds:
            ApplyLabel();
            break;
        case Prop::Visible:
            label_->setVisible(labeled_.Visible());
            break;
        case Prop::Enabled:
            label_->setEnabled(labeled_.Enabled());
            break;
        // The label's colour falls back to the edit's font colour, so a change to either
        // recomputes it.
        case Prop::Color:
        case Prop::Font:
            label_->setPalette(LabelPalette());
            break;
        default:
            break;
        }
    }
    // The label's font is built over the edit's new font, so it must follow the edit's.
    void ApplyFont() override {
        EditPeer::ApplyFont();
        ApplyLabelFont();
    }
    // Read by LabelOfPeer.
    QLabel* label() const { return label_; }

  private:
    // The label's own font over the edit's; its colour, when it has one,
    // over the edit's text colour.
    void ApplyLabelFont() {
        if (!label_) return;
        // Fields of LabelFont override; the rest comes from the edit's current font. The resolve
        // mask stops the parent widget's font from merging in.
        QFont f = MakeFont(labeled_.LabelFont(), w_->font(), backend_.scale());
        f.setResolveMask(QFont::AllPropertiesResolved);
        label_->setFont(f);
        ApplyLabel();
    }
    // Only WindowText is set. Example: LabelFont.Color clDefault and Font.Color clRed gives a red
    // label. Both clDefault gives an empty palette, and the parent's colours apply.
    QPalette LabelPalette() const {
        QPalette pal;
        TColor c = labeled_.LabelFont().Color != clDefault ? labeled_.LabelFont().Color
                                                           : labeled_.Font().Color;
        if (c != clDefault)
            for (auto group : {QPalette::Active, QPalette::Inactive})
                pal.setColor(group, QPalette::WindowText, ResolveColor(c));
        return pal;
    }
    // The label is sized exactly to its text, then placed against the edit's scaled rectangle,
    // LabelSpacing (scaled) away from it.
    void ApplyLabel() {
        label_->setText(Q(labeled_.LabelCaption()));
        QFontMetrics fm(label_->font());
        // The advance keeps leading and trailing blanks, which the layouts use
        // as spacing.
        QSize ls(fm.horizontalAdvance(label_->text()) + 1, fm.height());
        QRect r = DesignRect();
        int sp = backend_.Px(labeled_.LabelSpacing);
        QPoint at;
        switch (labeled_.LabelPosition()) {
        case lpAbove:
            // Above: the label's bottom ends sp pixels above the edit's top.
            at = QPoint(r.left(), r.top() - ls.height() - sp);
            break;
        case lpBelow:
            at = QPoint(r.left(), r.top() + r.height() + sp);
            break;
        // Example: edit left 100, caption width 80, sp 3 gives x 17. A caption width of 120 would
        // give -23, which is clamped to 0.
        case lpLeft:
            // A caption wider than the room on its edit's left starts at its
            // parent's left edge instead of being cut there: its end (the
            // layouts' captions end in a blank) then runs under the edit.
            at = QPoint(std::max(0, r.left() - ls.width() - sp),
                        r.top() + (r.height() - ls.height()) / 2);
            break;
        case lpRight:
            // Vertical centring uses integer division: edit height 21 and label height 15 put the
            // label 3 pixels below the edit's top.
            at = QPoint(r.left() + r.width() + sp, r.top() + (r.height() - ls.height()) / 2);
            break;
        }
        label_->setGeometry(QRect(at, ls));
    }
    TLabeledEdit& labeled_;
    QPointer<QLabel> label_;
};

// ---------------------------------------------------------------- check box, radio button

template <class W> class CheckPeer : public Peer {
  public:
    // MakePeer hands TRadioButton controls here too, through this TCheckBox reference; W picks the
    // widget class.
    CheckPeer(QtBackend& b, TCheckBox& c) : Peer(b, c), check_(c) {}
    void Build(QWidget* parent) override {
        w_ = new W(parent);
        // if constexpr compiles the auto-exclusive call only for the radio button.
        if constexpr (std::is_same_v<W, QRadioButton>) {
            // The layer keeps the group (siblings of one parent).
            w_->setAutoExclusive(false);
        }
        // The widget has toggled itself already; the layer's Click toggles (or,
        // for a checked radio button, keeps) its own state, and Resync shows it.
        QObject::connect(w_, &W::clicked, guard_.get(),
                         [this] { User([this] { check_.Click(); }); });
        SetWidget(w_);
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        Resync();
    }
    // Checked is handled here; every other Prop goes to the base.
    void Apply(Prop what) override {
        if (what == Prop::Checked)
            Resync();
        else
            Peer::Apply(what);
    }
    // A longer caption may need a wider box.
    void ApplyCaption() override {
        w_->setText(Q(check_.Caption()));
        ApplyBounds();
    }
    void ApplyFont() override {
        Peer::ApplyFont();
        ApplyBounds();
    }
    // The box keeps its place; it grows to the right when this font's caption
    // is wider than the layout's width, so the caption is never cut.
    void ApplyBounds() override {
        // Example: design width 60 and a size hint of 85 give width 85. Left, top and height stay
        // as designed.
        QRect r = DesignRect();
        r.setWidth(std::max(r.width(), w_->sizeHint().width()));
        w_->setGeometry(r);
    }

  protected:
    // The widget always shows the layer's Checked, so a toggle the layer did not take is undone on
    // the screen.
    void Resync() override { w_->setChecked(check_.Checked()); }

  private:
    TCheckBox& check_;
    W* w_ = nullptr;
};

// ---------------------------------------------------------------- combo box

class ComboPeer : public Peer {
  public:
    ComboPeer(QtBackend& b, TComboBox& c) : Peer(b, c), combo_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QComboBox(parent);
        // With NoInsert, Enter in an editable combo does not add the typed text as an item; the
        // item list stays the layer's.
        w_->setInsertPolicy(QComboBox::NoInsert);
        // activated comes only from a user's choice, never from setCurrentIndex. The chosen index
        // goes to the layer.
        QObject::connect(w_, &QComboBox::activated, guard_.get(),
                         [this](int i) { User([this, i] { combo_.UserSelect(i); }); });
        SetWidget(w_);
        // This needs w_ and the widget in place. Style changes without a notification, so Refresh
        // calls it again.
        SetupEditable();
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        ApplyItems();
    }
    // Items, ItemIndex and Text all redo the list and the selection. ApplyItems rebuilds nothing
    // when the list is unchanged.
    void Apply(Prop what) override {
        switch (what) {
        case Prop::Items:
        case Prop::ItemIndex:
        case Prop::Text:
            ApplyItems();
            break;
        default:
            Peer::Apply(what);
        }
    }
    void Refresh() override { SetupEditable(); }
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

  protected:
    void Resync() override { ApplySelection(); }

  private:
    void SetupEditable() {
        bool editable = combo_.Style == csDropDown;
        // The early return keeps the mode, and so the one textEdited connection made for the
        // current line edit, when the style has not changed.
        if (w_->isEditable() == editable) return;
        w_->setEditable(editable);
        if (!editable) return;
        // Typing stays the user's own text: no completion from the items.
        w_->setCompleter(nullptr);
        // textEdited is raised only for typing, not for setEditText, so the program's text is not
        // echoed back.
        QObject::connect(
            w_->lineEdit(), &QLineEdit::textEdited, guard_.get(),
            [this](const QString& s) { User([this, s] { combo_.UserType(s.toStdString()); }); });
        ApplySelection();
    }
    // Example: layer items {"a","b"} against shown {"a","b"} rebuild nothing and the current index
    // stays. Any difference clears and refills the widget, which loses the selection until
    // ApplySelection puts it back.
    void ApplyItems() {
        QStringList items;
        for (const std::string& s : combo_.Items().Items())
            items << Q(s);
        QStringList shown;
        for (int i = 0; i < w_->count(); ++i)
            shown << w_->itemText(i);
        if (items != shown) {
            // A blocker of its own: ApplyItems also runs under the base's blocker, and
            // QSignalBlocker restores the earlier state, so nesting is harmless.
            QSignalBlocker block(w_);
            w_->clear();
            w_->addItems(items);
        }
        ApplySelection();
    }
    // Each write happens only on a difference. The index is set before the edit text, because
    // setting the index replaces an editable combo's text with the item's.
    void ApplySelection() {
        QSignalBlocker block(w_);
        if (w_->currentIndex() != combo_.ItemIndex()) w_->setCurrentIndex(combo_.ItemIndex());
        if (w_->isEditable() && w_->currentText() != Q(combo_.Text()))
            w_->setEditText(Q(combo_.Text()));
    }
    TComboBox& combo_;
    QComboBox* w_ = nullptr;
};

// ---------------------------------------------------------------- memo

class MemoPeer : public Peer {
  public:
    MemoPeer(QtBackend& b, TMemo& c) : Peer(b, c), memo_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QPlainTextEdit(parent);
        // textChanged also fires for setPlainText and appendPlainText, but those run with signals
        // blocked. from_widget_ makes Apply ignore the layer's notifications about this very
        // assignment, so the text is not rewritten under the typing user.
        QObject::connect(w_, &QPlainTextEdit::textChanged, guard_.get(), [this] {
            User([this] {
                // The user's editing: the lines follow the text.
                Applying echo(from_widget_);
                std::vector<std::string> lines;
                for (const QString& line : w_->toPlainText().split('\n'))
                    lines.push_back(line.toStdString());
                // Empty text splits into one empty string: "" gives [""], which is cleared so an
                // empty memo has no lines. "a\n" gives ["a",""], two lines.
                if (lines.size() == 1 && lines[0].empty()) lines.clear();
                memo_.Lines().Assign(lines);
                mirrored_ = memo_.Lines().Count();
            });
        });
        SetWidget(w_);
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        SetAllLines();
    }
    // While the user's edit is written into the layer, the widget already shows it.
    void Apply(Prop what) override {
        if (from_widget_) return;
        switch (what) {
        case Prop::LinesAppended:
            AppendNewLines();
            break;
        case Prop::Items:
            SetAllLines();
            break;
        default:
            Peer::Apply(what);
        }
    }
    // Mapping: ssNone wraps and shows no bars. ssVertical and ssAutoVertical wrap with a vertical
    // bar, always or as needed. ssHorizontal, ssBoth and ssAutoBoth do not wrap, and show the
    // horizontal bar with the vertical one for both kinds. Only the Auto styles show bars as
    // needed.
    void Refresh() override {
        w_->setReadOnly(memo_.ReadOnly);
        using S = TMemo::TScrollStyle;
        S s = memo_.ScrollBars;
        bool wrap = s == TMemo::ssNone || s == TMemo::ssVertical || s == TMemo::ssAutoVertical;
        w_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // on chooses between off and shown; automatic chooses between as-needed and always.
        auto policy = [](bool on, bool automatic) {
            return on ? (automatic ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn)
                      : Qt::ScrollBarAlwaysOff;
        };
        bool vertical = s == TMemo::ssVertical || s == TMemo::ssBoth ||
                        s == TMemo::ssAutoVertical || s == TMemo::ssAutoBoth;
        bool horizontal = s == TMemo::ssHorizontal || s == TMemo::ssBoth || s == TMemo::ssAutoBoth;
        bool automatic = s == TMemo::ssAutoVertical || s == TMemo::ssAutoBoth;
        w_->setVerticalScrollBarPolicy(policy(vertical, automatic));
        w_->setHorizontalScrollBarPolicy(policy(horizontal, automatic));
    }
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

  private:
    // Example: lines {"a","b"} become the text "a\nb". mirrored_ then counts 2.
    void SetAllLines() {
        QStringList lines;
        for (const std::string& s : memo_.Lines().Items())
            lines << Q(s);
        w_->setPlainText(lines.join('\n'));
        mirrored_ = memo_.Lines().Count();
    }
    // Appends only the lines added since the widget last followed the list: one
    // paragraph each, so a long report costs nothing per earlier line.
    void AppendNewLines() {
        const TStrings& lines = memo_.Lines();
        // Fewer lines than mirrored means the list shrank (mirrored 5, count 3). Appending cannot
        // show that, so everything is set again.
        if (mirrored_ > lines.Count()) {
            SetAllLines();
            return;
        }
        // Each new line becomes its own paragraph at the end.
        for (int i = mirrored_; i < lines.Count(); ++i)
            w_->appendPlainText(Q(lines[i]));
        mirrored_ = lines.Count();
    }
    TMemo& memo_;
    QPlainTextEdit* w_ = nullptr;
    // The number of the layer's lines the widget is known to show.
    int mirrored_ = 0;
    // True while the user's own edit is being assigned to the layer.
    bool from_widget_ = false;
};

// ---------------------------------------------------------------- group box, panel

// A group box whose children sit in a client area below its caption, as the
// layouts place them.
class GroupWidget : public QGroupBox {
  public:
    GroupWidget(QWidget* parent, QtBackend& b) : QGroupBox(parent), backend_(b) {
        client = new QWidget(this);
        client->setObjectName("client");
    }
    QWidget* client;
    // The client sits a font height plus an edge below the top. Example: if Px(2) gives 3 and the
    // font height is 16, it starts at (3, 19). Width and height are clamped at 0 for a box smaller
    // than its frame.
    void LayoutClient() {
        int edge = backend_.Px(2);
        int top = QFontMetrics(font()).height() + edge;
        client->setGeometry(edge, top, std::max(0, width() - 2 * edge),
                            std::max(0, height() - top - edge));
    }

  protected:
    // Each resize keeps the client filling the box.
    void resizeEvent(QResizeEvent* e) override {
        QGroupBox::resizeEvent(e);
        LayoutClient();
    }

  private:
    QtBackend& backend_;
};

class GroupPeer : public Peer {
  public:
    GroupPeer(QtBackend& b, TGroupBox& c) : Peer(b, c) {}
    void Build(QWidget* parent) override {
        w_ = new GroupWidget(parent, backend_);
        SetWidget(w_);
    }
    // Children go into the client, not the box, so they start below the caption.
    QWidget* Container() override { return w_->client; }
    void ApplyCaption() override { w_->setTitle(Q(control_->Caption())); }
    // The caption's font height decides where the client starts.
    void ApplyFont() override {
        Peer::ApplyFont();
        w_->LayoutClient();
    }

  private:
    GroupWidget* w_ = nullptr;
};

// A panel with its bevel and its caption centred, as on the desktop toolkit.
class PanelWidget : public QFrame {
  public:
    using QFrame::QFrame;
    QString caption;

  protected:
    // The frame is drawn first, then the caption centred inside the frame's contents rectangle. An
    // empty caption skips the painter.
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (caption.isEmpty()) return;
        QPainter p(this);
        p.drawText(contentsRect(), Qt::AlignCenter, caption);
    }
};

class PanelPeer : public Peer {
  public:
    PanelPeer(QtBackend& b, TPanel& c) : Peer(b, c), panel_(c) {}
    void Build(QWidget* parent) override {
        w_ = new PanelWidget(parent);
        SetWidget(w_);
    }
    QWidget* Container() override { return w_; }
    // The caption is not a Qt property of the widget, so a repaint is asked for.
    void ApplyCaption() override {
        w_->caption = Q(panel_.Caption());
        w_->update();
    }
    // BevelOuter changes without a notification. Raised or lowered gives a one-pixel panel frame;
    // any other bevel gives no frame.
    void Refresh() override {
        TPanelBevel outer = panel_.BevelOuter;
        if (outer == bvRaised || outer == bvLowered) {
            w_->setFrameStyle(QFrame::Panel |
                              (outer == bvRaised ? QFrame::Raised : QFrame::Sunken));
            w_->setLineWidth(1);
        } else {
            w_->setFrameStyle(QFrame::NoFrame);
        }
    }

  private:
    TPanel& panel_;
    PanelWidget* w_ = nullptr;
};

// A container of no kind of its own.
class ContainerPeer : public Peer {
  public:
    using Peer::Peer;
    void Build(QWidget* parent) override {
        w_ = new QWidget(parent);
        SetWidget(w_);
    }
    QWidget* Container() override { return w_; }

  private:
    QWidget* w_ = nullptr;
};

// ---------------------------------------------------------------- page control, tab sheet

class TabSheetPeer : public Peer {
  public:
    TabSheetPeer(QtBackend& b, TTabSheet& c) : Peer(b, c) {}
    void Build(QWidget* parent) override {
        // The page joins its page control's tabs there (AddChildPeer); until
        // then it lives in the parent's container.
        w_ = new QWidget(parent);
        SetWidget(w_);
    }
    QWidget* Container() override { return w_; }
    // The caption is the tab's text, not the page's. Before the page joins a tab widget, or if it
    // is not one of its pages (indexOf gives -1), nothing is set.
    void ApplyCaption() override {
        if (!tabs) return;
        int i = tabs->indexOf(w_);
        if (i >= 0) tabs->setTabText(i, Q(control_->Caption()));
    }
    // The tab widget sizes its pages; visibility is the active tab's.
    void ApplyBounds() override {
        // Inside a tab widget, setting the geometry would fight the tab widget's own sizing.
        if (!tabs) Peer::ApplyBounds();
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        // The base pass set visibility from the control; inside tabs only the current page is
        // shown.
        if (tabs) w_->setVisible(tabs->currentWidget() == w_);
    }
    void Apply(Prop what) override {
        if (what == Prop::Visible && tabs) return;
        Peer::Apply(what);
    }
    // Set by PageControlPeer::AddChildPeer. It becomes null when the tab widget is deleted, and
    // the page then falls back to the base behaviour.
    QPointer<QTabWidget> tabs;

  private:
    QWidget* w_ = nullptr;
};

class PageControlPeer : public Peer {
  public:
    PageControlPeer(QtBackend& b, TPageControl& c) : Peer(b, c), pages_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QTabWidget(parent);
        // currentChanged also fires for the program's own changes, but those run under applying_
        // with signals blocked. -1 (no tab left) is ignored.
        QObject::connect(w_, &QTabWidget::currentChanged, guard_.get(), [this](int i) {
            if (i >= 0) User([this, i] { pages_.UserSelectPage(i); });
        });
        SetWidget(w_);
    }
    QWidget* Container() override { return w_; }
    // The tab goes at the sheet's position among the layer's pages, capped at the tabs present.
    // Example: pages [A,B,C] with only A inserted puts C at min(2,1)=1, after A. A sheet not found
    // gets PageCount, so it goes last.
    void AddChildPeer(Peer& child) override {
        auto* sheet = dynamic_cast<TTabSheet*>(child.control());
        auto* sheet_peer = dynamic_cast<TabSheetPeer*>(&child);
        // Only a tab sheet with its own tab-sheet peer joins; any other child is left where it is.
        if (!sheet || !sheet_peer) return;
        int index = 0;
        while (index < pages_.PageCount() && pages_.Pages(index) != sheet)
            ++index;
        // Inserting the first tab can make it current and raise currentChanged, which here stays
        // unseen.
        Applying scope(applying_);
        QSignalBlocker block(w_);
        w_->insertTab(std::min(index, w_->count()), child.widget(), Q(sheet->Caption()));
        // From now on the tab widget owns the sheet's bounds and visibility.
        sheet_peer->tabs = w_;
        // An insertion can move the current tab, so the layer's active page is applied again.
        ApplyPage();
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        ApplyPage();
    }
    void Apply(Prop what) override {
        if (what == Prop::ActivePage)
            ApplyPage();
        else
            Peer::Apply(what);
    }

  protected:
    void Resync() override { ApplyPage(); }

  private:
    // An index outside the tabs present (-1, or a page not yet inserted) changes nothing;
    // AddChildPeer calls this again as pages arrive.
    void ApplyPage() {
        int i = pages_.ActivePageIndex();
        if (i >= 0 && i < w_->count() && w_->currentIndex() != i) w_->setCurrentIndex(i);
    }
    TPageControl& pages_;
    QTabWidget* w_ = nullptr;
};

// ---------------------------------------------------------------- track bar

class TrackBarPeer : public Peer {
  public:
    TrackBarPeer(QtBackend& b, TTrackBar& c) : Peer(b, c), track_(c) {}
    void Build(QWidget* parent) override {
        w_ = new QSlider(Qt::Horizontal, parent);
        w_->setTickPosition(QSlider::TicksBelow);
        w_->setSingleStep(1);
        w_->setPageStep(2);
        // valueChanged also fires for setRange and setValue, which run blocked. Each step of a
        // drag sets the layer's Position.
        QObject::connect(w_, &QSlider::valueChanged, guard_.get(),
                         [this](int v) { User([this, v] { track_.SetPosition(v); }); });
        SetWidget(w_);
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        QSignalBlocker block(w_);
        ApplyPosition();
    }
    void Apply(Prop what) override {
        if (what == Prop::Position)
            ApplyPosition();
        else
            Peer::Apply(what);
    }
    // Orientation follows the control's shape: 30 by 150 gives vertical, a square gives
    // horizontal. Frequency 0 or below gives a tick interval of 1.
    void Refresh() override {
        w_->setOrientation(track_.Height() > track_.Width() ? Qt::Vertical : Qt::Horizontal);
        w_->setTickInterval(std::max(1, track_.Frequency));
    }

  protected:
    void Resync() override { ApplyPosition(); }

  private:
    // The range is set before the value, so the value is clamped to the new range. Example: old
    // range 0..10, new 0..100, Position 50 shows 50, not 10.
    void ApplyPosition() {
        w_->setRange(track_.Min(), track_.Max());
        w_->setValue(track_.Position());
    }
    TTrackBar& track_;
    QSlider* w_ = nullptr;
};

// ---------------------------------------------------------------- anything else

class PlainPeer : public Peer {
  public:
    using Peer::Peer;
    // A bare widget, with no container for children.
    void Build(QWidget* parent) override { SetWidget(new QWidget(parent)); }
};

} // namespace

// Any other peer, or a null pointer, gives nullptr.
QLabel* LabelOfPeer(Peer* p) {
    auto* le = dynamic_cast<LabeledEditPeer*>(p);
    return le ? le->label() : nullptr;
}

// The order of tests matters: TRadioButton converts to TCheckBox and TLabeledEdit to TEdit, so
// each is tested before its base, which would otherwise match first.
std::unique_ptr<Peer> MakePeer(QtBackend& b, TControl& c) {
    if (auto* x = dynamic_cast<TForm*>(&c)) return MakeFormPeer(b, *x);
    if (auto* x = dynamic_cast<TOpenGLControl*>(&c)) return MakeGLPeer(b, *x);
    if (auto* x = dynamic_cast<TStringGrid*>(&c)) return MakeGridPeer(b, *x);
    if (auto* x = dynamic_cast<TImage*>(&c)) return MakeImagePeer(b, *x);
    if (auto* x = dynamic_cast<TShape*>(&c)) return MakeShapePeer(b, *x);
    if (auto* x = dynamic_cast<TTrackBar*>(&c)) return std::make_unique<TrackBarPeer>(b, *x);
    if (auto* x = dynamic_cast<TMemo*>(&c)) return std::make_unique<MemoPeer>(b, *x);
    if (auto* x = dynamic_cast<TComboBox*>(&c)) return std::make_unique<ComboPeer>(b, *x);
    if (auto* x = dynamic_cast<TRadioButton*>(&c))
        return std::make_unique<CheckPeer<QRadioButton>>(b, *x);
    if (auto* x = dynamic_cast<TCheckBox*>(&c))
        return std::make_unique<CheckPeer<QCheckBox>>(b, *x);
    if (auto* x = dynamic_cast<TLabeledEdit*>(&c)) return std::make_unique<LabeledEditPeer>(b, *x);
    if (auto* x = dynamic_cast<TEdit*>(&c)) return std::make_unique<EditPeer>(b, *x);
    if (auto* x = dynamic_cast<TButton*>(&c)) return std::make_unique<ButtonPeer>(b, *x);
    if (auto* x = dynamic_cast<TLabel*>(&c)) return std::make_unique<LabelPeer>(b, *x);
    if (auto* x = dynamic_cast<TPageControl*>(&c)) return std::make_unique<PageControlPeer>(b, *x);
    if (auto* x = dynamic_cast<TTabSheet*>(&c)) return std::make_unique<TabSheetPeer>(b, *x);
    if (auto* x = dynamic_cast<TGroupBox*>(&c)) return std::make_unique<GroupPeer>(b, *x);
    if (auto* x = dynamic_cast<TPanel*>(&c)) return std::make_unique<PanelPeer>(b, *x);
    // Any other windowed control gets a plain container, so its children have a widget to sit in.
    // Everything else gets a bare widget.
    if (dynamic_cast<TWinControl*>(&c)) return std::make_unique<ContainerPeer>(b, c);
    return std::make_unique<PlainPeer>(b, c);
}

} // namespace tqt
