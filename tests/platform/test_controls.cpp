// The toolkit layer, headless: which changes raise which events, how an error
// that ends a handler reaches the standard error box, and the state of the
// controls the windows rely on.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/rtl.h"
#include "support/address_space.h"
#include "support/heap.h"

namespace {

struct TestForm : TForm {
    TestForm() : TForm("TestForm") {}
};

class Controls : public ::testing::Test {
  protected:
    TestForm form;
    std::vector<std::string> log;
    void SetUp() override { Headless().Reset(); }
    void TearDown() override { EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe(); }
    TNotifyEvent note(const std::string& what) {
        return [this, what](TObject*) { log.push_back(what); };
    }
    // Random writes, shapes and deletions of a grid of up to `most_rows` rows
    // against a plain table of the same texts.
    void GridMatchesAPlainTable(const std::vector<std::string>& texts, int most_rows);
};

TEST_F(Controls, CodeChangesRaiseTheEventsOfTheDesktopToolkit) {
    auto* edit = form.Create<TLabeledEdit>("txt", 0, 0, 61, 24);
    auto* check = form.Create<TCheckBox>("chk", 0, 0, 10, 10);
    auto* combo = form.Create<TComboBox>("cmb", 0, 0, 10, 10);
    auto* track = form.Create<TTrackBar>("tb", 0, 0, 10, 10);
    auto* pages = form.Create<TPageControl>("pc", 0, 0, 10, 10);
    pages->Create<TTabSheet>("a", 0, 0, 1, 1);
    pages->Create<TTabSheet>("b", 0, 0, 1, 1);
    edit->OnChange = note("edit");
    check->OnChange = note("check change");
    check->OnClick = note("check click");
    combo->OnChange = note("combo");
    track->OnChange = note("track");
    pages->OnChange = note("pages");
    combo->Items().Add("x");
    combo->Items().Add("y");

    edit->SetText("10");
    edit->SetText("10"); // unchanged: nothing
    check->SetChecked(true);
    check->SetChecked(true);
    combo->SetItemIndex(1);
    combo->SetText("x");
    pages->SetActivePageIndex(1);
    track->SetPosition(3);
    EXPECT_EQ(log, (std::vector<std::string>{"edit", "check change", "check click", "track"}));
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(pages->ActivePageIndex(), 1);

    log.clear();
    combo->UserSelect(1);
    pages->UserSelectPage(0);
    check->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"combo", "pages", "check change", "check click"}));
    EXPECT_EQ(combo->Text(), "y");
    EXPECT_FALSE(check->Checked());
    combo->UserType("typed");
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(Controls, RadioButtonsOfOneParentFormAGroup) {
    auto* group = form.Create<TGroupBox>("g", 0, 0, 10, 10);
    auto* a = group->Create<TRadioButton>("a", 0, 0, 1, 1);
    auto* b = group->Create<TRadioButton>("b", 0, 0, 1, 1);
    auto* other = form.Create<TRadioButton>("other", 0, 0, 1, 1);
    a->SetChecked(true);
    other->SetChecked(true);
    a->OnClick = note("a click");
    b->OnClick = note("b click");
    a->OnChange = note("a change");
    b->Click();
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(other->Checked()); // another parent, another group
    b->Click();                    // already checked: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"a change", "b click"}));
}

TEST_F(Controls, AnErrorEndsTheWholeHandlerChainInOneErrorBox) {
    auto* edit = form.Create<TEdit>("txt", 0, 0, 1, 1);
    auto* button = form.Create<TButton>("bt", 0, 0, 1, 1);
    edit->OnChange = [](TObject*) { throw EConvertError("bad number"); };
    button->OnClick = [&](TObject*) {
        log.push_back("before");
        edit->SetText("abc"); // its handler fails: the click handler ends here
        log.push_back("after");
    };
    button->Click();
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    EXPECT_EQ(edit->Text(), "abc"); // the work done so far stays
    ASSERT_EQ(Headless().boxes.size(), 1u);
    BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, "bad number");
    EXPECT_FALSE(InEvent());

    // The next event starts clean.
    button->OnClick = note("again");
    button->Click();
    EXPECT_EQ(log.back(), "again");
}

