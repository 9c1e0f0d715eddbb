#include "platform/controls.h"

#include <algorithm>
#include <exception>

#include "platform/rtl.h"

// ---------------------------------------------------------------- dispatch

namespace {
int event_depth = 0;

struct DepthGuard {
    DepthGuard() { ++event_depth; }
    ~DepthGuard() { --event_depth; }
};
} // namespace

bool InEvent() {
    return event_depth > 0;
}

bool DispatchEvent(const std::function<void()>& handler) {
    if (!handler) return true;
    if (event_depth > 0) {
        // Nested: an error ends the outer handlers too.
        DepthGuard guard;
        handler();
        return true;
    }
    DepthGuard guard;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Application->ShowException(e.what());
    } catch (...) {
        Application->ShowException("Erro desconhecido");
    }
    return false;
}

void Raise(const TNotifyEvent& event, TObject* sender) {
    if (event) DispatchEvent([&] { event(sender); });
}

// ProcessMessages runs user events of their own: they are outermost again.
namespace {
struct TopLevelScope {
    int saved;
    TopLevelScope() : saved(event_depth) { event_depth = 0; }
    ~TopLevelScope() { event_depth = saved; }
};
} // namespace

// ---------------------------------------------------------------- colours

TColor ColorToRGB(TColor c) {
    if (!IsSystemColor(c)) return c & 0xFFFFFF;
    switch (c) {
    case clBtnFace:
        return RGBToColor(0xF0, 0xF0, 0xF0);
    case clGrayText:
        return RGBToColor(0x6D, 0x6D, 0x6D);
    case clWindow:
        return clWhite;
    case clWindowText:
        return clBlack;
    default:
        return clBlack;
    }
}

// ---------------------------------------------------------------- TStrings

void TStrings::SetStrings(int i, const std::string& s) {
    items_.at(size_t(i)) = s;
    changed(Prop::Items);
}
int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    changed(Prop::LinesAppended);
    return int(items_.size()) - 1;
}
void TStrings::Insert(int i, const std::string& s) {
    i = std::clamp(i, 0, Count());
    items_.insert(items_.begin() + i, s);
    changed(Prop::Items);
}
void TStrings::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    items_.erase(items_.begin() + i);
    changed(Prop::Items);
}
void TStrings::Clear() {
    items_.clear();
    changed(Prop::Items);
}
int TStrings::IndexOf(const std::string& s) const {
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : int(it - items_.begin());
}
std::string TStrings::Text() const {
    std::string out;
    for (const auto& s : items_)
        out += s + "\n";
    return out;
}
void TStrings::Assign(const std::vector<std::string>& items) {
    items_ = items;
    changed(Prop::Items);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TWinControl* parent, std::string name)
    : name_(std::move(name)), parent_(parent) {
    if (parent_) parent_->AddChild(this);
}

TControl::~TControl() {
    if (peer_) peer_->Destroyed(*this);
}

TForm* TControl::OwnerForm() {
    TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(c);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(Prop::Bounds);
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed(Prop::Visible);
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed(Prop::Enabled);
}

void TControl::SetCaption(const std::string& s) {
    if (s == caption_) return;
    caption_ = s;
    Changed(Prop::Caption);
}

void TControl::SetFont(const TFont& f) {
    font_ = f;
    Changed(Prop::Font);
}

void TControl::SetColor(TColor c) {
    color_ = c;
    Changed(Prop::Color);
}

void TControl::Click() {
    Raise(OnClick, this);
}

