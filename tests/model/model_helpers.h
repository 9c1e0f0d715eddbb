// Helpers of the input-window tests: reading tables and watching which display
// lists a handler rebuilds; projects are built with support/builders.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/geometria.h"
#include "platform/controls.h"
#include "platform/gl/gl_recorder.h"
#include "support/builders.h"
#include "support/files.h"

namespace model_test {

// One row of a table, all columns.
inline std::vector<std::string> Row(const TStringGrid* grid, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid->ColCount(); ++c)
        cells.push_back(grid->Cells(c, row));
    return cells;
}

// Every data row (1 to RowCount - 2).
inline std::vector<std::vector<std::string>> DataRows(const TStringGrid* grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= grid->RowCount() - 2; ++r)
        rows.push_back(Row(grid, r));
    return rows;
}

// Column 0 of every data row.
inline std::vector<std::string> Numbers(const TStringGrid* grid) {
    std::vector<std::string> n;
    for (int r = 1; r <= grid->RowCount() - 2; ++r)
        n.push_back(grid->Cells(0, r));
    return n;
}

inline std::vector<std::string> Seq(int first, int last) {
    std::vector<std::string> n;
    for (int i = first; i <= last; ++i)
        n.push_back(std::to_string(i));
    return n;
}

// True when the trailing row of the table is blank.
inline bool TrailingRowBlank(const TStringGrid* grid) {
    for (int c = 0; c < grid->ColCount(); ++c)
        if (!grid->Cells(c, grid->RowCount() - 1).empty()) return false;
    return true;
}

// What a handler did to the plate view, from the recorded GL calls.
inline bool Compiled(const tgl::GlRecorder& rec, tgl::GLuint list) {
    return std::any_of(rec.calls.begin(), rec.calls.end(), [&](const tgl::GlCall& c) {
        return c.name == "glNewList" && !c.args.empty() && c.args[0] == double(list);
    });
}
inline bool Repainted(const tgl::GlRecorder& rec) {
    return std::any_of(rec.calls.begin(), rec.calls.end(),
                       [](const tgl::GlCall& c) { return c.name == "glClear"; });
}

} // namespace model_test