TEST_F(Controls, GridCellsAreColumnFirstAndFollowTheShape) {
    auto* grid = form.Create<TStringGrid>("Grid", 0, 0, 1, 1);
    grid->SetColCount(4);
    grid->SetRowCount(2);
    grid->SetCells(3, 1, "x");
    EXPECT_EQ(grid->Cells(3, 1), "x");
    EXPECT_EQ(grid->Cells(1, 3), ""); // outside: empty, no failure
    grid->SetCells(9, 9, "ignored");
    grid->SetRowCount(4);
    EXPECT_EQ(grid->Cells(3, 1), "x");
    EXPECT_EQ(grid->Cells(3, 3), "");
    grid->SetRowCount(1);
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Cells(3, 1), ""); // dropped rows come back empty
    grid->OnClick = note("grid");
    grid->SelectRow(1);
    grid->SelectRow(0); // the fixed header row cannot be selected
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"grid"});
}

// A shape or a text whose storage cannot be had leaves the grid as it was, so
// that its counts never promise cells it does not hold: more rows than the row
// array can take, and a text longer than the memory left. A wider grid takes
// no storage at all: its new cells are empty, and empty cells are not held.
TEST_F(Controls, GridThatCannotGrowKeepsItsShapeAndCells) {
    if (!allocation_failure_throws) GTEST_SKIP() << "no std::bad_alloc under the address sanitizer";
    auto* grid = form.Create<TStringGrid>("Grid", 0, 0, 1, 1);
    const std::string huge(80u << 20, 'x');
    struct Case {
        const char* name;
        std::function<void()> change;
        int rows; // after the change; 0: it fails for want of memory
    } cases[] = {
        // Rows that hold nothing take nothing, however many.
        {"a billion rows", [&] { grid->SetRowCount(1'000'000'000); }, 1'000'000'000},
        {"a hundred million rows", [&] { grid->SetRowCount(100'000'000); }, 100'000'000},
        {"a text of 80 MiB", [&] { grid->SetCells(3, 19'999, huge); }, 0},
        {"a text of 80 MiB in an empty row", [&] { grid->SetCells(2, 500, huge); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetColCount(4);
        grid->SetRowCount(20'000);
        grid->SetCells(3, 19'999, "last");
        grid->SetCells(0, 1, "first");
        grid->SetRow(7);
        {
            AddressSpaceCap cap(64ull << 20);
            if (c.rows > 0) {
                c.change();
                EXPECT_EQ(grid->RowCount(), c.rows);
                EXPECT_EQ(grid->Cells(1, c.rows - 1), "");
                grid->SetCells(1, c.rows - 1, "fim");
                EXPECT_EQ(grid->Cells(1, c.rows - 1), "fim");
                grid->SetRowCount(20'000);
            } else {
                EXPECT_THROW(c.change(), std::bad_alloc);
            }
        }
        EXPECT_EQ(grid->ColCount(), 4);
        EXPECT_EQ(grid->RowCount(), 20'000);
        EXPECT_EQ(grid->Cells(2, 500), "");
        EXPECT_EQ(grid->Cells(3, 19'999), "last");
        EXPECT_EQ(grid->Cells(0, 1), "first");
        EXPECT_EQ(grid->Row(), 7);
        grid->SetCells(3, 19'999, "again"); // every counted cell is there
        EXPECT_EQ(grid->Cells(3, 19'999), "again");
        grid->SetRowCount(20'001);
        EXPECT_EQ(grid->Cells(3, 20'000), "");
    }
    {
        AddressSpaceCap cap(64ull << 20);
        grid->SetColCount(1'000'000);
    }
    EXPECT_EQ(grid->Cells(3, 19'999), "again");
    grid->SetCells(999'999, 20'000, "far");
    EXPECT_EQ(grid->Cells(999'999, 20'000), "far");
}

// The packed rows against a plain table: texts of every length around the
// limits of the packing (in the handle or in a block, lengths of one byte and
// of more, zero and high bytes), columns skipped by more than 127, written,
// overwritten, emptied, cut by narrower and shorter shapes, and rows deleted,
// in a random order; in tables of a few rows, and of rows far enough apart
// that some lie beyond the array of rows by number.
TEST_F(Controls, GridCellsMatchAPlainTableWhateverIsWritten) {
    std::vector<std::string> texts = {"", "", std::string("\0\xff", 2), "*", " a "};
    for (size_t n : {0, 1, 2, 5, 6, 7, 8, 15, 16, 127, 128, 129, 300, 16'400})
        for (char first : {'a', 'q'})
            texts.push_back(first + std::string(n, char('a' + n % 26)).substr(0, n ? n - 1 : 0));
    for (const int most_rows : {7, 60})
        GridMatchesAPlainTable(texts, most_rows);
}

void Controls::GridMatchesAPlainTable(const std::vector<std::string>& texts, int most_rows) {
    SCOPED_TRACE(most_rows);
    auto* grid = form.Create<TStringGrid>("Grid" + std::to_string(most_rows), 0, 0, 1, 1);
    std::mt19937 random(2024);
    const auto pick = [&](size_t n) { return int(random() % n); };
    int rows = 3, cols = 5;
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    std::vector<std::vector<std::string>> plain(size_t(rows), std::vector<std::string>(5));
    for (int step = 0; step < 2000; ++step) {
        const int what = pick(24);
        if (what == 0) {
            cols = pick(200);
            grid->SetColCount(cols);
            for (auto& row : plain)
                row.resize(size_t(cols));
        } else if (what == 1) {
            rows = pick(size_t(most_rows));
            grid->SetRowCount(rows);
            plain.resize(size_t(rows), std::vector<std::string>(size_t(cols)));
        } else if (what == 2) {
            const int r = pick(size_t(most_rows) + 1) - 1; // out of range at times: nothing changes
            grid->DeleteRow(r);
            if (r >= 0 && r < rows) {
                plain.erase(plain.begin() + r);
                --rows;
            }
        } else if (rows > 0 && cols > 0) {
            const int c = pick(size_t(cols)), r = pick(size_t(rows));
            const std::string& text = texts[size_t(pick(texts.size()))];
            grid->SetCells(c, r, text);
            plain[size_t(r)][size_t(c)] = text;
        }
        ASSERT_EQ(grid->RowCount(), rows);
        ASSERT_EQ(grid->ColCount(), cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                ASSERT_EQ(grid->Cells(c, r), plain[size_t(r)][size_t(c)])
                    << "step " << step << ", cell " << c << ", " << r;
    }
}

// What a grid allocates, as the C library counts it, is what RowArrayBytes and
// RowTextBytes say: rows of empty cells take nothing at all, a row that holds
// a cell takes its place in the row arrays, short texts sit in the handle,
// any other row takes one block of its packed texts. A change of the
// allocator's sizes or of the packing that the estimates do not follow fails
// here.
TEST_F(Controls, GridRowsTakeWhatTheEstimatesSay) {
    if (!heap_is_measured) GTEST_SKIP() << "the address sanitizer's allocator is not measured";
    auto* grid = form.Create<TStringGrid>("Grid", 0, 0, 1, 1);
    grid->SetColCount(200);
    grid->SetRowCount(2);
    constexpr int n = 20'000;
    const double page = 4096,
                 small = 64; // an array may take a page more; the old ones of a few rows
    // Rows of nothing: nothing, however many.
    double before = heap_in_use();
    grid->SetRowCount(1'000'000'000);
    grid->SetRowCount(n);
    EXPECT_LE(heap_in_use() - before, small);
    // n rows of one short text: the row arrays, grown as the rows come.
    const double array = grid->RowArrayBytes(n);
    before = heap_in_use();
    for (int r = 0; r < n; ++r)
        grid->SetCells(0, r, "a");
    const double first = heap_in_use() - before;
    EXPECT_NEAR(first, array, small + 2 * page); // arrays of a few rows, freed or not yet

    EXPECT_EQ(grid->RowArrayBytes(0), 0);
    // Rows up to the arrays' room take no more; the next one half as many again.
    int room = 0;
    while (grid->RowArrayBytes(room + 1) == 0)
        ++room;
    grid->SetRowCount(n + room + 1);
    before = heap_in_use();
    for (int r = n; r < n + room; ++r)
        grid->SetCells(0, r, "a");
    EXPECT_EQ(heap_in_use(), before);
    const double grown = grid->RowArrayBytes(1);
    EXPECT_GE(grown, 1.5 * (n + room) * TStringGrid::kRowHandleBytes);
    before = heap_in_use();
    grid->SetCells(0, n + room, "a");
    const double second = heap_in_use() - before + first; // the new arrays, less the old
    EXPECT_NEAR(second, grown, small + 2 * page);
    // Emptied, the arrays go.
    grid->SetColCount(0);
    EXPECT_LE(heap_in_use() - before + first, small + 2 * page);
    grid->SetColCount(200);
    grid->SetRowCount(n);

    auto texts_at = [](std::vector<std::pair<int, std::string>> cells) {
        std::vector<std::string> texts;
        for (const auto& [c, text] : cells) {
            texts.resize(std::max(texts.size(), size_t(c) + 1));
            texts[size_t(c)] = text;
        }
        return texts;
    };
    std::vector<std::vector<std::string>> shapes = {
        {},                                   // empty: nothing
        {"abcde"},                            // 7 packed bytes: in the handle
        {"ab", "c"},                          // 7 in two cells: in the handle
        texts_at({{11, "x"}}),                // the last column of the slabs: in the handle
        texts_at({{150, "x"}}),               // 150 columns skipped: two bytes, in the handle
        {"abcdef"},                           // 8 packed bytes: a block
        {"a", "b", "c", "d", "e", "f", "g"},  // seven one-byte cells
        texts_at({{1, "0.2"}, {199, "-10"}}), // cells far apart
        {std::string(300, 'x')},              // a two-byte length
        {std::string(20'000, 'y'), "z"},
    };
    for (size_t length = 9; length <= 40; ++length) // every rounding of the allocator
        shapes.push_back({std::string(length, 'w')});
    for (const auto& texts : shapes) {
        SCOPED_TRACE(testing::PrintToString(texts.size()) + " cells, the longest " +
                     testing::PrintToString(texts.empty() ? 0 : texts.back().size()));
        const double arrays = texts.empty() ? 0 : grid->RowArrayBytes(n);
        before = heap_in_use();
        for (int r = 0; r < n; ++r)
            for (size_t c = 0; c < texts.size(); ++c)
                if (!texts[c].empty()) grid->SetCells(int(c), r, texts[c]);
        EXPECT_NEAR(heap_in_use() - before,
                    arrays + double(n) * double(TStringGrid::RowTextBytes(texts)), 2 * page);
        EXPECT_EQ(grid->Cells(int(texts.size()) - 1, n - 1), texts.empty() ? "" : texts.back());
        grid->SetColCount(0); // frees the rows' texts, in place
        grid->SetColCount(200);
    }
    EXPECT_EQ(TStringGrid::RowTextBytes({"abcdef"}), 32u);

    // Empty texts, as a file's empty cells give them or a cell cleared: they
    // take nothing, in rows of their own or beside a row's cells, and a row
    // whose last cell is cleared goes back to nothing.
    grid->SetRowCount(10 * n);
    before = heap_in_use();
    for (int r = 0; r < 10 * n; r += 7)
        for (int c = 0; c < 200; c += 13)
            grid->SetCells(c, r, "");
    EXPECT_LE(heap_in_use() - before, small);
    for (int r = 0; r < n; ++r)
        grid->SetCells(5, r, "abcdefgh");
    const double filled = heap_in_use();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < 200; c += 13)
            grid->SetCells(c, r, "");
    EXPECT_LE(heap_in_use() - filled, small);
    for (int r = 0; r < n; ++r)
        grid->SetCells(5, r, "");
    EXPECT_NEAR(filled - heap_in_use(),
                double(n) * double(TStringGrid::RowTextBytes(texts_at({{5, "abcdefgh"}}))),
                2 * page);
    EXPECT_EQ(grid->Cells(5, n - 1), "");
}

TEST_F(Controls, CanvasRecordsOperationsWithTheirPenBrushAndFont) {
    auto* image = form.Create<TImage>("Image1", 0, 0, 250, 250);
    TCanvas& c = image->Canvas();
    c.FillRect(0, 0, 250, 250);
    c.Brush.Color = clRed;
    c.Ellipse(19, 154, 23, 158);
    c.Brush.Style = bsClear;
    c.Font.Name = "Arial";
    c.TextOut(21, 136, "P1");
    ASSERT_EQ(c.Ops().size(), 3u);
    EXPECT_EQ(c.Ops()[1].brush.Color, clRed);
    EXPECT_EQ(c.Ops()[0].brush.Color, clWhite);
    EXPECT_EQ(c.Ops()[2].text, "P1");
    EXPECT_EQ(c.Ops()[2].points[0], Point(21, 136));
    EXPECT_EQ(c.Ops()[2].font.Name, "Arial");
    c.Clear();
    EXPECT_TRUE(c.Ops().empty());
}

TEST_F(Controls, MessageBoxesAndFileDialogsAnswerFromTheScript) {
    Headless().answers.push_back(mrCancel);
    EXPECT_EQ(MessageDlg("Inserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0),
              mrCancel);
    EXPECT_EQ(MessageDlg("Matriz Singular", mtCustom, mbOK, 0), mrOK);
    BoxRecord w = Headless().Take();
    EXPECT_EQ(w.type, mtWarning);
    EXPECT_EQ(w.buttons, unsigned(mbOK | mbCancel));
    BoxRecord s = Headless().Take();
    EXPECT_EQ(s.text, "Matriz Singular");
    EXPECT_EQ(s.buttons, unsigned(mbOK));

    TSaveDialog save;
    EXPECT_FALSE(save.Execute()); // nothing scripted: cancelled
    Headless().files.push_back(std::string("/tmp/p.txt"));
    TOpenDialog open;
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/tmp/p.txt");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
    EXPECT_EQ(Headless().Take().kind, BoxRecord::OpenFile);
}

TEST_F(Controls, FormsShowHideAndCloseToHidden) {
    form.OnShow = note("show");
    form.OnClose = [&](TObject*, TCloseAction& a) {
        log.push_back("close");
        EXPECT_EQ(a, caHide);
    };
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Caption(), "Tessaron");
    form.Show();
    form.Show(); // already shown: brought forward, no second show event
    form.Close();
    EXPECT_FALSE(form.Visible());
    form.ShowModal();
    EXPECT_TRUE(form.Modal());
    form.Close();
    EXPECT_FALSE(form.Modal());
    EXPECT_EQ(log, (std::vector<std::string>{"show", "close", "show", "close"}));
}

TEST_F(Controls, MemoLinesAndMenus) {
    auto* memo = form.Create<TMemo>("Memo", 0, 0, 1, 1);
    memo->Lines().Add("Início do Processamento: 10:00:00");
    memo->Lines().Add("b");
    EXPECT_EQ(memo->Lines().Count(), 2);
    memo->Lines().Clear();
    EXPECT_EQ(memo->Lines().Count(), 0);

    TMainMenu* menu = form.CreateMenu("MainMenu1");
    TMenuItem* file = menu->Add("MenuItem1", "Arquivo");
    TMenuItem* novo = file->Add("Novo1", "Novo");
    novo->OnClick = note("novo");
    novo->Click();
    EXPECT_EQ(log, std::vector<std::string>{"novo"});
    EXPECT_EQ(form.Menu()->Items(0)->Items(0)->Caption(), "Novo");
}

TEST_F(Controls, LabelledEditCaptionHasItsOwnFont) {
    struct Peer : ControlPeer {
        std::vector<Prop> seen;
        void Changed(TControl&, Prop p) override { seen.push_back(p); }
    } peer;
    auto* e = form.Create<TLabeledEdit>("txt", 0, 0, 61, 24);
    e->SetPeer(&peer);
    TFont f;
    f.Style = fsBold;
    f.Color = clRed;
    e->SetLabelFont(f);
    EXPECT_EQ(e->LabelFont(), f);
    EXPECT_EQ(e->Font(), TFont{});
    EXPECT_EQ(peer.seen, std::vector<Prop>{Prop::Caption2});
    e->SetPeer(nullptr);
}

} // namespace
