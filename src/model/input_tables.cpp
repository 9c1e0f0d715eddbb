#include "model/input_tables.h"

#include <algorithm>
#include <cstdint>

#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"

namespace {

constexpr double kBlock = 16; // the allocator's bookkeeping per allocation

// Bytes that n more rows take when each holds `values`: the texts too long to
// sit inside a cell (longer than the 15 characters a std::string holds in
// place) take storage of their own.
double row_bytes(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values) {
    double text = 0;
    for (const std::string& v : values)
        if (v.size() > 15) text += double(v.size() + 1) + kBlock;
    return rows_bytes(grid, n, double(n) * text);
}

} // namespace

double rows_bytes(const TStringGrid& grid, int64_t n, double text_bytes) {
    // Per row its cells; the row array is sized anew while the old one still exists.
    const double per_row =
        sizeof(std::vector<std::string>) + kBlock + double(grid.ColCount()) * sizeof(std::string);
    const double rows = double(grid.RowCount()) + double(n);
    return double(n) * per_row + rows * sizeof(std::vector<std::string>) + text_bytes;
}

bool rows_fit(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values) {
    // A table cannot count more rows than an int holds.
    if (n > int64_t(INT32_MAX) - grid.RowCount() || !FitsInMemory(row_bytes(grid, n, values))) {
        MessageDlg("Intervalo grande demais: as linhas não cabem na memória!!!", mtWarning,
                   mbOK | mbCancel, 0);
        return false;
    }
    return true;
}

int append_rows(TStringGrid& grid, int n, const std::vector<std::string>& values) {
    n = std::max(n, 0);
    if (!rows_fit(grid, n, values)) return -1;
    const int first = grid.RowCount() - 1;
    grid.SetRowCount(grid.RowCount() + n);
    return first;
}

bool append_numbered_rows(TStringGrid& grid, int64_t first, int64_t last,
                          const std::vector<std::string>& values) {
    if (last < first) return true;
    if (!rows_fit(grid, last - first + 1, values)) return false;
    // One resize for the whole range: a range over a large mesh stays linear.
    int row = grid.RowCount() - 1;
    grid.SetRowCount(grid.RowCount() + int(last - first + 1));
    for (int64_t n = first; n <= last; ++n, ++row) {
        grid.SetCells(0, row, IntToStr(n));
        for (size_t c = 0; c < values.size(); ++c)
            grid.SetCells(int(c) + 1, row, values[c]);
    }
    return true;
}

bool remove_selected_row(TStringGrid& grid, int first_col) {
    const int s = grid.Row();
    const int last = grid.RowCount() - 1; // the trailing blank row
    if (s < grid.FixedRows() || s >= last) return false;
    for (int i = s; i < last; ++i)
        for (int c = first_col; c < grid.ColCount(); ++c)
            grid.SetCells(c, i, grid.Cells(c, i + 1));
    grid.SetRowCount(grid.RowCount() - 1);
    return true;
}

void empty_table(TStringGrid& grid) {
    grid.SetRowCount(2);
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCells(c, 1, "");
}

std::string locale_decimal(const std::string& text_with_point) {
    std::string s = text_with_point;
    std::replace(s.begin(), s.end(), '.', DecimalSeparator());
    return s;
}

void set_header(TStringGrid& grid, const std::vector<std::string>& texts) {
    for (size_t c = 0; c < texts.size(); ++c)
        grid.SetCells(int(c), 0, texts[c]);
}

void setup_input_table(TStringGrid& grid, int cols, int col_width, int row_height) {
    grid.SetColCount(cols);
    grid.SetRowCount(2);
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetDefaultColWidth(col_width);
    grid.SetDefaultRowHeight(row_height);
    grid.RowSelect = true;
    grid.Editing = false;
}
