// The program's windows on Qt at the layouts' density of 120 ppi: texts take
// the widths the layouts were measured with, every caption of the input
// windows reads whole, and Qt's own density scaling keeps one device pixel
// per design pixel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gui_support.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_backend.h"
#include "program_windows.h"
#include "view/main.h"

using gui::ShownForm;
using gui::Widget;

namespace {

class Layouts : public ::testing::Test {
  protected:
    void SetUp() override { gui::CreateProgramWindows(); }
    void TearDown() override { gui::DestroyProgramWindows(); }
    static QWidget* Shown(TForm* form) {
        form->Show();
        QWidget* w = tqt::WidgetOf(*form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
};

// Labels that the layouts sized to their text: in Arial 15 px (the main
// window's legend in the default face) their widths there are those of the
// hinted face, whole pixels per glyph.
TEST_F(Layouts, TextsTakeTheWidthsTheLayoutsWereMeasuredWith) {
    struct Case {
        const TLabel* label;
        int width;
    } cases[] = {
        {Form4->Label2, 74},        {Form5->Label3, 31},    {Form6->Label3, 70},
        {Form8->Label4, 42},        {Form8->Label5, 93},    {Form8->lblResolucao1, 75},
        {Form8->lblResolucao2, 47}, {Form1->lblLegMax, 71},
    };
    for (const Case& c : cases) {
        const QLabel* w = Widget<QLabel>(*c.label);
        ASSERT_NE(w, nullptr) << c.label->Name();
        EXPECT_EQ(QFontMetrics(w->font()).horizontalAdvance(w->text()), c.width)
            << c.label->Name() << " \"" << w->text().toStdString() << "\"";
    }
}

// Every caption of the slabs, options, materials and vehicle windows (and of
// the supports, loads and main windows) lies inside its parent and is as wide as its
// text; check boxes and radio buttons are as wide as their caption needs; the
// header of every table holds its texts within the style's margins.
TEST_F(Layouts, EveryCaptionOfTheInputWindowsReadsWhole) {
    for (TForm* form :
         {static_cast<TForm*>(Form2), static_cast<TForm*>(Form3), static_cast<TForm*>(Form4),
          static_cast<TForm*>(Form8), static_cast<TForm*>(Form5), static_cast<TForm*>(Form6),
          static_cast<TForm*>(Form1)}) {
        SCOPED_TRACE(form->Name());
        QWidget* window = Shown(form);
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
            const std::string name = label->objectName().toStdString();
            const QRect in_parent = label->parentWidget()->rect();
            EXPECT_TRUE(in_parent.contains(label->geometry())) << name;
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
                << name;
        }
        for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
            if (box->inherits("QPushButton") || !box->isVisible()) continue;
            const std::string name = box->objectName().toStdString();
            EXPECT_GE(box->width(), box->sizeHint().width()) << name;
            EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry())) << name;
        }
        for (QGroupBox* group : window->findChildren<QGroupBox*>())
            EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(group->title()), group->width())
                << group->objectName().toStdString();
        for (QTableView* table : window->findChildren<QTableView*>()) {
            QHeaderView* header = table->horizontalHeader();
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString text = table->model()->headerData(i, Qt::Horizontal).toString();
                EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(text) + 2 * margin,
                          header->sectionSize(i))
                    << table->objectName().toStdString() << " \"" << text.toStdString() << "\"";
            }
        }
    }
}

// Run as a process of its own with Qt's density scaling on at 120 ppi (as the
// program starts): every design pixel is one device pixel, and the wheel table
// keeps the right side of its frame.
TEST(Density, DISABLED_QtsScalingAtTheLayoutsDensity) {
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(screen->devicePixelRatio(), 1.0);
    EXPECT_EQ(DesignScale(), 1.0);
    ShownForm<TForm8> vehicle;
    QTest::qWait(100);
    const QImage image = vehicle.window->grab().toImage();
    EXPECT_EQ(image.size(), QSize(340, 636));
    // The table lies at 16, 232, 280 × 180 in the group's client area (2
    // pixels in from the group at 16, 8 and under its caption).
    const QWidget* grid = Widget(*vehicle->GridVeiculo);
    const QPoint at = grid->mapTo(vehicle.window, QPoint(0, 0));
    EXPECT_EQ(at.x(), 16 + 2 + 16);
    const int y = at.y() + 90;
    EXPECT_EQ(image.pixel(at.x() + 279, y), image.pixel(at.x(), y)) << "right side of the frame";
    EXPECT_NE(image.pixel(at.x() + 278, y), image.pixel(at.x(), y));
}

TEST(Density, QtsScalingAtTheLayoutsDensityKeepsOneDevicePixelPerDesignPixel) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = "density_test.log";
    const std::string command =
        "QT_ENABLE_HIGHDPI_SCALING=1 QT_FONT_DPI=120 '" + self +
        "' --gtest_also_run_disabled_tests"
        " --gtest_filter=Density.DISABLED_QtsScalingAtTheLayoutsDensity > " +
        log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(status, 0) << output;
    std::filesystem::remove(log);
}

} // namespace
