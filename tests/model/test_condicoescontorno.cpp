// The supports window: node ranges, slab sides with their elliptic band, the
// merge pass, remove, clear.
#include "../support/app_fixture.h"
#include "model_helpers.h"

#include <random>

#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The fixture drives Form5 only through its own controls (radio buttons, edits, combos, the insert
// button), so every test runs the same handlers a user's clicks would.
class CContorno : public AppFixture {
  protected:
    // Ticked boxes become "1" and unticked ones "0" in the Dz, Rx and Ry cells of each row that is
    // inserted afterwards.
    void Flags(bool dz, bool rx, bool ry) {
        Form5->chkDesl->SetChecked(dz);
        Form5->chkRotX->SetChecked(rx);
        Form5->chkRotY->SetChecked(ry);
    }
    // Node mode is selected first because side mode disables the node edits. The texts go in
    // unconverted, so tests can pass reversed, empty or malformed ranges.
    void Nodes(const char* first, const char* last) {
        Form5->rbtNo->Click();
        Form5->txtNoI->SetText(first);
        Form5->txtNoF->SetText(last);
        Form5->btInserir->Click();
    }
    // Slab and side are chosen by item index. For cmbLado, index 0 is "P1P2", 1 is P2P3 and 3 is
    // P4P1, as the side test below shows.
    void Side(int slab, int side) {
        Form5->rbtLaje->Click();
        Form5->cmbLaje->UserSelect(slab);
        Form5->cmbLado->UserSelect(side);
        Form5->btInserir->Click();
    }
    TStringGrid* grid() const { return Form5->GridCContorno; }
    // Rows are written into the grid without insertion. Row 0 stays the header and the last row
    // stays the blank trailing row, hence rows + 2. Each inner vector needs at least four cells.
    void SetRows(const Rows& rows) {
        grid()->SetRowCount(int(rows.size()) + 2);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < 4; ++c)
                grid()->SetCells(int(c), int(r) + 1, rows[r][c]);
    }
};

TEST_F(CContorno, StartsInNodeModeAndShowsTheHeaderOnceShown) {
    EXPECT_TRUE(Form5->rbtNo->Checked());
    EXPECT_TRUE(Form5->txtNoI->Enabled());
    EXPECT_TRUE(Form5->txtNoF->Enabled());
    EXPECT_TRUE(Form5->Label1->Enabled());
    EXPECT_FALSE(Form5->cmbLado->Enabled());
    EXPECT_FALSE(Form5->cmbLaje->Enabled());
    EXPECT_FALSE(Form5->Label3->Enabled());
    EXPECT_FALSE(Form5->Label2->Enabled());
    EXPECT_EQ(Form5->cmbLado->Text(), "P1P2");
    EXPECT_EQ(Form5->cmbLado->Items().Count(), 4);
    // The header cells stay empty until Show fills in the four column titles.
    EXPECT_EQ(Row(grid(), 0), (std::vector<std::string>{"", "", "", ""}));
    Form5->Show();
    EXPECT_EQ(Row(grid(), 0),
              (std::vector<std::string>{"     Nó", "     Dz", "     Rx", "     Ry"}));

    // Slab mode swaps which controls are enabled, so the node edits cannot be used while a side is
    // being chosen.
    Form5->rbtLaje->Click();
    EXPECT_FALSE(Form5->txtNoI->Enabled());
    EXPECT_FALSE(Form5->Label1->Enabled());
    EXPECT_TRUE(Form5->cmbLado->Enabled());
    EXPECT_TRUE(Form5->cmbLaje->Enabled());
    EXPECT_TRUE(Form5->Label3->Enabled());
    EXPECT_TRUE(Form5->Label2->Enabled());
    // Clicking Label2 brings back node mode, as the checks that follow show.
    Form5->Label2->Click();
    EXPECT_TRUE(Form5->rbtNo->Checked());
    EXPECT_TRUE(Form5->txtNoI->Enabled());
    EXPECT_FALSE(Form5->cmbLaje->Enabled());
}

