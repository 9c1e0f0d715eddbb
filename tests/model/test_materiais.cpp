// The materials window: element-range and slab modes, remove, clear.
#include "../support/app_fixture.h"
#include "model_helpers.h"

#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

// Drives Form4 only through its controls, as a user would: the helpers fill text fields and click
// buttons, and the tests read the results back from the materials grid.
class Materiais : public AppFixture {
  protected:
    // The defaults for E and Poisson equal the form's initial texts (checked in the first test),
    // so callers can leave them out. An empty string leaves that field empty, which the
    // empty-field test relies on.
    void Range(const char* first, const char* last, const char* e = "25000",
               const char* poisson = "0.2") {
        Form4->txtElementoI->SetText(first);
        Form4->txtElementoF->SetText(last);
        Form4->txtE->SetText(e);
        Form4->txtPoisson->SetText(poisson);
        Form4->btInserir->Click();
    }
    // The slab radio button is clicked before the item is picked because the combo is disabled in
    // element mode.
    void SlabMode(int item) {
        Form4->rbtLaje->Click();
        Form4->cmbLaje->UserSelect(item);
    }
    const TStringGrid* grid() const { return Form4->GridMateriais; }
};

// The grid starts with two rows, the header and one trailing blank row. The header captions are
// only written when the form is shown.
TEST_F(Materiais, StartsInElementModeWithDefaultsAndNoHeaderUntilShown) {
    EXPECT_TRUE(Form4->rbtElemento->Checked());
    EXPECT_FALSE(Form4->rbtLaje->Checked());
    EXPECT_TRUE(Form4->txtElementoI->Enabled());
    EXPECT_TRUE(Form4->txtElementoF->Enabled());
    EXPECT_TRUE(Form4->Label1->Enabled());
    EXPECT_FALSE(Form4->cmbLaje->Enabled());
    EXPECT_FALSE(Form4->Label2->Enabled());
    EXPECT_EQ(Form4->cmbLaje->Text(), "Nome");
    EXPECT_EQ(Form4->txtE->Text(), "25000");
    EXPECT_EQ(Form4->txtPoisson->Text(), "0.2");
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_EQ(grid()->ColCount(), 3);
    EXPECT_EQ(Row(grid(), 0), (std::vector<std::string>{"", "", ""}));

    Form4->Show();
    EXPECT_EQ(Row(grid(), 0), (std::vector<std::string>{" Elemento", "      E", " Poisson"}));
}

// The default Poisson text is formatted when a form is built, so a fresh TForm4 is made after the
// separator changes; the fixture's Form4 was built before the change.
TEST_F(Materiais, DefaultPoissonTakesTheLocaleSeparator) {
    SetDecimalSeparator(',');
    TForm4 form;
    EXPECT_EQ(form.txtPoisson->Text(), "0,2");
}

TEST_F(Materiais, ModesFollowTheRadioButtonsTheTableAndTheElementsLabel) {
    Form4->rbtLaje->Click();
    EXPECT_FALSE(Form4->txtElementoI->Enabled());
    EXPECT_FALSE(Form4->txtElementoF->Enabled());
    EXPECT_FALSE(Form4->Label1->Enabled());
    EXPECT_TRUE(Form4->cmbLaje->Enabled());
    EXPECT_TRUE(Form4->Label2->Enabled());

    // Clicking Label2 in slab mode brings back element mode: rbtElemento becomes checked and the
    // slab controls are disabled again.
    Form4->Label2->Click();
    EXPECT_TRUE(Form4->rbtElemento->Checked());
    EXPECT_TRUE(Form4->txtElementoI->Enabled());
    EXPECT_FALSE(Form4->cmbLaje->Enabled());
    EXPECT_FALSE(Form4->Label2->Enabled());

    // A click on the table applies the mode of the selected button too.
    Form4->cmbLaje->SetEnabled(true);
    InsertDefaultSlab();
    Range("0", "1");
    // cmbLaje was forced on while rbtElemento is checked, so this selection must reapply element
    // mode for the combo to end up disabled.
    Form4->GridMateriais->SelectRow(1);
    EXPECT_FALSE(Form4->cmbLaje->Enabled());
}

// Ranges on one slab of 10 x 10 elements (NELEM = 100).
struct RangeCase {
    // The first and last texts are typed as given, and numbers holds the element numbers the grid
    // should list, in order.
    const char* first;
    const char* last;
    std::vector<std::string> numbers;
};

