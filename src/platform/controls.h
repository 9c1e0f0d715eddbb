// The toolkit layer: LCL-like forms and controls in plain C++.
//
// Every control holds its own state (text, cells, checked, items, position,
// visible, enabled, place in design pixels at 120 ppi) and raises its events as
// std::function handlers taking the sender. A form works with no backend at
// all; a desktop backend attaches a peer to each control, mirrors the state into
// real widgets (every setter calls Changed) and turns user input into the same
// calls the tests make (SetText, Click, SetChecked, SelectRow, ...).
//
// Events raised by code, the rules the windows are written for:
//   - setting an edit's (or labelled edit's, memo's) text raises OnChange
//     when the text differs;
//   - setting a check box's or radio button's Checked raises OnChange and then
//     OnClick when the state differs (a radio button that becomes checked
//     unchecks its siblings, which raise OnChange only);
//   - setting a combo box's ItemIndex or Text raises nothing; the user's choice
//     (UserSelect / UserType) raises OnChange (and OnSelect);
//   - setting a page control's ActivePageIndex raises nothing; the user's
//     change of tab (UserSelectPage) raises OnChange;
//   - setting a track bar's Position raises OnChange when it differs.
//
// Errors: an exception (EConvertError, EInOutError, ...) thrown by a handler
// ends that handler. The outermost event in progress catches it and shows the
// standard error box with its text; whatever the handler did before the throw
// stays. Events raised from inside a handler (by code) let the error pass up
// to the outermost one, so the whole chain of handlers ends, as on the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

class TObject {
  public:
    virtual ~TObject() = default;
};

class TControl;
class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state: a set of flags.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
};
using TShiftState = unsigned;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& CloseAction)>;

// Runs one event handler. The outermost event catches any error of the
// handler chain and shows the standard error box; nested events (raised by
// code inside a handler) let it pass up. Returns false when an error ended it.
bool DispatchEvent(const std::function<void()>& handler);
// Raises a notify event when it is set.
void Raise(const TNotifyEvent& event, TObject* sender);
// True while some event handler runs.
bool InEvent();

// ---------------------------------------------------------------- colours, fonts

