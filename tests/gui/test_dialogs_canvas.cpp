// The Qt message boxes, the standard error box and the file dialogs; the image
// canvas and the colour swatches as painted; layouts scaled to other densities;
// the binding's pure helpers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

#include "demo_form.h"
#include "gui_support.h"
#include "platform/qt/binding_util.h"
#include "platform/qt/qt_backend.h"
#include "platform/rtl.h"

using gui::ShownForm;
using gui::Widget;
using Log = std::vector<std::string>;

namespace {

// ---------------------------------------------------------------- message boxes

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the next box with `press` and records what it showed.
void AnswerBox(SeenBox& seen, QMessageBox::StandardButton press) {
    gui::WhenModal([&seen, press](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "not a message box: " << w->metaObject()->className();
            w->close();
            return;
        }
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        QAbstractButton* b = box->button(press);
        if (b)
            b->click();
        else
            box->reject();
    });
}

TEST(MessageBoxes, TypesButtonsAndAnswers) {
    struct Case {
        const char* text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons shown;
        int result;
    };
    const Case cases[] = {
        {"Reinserir condições de contorno!!!", mtWarning, mbOK | mbCancel, QMessageBox::Cancel,
         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, mrCancel},
        {"Não há condições de contorno!!!", mtWarning, mbOK | mbCancel, QMessageBox::Ok,
         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, mrOK},
        {"Matriz Singular", mtCustom, mbOK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok,
         mrOK},
        {"Continuar?", mtConfirmation, mbYes | mbNo, QMessageBox::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, mrNo},
    };
    ShownForm<DemoForm> form;
    for (const Case& c : cases) {
        SeenBox seen;
        AnswerBox(seen, c.press);
        int result = MessageDlg(c.text, c.type, c.buttons, 0);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(seen.title, "Tessaron");
        EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
        EXPECT_EQ(seen.icon, c.icon) << c.text;
        EXPECT_EQ(seen.buttons, c.shown) << c.text;
    }
}

TEST(MessageBoxes, EscapeOnAWarningAnswersCancel) {
    ShownForm<DemoForm> form;
    gui::WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("Escolha um elemento!!!", mtWarning, mbOK | mbCancel, 0), mrCancel);
}

TEST(ErrorBox, AFailedConversionEndsTheHandlerAndKeepsItsWork) {
    ShownForm<DemoForm> form;
    form->btInserir->OnClick = [&](TObject*) {
        form->log.push_back("before");
        form->Grid->SetRowCount(3);
        StrToInt("abc");
        form->log.push_back("after");
    };
    SeenBox seen;
    AnswerBox(seen, QMessageBox::Ok);
    QTest::mouseClick(Widget(*form->btInserir), Qt::LeftButton);
    EXPECT_EQ(form->log, (Log{"before"}));
    EXPECT_EQ(form->Grid->RowCount(), 3);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, "Tessaron");
    EXPECT_TRUE(seen.text.contains("abc")) << seen.text.toStdString();
}

struct AboutWindow : TForm {
    TButton* bt = nullptr;
    AboutWindow() : TForm("Form7") {
        SetBounds(0, 0, 404, 300);
        bt = Create<TButton>("bt", 16, 16, 71, 31);
    }
};

TEST(ErrorBox, AnErrorInsideAModalWindowOpenedByAHandlerGetsItsBoxToo) {
    // The outer handler is still running while the modal window takes input:
    // the inner handler's error must end the inner chain only.
    ShownForm<DemoForm> form;
    auto about = std::make_unique<AboutWindow>();
    Application->GetBackend()->FormCreated(*about);
    about->bt->OnClick = [&](TObject*) {
        form->log.push_back("inner");
        StrToFloat("1x");
        form->log.push_back("inner after");
    };
    form->btInserir->OnClick = [&](TObject*) {
        form->log.push_back("outer");
        about->ShowModal();
        form->log.push_back("outer after");
    };
    SeenBox seen;
    gui::WhenModal(
        [&](QWidget*) {
            AnswerBox(seen, QMessageBox::Ok);
            QTest::mouseClick(tqt::WidgetOf(*about->bt), Qt::LeftButton);
            tqt::WidgetOf(*about)->close();
        },
        form.window);
    QTest::mouseClick(Widget(*form->btInserir), Qt::LeftButton);
    EXPECT_EQ(form->log, (Log{"outer", "inner", "outer after"}));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.text.contains("1x")) << seen.text.toStdString();
}

