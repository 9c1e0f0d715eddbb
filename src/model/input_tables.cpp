#include "model/input_tables.h"

#include <algorithm>
#include <cstdint>

#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"

namespace {

// The longest number column 0 takes: an int as IntToStr writes it.
const std::string kLongestNumber = "-2147483648";

// Heap bytes per byte of a row line, at most. A row holds its non-empty cells
// packed (TStringGrid): per cell a byte for the columns skipped (tables have
// fewer than 128 columns), its length, its text; up to 7 such bytes sit in
// the row's handle, and more take a heap block of at least 32 bytes. Every
// non-empty cell of a line costs the line its text and, with more than one
// cell, a "*" before it, and the line ends in "\n": so a line of L bytes packs
// to at most 1.5 L + 2 bytes, and no line of fewer than 7 bytes ("abcdef\n":
// one cell of 6 bytes, 8 packed) needs a block. The 32 bytes of that line's
// block are the most per byte; longer lines take some 1.5 bytes per byte.
constexpr double kHeapPerLineByte = 32.0 / 7;

} // namespace

double rows_bytes(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values) {
    std::vector<std::string> row = {kLongestNumber};
    row.insert(row.end(), values.begin(), values.end());
    return grid.RowArrayBytes(n) + double(n) * double(TStringGrid::RowTextBytes(row));
}

double lines_bytes(const TStringGrid& grid, int64_t n, int64_t bytes) {
    return grid.RowArrayBytes(n) + kHeapPerLineByte * double(bytes);
}

bool rows_fit(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values) {
    // A table cannot count more rows than an int holds.
    if (n > int64_t(INT32_MAX) - grid.RowCount() || !FitsInMemory(rows_bytes(grid, n, values))) {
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
    if (first_col == 0) {
        grid.DeleteRow(s);
        return true;
    }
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