// 0x00BBGGRR as on the desktop toolkit. System colours have the top bit set
// and are resolved by the backend.
using TColor = uint32_t;
constexpr TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t Red(TColor c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t Green(TColor c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t Blue(TColor c) {
    return uint8_t((c >> 16) & 0xFF);
}
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clNavy = 0x800000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clSystem = 0x80000000u;
constexpr TColor clDefault = 0x20000000u;
constexpr TColor clBtnFace = clSystem | 15;  // face of buttons and windows
constexpr TColor clGrayText = clSystem | 17; // disabled (grey) text
constexpr TColor clWindow = clSystem | 5;
constexpr TColor clWindowText = clSystem | 8;
constexpr bool IsSystemColor(TColor c) {
    return (c & clSystem) != 0;
}
// A plain RGB value for a system colour (the headless palette; the desktop
// backend uses its own palette).
TColor ColorToRGB(TColor c);

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using TFontStyles = unsigned;

struct TFont {
    std::string Name = "default";
    int Size = 0;   // points; 0 = the toolkit's default
    int Height = 0; // pixels at the design density, when the layout gives pixels; 0 = from Size
    TFontStyles Style = 0;
    TColor Color = clDefault;
    bool operator==(const TFont&) const = default;
};

enum TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    bool operator==(const TPen&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};
inline TPoint Point(int x, int y) {
    return TPoint{x, y};
}

// ---------------------------------------------------------------- peers

// What changed in a control, for the peer that mirrors it.
enum class Prop {
    Bounds,
    Visible,
    Enabled,
    Caption,
    Text,
    Font,
    Color,
    Checked,
    Items,     // combo items, memo lines, menu entries
    ItemIndex, // combo selection
    Cells,     // grid cells (all of them)
    Cell,      // grid: one cell (see TStringGrid::LastCell)
    Grid,      // grid shape: row/column counts, fixed rows, widths
    Row,       // grid selection
    Position,  // track bar position, range
    ActivePage,
    Canvas,     // image drawing record
    Invalidate, // drawing control: repaint requested
    Caption2,   // labelled edit: label text / position / font
    LinesAppended,
};

class ControlPeer {
  public:
    virtual ~ControlPeer() = default;
    virtual void Changed(TControl& control, Prop what) = 0;
    // The control is being destroyed (called from ~TControl, so only its
    // identity is still valid): the peer must let go of it.
    virtual void Destroyed(TControl& /*control*/) {}
};

// ---------------------------------------------------------------- strings

// A list of texts whose changes are reported to its owner.
class TStrings {
  public:
    explicit TStrings(std::function<void(Prop)> on_change = {})
        : on_change_(std::move(on_change)) {}
    int Count() const { return int(items_.size()); }
    const std::string& operator[](int i) const { return items_.at(size_t(i)); }
    const std::string& Strings(int i) const { return items_.at(size_t(i)); }
    void SetStrings(int i, const std::string& s);
    int Add(const std::string& s);
    void Insert(int i, const std::string& s);
    void Delete(int i);
    void Clear();
    int IndexOf(const std::string& s) const;
    // All lines joined, each followed by a line end.
    std::string Text() const;
    void Assign(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }

  private:
    std::vector<std::string> items_;
    std::function<void(Prop)> on_change_;
    void changed(Prop p) {
        if (on_change_) on_change_(p);
    }
};

// ---------------------------------------------------------------- controls

class TControl : public TObject {
  public:
    TControl(TWinControl* parent, std::string name);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    TWinControl* Parent() const { return parent_; }
    // The form the control sits on (itself for a form).
    TForm* OwnerForm();

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& s) { hint_ = s; }

    TNotifyEvent OnClick;
    // The user's click (or a test's). Controls with a state (check box, radio
    // button) change it first, as a click would.
    virtual void Click();

    ControlPeer* Peer() const { return peer_; }
    void SetPeer(ControlPeer* p) { peer_ = p; }

  protected:
    void Changed(Prop what) {
        if (peer_) peer_->Changed(*this, what);
    }

  private:
    std::string name_;
    TWinControl* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clDefault;
    std::string hint_;
    ControlPeer* peer_ = nullptr;
};

// A control that holds others; it owns them and keeps them in creation order.
class TWinControl : public TControl {
  public:
    TWinControl(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}
    const std::vector<TControl*>& Controls() const { return children_; }

    // Creates a child control owned by this one:
    //   btInserir = Create<TButton>("btInserir", 608, 120, 71, 31);
    template <class T, class... Args>
    T* Create(std::string name, int left, int top, int width, int height, Args&&... args) {
        auto owned = std::make_unique<T>(this, std::move(name), std::forward<Args>(args)...);
        T* raw = owned.get();
        raw->SetBounds(left, top, width, height);
        owned_.push_back(std::move(owned));
        return raw;
    }
    void AddChild(TControl* c) { children_.push_back(c); }
    void RemoveChild(TControl* c);

  private:
    std::vector<TControl*> children_;
    std::vector<std::unique_ptr<TControl>> owned_;
};

class TLabel : public TControl {
  public:
    using TControl::TControl;
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    TAlignment Alignment = taLeftJustify;
    bool AutoSize = true;
};

class TButton : public TControl {
  public:
    using TControl::TControl;
};

class TEdit : public TControl {
  public:
    using TControl::TControl;
    const std::string& Text() const { return text_; }
    // Raises OnChange when the text differs, whoever sets it.
    void SetText(const std::string& s);
    TNotifyEvent OnChange;
    bool ReadOnly = false;

  private:
    std::string text_;
};

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// An edit with its own caption beside it (EditLabel).
class TLabeledEdit : public TEdit {
  public:
    using TEdit::TEdit;
    const std::string& LabelCaption() const { return label_caption_; }
    void SetLabelCaption(const std::string& s);
    TLabelPosition LabelPosition() const { return label_position_; }
    void SetLabelPosition(TLabelPosition p);
    int LabelSpacing = 3;
    // The font of the caption beside the edit (the edit's text takes Font()).
    const TFont& LabelFont() const { return label_font_; }
    void SetLabelFont(const TFont& f);

  private:
    std::string label_caption_;
    TLabelPosition label_position_ = lpAbove;
    TFont label_font_;
};

class TCheckBox : public TControl {
  public:
    using TControl::TControl;
    bool Checked() const { return checked_; }
    // When the state differs: OnChange, then OnClick.
    virtual void SetChecked(bool v);
    // A user's click toggles the state.
    void Click() override;
    TNotifyEvent OnChange;

  protected:
    void SetCheckedSilently(bool v);

  private:
    bool checked_ = false;
};

// Radio buttons with the same parent form one group: checking one unchecks
// the others.
class TRadioButton : public TCheckBox {
  public:
    using TCheckBox::TCheckBox;
    void SetChecked(bool v) override;
    // A user's click checks it (a click on a checked one changes nothing).
    void Click() override;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl {
  public:
    TComboBox(TWinControl* parent, std::string name);
    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }
    int ItemIndex() const { return item_index_; }
    // Raises nothing. Sets Text to the item (or "" for -1).
    void SetItemIndex(int i);
    const std::string& Text() const { return text_; }
    // Raises nothing; ItemIndex follows the text (index of the equal item or -1).
    void SetText(const std::string& s);
    void Clear(); // items and text
    TComboBoxStyle Style = csDropDown;

    // The user's choice of an item: ItemIndex and Text, then OnChange and OnSelect.
    void UserSelect(int i);
    // The user's typing (editable list): Text and ItemIndex, then OnChange.
    void UserType(const std::string& s);
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;

  private:
    TStrings items_;
    int item_index_ = -1;
    std::string text_;
};

class TMemo : public TControl {
  public:
    TMemo(TWinControl* parent, std::string name);
    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoVertical, ssAutoBoth };
    TScrollStyle ScrollBars = ssAutoVertical;
    bool ReadOnly = false;
    TNotifyEvent OnChange;

  private:
    TStrings lines_;
};