void TWinControl::RemoveChild(TControl* c) {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

// ---------------------------------------------------------------- edits

void TEdit::SetText(const std::string& s) {
    if (s == text_) return;
    text_ = s;
    Changed(Prop::Text);
    Raise(OnChange, this);
}

void TLabeledEdit::SetLabelCaption(const std::string& s) {
    label_caption_ = s;
    Changed(Prop::Caption2);
}

void TLabeledEdit::SetLabelPosition(TLabelPosition p) {
    label_position_ = p;
    Changed(Prop::Caption2);
}
void TLabeledEdit::SetLabelFont(const TFont& f) {
    label_font_ = f;
    Changed(Prop::Caption2);
}

// ---------------------------------------------------------------- check boxes

void TCheckBox::SetCheckedSilently(bool v) {
    checked_ = v;
    Changed(Prop::Checked);
}

void TCheckBox::SetChecked(bool v) {
    if (v == checked_) return;
    SetCheckedSilently(v);
    DispatchEvent([&] {
        if (OnChange) OnChange(this);
        if (OnClick) OnClick(this);
    });
}

void TCheckBox::Click() {
    SetChecked(!Checked());
}

void TRadioButton::SetChecked(bool v) {
    if (v == Checked()) return;
    SetCheckedSilently(v);
    DispatchEvent([&] {
        if (v && Parent()) {
            for (TControl* c : Parent()->Controls()) {
                auto* other = dynamic_cast<TRadioButton*>(c);
                if (other && other != this && other->Checked()) {
                    other->SetCheckedSilently(false);
                    if (other->OnChange) other->OnChange(other);
                }
            }
        }
        if (OnChange) OnChange(this);
        if (v && OnClick) OnClick(this);
    });
}

void TRadioButton::Click() {
    if (Checked()) return;
    SetChecked(true);
}

// ---------------------------------------------------------------- combo box

TComboBox::TComboBox(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)), items_([this](Prop) { Changed(Prop::Items); }) {}

void TComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count()) i = -1;
    item_index_ = i;
    text_ = i >= 0 ? items_[i] : std::string();
    Changed(Prop::ItemIndex);
}

void TComboBox::SetText(const std::string& s) {
    text_ = s;
    item_index_ = items_.IndexOf(s);
    Changed(Prop::Text);
}

void TComboBox::Clear() {
    items_.Clear();
    item_index_ = -1;
    text_.clear();
    Changed(Prop::ItemIndex);
}

void TComboBox::UserSelect(int i) {
    SetItemIndex(i);
    DispatchEvent([&] {
        if (OnChange) OnChange(this);
        if (OnSelect) OnSelect(this);
    });
}

void TComboBox::UserType(const std::string& s) {
    text_ = s;
    item_index_ = items_.IndexOf(s);
    Raise(OnChange, this);
}

// ---------------------------------------------------------------- memo

TMemo::TMemo(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)), lines_([this](Prop p) {
          Changed(p);
          if (OnChange) Raise(OnChange, this);
      }) {}

// ---------------------------------------------------------------- page control

int TPageControl::PageCount() const {
    int n = 0;
    for (TControl* c : Controls())
        if (dynamic_cast<TTabSheet*>(c)) ++n;
    return n;
}

TTabSheet* TPageControl::Pages(int i) const {
    int n = 0;
    for (TControl* c : Controls())
        if (auto* t = dynamic_cast<TTabSheet*>(c)) {
            if (n == i) return t;
            ++n;
        }
    return nullptr;
}

void TPageControl::SetActivePageIndex(int i) {
    if (i < 0 || i >= PageCount()) return;
    active_ = i;
    Changed(Prop::ActivePage);
}

void TPageControl::UserSelectPage(int i) {
    if (i < 0 || i >= PageCount() || i == active_) return;
    SetActivePageIndex(i);
    Raise(OnChange, this);
}

// ---------------------------------------------------------------- track bar

void TTrackBar::SetRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    Changed(Prop::Position);
}

void TTrackBar::SetPosition(int v) {
    v = std::clamp(v, min_, max_);
    if (v == position_) return;
    position_ = v;
    Changed(Prop::Position);
    Raise(OnChange, this);
}

// ---------------------------------------------------------------- shape, image

