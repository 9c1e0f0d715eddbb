// The Qt binding with a window of the tests' own: what code sets shows in the
// widgets at once and comes back as no event; what the user does in the widgets
// reaches the layer as its user-side calls with the layer's events.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <string>
#include <vector>

#include "demo_form.h"
#include "gui_support.h"
#include "platform/rtl.h"

using gui::ShownForm;
using gui::Widget;
using Log = std::vector<std::string>;

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class Binding : public ::testing::Test {
  protected:
    ShownForm<DemoForm> form;
    Log& log() { return form->log; }
};

// ---------------------------------------------------------------- code to widget

TEST_F(Binding, CodeSetsEditsLabelsAndChecksAtOnceAndRaisesOnlyTheLayersEvents) {
    form->txtNoI->SetText("12,5");
    form->Label2->SetCaption("Nós:");
    form->chkArquivo->SetChecked(true);
    form->rbtQIF->SetChecked(true);
    EXPECT_EQ(Widget<QLineEdit>(*form->txtNoI)->text(), "12,5");
    EXPECT_EQ(Widget<QLabel>(*form->Label2)->text(), U("Nós:"));
    EXPECT_TRUE(Widget<QCheckBox>(*form->chkArquivo)->isChecked());
    EXPECT_TRUE(Widget<QRadioButton>(*form->rbtQIF)->isChecked());
    EXPECT_FALSE(Widget<QRadioButton>(*form->rbtLIF)->isChecked());
    // Exactly the events of the layer's rules: no echo from the widgets.
    EXPECT_EQ(log(), (Log{"txtNoI", "chk change", "chk click", "rbtQIF"}));

    form->txtNoI->SetLabelCaption("Nó final");
    EXPECT_EQ(tqt::LabelOf(*form->txtNoI)->text(), U("Nó final"));
    form->SetCaption("C:/projetos/laje.txt");
    EXPECT_EQ(form.window->windowTitle(), "C:/projetos/laje.txt");
}

TEST_F(Binding, CodeSetsListsTrackBarPagesAndMemo) {
    QComboBox* cmb = Widget<QComboBox>(*form->cmbComprimento);
    ASSERT_TRUE(cmb->isEditable());
    form->cmbComprimento->SetItemIndex(2);
    EXPECT_EQ(cmb->currentIndex(), 2);
    EXPECT_EQ(cmb->currentText(), "m");
    form->cmbComprimento->SetText("pol"); // not an item: index -1, the text shows
    EXPECT_EQ(cmb->lineEdit()->text(), "pol");
    form->cmbComprimento->Items().Clear();
    form->cmbComprimento->Items().Add("Nome");
    form->cmbComprimento->SetItemIndex(0);
    EXPECT_EQ(cmb->count(), 1);
    EXPECT_EQ(cmb->currentText(), "Nome");

    form->TBResolucao->SetRange(1, 30);
    form->TBResolucao->SetPosition(25);
    QSlider* slider = Widget<QSlider>(*form->TBResolucao);
    EXPECT_EQ(slider->maximum(), 30);
    EXPECT_EQ(slider->value(), 25);

    form->PC->SetActivePageIndex(1);
    EXPECT_EQ(Widget<QTabWidget>(*form->PC)->currentIndex(), 1);

    form->Memo->Lines().Add("Resolvendo sistema...");
    form->Memo->Lines().Add("Resolvendo sistema: 10:00:00 (12 ms)");
    EXPECT_EQ(Widget<QPlainTextEdit>(*form->Memo)->toPlainText(),
              "Montando matriz...\nResolvendo sistema...\nResolvendo sistema: 10:00:00 (12 ms)");
    form->Memo->Lines().Clear();
    EXPECT_EQ(Widget<QPlainTextEdit>(*form->Memo)->toPlainText(), "");
    // Item index, text and page from code raise nothing; the track bar its change.
    EXPECT_EQ(log(), (Log{"track"}));
}

