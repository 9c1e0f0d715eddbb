// Operations shared by the input tables: what the rows a window inserts take
// against the estimate that refuses a range too large.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/input_tables.h"
#include "platform/controls.h"
#include "support/heap.h"

namespace {

struct TableForm : TForm {
    TableForm() : TForm("TableForm") {}
};

// The rows of a numbered range (a number, then the value texts, as the
// windows insert them) take, as the C library counts them, no more than
// rows_bytes says, the estimate that rows_fit checks, and not much less for
// the windows' own shapes. A smaller estimate would let a range take memory
// the machine does not have, a larger one refuse ranges that fit.
TEST(InputTables, RangeOfRowsTakesNoMoreThanItsEstimate) {
    if (!heap_is_measured) GTEST_SKIP() << "the address sanitizer's allocator is not measured";
    TableForm form;
    auto* grid = form.Create<TStringGrid>("Grid", 0, 0, 1, 1);
    constexpr int n = 100'000;
    const struct Shape {
        int64_t first; // the first number of the range
        int cols;
        std::vector<std::string> values;
        double looseness; // the most the estimate may exceed what the rows take
    } shapes[] = {
        {0, 4, {"-10", "0", "0"}, 1.45}, // concentrated loads
        {0, 4, {"1", "1", "0"}, 1.05},   // supports
        {0, 3, {"25000", "0.2"}, 1.45},  // materials
        {0, 3, {"Concreto C30", "0,3"}, 1.05},
        {0, 2, {"-0.001"}, 1.05}, // distributed loads
        {0, 4, {std::string(40, 'x'), "", "1"}, 1.25},
        // Numbers of 11 characters, the longest, as the estimate takes them
        // all (above, those of up to 6 make some rows take a smaller block).
        {INT32_MIN, 4, {"-10", "0", "0"}, 1.02},
        {INT32_MIN, 3, {"25000", "0.2"}, 1.02},
        {INT32_MIN, 2, {}, 1.02},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::PrintToString(shape.values) + " from " + std::to_string(shape.first));
        setup_input_table(*grid, shape.cols, 64, 24);
        const double estimate = rows_bytes(*grid, n, shape.values);
        const double heap = heap_in_use();
        ASSERT_TRUE(append_numbered_rows(*grid, shape.first, shape.first + n - 1, shape.values));
        const double taken = heap_in_use() - heap;
        EXPECT_LE(taken, estimate + 4096);
        EXPECT_LE(estimate, shape.looseness * taken);
    }
}

} // namespace
