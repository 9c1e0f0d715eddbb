// The loads window: both halves are one machine, so every case runs on both.
#include "../support/app_fixture.h"
#include "model_helpers.h"

#include <functional>

#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One half of the window.
struct Half {
    // Used only to label failures in SCOPED_TRACE, so a failing case names the half it ran on.
    const char* name;
    // Each control is reached through a lambda that reads Form6 when it is called, not when the
    // Half is built, so a Half always acts on the window's current controls.
    std::function<TLabeledEdit*()> first, last;
    std::function<std::vector<TLabeledEdit*>()> values;
    std::function<TStringGrid*()> grid;
    std::function<TButton*()> insert, remove, clear;
};

// Two halves with the same shape. The concentrated half has three value fields (F, Mx, My) and the
// distributed half has one (g), so one test loop covers both grids and their buttons.
std::vector<Half> Halves() {
    return {
        {"concentrated", [] { return Form6->txtNoI; }, [] { return Form6->txtNoF; },
         [] {
             return std::vector<TLabeledEdit*>{Form6->txtF, Form6->txtMx, Form6->txtMy};
         },
         [] { return Form6->GridConcentrada; }, [] { return Form6->btInserirConcentrada; },
         [] { return Form6->btRemoverConcentrada; }, [] { return Form6->btLimparConcentrada; }},
        {"distributed", [] { return Form6->txtElemI; }, [] { return Form6->txtElemF; },
         [] { return std::vector<TLabeledEdit*>{Form6->txtg}; },
         [] { return Form6->GridDistribuida; }, [] { return Form6->btInserirDistribuida; },
         [] { return Form6->btRemoverDistribuida; }, [] { return Form6->btLimparDistribuida; }},
    };
}

class Carregamento : public AppFixture {
  protected:
    // Types a range and the value texts (one text for every value field) and inserts.
    void Insert(const Half& h, const char* first, const char* last,
                const std::vector<std::string>& values) {
        h.first()->SetText(first);
        h.last()->SetText(last);
        const auto fields = h.values();
        // Value texts are used in turn. With {"1,5", "1.5"} the concentrated half gets F="1,5",
        // Mx="1.5" and My="1,5", while the distributed half gets g="1,5". A single text fills
        // every field.
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i]->SetText(values[i % values.size()]);
        h.insert()->Click();
    }
    // Builds the rows the grid should show for the given numbers. Each row is the number followed
    // by the same cycled texts Insert typed, so {"7","8"} on the distributed half with
    // {"1,5","1.5"} gives {{"7","1,5"},{"8","1,5"}}.
    static Rows Expected(const std::vector<std::string>& numbers, const Half& h,
                         const std::vector<std::string>& values) {
        Rows rows;
        for (const auto& n : numbers) {
            std::vector<std::string> r = {n};
            for (size_t i = 0; i < h.values().size(); ++i)
                r.push_back(values[i % values.size()]);
            rows.push_back(r);
        }
        return rows;
    }
};

TEST_F(Carregamento, HeadersAppearOnceTheWindowIsShown) {
    // Before Show the header row exists but is blank: four empty cells for concentrated loads and
    // two for spread loads.
    EXPECT_EQ(Row(Form6->GridConcentrada, 0), (std::vector<std::string>(4)));
    EXPECT_EQ(Row(Form6->GridDistribuida, 0), (std::vector<std::string>(2)));
    Form6->Show();
    EXPECT_EQ(Row(Form6->GridConcentrada, 0),
              (std::vector<std::string>{"     Nó", "      F", "     Mx", "     My"}));
    EXPECT_EQ(Row(Form6->GridDistribuida, 0), (std::vector<std::string>{"Elemento", "       g"}));
}

TEST_F(Carregamento, ConcentratedRangeGivesOneRowPerNodeWithTheTexts) {
    Form6->txtNoI->SetText("4");
    Form6->txtNoF->SetText("6");
    Form6->txtF->SetText("-10");
    Form6->txtMx->SetText("0");
    Form6->txtMy->SetText("0");
    Form6->btInserirConcentrada->Click(); // no slab needed
    // The range 4 to 6 includes both ends, so it gives three rows. The value texts are copied as
    // typed into every row.
    EXPECT_EQ(DataRows(Form6->GridConcentrada),
              (Rows{{"4", "-10", "0", "0"}, {"5", "-10", "0", "0"}, {"6", "-10", "0", "0"}}));
    EXPECT_TRUE(TrailingRowBlank(Form6->GridConcentrada));
}