TEST(WhenModal, ABoxItsAnswerLeftOpenFailsTheTestAndIsClosed) {
    ShownForm<DemoForm> form;
    EXPECT_NONFATAL_FAILURE(
        {
            gui::WhenModal([](QWidget*) {});
            EXPECT_EQ(MessageDlg("Continuar?", mtWarning, mbOK | mbCancel, 0), mrCancel);
        },
        "was still open after its answer");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---------------------------------------------------------------- file dialogs

// Answers the next file dialog with `path` in its file-name box, as typed.
// QFileDialog::selectFile would fill that box only while it has no focus, and
// whether the dialog is already active when the answer runs is a race with the
// X server; with the box empty, accept() keeps the dialog open.
void AnswerFileDialog(const QString& path, QStringList* filters = nullptr) {
    gui::WhenModal([path, filters](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr) << w->metaObject()->className();
        if (filters) *filters = fd->nameFilters();
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // Public through QDialog; the override, QFileDialog::accept, checks the name as the
        // dialog's Save or Open button does.
        static_cast<QDialog*>(fd)->accept();
    });
}

TEST(FileDialogs, FilterAndDefaultExtension) {
    ShownForm<DemoForm> form;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList filters;
    AnswerFileDialog(dir.filePath("projeto"), &filters);
    TSaveDialog save;
    save.Filter = "Texto|*.txt";
    save.DefaultExt = ".txt";
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, dir.filePath("projeto.txt").toStdString());
    EXPECT_EQ(filters, QStringList{"Texto (*.txt)"});

    std::string existing = dir.filePath("laje ção.txt").toStdString();
    std::ofstream(existing) << "1\r\n";
    AnswerFileDialog(QString::fromStdString(existing));
    TOpenDialog open;
    open.Filter = "Texto|*.txt|Todos|*";
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, existing);

    gui::WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    TOpenDialog cancelled;
    cancelled.FileName = "antes.txt";
    EXPECT_FALSE(cancelled.Execute());
    EXPECT_EQ(cancelled.FileName, "antes.txt");
}

// ---------------------------------------------------------------- canvas, swatches

QImage Grab(const TControl& c) {
    return tqt::WidgetOf(c)->grab().toImage();
}

// Draws the slab preview of the default slab, as the slabs window does.
void DrawPreview(TCanvas& cv) {
    cv.Clear();
    cv.Brush.Color = clBtnFace;
    cv.FillRect(0, 0, 250, 250);
    cv.Brush.Color = clGrayText;
    cv.Polygon({{21, 156}, {229, 156}, {229, 94}, {21, 94}});
    cv.Brush.Color = clRed;
    cv.Ellipse(150, 10, 190, 50);
    cv.Brush.Style = bsClear;
    cv.Font = TFont{"Arial", 10, 0, fsBold, clDefault};
    cv.TextOut(21, 136, "P1");
}

int DarkPixels(const QImage& im, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(im.pixel(x, y)) < 80) ++n;
    return n;
}

TEST(Canvas, ReplaysFillPolygonEllipseAndText) {
    ShownForm<DemoForm> form;
    DrawPreview(form->Image1->Canvas());
    QImage im = Grab(*form->Image1);
    ASSERT_EQ(im.size(), QSize(250, 250));
    EXPECT_EQ(QColor(im.pixel(5, 5)), tqt::ColorOf(clBtnFace));
    EXPECT_EQ(QColor(im.pixel(125, 125)), tqt::ColorOf(clGrayText));
    EXPECT_NE(tqt::ColorOf(clGrayText), tqt::ColorOf(clBtnFace));
    // The outline of the polygon with the default pen (black, 1 pixel).
    EXPECT_EQ(QColor(im.pixel(125, 156)), QColor(Qt::black));
    EXPECT_EQ(QColor(im.pixel(125, 157)), tqt::ColorOf(clBtnFace));
    EXPECT_EQ(QColor(im.pixel(170, 30)), QColor(Qt::red));
    // The text stands below its top-left corner, on the transparent brush.
    EXPECT_GT(DarkPixels(im, QRect(21, 136, 24, 17)), 10);
    EXPECT_EQ(DarkPixels(im, QRect(60, 120, 40, 30)), 0);

    // Cleared: blank again, the window's background shows through.
    form->Image1->Canvas().Clear();
    QImage blank = Grab(*form->Image1);
    EXPECT_EQ(DarkPixels(blank, QRect(21, 136, 24, 17)), 0);
    EXPECT_NE(QColor(blank.pixel(125, 125)), tqt::ColorOf(clGrayText));
}