TEST_F(Binding, CodeSetsPlaceVisibilityEnabledFontAndColour) {
    form->btInserir->SetBounds(20, 70, 80, 33);
    EXPECT_EQ(Widget(*form->btInserir)->geometry(), QRect(20, 70, 80, 33));
    form->btLimpar->Hide();
    EXPECT_FALSE(Widget(*form->btLimpar)->isVisible());
    form->btLimpar->Show();
    EXPECT_TRUE(Widget(*form->btLimpar)->isVisible());
    form->txtF->SetEnabled(false);
    EXPECT_FALSE(Widget(*form->txtF)->isEnabled());
    EXPECT_FALSE(tqt::LabelOf(*form->txtF)->isEnabled());
    form->txtF->Hide();
    EXPECT_FALSE(tqt::LabelOf(*form->txtF)->isVisible());

    form->Label2->SetFont(TFont{"Arial", 0, 24, fsBold | fsUnderline, clRed});
    QFont f = Widget(*form->Label2)->font();
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_EQ(f.pixelSize(), 24);
    EXPECT_EQ(Widget(*form->Label2)->palette().color(QPalette::WindowText), QColor(Qt::red));

    form->txtNoI->SetColor(clYellow);
    EXPECT_EQ(Widget(*form->txtNoI)->palette().color(QPalette::Base), QColor(Qt::yellow));
}

TEST_F(Binding, GroupBoxFontDressesItsCaptionOnly) {
    // The groups are bold Arial 16 px; what they hold keeps the form's 14 px.
    QFont group = Widget(*form->GB)->font();
    EXPECT_TRUE(group.bold());
    EXPECT_EQ(group.pixelSize(), 16);
    QFont inside = Widget(*form->btInserir)->font();
    EXPECT_FALSE(inside.bold());
    EXPECT_EQ(inside.pixelSize(), 14);
    // Also the parts Qt builds into a widget: the grid's header, the tabs.
    QFont header = Widget<QTableView>(*form->Grid)->horizontalHeader()->font();
    EXPECT_FALSE(header.bold());
    EXPECT_EQ(header.pixelSize(), 14);
    EXPECT_FALSE(Widget<QTabWidget>(*form->PC)->tabBar()->font().bold());
    EXPECT_FALSE(Widget<QComboBox>(*form->cmbComprimento)->lineEdit()->font().bold());
    // Children sit in the client area under the caption.
    QWidget* button = Widget(*form->btInserir);
    QPoint in_group = button->mapTo(Widget(*form->GB), QPoint(0, 0));
    EXPECT_EQ(in_group.x() - 16, button->parentWidget()->geometry().x());
    EXPECT_GE(button->parentWidget()->geometry().y(), QFontMetrics(group).height());
    // A new form font reaches the controls that have none of their own.
    form->SetFont(TFont{"Arial", 0, 18, 0, clDefault});
    EXPECT_EQ(Widget(*form->Grid)->font().pixelSize(), 18);
    EXPECT_EQ(Widget(*form->Label2)->font().pixelSize(), 18);
}

TEST_F(Binding, LabelledEditsCarryTheirLabelAboveOrOnTheLeft) {
    QWidget* edit = Widget(*form->txtNoI);
    QLabel* above = tqt::LabelOf(*form->txtNoI);
    EXPECT_EQ(above->text(), U("Nó inicial"));
    EXPECT_EQ(above->parentWidget(), edit->parentWidget());
    EXPECT_EQ(above->geometry().left(), edit->geometry().left());
    EXPECT_EQ(above->geometry().bottom() + 1 + form->txtNoI->LabelSpacing, edit->geometry().top());

    QWidget* edit2 = Widget(*form->txtPrecisao);
    QLabel* left = tqt::LabelOf(*form->txtPrecisao);
    EXPECT_EQ(left->geometry().right() + 1 + form->txtPrecisao->LabelSpacing,
              edit2->geometry().left());
    // The trailing blank of the caption keeps its width.
    EXPECT_GE(left->width(), QFontMetrics(left->font()).horizontalAdvance(U("Tolerância: ")));
    EXPECT_LT(std::abs(left->geometry().center().y() - edit2->geometry().center().y()), 2);

    // The label follows the edit and a change of position.
    form->txtNoI->SetLeft(40);
    EXPECT_EQ(above->geometry().left(), 40);
    form->txtNoI->SetLabelPosition(lpLeft);
    // Wider than the 37 pixels on the edit's left: the caption starts at the
    // parent's edge, whole, and runs under the edit.
    ASSERT_GT(above->width(), 37);
    EXPECT_EQ(above->geometry().left(), 0);
    form->txtNoI->SetLeft(120);
    EXPECT_EQ(above->geometry().right() + 1 + form->txtNoI->LabelSpacing, 120);

    // The label's own font and colour, over the edit's; the wider bold caption
    // still ends at the edit.
    TFont bold;
    bold.Style = fsBold;
    bold.Color = clRed;
    form->txtPrecisao->SetLabelFont(bold);
    EXPECT_TRUE(left->font().bold());
    EXPECT_FALSE(edit2->font().bold());
    EXPECT_EQ(left->palette().color(QPalette::WindowText), tqt::ColorOf(clRed));
    EXPECT_EQ(left->geometry().right() + 1 + form->txtPrecisao->LabelSpacing,
              edit2->geometry().left());
    // Captions lie under the edits of their parent: a caption that runs into
    // the edit next to it never covers that edit.
    const QObjectList& stack = edit->parentWidget()->children();
    EXPECT_LT(stack.indexOf(tqt::LabelOf(*form->txtF)), stack.indexOf(edit));
}