// The default slab has nodes 0 to 120, and each range is clipped to them. "5" to "3" adds nothing,
// 115 to 130 stops at 120, "-3" to "1" starts at 0, and 121 to 125 lies wholly outside. "007" is
// read as 7 and written back as "7".
TEST_F(CContorno, NodeRangeAddsOnlyTheNodesOfTheMeshWithTheTickedFlags) {
    InsertDefaultSlab();
    ASSERT_EQ(Form1->model.NNOS, 121);
    struct Case {
        const char* first;
        const char* last;
        std::vector<std::string> numbers;
    };
    const std::vector<Case> cases = {
        {"3", "3", {"3"}},        {"5", "3", {}},          {"115", "130", Seq(115, 120)},
        {"007", "8", {"7", "8"}}, {"-3", "1", {"0", "1"}}, {"121", "125", {}},
    };
    // Dz and Ry are ticked and Rx is not, so every row in these cases must read number, "1", "0",
    // "1".
    Flags(true, false, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " to " + c.last);
        // The table is cleared before each case so that Numbers sees only that case's rows.
        Form5->btLimpar->Click();
        Nodes(c.first, c.last);
        EXPECT_EQ(Numbers(grid()), c.numbers);
        // RowCount minus the header and the trailing blank row gives the count of data rows.
        for (int r = 1; r <= grid()->RowCount() - 2; ++r)
            EXPECT_EQ(Row(grid(), r),
                      (std::vector<std::string>{c.numbers[size_t(r - 1)], "1", "0", "1"}));
        EXPECT_TRUE(TrailingRowBlank(grid()));
    }
    // No box ticked: the row comes all the same.
    Form5->btLimpar->Click();
    Flags(false, false, false);
    Nodes("2", "2");
    EXPECT_EQ(DataRows(grid()), (Rows{{"2", "0", "0", "0"}}));
}

// With no slab there is no mesh, so no node of the range exists. RowCount 2 is only the header
// plus the blank trailing row.
TEST_F(CContorno, NothingIsAddedWithoutSlabOrRangeButTheMergeStillRuns) {
    Nodes("0", "3"); // no slab
    EXPECT_EQ(grid()->RowCount(), 2);

    InsertDefaultSlab();
    // These are two rows of node 5 with different restraints. The second row gains the first row's
    // Dz even though the range adds no row, which shows the merge runs on every insertion.
    SetRows({{"5", "1", "0", "0"}, {"5", "0", "1", "0"}});
    Nodes("5", "3"); // adds nothing
    EXPECT_EQ(DataRows(grid()), (Rows{{"5", "1", "0", "0"}, {"5", "1", "1", "0"}}));
    SetRows({{"5", "1", "0", "0"}, {"5", "0", "1", "0"}});
    // An empty first field adds no row either, but the merge still ORs the rows again.
    Nodes("", "3");
    EXPECT_EQ(DataRows(grid()), (Rows{{"5", "1", "0", "0"}, {"5", "1", "1", "0"}}));
}

TEST_F(CContorno, LaterRowsOfANodeCarryEveryEarlierRestraint) {
    InsertDefaultSlab();
    Flags(true, false, false);
    Nodes("5", "5");
    Flags(false, true, false);
    Nodes("5", "5");
    EXPECT_EQ(DataRows(grid()), (Rows{{"5", "1", "0", "0"}, {"5", "1", "1", "0"}}));
    Flags(false, false, true);
    // The range 4 to 6 with only Ry ticked gives node 5 a third row. It carries Dz and Rx from the
    // earlier rows of node 5, so it reads 1, 1, 1. Nodes 4 and 6 have no earlier rows and keep
    // only Ry.
    Nodes("4", "6");
    EXPECT_EQ(DataRows(grid()), (Rows{{"5", "1", "0", "0"},
                                      {"5", "1", "1", "0"},
                                      {"4", "0", "0", "1"},
                                      {"5", "1", "1", "1"},
                                      {"6", "0", "0", "1"}}));
}

