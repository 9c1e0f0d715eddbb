// Operations shared by the input tables of the windows. Every input table has
// the header row 0 and ends with one trailing blank row, so its data rows are 1
// to RowCount - 2 and RowCount 2 is an empty table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

// Bytes that n more rows of the table take at most, each holding a number or
// a name of up to 11 characters in column 0 and `values` in the columns after
// it (as the windows insert them).
double rows_bytes(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values = {});

// True when n more rows, holding `values` (the longest texts of a row), fit
// the table: its row count stays an int and their storage fits in memory.
// Otherwise a warning box says so and the answer is false.
bool rows_fit(const TStringGrid& grid, int64_t n, const std::vector<std::string>& values = {});

// Bytes that n more rows of the table take at most when they are read from n
// row lines of a project file that hold `bytes` bytes together, line ends
// included (split as split_row splits them): some 8 bytes per row and 4.6 per
// byte of the lines, whatever their shape.
double lines_bytes(const TStringGrid& grid, int64_t n, int64_t bytes);

// Grows the table by n rows (n >= 0). The former trailing blank row becomes the
// first new data row, whose number is returned; a new blank row ends the table.
// Rows that do not fit (rows_fit, with its box) are refused: -1, table unchanged.
int append_rows(TStringGrid& grid, int n, const std::vector<std::string>& values = {});

// Appends one row per number from `first` to `last` (none when last < first):
// the number in column 0, then `values` in columns 1, 2, ... A range whose rows
// do not fit is refused as a whole (false, with the box of rows_fit).
bool append_numbered_rows(TStringGrid& grid, int64_t first, int64_t last,
                          const std::vector<std::string>& values);

// Removes the selected data row: every row below it moves up by one in the
// columns from `first_col` on, and the last row goes. With the trailing blank
// row (or the header) selected nothing changes. True when a row went.
bool remove_selected_row(TStringGrid& grid, int first_col = 0);

// Empties the table: RowCount 2 and the cells of row 1 blank; row 0 stays.
void empty_table(TStringGrid& grid);

// A decimal text written with the locale's separator: "0.2" gives "0,2" when
// the separator is a comma.
std::string locale_decimal(const std::string& text_with_point);

// Writes the header texts into row 0, one per column.
void set_header(TStringGrid& grid, const std::vector<std::string>& texts);

// The input tables' common shape: `cols` columns, RowCount 2, one fixed header
// row, no fixed column, whole-row selection, not editable in place.
void setup_input_table(TStringGrid& grid, int cols, int col_width, int row_height);