// With NELEM 100 the valid numbers are 0 to 99. So "95" to "104" keeps 95..99, "5" to "3" adds
// nothing, and "007" is read as 7.
TEST_F(Materiais, ElementRangeAddsOnlyTheNumbersInsideTheMesh) {
    InsertDefaultSlab();
    ASSERT_EQ(Form1->model.NELEM, 100);
    const std::vector<RangeCase> cases = {
        {"3", "3", {"3"}},
        {"5", "3", {}},
        {"95", "104", Seq(95, 99)},
        {"007", "8", {"7", "8"}},
        {"-2", "1", {"0", "1"}}, // negative numbers are skipped like
                                 // those beyond the mesh
        {"100", "200", {}},
        {"-5", "-1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " to " + c.last);
        // Clearing first keeps each case's rows from piling onto the previous case's rows.
        Form4->btLimpar->Click();
        Range(c.first, c.last, "3e7", "0,3");
        EXPECT_EQ(Numbers(grid()), c.numbers);
        // The row count is the header plus the data rows plus the trailing blank row, so five
        // numbers give seven rows.
        EXPECT_EQ(grid()->RowCount(), int(c.numbers.size()) + 2);
        // r runs over the data rows only, from 1 to RowCount-2.
        for (int r = 1; r <= grid()->RowCount() - 2; ++r) {
            EXPECT_EQ(grid()->Cells(1, r), "3e7"); // E and Poisson stay text as typed
            EXPECT_EQ(grid()->Cells(2, r), "0,3");
        }
        EXPECT_TRUE(TrailingRowBlank(grid()));
    }
}

// Repeated ranges are neither merged nor overwritten. Each insert appends its own rows after the
// earlier ones.
TEST_F(Materiais, SameRangeTwiceKeepsBothRowsInInsertionOrder) {
    InsertDefaultSlab();
    Range("1", "2", "100");
    Range("1", "2", "200");
    EXPECT_EQ(DataRows(grid()), (std::vector<std::vector<std::string>>{
                                    {"1", "100", "0.2"},
                                    {"2", "100", "0.2"},
                                    {"1", "200", "0.2"},
                                    {"2", "200", "0.2"},
                                }));
}

// f starts as a copy of full and blanks one entry per pass, so first, last, E and Poisson are each
// left empty in turn.
TEST_F(Materiais, NothingIsAddedWithoutSlabsOrWithAnEmptyField) {
    Range("0", "5"); // no slab yet
    EXPECT_EQ(grid()->RowCount(), 2);

    InsertDefaultSlab();
    const char* full[4] = {"0", "5", "25000", "0.2"};
    for (int empty = 0; empty < 4; ++empty) {
        const char* f[4] = {full[0], full[1], full[2], full[3]};
        f[empty] = "";
        Range(f[0], f[1], f[2], f[3]);
        EXPECT_EQ(grid()->RowCount(), 2) << "field " << empty << " empty";
    }
}

TEST_F(Materiais, BadRangeTextEndsInTheErrorBoxWithTheTableUnchanged) {
    InsertDefaultSlab();
    Range("0", "1");
    // "x3" is not a number. The rows from the earlier range must survive the failure.
    Range("2", "x3");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"0", "1"}));
}

TEST_F(Materiais, SlabModeGivesTheElementsOfTheChosenSlab) {
    InsertDefaultSlab();
    // The second slab has 4 x 5 = 20 elements, numbered after the first slab's 100, which gives
    // NELEM 120 and elements 100..119.
    InsertSlab({"500", "0", "1000", "0", "1000", "150", "500", "150"}, "4", "5");
    ASSERT_EQ(Form1->model.NELEM, 120);
    // Combo items are zero-based in slab order, so item 1 is the second slab.
    SlabMode(1);
    Form4->txtE->SetText("30000");
    Form4->btInserir->Click();
    EXPECT_EQ(Numbers(grid()), Seq(100, 119));
    EXPECT_EQ(Row(grid(), 1), (std::vector<std::string>{"100", "30000", "0.2"}));

    Form4->btLimpar->Click();
    SlabMode(0);
    Form4->btInserir->Click();
    EXPECT_EQ(Numbers(grid()), Seq(0, 99));
}

// A row whose divisions are below 1 is meshed as no element: the slabs after
// it are numbered as if it were not there, and the slab mode counts it so.
TEST_F(Materiais, SlabModeCountsRowsWithoutDivisionsAsNoElements) {
    // Each case has at least one division below 1. Both the slab table on Form2 and the materials
    // table are cleared between cases.
    struct Case {
        const char* div_x;
        const char* div_y;
    } cases[] = {{"-1", "-1"}, {"-2", "3"}, {"0", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.div_x) + " x " + c.div_y);
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        InsertDefaultSlab(c.div_x, c.div_y);
        InsertDefaultSlab();
        // NELEM staying at 100 shows that the first row added no elements.
        ASSERT_EQ(Form1->model.NELEM, 100);
        SlabMode(1);
        Form4->btInserir->Click();
        EXPECT_EQ(Numbers(grid()), Seq(0, 99));
        // The row itself has no element to give a material.
        Form4->btLimpar->Click();
        SlabMode(0);
        Form4->btInserir->Click();
        EXPECT_EQ(grid()->RowCount(), 2);
    }
}