// The merge pass as the plain double loop over the rows, to compare with.
Rows ReferenceMerge(Rows rows) {
    // Rows are taken in order, and each row i is compared with rows 0 to i that already hold their
    // merged values. Node texts are compared as strings, so "01" and "1" are different nodes. A
    // restraint cell whose text differs from an earlier row's becomes "1". For example, "x"
    // against "0" gives "1", while "" against "" stays "". Comparing row i with itself changes
    // nothing.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j <= i; ++j)
            if (rows[j][0] == rows[i][0])
                for (size_t c = 1; c <= 3; ++c)
                    if (rows[i][c] != rows[j][c]) rows[i][c] = "1";
    return rows;
}

TEST_F(CContorno, MergePassMatchesThePlainDoubleLoopOnAnyTexts) {
    InsertDefaultSlab();
    // Texts other than "0" and "1" can come from a project file.
    const std::vector<std::string> nodes = {"1", "2", "3", "01"};
    const std::vector<std::string> texts = {"0", "1", "", "x"};
    // The fixed seed makes the 200 trials repeat exactly from run to run.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        // Each trial uses 1 to 9 rows.
        Rows rows(size_t(1 + rng() % 9));
        for (auto& r : rows) {
            r = {nodes[rng() % nodes.size()], texts[rng() % texts.size()],
                 texts[rng() % texts.size()], texts[rng() % texts.size()]};
        }
        SetRows(rows);
        // The reversed range adds no row but still runs the merge on the rows just written.
        Nodes("3", "1"); // adds no row, runs the pass
        ASSERT_EQ(DataRows(grid()), ReferenceMerge(rows)) << "trial " << trial;
    }
}

// The second slab shares the side x = 500. The first slab numbers its row j from 11j, so its right
// column is 10 + 11j, and the second slab's new nodes start at 121.
TEST_F(CContorno, SideTakesEveryNodeOnItAcrossSlabsEachOnce) {
    InsertDefaultSlab();
    InsertSlab({"500", "0", "1000", "0", "1000", "150", "500", "150"});
    ASSERT_EQ(Form1->model.NNOS, 231);
    Flags(true, true, false);
    // Each of the 11 nodes on x = 500 appears once, even though each one lies on both slabs'
    // sides.
    Side(0, 1); // P2P3 of L1, x = 500: shared with L2
    std::vector<std::string> expected;
    for (int j = 0; j <= 10; ++j)
        expected.push_back(std::to_string(10 + 11 * j));
    EXPECT_EQ(Numbers(grid()), expected);
    EXPECT_EQ(Row(grid(), 1), (std::vector<std::string>{"10", "1", "1", "0"}));

    Form5->btLimpar->Click();
    // This side starts at the shared corner node 10, then runs through L2's own bottom nodes 121
    // to 130.
    Side(1, 0); // P1P2 of L2, y = 0 from x = 500 to 1000
    std::vector<std::string> bottom = {"10"};
    for (int k = 0; k < 10; ++k)
        bottom.push_back(std::to_string(121 + k));
    EXPECT_EQ(Numbers(grid()), bottom);

    Form5->btLimpar->Click();
    Side(0, 3); // P4P1 of L1, x = 0
    std::vector<std::string> left;
    for (int j = 0; j <= 10; ++j)
        left.push_back(std::to_string(11 * j));
    EXPECT_EQ(Numbers(grid()), left);
}

// The node list is replaced with: index 0 (250, 0.3) inside; 1 (250, 0.4) outside; 2 and 4, 2e-4
// beyond the ends, inside; 3 and 5, 3e-4 beyond, outside; 6 (250, -0.3) inside. That gives the
// selection {0, 2, 4, 6}.
TEST_F(CContorno, SideBandIsAnEllipseWithTheEndPointsAsFoci) {
    InsertDefaultSlab(); // P1P2 from (0, 0) to (500, 0)
    // Candidate nodes in place of the mesh: across the middle the band reaches
    // (D3/2)·sqrt(2t + t²) ≈ 0.354 for t = 1e-6, beyond an end D3·t/2 = 2.5e-4.
    Form1->model.NOS = {{250, 0.3}, {250, 0.4}, {500 + 2e-4, 0}, {500 + 3e-4, 0},
                        {-2e-4, 0}, {-3e-4, 0}, {250, -0.3}};
    Form1->model.NNOS = int32_t(Form1->model.NOS.size());
    // The default tolerance is checked first, because the expected selection depends on it.
    ASSERT_EQ(Form3->txtPrecisao->Text(), "1.0E-06");
    Flags(true, false, false);
    Side(0, 0);
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"0", "2", "4", "6"}));

    // The tolerance is read from the options window at every insertion.
    Form5->btLimpar->Click();
    // With t = 1e-5, the band across the middle reaches 250·sqrt(2e-5), about 1.118, and beyond an
    // end it reaches 500·1e-5/2 = 2.5e-3. Every candidate is then inside.
    Form3->txtPrecisao->SetText("1E-5");
    Side(0, 0);
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
}