TEST(Canvas, SwatchShowsItsBrushColour) {
    ShownForm<DemoForm> form;
    EXPECT_EQ(QColor(Grab(*form->Swatch).pixel(16, 12)), QColor(0, 128, 255));
    form->Swatch->SetBrushColor(RGBToColor(255, 0, 255));
    QImage im = Grab(*form->Swatch);
    EXPECT_EQ(QColor(im.pixel(16, 12)), QColor(255, 0, 255));
    EXPECT_EQ(QColor(im.pixel(0, 0)), QColor(Qt::black)); // the pen's outline
}

// ---------------------------------------------------------------- other densities

TEST(Scaling, LayoutsFontsAndCanvasFollowTheDensity) {
    tqt::SetDesignScaleForTesting(0.8); // a 96 ppi screen
    {
        ShownForm<DemoForm> form;
        // Edges are scaled and rounded, so touching controls still touch.
        EXPECT_EQ(Widget(*form->btInserir)->geometry(), QRect(13, 51, 57, 25));
        EXPECT_EQ(Widget(*form->btLimpar)->geometry().left(), 77);
        EXPECT_EQ(tqt::ClientOf(*form)->size(), QSize(720, 448));
        EXPECT_EQ(Widget(*form->GB)->font().pixelSize(), 13);
        EXPECT_EQ(Widget(*form->btInserir)->font().pixelSize(), 11);
        DrawPreview(form->Image1->Canvas());
        QImage im = Grab(*form->Image1);
        EXPECT_EQ(im.size(), QSize(200, 200));
        EXPECT_EQ(QColor(im.pixel(100, 100)), tqt::ColorOf(clGrayText));
        EXPECT_EQ(QColor(im.pixel(136, 24)), QColor(Qt::red));
    }
    tqt::SetDesignScaleForTesting(0);
    EXPECT_DOUBLE_EQ(DesignScale(), 1.0);
}

TEST(BindingUtil, DesignPixelsAndBack) {
    struct Case {
        int design;
        double scale;
        int screen;
    };
    for (Case c : {Case{750, 1.0, 750}, Case{750, 0.8, 600}, Case{608, 0.8, 486}, Case{71, 0.8, 57},
                   Case{750, 1.25, 938}, Case{8, 1.5, 12}}) {
        EXPECT_EQ(tqt::DesignToScreen(c.design, c.scale), c.screen) << c.design << " " << c.scale;
    }
    // Every screen pixel of a scaled control maps into its design width, and
    // the pixel edges map back onto the design pixels they came from.
    for (double s : {0.8, 1.0, 1.25, 1.5, 2.0}) {
        int w = tqt::DesignToScreen(750, s);
        EXPECT_EQ(tqt::ScreenToDesign(0, s), 0);
        EXPECT_LE(tqt::ScreenToDesign(w - 1, s), 749) << s;
        EXPECT_GE(tqt::ScreenToDesign(w - 1, s), 747) << s;
        for (int d : {0, 10, 375, 749})
            EXPECT_EQ(tqt::ScreenToDesign(d * s, s), d) << s;
    }
}

TEST(BindingUtil, FileFiltersAndDefaultExtension) {
    EXPECT_EQ(tqt::QtNameFilters("Texto|*.txt"), "Texto (*.txt)");
    EXPECT_EQ(tqt::QtNameFilters("Texto|*.txt|Todos|*"), "Texto (*.txt);;Todos (*)");
    EXPECT_EQ(tqt::QtNameFilters("Dados|*.txt;*.dat"), "Dados (*.txt *.dat)");
    EXPECT_EQ(tqt::QtNameFilters("Texto"), "Texto (*)");
    EXPECT_EQ(tqt::QtNameFilters(""), "");

    EXPECT_EQ(tqt::WithDefaultExt("/tmp/projeto", ".txt"), "/tmp/projeto.txt");
    EXPECT_EQ(tqt::WithDefaultExt("/tmp/projeto", "txt"), "/tmp/projeto.txt");
    EXPECT_EQ(tqt::WithDefaultExt("/tmp/projeto.dat", ".txt"), "/tmp/projeto.dat");
    EXPECT_EQ(tqt::WithDefaultExt("/tmp/v1.2/projeto", ".txt"), "/tmp/v1.2/projeto.txt");
    EXPECT_EQ(tqt::WithDefaultExt("/tmp/projeto", ""), "/tmp/projeto");
}

} // namespace