TEST_F(Materiais, SlabModeAddsNothingForNomeATypedNameOrEmptyValues) {
    Form4->rbtLaje->Click();
    Form4->btInserir->Click(); // "Nome": no slab
    EXPECT_EQ(grid()->RowCount(), 2);

    InsertDefaultSlab();
    // The typed name matches no list item, so no slab is resolved and nothing is inserted.
    Form4->cmbLaje->UserType("L7"); // not an item of the list
    Form4->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 2);

    Form4->cmbLaje->UserSelect(0);
    Form4->txtPoisson->SetText("");
    Form4->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    Form4->txtPoisson->SetText("0.2");
    Form4->txtE->SetText("");
    Form4->btInserir->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
}

TEST_F(Materiais, SlabModeStopsAtABadDivisionCellBeforeAnyRow) {
    InsertDefaultSlab();
    // The two slabs are given different divisions, so a bad division cell in row 1 of Form2's grid
    // can be set for the second slab.
    InsertDefaultSlab("4", "5");
    SlabMode(1);
    // A division cell that is no integer fails before any row is added.
    Form2->GridLajes->SetCells(9, 1, "2.5");
    Form4->btInserir->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(grid()->RowCount(), 2);
}

// Selecting row 2 (element 5) removes that row and moves the rows below it up.
TEST_F(Materiais, RemoveShiftsWholeRowsAndRedrawsEvenWhenNothingGoes) {
    InsertDefaultSlab();
    Range("4", "6");
    Form4->GridMateriais->SelectRow(2);
    Form4->btRemover->Click();
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"4", "6"}));
    EXPECT_TRUE(TrailingRowBlank(grid()));

    // The trailing blank row holds no material, so nothing is removed. The label list is still
    // recompiled and the view repainted.
    Form4->GridMateriais->SelectRow(grid()->RowCount() - 1);
    tgl::GlRecorder rec;
    Form4->btRemover->Click();
    EXPECT_EQ(Numbers(grid()), (std::vector<std::string>{"4", "6"}));
    EXPECT_TRUE(Compiled(rec, lists::material_labels));
    EXPECT_TRUE(Repainted(rec));
}

TEST_F(Materiais, ClearLeavesTheHeaderAndOneBlankRow) {
    Form4->Show();
    tgl::GlRecorder rec;
    // Clearing an already empty table still rebuilds the label list and repaints.
    Form4->btLimpar->Click(); // on an empty table
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_TRUE(Compiled(rec, lists::material_labels));
    EXPECT_TRUE(Repainted(rec));

    InsertDefaultSlab();
    Range("0", "9");
    Form4->btLimpar->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    // Clearing keeps the header captions that Show wrote.
    EXPECT_EQ(grid()->Cells(0, 0), " Elemento");
}

} // namespace

// A slab with no materials asks once per element; Cancel on a box asks about
// no further element of that run, which then goes on to its failure as after
// OK. The next run asks again.
TEST_F(Materiais, CancelOnAMissingMaterialAsksNoMore) {
    UseTempDir();
    // The loads cover elements 0 to 24 of the rectangle, and no material is ever inserted.
    InsertRectangle(0, 0, 10, 10, 5, 5, 0.2);
    HardSimpleSupport(0);
    SpreadLoads(0, 24, "10");
    // With cancel_at 0 the first box is cancelled. With 2, two boxes get OK and the third is
    // cancelled. So boxes for elements 0 through cancel_at appear each run.
    for (int cancel_at : {0, 2}) {
        SCOPED_TRACE("cancel at box " + std::to_string(cancel_at));
        // Queued answers are used in order by the boxes the run raises.
        for (int k = 0; k < cancel_at; ++k)
            Headless().answers.push_back(mrOK);
        Headless().answers.push_back(mrCancel);
        Form1->btCalcularPlaca->Click();
        for (int e = 0; e <= cancel_at; ++e)
            EXPECT_EQ(Headless().Take().text,
                      "Náo foi definido o material do elemento " + std::to_string(e) + " !!!");
        // After the asks, the run ends in exactly one error box, and nothing is left queued.
        const BoxRecord failed = Headless().Take();
        EXPECT_EQ(failed.kind, BoxRecord::Error) << failed.text;
        EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        // rfind with position 0 only matches at the start, so this checks that the last memo line
        // begins with the interruption prefix.
        EXPECT_EQ(
            Form1->Memo->Lines().Items().back().rfind("Processamento interrompido por erro: ", 0),
            0u);
    }
}
