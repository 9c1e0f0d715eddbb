// Helpers of the input-window tests: typing slabs through the slabs window,
// reading tables and files, and watching which display lists a handler rebuilds.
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
#include "support/files.h"

namespace model_test {

// Types a slab with absolute corners into the slabs window and inserts it.
inline void InsertSlab(const std::array<const char*, 8>& corners, const char* div_x = "10",
                       const char* div_y = "10", const char* h = "10") {
    Form2->chkRelativaR->SetChecked(false);
    TLabeledEdit* fields[8] = {Form2->txtP1XR, Form2->txtP1YR, Form2->txtP2XR, Form2->txtP2YR,
                               Form2->txtP3XR, Form2->txtP3YR, Form2->txtP4XR, Form2->txtP4YR};
    for (int i = 0; i < 8; ++i)
        fields[i]->SetText(corners[size_t(i)]);
    Form2->txtDivP1P2->SetText(div_x);
    Form2->txtDivP2P3->SetText(div_y);
    Form2->txtEspessura->SetText(h);
    Form2->btInserir->Click();
}

// The slab (0, 0), (500, 0), (500, 150), (0, 150).
inline void InsertDefaultSlab(const char* div_x = "10", const char* div_y = "10") {
    InsertSlab({"0", "0", "500", "0", "500", "150", "0", "150"}, div_x, div_y);
}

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
