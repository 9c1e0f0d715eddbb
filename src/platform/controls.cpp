#include "platform/controls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <malloc.h>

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

namespace {

using Byte = unsigned char;

constexpr size_t kInline = sizeof(std::uintptr_t) - 1; // packed bytes a handle holds

size_t varint_size(size_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// Writes v at p; returns the end of what it wrote.
Byte* put_varint(Byte* p, size_t v) {
    for (; v >= 0x80; v >>= 7)
        *p++ = Byte(v | 0x80);
    *p++ = Byte(v);
    return p;
}

size_t get_varint(const Byte*& p) {
    size_t v = 0;
    for (int shift = 0;; shift += 7) {
        const Byte b = *p++;
        v |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

// What the C library's allocator (glibc's) takes for a request of `bytes`:
// a header word, rounded up to two words, at least four words. A large
// request may be mapped on its own, with one more word, in whole pages (of
// 4 KiB here).
constexpr size_t allocated_bytes(size_t bytes) {
    constexpr size_t word = sizeof(size_t), page = 4096;
    const size_t chunk =
        std::max(4 * word, (bytes + word + 2 * word - 1) / (2 * word) * (2 * word));
    if (bytes >= (size_t(128) << 10)) return (chunk + word + page - 1) / page * page;
    return chunk;
}

// Walks the packed cells of a row: each step gives the next non-empty cell.
struct PackedCells {
    const Byte* p;
    const Byte* end;
    size_t next_col = 0; // the first column the next cell may have
    bool step(size_t& col, const Byte*& text, size_t& len) {
        if (p >= end) return false;
        col = next_col + get_varint(p);
        len = get_varint(p);
        text = p;
        p += len;
        next_col = col + 1;
        return true;
    }
};

// The bytes of a packed cell at column `col` after a cell at `base` - 1.
size_t cell_size(size_t base, size_t col, size_t len) {
    return varint_size(col - base) + varint_size(len) + len;
}

// Writes a packed cell at p; returns the end of what it wrote.
Byte* put_cell(Byte* p, size_t base, size_t col, const void* text, size_t len) {
    p = put_varint(put_varint(p, col - base), len);
    std::memcpy(p, text, len);
    return p + len;
}

// A block's count of packed bytes at its start: the bytes it takes.
struct BlockHead {
    Byte bytes[sizeof(size_t) * 8 / 7 + 1];
    size_t size;
    explicit BlockHead(size_t n) : size(size_t(put_varint(bytes, n) - bytes)) {}
};

} // namespace

TStringGrid::PackedRow& TStringGrid::PackedRow::operator=(PackedRow&& o) noexcept {
    if (this != &o) {
        release();
        bits_ = o.bits_;
        o.bits_ = 0;
    }
    return *this;
}

void TStringGrid::PackedRow::release() noexcept {
    if (bits_ != 0 && !(bits_ & 1)) std::free(reinterpret_cast<void*>(bits_));
    bits_ = 0;
}

size_t TStringGrid::PackedRow::packed(const Byte*& data, Byte* buf) const {
    if (bits_ == 0) {
        data = buf;
        return 0;
    }
    if (bits_ & 1) {
        const size_t n = (bits_ >> 1) & 7;
        for (size_t i = 0; i < n; ++i)
            buf[i] = Byte(bits_ >> (8 * (i + 1)));
        data = buf;
        return n;
    }
    data = reinterpret_cast<const Byte*>(bits_);
    const size_t n = get_varint(data);
    return n;
}

// The new storage first, the old released after: a failed allocation leaves
// the row as it was. A block that a new one would be as large as is written
// over in place (a row filled cell by cell allocates once or twice), so that
// a row's block is always the size a fresh one would have.
void TStringGrid::PackedRow::store(const std::string& cells) {
    std::uintptr_t bits = 0;
    const size_t n = cells.size();
    if (n > 0 && n <= kInline) {
        bits = 1 | (std::uintptr_t(n) << 1);
        for (size_t i = 0; i < n; ++i)
            bits |= std::uintptr_t(Byte(cells[i])) << (8 * (i + 1));
    } else if (n > kInline) {
        const BlockHead head(n);
        const size_t bytes = head.size + n;
        auto* block = bits_ != 0 && !(bits_ & 1) ? reinterpret_cast<Byte*>(bits_) : nullptr;
        const size_t room = block ? malloc_usable_size(block) : 0;
        if (bytes > room || allocated_bytes(bytes) != allocated_bytes(room)) {
            block = static_cast<Byte*>(std::malloc(bytes));
            if (!block) throw std::bad_alloc();
        }
        std::memcpy(block, head.bytes, head.size);
        std::memcpy(block + head.size, cells.data(), n);
        bits = reinterpret_cast<std::uintptr_t>(block);
        if (bits == bits_) return;
    }
    release();
    bits_ = bits;
}

std::string TStringGrid::PackedRow::get(size_t col) const {
    Byte buf[kInline];
    const Byte* data = nullptr;
    const size_t n = packed(data, buf);
    PackedCells cells{data, data + n};
    size_t c = 0, len = 0;
    const Byte* text = nullptr;
    while (cells.step(c, text, len) && c <= col)
        if (c == col) return std::string(reinterpret_cast<const char*>(text), len);
    return {};
}

// The cells before `col` are kept as they are, and so are those after the
// first cell beyond it, whose count of columns skipped alone changes.
void TStringGrid::PackedRow::set(size_t col, const std::string& text) {
    Byte buf[kInline];
    const Byte* data = nullptr;
    const size_t n = packed(data, buf);
    PackedCells cells{data, data + n};
    size_t before = 0, base = 0; // bytes of the cells before col; the column after them
    size_t rest = n;             // where the cells after the next one beyond col start
    size_t next = 0, next_len = 0, c = 0, len = 0;
    const Byte *next_text = nullptr, *t = nullptr;
    bool has_next = false;
    while (cells.step(c, t, len)) {
        if (c < col) {
            before = size_t(cells.p - data);
            base = c + 1;
        } else if (c > col) {
            has_next = true;
            next = c, next_text = t, next_len = len;
            rest = size_t(cells.p - data);
            break;
        }
    }
    const size_t after = text.empty() ? base : col + 1; // the column after the new cell
    const size_t size = before + (text.empty() ? 0 : cell_size(base, col, text.size())) +
                        (has_next ? cell_size(after, next, next_len) : 0) + (n - rest);
    std::string out(size, '\0');
    Byte* p = reinterpret_cast<Byte*>(out.data());
    std::memcpy(p, data, before);
    p += before;
    if (!text.empty()) p = put_cell(p, base, col, text.data(), text.size());
    if (has_next) p = put_cell(p, after, next, next_text, next_len);
    std::memcpy(p, data + rest, n - rest);
    store(out);
}

void TStringGrid::PackedRow::keep_columns(size_t cols) noexcept {
    Byte buf[kInline];
    const Byte* data = nullptr;
    const size_t n = packed(data, buf);
    PackedCells cells{data, data + n};
    size_t kept = 0, c = 0, len = 0;
    const Byte* text = nullptr;
    while (cells.step(c, text, len) && c < cols)
        kept = size_t(cells.p - data);
    if (kept == n) return;
    if (kept == 0) {
        release();
    } else if (kept <= kInline) {
        // Into the handle (from it or from a block): no allocation.
        std::uintptr_t bits = 1 | (std::uintptr_t(kept) << 1);
        for (size_t i = 0; i < kept; ++i)
            bits |= std::uintptr_t(data[i]) << (8 * (i + 1));
        release();
        bits_ = bits;
    } else {
        // The block keeps its size; only its count shrinks (and may take fewer bytes).
        auto* block = reinterpret_cast<Byte*>(bits_);
        const BlockHead head(kept);
        std::memmove(block + head.size, data, kept);
        std::memcpy(block, head.bytes, head.size);
    }
}

double TStringGrid::RowArrayBytes(int64_t n) const {
    const double rows = double(near_.size()) + double(std::max<int64_t>(n, 0));
    if (rows <= double(near_.capacity())) return 0;
    // Beyond any address space: no array of that size is ever allocated.
    if (rows > double(INT64_MAX / 64)) return rows * double(kRowHandleBytes);
    size_t capacity = near_.capacity();
    while (double(capacity) < rows)
        capacity = grown_capacity(capacity, capacity + 1);
    return double(allocated_bytes(capacity * kRowHandleBytes));
}

size_t TStringGrid::RowTextBytes(const std::vector<std::string>& texts) {
    size_t n = 0, next_col = 0;
    for (size_t c = 0; c < texts.size(); ++c) {
        if (texts[c].empty()) continue;
        n += varint_size(c - next_col) + varint_size(texts[c].size()) + texts[c].size();
        next_col = c + 1;
    }
    return n <= kInline ? 0 : allocated_bytes(varint_size(n) + n);
}

// Room for `rows` rows, with half as many again as the arrays hold now, so
// that a table that grows a row at a time is copied a logarithmic number of times.
size_t TStringGrid::grown_capacity(size_t capacity, size_t rows) {
    return std::max({rows, capacity + capacity / 2, size_t(4)});
}

TStringGrid::TStringGrid(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)) {
    resize(rows_, cols_);
}

size_t TStringGrid::far_place(int r, bool& found) const {
    const size_t n = far_rows_.size();
    const auto row = int32_t(r);
    // Rows read in order: at the last place or the one after it.
    size_t i = far_hint_;
    if (i >= n || far_rows_[i] > row) {
        i = size_t(std::lower_bound(far_rows_.begin(), far_rows_.end(), row) - far_rows_.begin());
    } else if (far_rows_[i] < row) {
        ++i;
        if (i < n && far_rows_[i] < row)
            i = size_t(std::lower_bound(far_rows_.begin() + long(i), far_rows_.end(), row) -
                       far_rows_.begin());
    }
    far_hint_ = i;
    found = i < n && far_rows_[i] == row;
    return i;
}

void TStringGrid::drop_empty_far_rows() noexcept {
    size_t kept = 0;
    for (size_t i = 0; i < far_cells_.size(); ++i) {
        if (far_cells_[i].empty()) continue;
        if (kept != i) {
            far_cells_[kept] = std::move(far_cells_[i]);
            far_rows_[kept] = far_rows_[i];
        }
        ++kept;
    }
    far_cells_.resize(kept);
    far_rows_.resize(kept);
}

namespace {

// An array far larger than what it holds (a large table emptied) gives its memory back.
template <class T> void give_back(std::vector<T>& v) {
    if (v.capacity() / 4 > v.size()) v.shrink_to_fit();
}

} // namespace

// Rows that hold nothing take no place past the last that holds a cell, so a
// new shape allocates nothing: a shorter grid drops the rows beyond it, a
// narrower one the cells beyond it, in place, and the empty rows that end the
// array go. Cells are only read against the counts.
void TStringGrid::resize(int rows, int cols) {
    if (size_t(rows) < near_.size()) {
        near_.resize(size_t(rows));
        far_rows_.clear();
        far_cells_.clear();
    } else {
        const auto keep =
            std::lower_bound(far_rows_.begin(), far_rows_.end(), int32_t(rows)) - far_rows_.begin();
        far_rows_.resize(size_t(keep));
        far_cells_.resize(size_t(keep));
    }
    if (cols < cols_) {
        for (PackedRow& r : near_)
            r.keep_columns(size_t(cols));
        for (PackedRow& r : far_cells_)
            r.keep_columns(size_t(cols));
        drop_empty_far_rows();
    }
    while (!near_.empty() && near_.back().empty())
        near_.pop_back();
    give_back(near_);
    give_back(far_rows_);
    give_back(far_cells_);
    far_hint_ = 0;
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

std::string TStringGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return {};
    if (size_t(row) < near_.size()) return near_[size_t(row)].get(size_t(col));
    bool found = false;
    const size_t i = far_place(row, found);
    return found ? far_cells_[i].get(size_t(col)) : std::string();
}

namespace {

// Empty rows that a row gaining a cell may follow and still join the array of
// rows by number, each taking a handle there: a table filled row by row, with
// a blank row here and there, stays one array.
constexpr size_t kNearRows = 8;

} // namespace

// A row that gains its first cell takes its place; the new row's cells and
// the room for it come first, so a failed allocation leaves the grid as it was.
void TStringGrid::SetCells(int col, int row, const std::string& s) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    const size_t r = size_t(row);
    bool found = false;
    if (r < near_.size()) {
        near_[r].set(size_t(col), s);
    } else if (const size_t i = far_place(row, found); found) {
        far_cells_[i].set(size_t(col), s);
        if (far_cells_[i].empty()) {
            far_cells_.erase(far_cells_.begin() + long(i));
            far_rows_.erase(far_rows_.begin() + long(i));
        }
    } else if (!s.empty()) {
        PackedRow cells;
        cells.set(size_t(col), s);
        if (far_rows_.empty() && r < near_.size() + kNearRows) {
            if (r >= near_.capacity()) near_.reserve(grown_capacity(near_.capacity(), r + 1));
            near_.resize(r + 1);
            near_[r] = std::move(cells);
        } else {
            const size_t n = far_cells_.size();
            if (n == far_cells_.capacity() || n == far_rows_.capacity()) {
                // Both or neither: a failure of the second only leaves room unused.
                const size_t capacity = grown_capacity(far_cells_.capacity(), n + 1);
                far_rows_.reserve(capacity);
                far_cells_.reserve(capacity);
            }
            far_cells_.insert(far_cells_.begin() + long(i), std::move(cells));
            far_rows_.insert(far_rows_.begin() + long(i), int32_t(row));
        }
    }
    last_cell_ = {col, row};
    Changed(Prop::Cell);
}

void TStringGrid::DeleteRow(int r) {
    if (r < 0 || r >= rows_) return;
    // Handles and numbers move; no text is copied and nothing is allocated.
    size_t i = 0;
    if (size_t(r) < near_.size()) {
        near_.erase(near_.begin() + r);
    } else {
        bool found = false;
        i = far_place(r, found);
        if (found) {
            far_cells_.erase(far_cells_.begin() + long(i));
            far_rows_.erase(far_rows_.begin() + long(i));
        }
    }
    for (; i < far_rows_.size(); ++i)
        --far_rows_[i];
    far_hint_ = 0;
    --rows_;
    if (row_ >= rows_) row_ = std::max(rows_ - 1, 0);
    Changed(Prop::Grid);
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
