// The string grid: a table view over a model that reads the grid's cells, so
// the widget never holds a copy of them. Row 0 (the fixed row) is the view's
// horizontal header and a fixed column its vertical header; whole rows are
// selected and, unless the grid allows editing, cells are not edited in place.
//
// The view keeps some bytes for every row it knows (its header's sections),
// so it is told of the rows as it comes to show them: the first 65,536 at
// once, more when it scrolls to the end of those it has (each time as many
// again) or when the selected row lies beyond them. A table of millions of
// empty rows read from a file thus costs the window what has been shown.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

#include "platform/qt/internal.h"

namespace tqt {
namespace {

// The model counts rows and columns as they were last applied, so the view
// learns every change of shape through the model's signals.
class GridModel : public QAbstractTableModel {
    static constexpr int kFirstRows = 1 << 16; // rows the view knows before it asks for more

  public:
    explicit GridModel(TStringGrid* grid) : grid_(grid) {
        Measure(rows_, cols_, hr_, hc_);
        rows_ = std::min(rows_, kFirstRows);
    }
    void Forget() { grid_ = nullptr; }
    std::function<void(int col, int row, const std::string&)> on_edit;

    int header_rows() const { return hr_; }
    int header_cols() const { return hc_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && grid_ && rows_ < grid_rows();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid() && grid_) ShowRows(rows_ + std::max(kFirstRows, rows_));
    }
    // Makes the view know the grid's rows up to `rows` (of the view's own,
    // the header rows aside), as far as the grid has them.
    void ShowRows(int rows) {
        rows = std::min(rows, grid_rows());
        if (rows <= rows_) return;
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : cols_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!grid_ || !index.isValid()) return {};
        int col = index.column() + hc_, row = index.row() + hr_;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(grid_->Cells(col, row));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // Fixed rows and columns beyond the headers keep the face colour.
            if (row < grid_->FixedRows() || col < grid_->FixedCols())
                return QApplication::palette().color(QPalette::Button);
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (!grid_) return {};
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal)
            return hr_ ? QString::fromStdString(grid_->Cells(section + hc_, 0)) : QString();
        return hc_ ? QString::fromStdString(grid_->Cells(0, section + hr_)) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!grid_ || !index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_->Editing) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!grid_ || role != Qt::EditRole || !index.isValid()) return false;
        if (on_edit)
            on_edit(index.column() + hc_, index.row() + hr_, value.toString().toStdString());
        return true;
    }

    // The grid's shape changed: tell the view as inserted or removed rows and
    // columns (cheap for a table that grows one row at a time), or reset it
    // when the fixed rows or columns changed.
    void Reshape() {
        if (!grid_) return;
        int rows, cols, hr, hc;
        Measure(rows, cols, hr, hc);
        if (hr != hr_ || hc != hc_) {
            beginResetModel();
            rows_ = std::min(rows, kFirstRows), cols_ = cols, hr_ = hr, hc_ = hc;
            endResetModel();
            return;
        }
        if (cols > cols_) {
            beginInsertColumns({}, cols_, cols - 1);
            cols_ = cols;
            endInsertColumns();
        } else if (cols < cols_) {
            beginRemoveColumns({}, cols, cols_ - 1);
            cols_ = cols;
            endRemoveColumns();
        }
        // As many rows as the view knew, or the first ones.
        rows = std::min(rows, std::max(rows_, kFirstRows));
        if (rows > rows_) {
            beginInsertRows({}, rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows({}, rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        // Texts of rows that stayed may be new (a shrink drops cells).
        AllChanged();
    }
    void AllChanged() {
        if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
        if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    void CellChanged(int col, int row) {
        int r = row - hr_, c = col - hc_;
        if (row < hr_) {
            if (c >= 0 && c < cols_) emit headerDataChanged(Qt::Horizontal, c, c);
        } else if (col < hc_) {
            if (r >= 0 && r < rows_) emit headerDataChanged(Qt::Vertical, r, r);
        } else if (r >= 0 && r < rows_ && c >= 0 && c < cols_) {
            emit dataChanged(index(r, c), index(r, c));
        }
    }

  private:
    void Measure(int& rows, int& cols, int& hr, int& hc) const {
        hr = grid_->FixedRows() > 0 && grid_->RowCount() > 0 ? 1 : 0;
        hc = grid_->FixedCols() > 0 && grid_->ColCount() > 0 ? 1 : 0;
        rows = std::max(0, grid_->RowCount() - hr);
        cols = std::max(0, grid_->ColCount() - hc);
    }
    // The rows of the grid the view may show, known to it or not.
    int grid_rows() const { return std::max(0, grid_->RowCount() - hr_); }
    TStringGrid* grid_;
    int rows_ = 0, cols_ = 0, hr_ = 0, hc_ = 0;
};

class GridPeer : public Peer {
  public:
    GridPeer(QtBackend& b, TStringGrid& g) : Peer(b, g), grid_(g) {}
    ~GridPeer() override {
        if (model_) model_->Forget();
    }
    void Build(QWidget* parent) override {
        view_ = new QTableView(parent);
        model_ = new GridModel(&grid_);
        model_->setParent(view_);
        model_->on_edit = Guarded([this](int col, int row, const std::string& text) {
            User([this, col, row, text] { grid_.SetCells(col, row, text); });
        });
        view_->setModel(model_);
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->setSelectionMode(QAbstractItemView::SingleSelection);
        view_->setWordWrap(false);
        view_->setTextElideMode(Qt::ElideNone);
        view_->setCornerButtonEnabled(false);
        for (QHeaderView* h : {view_->horizontalHeader(), view_->verticalHeader()}) {
            h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            h->setHighlightSections(false);
            h->setSectionsClickable(false);
            h->setMinimumSectionSize(1);
            h->setSectionResizeMode(QHeaderView::Fixed);
        }
        // A click on a row: the layer selects it and raises the grid's click.
        QObject::connect(view_, &QTableView::clicked, guard_.get(), [this](const QModelIndex& i) {
            if (!i.isValid()) return;
            int row = i.row() + model_->header_rows();
            User([this, row] { grid_.SelectRow(row); });
        });
        // The keyboard moves the selection without a click.
        QObject::connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged,
                         guard_.get(), [this](const QModelIndex& current, const QModelIndex&) {
                             if (!current.isValid()) return;
                             int row = current.row() + model_->header_rows();
                             if (row != grid_.Row()) User([this, row] { grid_.SetRow(row); });
                         });
        SetWidget(view_);
    }
    void ApplyAll() override {
        Peer::ApplyAll();
        Applying scope(applying_);
        ApplyShape();
    }
    void Apply(Prop what) override {
        switch (what) {
        case Prop::Grid:
            ApplyShape();
            break;
        case Prop::Cells:
            model_->AllChanged();
            break;
        case Prop::Cell: {
            auto [col, row] = grid_.LastCell();
            model_->CellChanged(col, row);
            break;
        }
        case Prop::Row:
            ApplyRow();
            break;
        default:
            Peer::Apply(what);
        }
    }
    void Refresh() override {
        view_->setEditTriggers(grid_.Editing ? QAbstractItemView::DoubleClicked |
                                                   QAbstractItemView::EditKeyPressed |
                                                   QAbstractItemView::AnyKeyPressed
                                             : QAbstractItemView::NoEditTriggers);
    }
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

  protected:
    void Resync() override { ApplyRow(); }

  private:
    void ApplyShape() {
        model_->Reshape();
        int w = backend_.Px(grid_.DefaultColWidth());
        int h = backend_.Px(grid_.DefaultRowHeight());
        QHeaderView* top = view_->horizontalHeader();
        QHeaderView* side = view_->verticalHeader();
        top->setVisible(model_->header_rows() > 0);
        side->setVisible(model_->header_cols() > 0);
        top->setFixedHeight(h);
        side->setFixedWidth(w);
        if (w != col_width_) {
            top->setDefaultSectionSize(w);
            for (int i = 0; i < top->count(); ++i)
                top->resizeSection(i, w);
            col_width_ = w;
        }
        if (h != row_height_) {
            side->setDefaultSectionSize(h);
            for (int i = 0; i < side->count(); ++i)
                side->resizeSection(i, h);
            row_height_ = h;
        }
        ApplyRow();
    }
    void ApplyRow() {
        // Not blocked: the view follows its selection model through its
        // signals; the echo to the layer is stopped by applying_.
        QItemSelectionModel* sel = view_->selectionModel();
        int r = grid_.Row() - model_->header_rows();
        if (grid_.Row() >= grid_.FixedRows() && r >= 0) model_->ShowRows(r + 1);
        if (grid_.Row() >= grid_.FixedRows() && r >= 0 && r < model_->rowCount() &&
            model_->columnCount() > 0) {
            QModelIndex i = model_->index(r, 0);
            sel->setCurrentIndex(i,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view_->scrollTo(i);
        } else {
            sel->clear();
        }
    }
    TStringGrid& grid_;
    QTableView* view_ = nullptr;
    GridModel* model_ = nullptr;
    int col_width_ = -1, row_height_ = -1;
};

} // namespace

std::unique_ptr<Peer> MakeGridPeer(QtBackend& b, TStringGrid& g) {
    return std::make_unique<GridPeer>(b, g);
}

} // namespace tqt