class TGroupBox : public TWinControl {
  public:
    using TWinControl::TWinControl;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
class TPanel : public TWinControl {
  public:
    using TWinControl::TWinControl;
    TPanelBevel BevelOuter = bvRaised;
    TPanelBevel BevelInner = bvNone;
};

class TTabSheet : public TWinControl {
  public:
    using TWinControl::TWinControl;
};

class TPageControl : public TWinControl {
  public:
    using TWinControl::TWinControl;
    // Pages are the TTabSheet children, in creation order.
    int PageCount() const;
    TTabSheet* Pages(int i) const;
    int ActivePageIndex() const { return active_; }
    TTabSheet* ActivePage() const { return Pages(active_); }
    // Raises nothing.
    void SetActivePageIndex(int i);
    // The user's change of tab: the new page, then OnChange.
    void UserSelectPage(int i);
    TNotifyEvent OnChange;

  private:
    int active_ = 0;
};

class TTrackBar : public TControl {
  public:
    using TControl::TControl;
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetRange(int min, int max);
    // Clamped to the range; raises OnChange when it differs.
    void SetPosition(int v);
    int Frequency = 1;
    TNotifyEvent OnChange;

  private:
    int min_ = 0, max_ = 10, position_ = 0;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };
class TShape : public TControl {
  public:
    using TControl::TControl;
    const TBrush& Brush() const { return brush_; }
    void SetBrushColor(TColor c);
    TPen Pen;
    TShapeType Shape = stRectangle;

  private:
    TBrush brush_;
};

// A recorded drawing operation of an image canvas.
struct CanvasOp {
    enum Kind { FillRect, Polygon, Ellipse, TextOut, Rectangle } kind = FillRect;
    std::vector<TPoint> points; // FillRect/Ellipse/Rectangle: two corners; Polygon: vertices;
                                // TextOut: the top-left corner
    std::string text;
    TPen pen;
    TBrush brush;
    TFont font;
};

class TImage;

// The canvas of an image: records what is drawn, in order. Clear forgets the
// record (the image is blank again).
class TCanvas {
  public:
    explicit TCanvas(std::function<void()> on_change = {}) : on_change_(std::move(on_change)) {}
    TBrush Brush;
    TPen Pen;
    TFont Font;
    void Clear();
    void FillRect(int x1, int y1, int x2, int y2);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Polygon(const std::vector<TPoint>& points);
    void Ellipse(int x1, int y1, int x2, int y2);
    void TextOut(int x, int y, const std::string& text);
    const std::vector<CanvasOp>& Ops() const { return ops_; }

  private:
    std::vector<CanvasOp> ops_;
    std::function<void()> on_change_;
    void add(CanvasOp op);
};

class TImage : public TControl {
  public:
    TImage(TWinControl* parent, std::string name);
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }
    bool Proportional = false;
    bool Center = false;
    bool Stretch = false;
    // A picture file shown by the image (About window), if any.
    std::string PictureFile;

  private:
    TCanvas canvas_;
};

// A string grid. Cells are addressed column first, Cells(col, row), as on the
// desktop toolkit. Growing RowCount or ColCount adds empty cells; shrinking
// drops them.
//
// A row holds only its non-empty cells, packed: a row of empty cells is one
// pointer-sized handle and no allocation, a row whose texts are short sits
// inside its handle, and any other row is one heap block with its texts one
// after the other. So a table read from a file takes a small multiple of the
// file's bytes, however its rows are shaped.
class TStringGrid : public TControl {
  public:
    TStringGrid(TWinControl* parent, std::string name);
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // A shape whose cells cannot be allocated raises std::bad_alloc and leaves
    // the grid as it was: counts, cells and selection.
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedRows() const { return fixed_rows_; }
    int FixedCols() const { return fixed_cols_; }
    void SetFixedRows(int n);
    void SetFixedCols(int n);
    int DefaultColWidth() const { return col_width_; }
    int DefaultRowHeight() const { return row_height_; }
    void SetDefaultColWidth(int w);
    void SetDefaultRowHeight(int h);