void TShape::SetBrushColor(TColor c) {
    brush_.Color = c;
    Changed(Prop::Color);
}

void TCanvas::add(CanvasOp op) {
    op.pen = Pen;
    op.brush = Brush;
    op.font = Font;
    ops_.push_back(std::move(op));
    if (on_change_) on_change_();
}

void TCanvas::Clear() {
    ops_.clear();
    if (on_change_) on_change_();
}

void TCanvas::FillRect(int x1, int y1, int x2, int y2) {
    add({CanvasOp::FillRect, {{x1, y1}, {x2, y2}}, {}, {}, {}, {}});
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    add({CanvasOp::Rectangle, {{x1, y1}, {x2, y2}}, {}, {}, {}, {}});
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    add({CanvasOp::Polygon, points, {}, {}, {}, {}});
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    add({CanvasOp::Ellipse, {{x1, y1}, {x2, y2}}, {}, {}, {}, {}});
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    add({CanvasOp::TextOut, {{x, y}}, text, {}, {}, {}});
}

TImage::TImage(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)), canvas_([this] { Changed(Prop::Canvas); }) {}

// ---------------------------------------------------------------- string grid

TStringGrid::TStringGrid(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)) {
    resize(rows_, cols_);
}

// The storage first, the counts after: when an allocation fails the grid keeps
// its old shape and cells, and the error leaves with nothing changed. Cells
// are only read against the counts, so the two must never disagree.
void TStringGrid::resize(int rows, int cols) {
    const size_t old_rows = cells_.size(), new_rows = size_t(rows);
    const size_t new_cols = size_t(cols);
    if (new_rows > old_rows) {
        cells_.reserve(new_rows);
        try {
            while (cells_.size() < new_rows)
                cells_.emplace_back(new_cols);
        } catch (...) {
            cells_.resize(old_rows); // shrinking frees and cannot fail
            throw;
        }
    }
    // Rows that stay take the new width; a failure puts back the old one.
    const size_t kept = std::min(old_rows, new_rows);
    if (new_cols > size_t(cols_)) {
        size_t r = 0;
        try {
            for (; r < kept; ++r)
                cells_[r].resize(new_cols);
        } catch (...) {
            for (size_t i = 0; i < r; ++i)
                cells_[i].resize(size_t(cols_));
            if (new_rows > old_rows) cells_.resize(old_rows);
            throw;
        }
    } else {
        for (size_t r = 0; r < kept; ++r)
            cells_[r].resize(new_cols);
    }
    if (new_rows < old_rows) cells_.resize(new_rows);
    rows_ = rows;
    cols_ = cols;
    if (row_ >= rows_) row_ = std::max(rows_ - 1, 0);
    Changed(Prop::Grid);
}

void TStringGrid::SetColCount(int n) {
    resize(rows_, std::max(n, 0));
}

void TStringGrid::SetRowCount(int n) {
    resize(std::max(n, 0), cols_);
}

void TStringGrid::SetFixedRows(int n) {
    fixed_rows_ = std::max(n, 0);
    Changed(Prop::Grid);
}

void TStringGrid::SetFixedCols(int n) {
    fixed_cols_ = std::max(n, 0);
    Changed(Prop::Grid);
}

void TStringGrid::SetDefaultColWidth(int w) {
    col_width_ = w;
    Changed(Prop::Grid);
}

void TStringGrid::SetDefaultRowHeight(int h) {
    row_height_ = h;
    Changed(Prop::Grid);
}

const std::string& TStringGrid::Cells(int col, int row) const {
    static const std::string empty;
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return empty;
    return cells_[size_t(row)][size_t(col)];
}

void TStringGrid::SetCells(int col, int row, const std::string& s) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    cells_[size_t(row)][size_t(col)] = s;
    last_cell_ = {col, row};
    Changed(Prop::Cell);
}

void TStringGrid::SetRow(int r) {
    if (r < 0 || r >= rows_) return;
    row_ = r;
    Changed(Prop::Row);
}