TEST_F(Binding, CheckBoxGrowsToShowItsWholeCaption) {
    QCheckBox* box = Widget<QCheckBox>(*form->chkArquivo);
    QRect before = box->geometry();
    form->chkArquivo->SetCaption(std::string(80, 'W'));
    EXPECT_EQ(box->geometry().topLeft(), before.topLeft());
    EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_GT(box->width(), before.width());
}

TEST_F(Binding, GridShowsTheFixedRowAsHeaderAndSelectsWholeRows) {
    QTableView* view = Widget<QTableView>(*form->Grid);
    QAbstractItemModel* model = view->model();
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(view->horizontalHeader()->isVisible());
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), U("     Nó"));
    EXPECT_EQ(view->horizontalHeader()->sectionSize(0), 62);
    EXPECT_EQ(view->horizontalHeader()->height(), 25);

    // Rows appended one at a time, as the windows do.
    for (int k = 0; k < 3; ++k) {
        form->Grid->SetRowCount(form->Grid->RowCount() + 1);
        int r = form->Grid->RowCount() - 2;
        form->Grid->SetCells(0, r, std::to_string(4 + k));
        form->Grid->SetCells(1, r, "-10");
    }
    ASSERT_EQ(model->rowCount(), 4); // three data rows and the trailing blank row
    EXPECT_EQ(model->index(2, 0).data().toString(), "6");
    EXPECT_EQ(model->index(2, 1).data().toString(), "-10");
    EXPECT_EQ(model->index(3, 0).data().toString(), "");
    EXPECT_EQ(view->verticalHeader()->sectionSize(3), 25);

    form->Grid->SetRow(2);
    QModelIndexList rows = view->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 1);
    form->Grid->SetCells(0, 0, "Elemento");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Elemento");
    form->Grid->SetRowCount(2);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(log().empty());

    // A click on a row: the layer selects it and raises the grid's click.
    form->Grid->SetRowCount(4);
    QRect cell = view->visualRect(model->index(1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form->Grid->Row(), 2);
    EXPECT_EQ(log(), (Log{"grid"}));
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).row(), 1);
}

// The view is told of a grid's rows as it comes to show them: a table of a
// million empty rows (as a file of them leaves) gives it the first 65,536;
// scrolled to their end it gets as many again, and a row selected beyond
// them brings the rows up to it. A table that shrinks and grows again starts
// from the first rows; a small one is known whole.
TEST_F(Binding, GridViewKnowsTheRowsItComesToShow) {
    QTableView* view = Widget<QTableView>(*form->Grid);
    QAbstractItemModel* model = view->model();
    constexpr int first = 1 << 16, rows = 1'000'000;
    form->Grid->SetRowCount(rows + 2); // the header row and a million data rows
    EXPECT_EQ(model->rowCount(), first);
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 2 * first);
    EXPECT_EQ(view->verticalHeader()->count(), 2 * first);

    form->Grid->SetCells(1, rows, "-10");
    form->Grid->SetRow(rows);
    ASSERT_GE(model->rowCount(), rows);
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).row(), rows - 1);
    EXPECT_EQ(model->index(rows - 1, 1).data().toString(), "-10");
    EXPECT_TRUE(log().empty());

    form->Grid->SetRowCount(4);
    EXPECT_EQ(model->rowCount(), 3);
    form->Grid->SetRowCount(rows + 2);
    EXPECT_EQ(model->rowCount(), first);
    form->Grid->SetRowCount(1000);
    EXPECT_EQ(model->rowCount(), 999);
}

