// The toolkit layer, headless: which changes raise which events, how an error
// that ends a handler reaches the standard error box, and the state of the
// controls the windows rely on.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/rtl.h"
#include "support/address_space.h"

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

// A shape whose storage cannot be had leaves the grid as it was, so that its
// counts never promise cells it does not hold: more rows than fit (the row
// array itself, or the rows' cells after the array), and wider rows.
TEST_F(Controls, GridThatCannotGrowKeepsItsShapeAndCells) {
    if (!allocation_failure_throws) GTEST_SKIP() << "no std::bad_alloc under the address sanitizer";
    auto* grid = form.Create<TStringGrid>("Grid", 0, 0, 1, 1);
    struct Case {
        bool rows; // else the column count
        int count;
    } cases[] = {{true, 1'000'000'000}, {true, 1'000'000}, {false, 1'000'000}};
    for (const Case& c : cases) {
        grid->SetColCount(4);
        grid->SetRowCount(20'000);
        grid->SetCells(3, 19'999, "last");
        grid->SetCells(0, 1, "first");
        grid->SetRow(7);
        {
            AddressSpaceCap cap(64ull << 20);
            EXPECT_THROW(c.rows ? grid->SetRowCount(c.count) : grid->SetColCount(c.count),
                         std::bad_alloc)
                << c.rows << " " << c.count;
        }
        EXPECT_EQ(grid->ColCount(), 4) << c.rows << " " << c.count;
        EXPECT_EQ(grid->RowCount(), 20'000) << c.rows << " " << c.count;
        EXPECT_EQ(grid->Cells(3, 19'999), "last");
        EXPECT_EQ(grid->Cells(0, 1), "first");
        EXPECT_EQ(grid->Row(), 7);
        grid->SetCells(3, 19'999, "again"); // every counted cell is there
        EXPECT_EQ(grid->Cells(3, 19'999), "again");
        grid->SetRowCount(20'001);
        EXPECT_EQ(grid->Cells(3, 20'000), "");
    }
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