TEST_F(CContorno, ZeroLengthSideTakesNoNode) {
    InsertDefaultSlab();
    // P2 moved onto P1 in the table (the mesh stays): the side P1P2 has length 0.
    Form2->GridLajes->SetCells(3, 1, "0");
    Form2->GridLajes->SetCells(4, 1, "0");
    Flags(true, false, false);
    Side(0, 0);
    EXPECT_EQ(grid()->RowCount(), 2);
}

TEST_F(CContorno, SideModeNeedsASlabAndListedSlabAndSide) {
    Flags(true, false, false);
    // With no slab, cmbLaje lists only its placeholder, so nothing is inserted.
    Side(0, 0); // "Nome": no slab
    EXPECT_EQ(grid()->RowCount(), 2);

    InsertDefaultSlab();
    Form5->rbtLaje->Click();
    // A typed side that is not one of the four items adds nothing. The same holds for a typed slab
    // name that is not listed.
    Form5->cmbLado->UserType("P5P6");
    Form5->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    Form5->cmbLado->UserSelect(0);
    Form5->cmbLaje->UserType("L9");
    Form5->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    Form5->cmbLaje->UserType("L1"); // typed, but one of the items
    Form5->btInserir->Click();
    // The default slab's side P1P2 holds 11 nodes, and 11 + header + trailing row = 13.
    EXPECT_EQ(grid()->RowCount(), 13);
}

TEST_F(CContorno, BadToleranceOrCornerTextEndsInTheErrorBoxBeforeAnyRow) {
    InsertDefaultSlab();
    Flags(true, false, false);
    // Trailing text makes the tolerance fail conversion. Node mode reads the tolerance too, so
    // both modes stop with the error box.
    Form3->txtPrecisao->SetText("1.0E-06x");
    Nodes("0", "3");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    Side(0, 0);
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(grid()->RowCount(), 2);

    Form3->txtPrecisao->SetText("1.0E-06");
    // The letter O in the P2X cell breaks side mode's conversion of the corner. An unconvertible
    // last node breaks node mode.
    Form2->GridLajes->SetCells(3, 1, "5OO");
    Side(0, 0);
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    Nodes("0", "x");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(grid()->RowCount(), 2);
}

TEST_F(CContorno, RemoveAndClearRedrawTheSupports) {
    InsertDefaultSlab();
    Flags(true, false, false);
    Nodes("1", "3");
    // Row 1 is the first data row (node 1). Removing it leaves 2 and 3 and keeps the blank
    // trailing row.
    Form5->GridCContorno->SelectRow(1);
    Form5->btRemover->Click();
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(TrailingRowBlank(grid()));

    // Selecting the trailing blank row removes nothing, but the supports list is still recompiled
    // and the view repainted.
    Form5->GridCContorno->SelectRow(grid()->RowCount() - 1);
    {
        // The recorder is scoped so that it captures only this second removal.
        tgl::GlRecorder rec;
        Form5->btRemover->Click();
        EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"2", "3"}));
        EXPECT_TRUE(Compiled(rec, lists::supports));
        EXPECT_TRUE(Repainted(rec));
    }
    tgl::GlRecorder rec;
    Form5->btLimpar->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_TRUE(Compiled(rec, lists::supports));
    EXPECT_TRUE(Repainted(rec));
}

} // namespace