// ---------------------------------------------------------------- user to layer

TEST_F(Binding, TypingAndClickingReachTheLayer) {
    QLineEdit* edit = Widget<QLineEdit>(*form->txtNoI);
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(form->txtNoI->Text(), "12");
    EXPECT_EQ(log(), (Log{"txtNoI", "txtNoI"})); // one change per keystroke
    EXPECT_EQ(edit->cursorPosition(), 2);
    log().clear();

    QTest::mouseClick(Widget(*form->btInserir), Qt::LeftButton);
    QTest::mouseClick(Widget(*form->Label2), Qt::LeftButton);
    EXPECT_EQ(log(), (Log{"inserir", "label"}));
    log().clear();

    QTest::mouseClick(Widget(*form->chkArquivo), Qt::LeftButton);
    EXPECT_TRUE(form->chkArquivo->Checked());
    QTest::mouseClick(Widget(*form->chkArquivo), Qt::LeftButton);
    EXPECT_FALSE(form->chkArquivo->Checked());
    EXPECT_FALSE(Widget<QCheckBox>(*form->chkArquivo)->isChecked());
    EXPECT_EQ(log(), (Log{"chk change", "chk click", "chk change", "chk click"}));
    log().clear();

    // Radio buttons: the layer keeps the group; a click on the checked one changes nothing.
    auto* lif = Widget<QRadioButton>(*form->rbtLIF);
    auto* qif = Widget<QRadioButton>(*form->rbtQIF);
    QTest::mouseClick(qif, Qt::LeftButton);
    EXPECT_TRUE(form->rbtQIF->Checked());
    EXPECT_FALSE(form->rbtLIF->Checked());
    EXPECT_FALSE(lif->isChecked());
    QTest::mouseClick(qif, Qt::LeftButton);
    EXPECT_TRUE(qif->isChecked());
    EXPECT_TRUE(form->rbtQIF->Checked());
    EXPECT_EQ(log(), (Log{"rbtQIF"}));
}

// A long number set by the program reads from its first digit, not as its
// last digits at the edit's right end; typing keeps the user's cursor.
TEST_F(Binding, EditSetByCodeShowsItsTextFromTheStart) {
    QLineEdit* edit = Widget<QLineEdit>(*form->txtF); // 61 design pixels wide
    form->txtF->SetText("6672.30402051503");
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(form->txtF->Text(), "6672.304020515037");
    EXPECT_EQ(edit->cursorPosition(), 17);
}

TEST_F(Binding, HandlerThatRewritesTheEditShowsItsText) {
    // A handler that changes texts while the user types: both widgets follow,
    // and the chain ends (the second SetText with the same text raises nothing).
    form->txtNoI->OnChange = [this](TObject*) {
        form->txtF->SetText(form->txtNoI->Text() + "0");
        if (form->txtNoI->Text() == "7") form->txtNoI->SetText("007");
    };
    QLineEdit* edit = Widget<QLineEdit>(*form->txtNoI);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "007");
    EXPECT_EQ(form->txtNoI->Text(), "007");
    EXPECT_EQ(Widget<QLineEdit>(*form->txtF)->text(), "0070");
}