    // Out-of-range reads give an empty text; out-of-range writes are ignored.
    // A text that cannot be stored raises std::bad_alloc and leaves the row as
    // it was.
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& s);

    // Removes row r: the rows below it move up by one, and RowCount is one
    // less. Out of range: nothing changes.
    void DeleteRow(int r);

    // The selected row (whole rows are selected).
    int Row() const { return row_; }
    void SetRow(int r);
    // The user's click on a row: selects it, then OnClick.
    void SelectRow(int r);
    bool RowSelect = true;
    bool Editing = false;

    // The cell that the last Prop::Cell change was about.
    std::pair<int, int> LastCell() const { return last_cell_; }

    // Memory, in bytes as the C library's allocator counts them (its
    // bookkeeping included), that `n` more rows holding a cell, each after
    // the last that does, add to the row array, grown as a table filled row
    // by row grows it; 0 when the rows fit in the array as it is. A row that
    // holds nothing past the last that does takes no place.
    double RowArrayBytes(int64_t n) const;
    // Memory that one row holding `texts` in columns 0, 1, ... takes beyond
    // its place in the row array (0 when its texts fit in the handle).
    static size_t RowTextBytes(const std::vector<std::string>& texts);
    // The handle of a row in the row array.
    static constexpr size_t kRowHandleBytes = sizeof(std::uintptr_t);

  private:
    // The non-empty cells of a row, in column order, each as the columns it
    // skips, its length (both as base-128 varints) and its bytes. Up to
    // sizeof(uintptr_t) - 1 such bytes sit in the handle itself (bit 0 set,
    // their count in bits 1 to 3); more go to a heap block that starts with
    // their count. No cell at all: the handle is 0.
    class PackedRow {
      public:
        PackedRow() = default;
        PackedRow(PackedRow&& o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
        PackedRow& operator=(PackedRow&& o) noexcept;
        PackedRow(const PackedRow&) = delete;
        PackedRow& operator=(const PackedRow&) = delete;
        ~PackedRow() { release(); }
        std::string get(size_t col) const;
        // Strong guarantee: a failed allocation leaves the row as it was.
        void set(size_t col, const std::string& text);
        // Drops the cells from column `cols` on, in place (never allocates).
        void keep_columns(size_t cols) noexcept;
        bool empty() const noexcept { return bits_ == 0; }

      private:
        std::uintptr_t bits_ = 0;
        void release() noexcept;
        // The packed cells: their bytes (copied to `buf` when they sit in
        // the handle) and their count.
        size_t packed(const unsigned char*& data, unsigned char* buf) const;
        void store(const std::string& packed);
    };
    static_assert(sizeof(PackedRow) == kRowHandleBytes);

    int cols_ = 5, rows_ = 5, fixed_rows_ = 1, fixed_cols_ = 1;
    int col_width_ = 64, row_height_ = 24;
    int row_ = 1;
    // The rows up to the last that holds a cell, or a few past it, are an
    // array by row number (an empty row there a null handle, 8 bytes); a row
    // that gains a cell further on than that goes with its number to a list
    // of rows far out, in ascending order, as every later one does. Rows that
    // hold nothing past them cost nothing, however many: a table of a million
    // empty rows is an array of one. A far row is never in the array's reach.
    std::vector<PackedRow> near_;
    std::vector<int32_t> far_rows_;
    std::vector<PackedRow> far_cells_;
    mutable size_t far_hint_ = 0; // where the last look-up ended: rows read in order find it
    std::pair<int, int> last_cell_{0, 0};
    void resize(int rows, int cols);
    // The index of far row r, or where it would go (`found` false).
    size_t far_place(int r, bool& found) const;
    // Drops the far rows left without a cell.
    void drop_empty_far_rows() noexcept;
    static size_t grown_capacity(size_t capacity, size_t rows);
};