void TStringGrid::SelectRow(int r) {
    if (r < fixed_rows_ || r >= rows_) return;
    SetRow(r);
    Raise(OnClick, this);
}

// ---------------------------------------------------------------- GL control

void TOpenGLControl::Invalidate() {
    ++invalidates_;
    if (Application->GetBackend()) Application->GetBackend()->Invalidate(*this);
}

bool TOpenGLControl::MakeCurrent() {
    return context_ && context_->MakeCurrent();
}

void TOpenGLControl::SwapBuffers() {
    if (context_) context_->SwapBuffers();
}

void TOpenGLControl::Paint() {
    struct Scope {
        int& depth;
        explicit Scope(int& d) : depth(d) { ++depth; }
        ~Scope() { --depth; }
    } painting(painting_);
    Raise(OnPaint, this);
}

void TOpenGLControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) DispatchEvent([&] { OnMouseDown(this, b, s, x, y); });
}

void TOpenGLControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) DispatchEvent([&] { OnMouseMove(this, s, x, y); });
}

void TOpenGLControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) DispatchEvent([&] { OnMouseUp(this, b, s, x, y); });
}

// ---------------------------------------------------------------- menus

TMenuItem* TMenuItem::Add(std::string name, std::string caption) {
    items_.push_back(std::make_unique<TMenuItem>(std::move(name), std::move(caption)));
    return items_.back().get();
}

void TMenuItem::Click() {
    if (Enabled) Raise(OnClick, this);
}

// ---------------------------------------------------------------- forms

TForm::TForm(std::string name) : TWinControl(nullptr, std::move(name)) {
    TControl::SetVisible(false);
    SetCaption("Tessaron");
}

TMainMenu* TForm::CreateMenu(std::string name) {
    menu_ = std::make_unique<TMainMenu>(std::move(name));
    return menu_.get();
}

void TForm::SetVisible(bool v) {
    if (v == Visible()) {
        if (v && Application->GetBackend()) Application->GetBackend()->BringToFront(*this);
        return;
    }
    TControl::SetVisible(v);
    if (Backend* b = Application->GetBackend()) {
        if (v)
            b->ShowForm(*this);
        else
            b->HideForm(*this);
    }
    if (v) Raise(OnShow, this);
    if (!v) modal_ = false;
}

void TForm::BringToFront() {
    SetVisible(true);
}

int TForm::ShowModal() {
    modal_ = true;
    if (Backend* b = Application->GetBackend()) {
        TControl::SetVisible(true);
        Raise(OnShow, this);
        int r = b->RunModal(*this);
        modal_ = false;
        return r;
    }
    SetVisible(true);
    modal_ = true;
    return mrNone;
}

void TForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) DispatchEvent([&] { OnClose(this, action); });
    if (action == caNone) return;
    if (Application->MainForm() == this) Application->Terminate();
    SetVisible(false);
}

// ---------------------------------------------------------------- application

namespace {
TApplication the_application;
}
TApplication* Application = &the_application;

void TApplication::AddForm(TForm* form) {
    forms_.emplace_back(form);
    if (!main_form_) main_form_ = form;
    if (backend_) backend_->FormCreated(*form);
}

void TApplication::Run() {
    if (!main_form_) return;
    terminated_ = false;
    if (backend_) {
        backend_->Run(*main_form_);
    } else {
        main_form_->Show();
    }
}

void TApplication::ProcessMessages() {
    if (!backend_) return;
    TopLevelScope scope;
    backend_->ProcessMessages();
}

void TApplication::ShowException(const std::string& message) {
    Dialogs().ErrorBox(message);
}

void TApplication::DestroyForms() {
    // Later forms may refer to earlier ones while they go: destroy in reverse.
    while (!forms_.empty())
        forms_.pop_back();
    main_form_ = nullptr;
    terminated_ = false;
}