TEST_F(Binding, ComboBoxesTakeTypingAndTheChoiceFromTheList) {
    QComboBox* editable = Widget<QComboBox>(*form->cmbComprimento);
    editable->lineEdit()->clear();
    QTest::keyClicks(editable->lineEdit(), "cm");
    EXPECT_EQ(form->cmbComprimento->Text(), "cm");
    EXPECT_EQ(form->cmbComprimento->ItemIndex(), 1);
    EXPECT_EQ(log(), (Log{"cmb change", "cmb change"}));
    EXPECT_EQ(editable->count(), 3); // typing adds no item
    log().clear();

    QComboBox* list = Widget<QComboBox>(*form->cmbVariavel);
    ASSERT_FALSE(list->isEditable());
    // The popup closes when another window on the display takes the pointer (GUI tests
    // run side by side on one server): open it again until the click lands in it.
    for (int attempt = 0; attempt < 5 && form->cmbVariavel->ItemIndex() != 2; ++attempt) {
        list->showPopup();
        QAbstractItemView* popup = list->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
        if (!popup->isVisible()) continue;
        QRect item = popup->visualRect(popup->model()->index(2, 0));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item.center());
    }
    EXPECT_EQ(form->cmbVariavel->ItemIndex(), 2);
    EXPECT_EQ(form->cmbVariavel->Text(), "Rotação Y");
    EXPECT_EQ(log(), (Log{"var change", "var select"}));
}

TEST_F(Binding, PagesTrackBarAndMenusReachTheLayer) {
    QTabWidget* tabs = Widget<QTabWidget>(*form->PC);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(form->PC->ActivePageIndex(), 1);
    EXPECT_FALSE(Widget(*form->btCalcular)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_TRUE(Widget(*form->btCalcular)->isVisible());
    EXPECT_EQ(log(), (Log{"pages", "pages"}));
    log().clear();

    QSlider* slider = Widget<QSlider>(*form->TBResolucao);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->TBResolucao->Position(), 11);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(form->TBResolucao->Position(), 20);
    EXPECT_EQ(log(), (Log{"track", "track"}));
    log().clear();

    // "Arquivo" opens a menu; "Sobre" is an action of the bar itself.
    auto* window = qobject_cast<QMainWindow*>(form.window.data());
    QList<QAction*> top = window->menuBar()->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), "Arquivo");
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_EQ(top[1]->text(), "Sobre");
    EXPECT_EQ(top[1]->menu(), nullptr);
    QRect sobre = window->menuBar()->actionGeometry(top[1]);
    QTest::mouseClick(window->menuBar(), Qt::LeftButton, {}, sobre.center());
    tqt::ActionOf(*form->mAbrir)->trigger();
    EXPECT_EQ(log(), (Log{"sobre", "abrir"}));

    // Enabled and captions are read when a menu opens.
    form->mNovo->Enabled = false;
    form->mNovo->SetCaption("Novo projeto");
    emit top[0]->menu()->aboutToShow();
    EXPECT_FALSE(tqt::ActionOf(*form->mNovo)->isEnabled());
    EXPECT_EQ(tqt::ActionOf(*form->mNovo)->text(), "Novo projeto");
}

TEST_F(Binding, CloseButtonHidesTheFormThroughTheLayer) {
    std::vector<TCloseAction> seen;
    form->OnClose = [&](TObject*, TCloseAction& a) {
        seen.push_back(a);
        if (seen.size() == 1) a = caNone; // the first close is refused
    };
    form.window->close();
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form.window->isVisible());
    form.window->close();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form.window->isVisible());
    EXPECT_EQ(seen, (std::vector<TCloseAction>{caHide, caHide}));
    // Shown again, with its contents.
    form->txtNoI->SetText("3");
    form->Show();
    EXPECT_TRUE(form.window->isVisible());
    EXPECT_EQ(Widget<QLineEdit>(*form->txtNoI)->text(), "3");
}

TEST_F(Binding, MemoAppendsThousandsOfLinesAndFollowsTheEnd) {
    QPlainTextEdit* memo = Widget<QPlainTextEdit>(*form->Memo);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5000; ++i)
        form->Memo->Lines().Add("Linha " + std::to_string(i));
    Application->ProcessMessages();
    EXPECT_LT(clock.elapsed(), 5000 * gui::kTimeScale);
    EXPECT_EQ(memo->document()->blockCount(), 5001);
    EXPECT_EQ(memo->document()->lastBlock().text(), "Linha 4999");
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());

    // The user's editing comes back as lines.
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    EXPECT_EQ(form->Memo->Lines().Count(), 5001);
    EXPECT_EQ(form->Memo->Lines()[5000], "Linha 4999!");
}