TEST_F(Carregamento, BothHalvesTakeRangesAsTypedAndAnyInteger) {
    struct Case {
        const char* first;
        const char* last;
        std::vector<std::string> numbers;
    };
    // Numbers are not compared with the mesh here: the readers skip those outside it.
    const std::vector<Case> cases = {
        {"6", "4", {}},          {"007", "8", {"7", "8"}}, {"-2", "0", {"-2", "-1", "0"}},
        {"500", "500", {"500"}}, {" 3 ", "3", {"3"}},
    };
    for (const Half& h : Halves()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(h.name) + " " + c.first + " to " + c.last);
            // Clearing before each case keeps rows from earlier cases from piling up in the
            // compared table.
            h.clear()->Click();
            // Texts with a comma and with a dot are both kept as typed. Each case shows how a
            // range is read: a reversed range adds nothing, leading zeros and spaces are dropped,
            // and negative numbers are accepted.
            Insert(h, c.first, c.last, {"1,5", "1.5"});
            EXPECT_EQ(DataRows(h.grid()), Expected(c.numbers, h, {"1,5", "1.5"}));
            EXPECT_TRUE(TrailingRowBlank(h.grid()));
        }
    }
}

TEST_F(Carregamento, EveryFieldOfAHalfIsRequired) {
    for (const Half& h : Halves()) {
        // Two range fields plus the value fields: 5 passes for concentrated and 3 for distributed,
        // each leaving exactly one field empty.
        const size_t fields = 2 + h.values().size();
        for (size_t empty = 0; empty < fields; ++empty) {
            SCOPED_TRACE(std::string(h.name) + " field " + std::to_string(empty));
            h.first()->SetText(empty == 0 ? "" : "1");
            h.last()->SetText(empty == 1 ? "" : "2");
            const auto values = h.values();
            for (size_t i = 0; i < values.size(); ++i)
                values[i]->SetText(empty == i + 2 ? "" : "5");
            h.insert()->Click();
            // A row count of 2 is only the header and the trailing blank row, so an insert with
            // any field empty adds no rows.
            EXPECT_EQ(h.grid()->RowCount(), 2);
        }
    }
}

TEST_F(Carregamento, BadRangeEndsInTheErrorBoxWithTheTableUnchanged) {
    for (const Half& h : Halves()) {
        SCOPED_TRACE(h.name);
        // The valid insert puts in node 1 first. This lets the test show that "1.0" and "3a" each
        // raise an error and leave that single row in place.
        Insert(h, "1", "1", {"5"});
        Insert(h, "1.0", "3", {"5"});
        EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
        Insert(h, "1", "3a", {"5"});
        EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
        EXPECT_EQ(Numbers(h.grid()), (std::vector<std::string>{"1"}));
    }
}