// The OpenGL drawing control. Its GL work happens in the handlers; the backend
// provides the context and presents the frame.
class TOpenGLControl : public TControl {
  public:
    using TControl::TControl;
    TNotifyEvent OnPaint;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    // Asks for a repaint (coalesced by the backend; counted headless).
    void Invalidate();
    int InvalidateCount() const { return invalidates_; }
    // Makes the control's GL context current for work outside the paint event;
    // false when there is none (headless).
    bool MakeCurrent();
    void SwapBuffers();
    // Runs the paint event now (the backend's paint, or a test's).
    void Paint();
    // True while the paint event runs.
    bool Painting() const { return painting_ > 0; }
    // The user's mouse, in pixels from the control's top-left corner.
    void MouseDown(TMouseButton b, TShiftState s, int x, int y);
    void MouseMove(TShiftState s, int x, int y);
    void MouseUp(TMouseButton b, TShiftState s, int x, int y);

    // The backend's context operations.
    struct GLContext {
        virtual ~GLContext() = default;
        virtual bool MakeCurrent() = 0;
        virtual void SwapBuffers() = 0;
    };
    void SetContext(GLContext* c) { context_ = c; }

  private:
    int invalidates_ = 0;
    int painting_ = 0;
    GLContext* context_ = nullptr;
};

// ---------------------------------------------------------------- menus

class TMenuItem : public TObject {
  public:
    explicit TMenuItem(std::string name, std::string caption = {})
        : name_(std::move(name)), caption_(std::move(caption)) {}
    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s) { caption_ = s; }
    TMenuItem* Add(std::string name, std::string caption);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(size_t(i)).get(); }
    TNotifyEvent OnClick;
    void Click();
    bool Enabled = true;
    bool Visible = true;

  private:
    std::string name_;
    std::string caption_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TMainMenu : public TMenuItem {
  public:
    using TMenuItem::TMenuItem;
};

// ---------------------------------------------------------------- file dialogs

class TFileDialog : public TObject {
  public:
    std::string FileName;
    std::string Filter; // "Texto|*.txt|Todos|*"
    std::string DefaultExt;
    std::string InitialDir;
    std::string Title;
};
class TOpenDialog : public TFileDialog {
  public:
    bool Execute() { return Dialogs().FileDialog(*this, false); }
};
class TSaveDialog : public TFileDialog {
  public:
    bool Execute() { return Dialogs().FileDialog(*this, true); }
};

// ---------------------------------------------------------------- forms

enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

class TForm : public TWinControl {
  public:
    explicit TForm(std::string name);
    void SetVisible(bool v) override;
    // Shows the form without blocking and brings it forward; raises OnShow
    // when it was hidden.
    void BringToFront();
    // Shows the form modally: raises OnShow and returns when it is closed (the
    // headless backend returns at once, leaving the form shown).
    int ShowModal();
    bool Modal() const { return modal_; }
    // Closes the form as the user's close button does: OnClose with caHide,
    // then hides it unless the handler chose caNone.
    void Close();

    TNotifyEvent OnShow;
    TCloseEvent OnClose;
    TNotifyEvent OnCreate;
    TPosition Position = poScreenCenter;
    TBorderStyle BorderStyle = bsSingle;
    // Fixed size: the minimum and maximum equal the size.
    bool FixedSize = true;
    TMainMenu* Menu() const { return menu_.get(); }
    TMainMenu* CreateMenu(std::string name);

  private:
    bool modal_ = false;
    std::unique_ptr<TMainMenu> menu_;
};

// ---------------------------------------------------------------- application

// What a desktop backend provides. The headless backend does nothing.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual void FormCreated(TForm& form) = 0; // attach peers to the form and its controls
    virtual void ShowForm(TForm& form) = 0;
    virtual void HideForm(TForm& form) = 0;
    virtual void BringToFront(TForm& form) = 0;
    virtual int RunModal(TForm& form) = 0; // returns when the form is hidden
    virtual void ProcessMessages() = 0;
    virtual void Run(TForm& main_form) = 0; // returns when the main form closes
    virtual void Invalidate(TOpenGLControl& c) = 0;
};

class TApplication : public TObject {
  public:
    bool Scaled = true;
    void Initialize() {}
    // Registers a window created by the program; the first one is the main form.
    template <class T> void CreateForm(T*& ref) {
        ref = new T();
        forms_.emplace_back(ref);
        if (!main_form_) main_form_ = ref;
        if (backend_) backend_->FormCreated(*ref);
    }
    // Adopts a form created elsewhere (tests); the application owns it then.
    void AddForm(TForm* form);
    TForm* MainForm() const { return main_form_; }
    void Run();
    void ProcessMessages();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // The standard error box for an error that ended a handler.
    void ShowException(const std::string& message);
    // Destroys every form (tests, end of the run).
    void DestroyForms();

    Backend* GetBackend() const { return backend_; }
    void SetBackend(Backend* b) { backend_ = b; }

  private:
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
    Backend* backend_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;