TEST_F(Binding, ControlsCreatedAfterTheFormGetWidgetsWhenItIsShown) {
    TButton* late = form->GB2->Create<TButton>("btLate", 10, 500, 71, 31);
    late->SetCaption("Depois");
    EXPECT_EQ(tqt::WidgetOf(*late), nullptr);
    form->Show();
    QPushButton* b = Widget<QPushButton>(*late);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "Depois");
    EXPECT_TRUE(b->isVisible());
}

TEST(BindingLifetime, DestroyedFormTakesItsWidgetsAlong) {
    auto form = std::make_unique<DemoForm>();
    Application->GetBackend()->FormCreated(*form);
    form->Show();
    QPointer<QWidget> window = tqt::WidgetOf(*form);
    QPointer<QWidget> grid = tqt::WidgetOf(*form->Grid);
    ASSERT_TRUE(window && grid);
    form.reset();
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(grid.isNull());
}

TEST(BindingLifetime, ProcessMessagesPumpsQtEvents) {
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] { ran = true; });
    Application->ProcessMessages();
    EXPECT_TRUE(ran);
}

// ---------------------------------------------------------------- windows

struct VehicleWindow : TForm {
    VehicleWindow() : TForm("Form8") {
        SetBounds(830, 204, 340, 636);
        Position = poDesigned;
    }
};

struct CentredWindow : TForm {
    CentredWindow() : TForm("Form3") { SetBounds(0, 0, 308, 188); }
};

TEST(Windows, FixedSizeAtTheirPlacement) {
    ShownForm<VehicleWindow> vehicle;
    EXPECT_EQ(vehicle.window->pos(), QPoint(830, 204));
    EXPECT_EQ(vehicle.window->size(), QSize(340, 636));
    EXPECT_EQ(vehicle.window->minimumSize(), vehicle.window->maximumSize());

    ShownForm<CentredWindow> options;
    QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QRect g = options.window->frameGeometry();
    EXPECT_LE(std::abs(g.center().x() - desk.center().x()), 2);
    EXPECT_LE(std::abs(g.center().y() - desk.center().y()), 40); // decoration aside
    EXPECT_EQ(options.window->size(), QSize(308, 188));

    // With a menu: the client area is the height less the designed menu bar.
    ShownForm<DemoForm> main;
    auto* mw = qobject_cast<QMainWindow*>(main.window.data());
    EXPECT_EQ(tqt::ClientOf(*main)->size(), QSize(900, 560));
    EXPECT_EQ(tqt::ClientOf(*main)->y(), mw->menuBar()->height());
}

TEST(Windows, ModalFormRunsItsOwnLoopUntilClosed) {
    ShownForm<DemoForm> main;
    auto about = std::make_unique<CentredWindow>();
    Application->GetBackend()->FormCreated(*about);
    QWidget* about_window = tqt::WidgetOf(*about);
    bool was_modal = false;
    gui::WhenModal(
        [&](QWidget* w) {
            was_modal = w == about_window && w->windowModality() == Qt::ApplicationModal;
            w->close();
        },
        main.window);
    int result = about->ShowModal();
    EXPECT_TRUE(was_modal);
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(about->Visible());
    EXPECT_FALSE(about_window->isVisible());
    EXPECT_EQ(about_window->windowModality(), Qt::NonModal);
}

TEST(Windows, ClosingTheMainFormEndsRunAlsoAfterTheModalAboutWindow) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    auto* main = new DemoForm();
    auto* about = new CentredWindow();
    Application->AddForm(main);
    Application->AddForm(about);
    // As at start-up: the main window's show event shows the About window modally.
    main->OnShow = [&](TObject*) {
        main->log.push_back("show");
        about->ShowModal();
        main->log.push_back("about closed");
    };
    gui::WhenModal([&](QWidget* w) {
        w->close();
        QTimer::singleShot(50, qApp, [&] { tqt::WidgetOf(*main)->close(); });
    });
    Application->Run();
    EXPECT_EQ(main->log, (Log{"show", "about closed"}));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Visible());
    Application->DestroyForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