// A range whose rows the table cannot hold is refused with a warning and the
// table as it was: beyond the row count an int holds, beyond the memory of any
// machine, and beyond what this machine has left (here 1 MiB). The table then
// still removes and saves as a sound one.
TEST_F(Carregamento, RangeTheTableCannotHoldIsRefusedWithNothingChanged) {
    UseTempDir();
    // Reports 1 MiB free. That is too little for the 100000 rows of 0 to 99999 but enough for 1000
    // rows.
    SetAvailableMemoryForTesting([]() -> uint64_t { return 1 << 20; });
    struct Case {
        const char* first;
        const char* last;
    } cases[] = {{"-2147483648", "2147483647"}, {"0", "1000000000"}, {"0", "99999"}};
    for (const Half& h : Halves()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(h.name) + " " + c.first + " to " + c.last);
            h.clear()->Click();
            Insert(h, "1", "2", {"5"});
            Insert(h, c.first, c.last, {"5"});
            const BoxRecord box = Headless().Take();
            EXPECT_EQ(box.kind, BoxRecord::Message);
            EXPECT_EQ(box.type, mtWarning);
            EXPECT_EQ(box.text, "Intervalo grande demais: as linhas não cabem na memória!!!");
            // 4 rows = header, rows 1 and 2, and the trailing blank row.
            EXPECT_EQ(h.grid()->RowCount(), 4);
            EXPECT_EQ(DataRows(h.grid()), Expected({"1", "2"}, h, {"5"}));
            EXPECT_TRUE(TrailingRowBlank(h.grid()));
        }
        Insert(h, "0", "999", {"5"}); // what the memory left holds
        // 1004 = header + rows 1 and 2 + the 1000 rows of 0..999 + the trailing blank row.
        EXPECT_EQ(h.grid()->RowCount(), 1004);
        h.clear()->Click();
        Insert(h, "1", "2", {"5"});
        Insert(h, "0", "1000000000", {"5"});
        Headless().Take();
        // Row 1 holds node 1, so removing it after a refused range must leave only row "2".
        h.grid()->SelectRow(1);
        h.remove()->Click();
        EXPECT_EQ(DataRows(h.grid()), Expected({"2"}, h, {"5"}));
    }
    // Each table now holds header, row "2" and the trailing blank row. For both load sections the
    // saved file must show 3 on the line after the section header.
    Headless().files.push_back("projeto.txt");
    Form1->Salvarcomo1->Click();
    Headless().Take();
    const std::string file = ReadBytes("projeto.txt");
    EXPECT_NE(file.find("CONCENTRADAS ----------\r\n3\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("DISTRIBUIDAS ----------\r\n3\r\n"), std::string::npos) << file;
}

TEST_F(Carregamento, RemoveShiftsRowsAndEveryButtonRedrawsTheLoads) {
    for (const Half& h : Halves()) {
        SCOPED_TRACE(h.name);
        Insert(h, "1", "3", {"5"});
        // Row 0 is the header, so row 2 is node 2. Removing it shifts node 3 up.
        h.grid()->SelectRow(2);
        h.remove()->Click();
        EXPECT_EQ(Numbers(h.grid()), (std::vector<std::string>{"1", "3"}));
        EXPECT_TRUE(TrailingRowBlank(h.grid()));

        // The selected row is the trailing blank one, so removing it leaves the data alone. The
        // loads list must still be compiled and the view repainted.
        h.grid()->SelectRow(h.grid()->RowCount() - 1);
        {
            // Each recorder lives only in its own block, so its checks cover just the click made
            // inside that block.
            tgl::GlRecorder rec;
            h.remove()->Click();
            EXPECT_EQ(Numbers(h.grid()), (std::vector<std::string>{"1", "3"}));
            EXPECT_TRUE(Compiled(rec, lists::loads));
            EXPECT_TRUE(Repainted(rec));
        }
        {
            tgl::GlRecorder rec;
            h.first()->SetText("");
            h.insert()->Click(); // adds nothing, redraws all the same
            EXPECT_TRUE(Compiled(rec, lists::loads));
            EXPECT_TRUE(Repainted(rec));
        }
        tgl::GlRecorder rec;
        h.clear()->Click();
        // Clearing leaves only the header and the blank row.
        EXPECT_EQ(h.grid()->RowCount(), 2);
        EXPECT_TRUE(TrailingRowBlank(h.grid()));
        EXPECT_TRUE(Compiled(rec, lists::loads));
        EXPECT_TRUE(Repainted(rec));
    }
}

// Each half keeps its own grid. Clearing the concentrated loads empties only that grid and leaves
// the spread row 3/7 as it was.
TEST_F(Carregamento, HalvesDoNotTouchEachOther) {
    const auto halves = Halves();
    Insert(halves[0], "1", "2", {"5"});
    Insert(halves[1], "3", "3", {"7"});
    halves[0].clear()->Click();
    EXPECT_EQ(DataRows(Form6->GridDistribuida), (Rows{{"3", "7"}}));
    EXPECT_EQ(Form6->GridConcentrada->RowCount(), 2);
}

} // namespace
