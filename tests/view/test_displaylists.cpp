// The display lists of the model layers and their labels.
#include <cmath>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "support/app_fixture.h"
#include "view/gl_lists.h"
#include "view_support.h"

using namespace builders;

namespace {

using tgl::GL_LINE_LOOP;
using tgl::GL_LINE_STRIP;
using tgl::GL_LINES;
using tgl::GL_QUADS;

// Fills the data rows of an input table (the header and trailing blank rows kept).
void SetRows(TStringGrid* grid, const std::vector<std::vector<std::string>>& rows) {
    grid->SetRowCount(int(rows.size()) + 2);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid->SetCells(int(c), int(r) + 1, rows[r][c]);
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->SetCells(c, int(rows.size()) + 1, "");
}

std::vector<float> LineWidths(const std::vector<tgl::GlCall>& calls) {
    std::vector<float> out;
    for (const auto& c : CallsNamed(calls, "glLineWidth"))
        out.push_back(float(c.args[0]));
    return out;
}

class DisplayListTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;

    void SetUp() override {
        AppFixture::SetUp();
        InsertRectangle(0, 0, 2, 1, 2, 1); // nodes 0 1 2 / 3 4 5, elements (0 1 4 3), (1 2 5 4)
    }
    const std::vector<tgl::GlCall>& List(tgl::GLuint n) { return rec.lists.at(n); }
    // 1 % of the diagonal of the fitted window -0.1..2.1 x -0.6..1.6.
    static double Aux() { return 0.01 * std::sqrt(2 * 2.2 * 2.2); }
};

TEST_F(DisplayListTest, MeshFacesOutlinesAndLabels) {
    const auto& mesh = List(lists::mesh);
    EXPECT_EQ(Primitives(mesh),
              (std::vector<unsigned>{GL_QUADS, GL_LINE_LOOP, GL_QUADS, GL_LINE_LOOP}));
    const auto v = Vertices(mesh);
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].r, double(0.41f)); // grey face
    EXPECT_EQ(v[4].r, 0);             // black outline
    const double e1[4][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(v[8 + a].x, e1[a][0]);
        EXPECT_EQ(v[8 + a].y, e1[a][1]);
    }
    // Node numbers at the nodes, element numbers at the mean of the corners.
    EXPECT_EQ(tgl::GlRecorder::Text(List(lists::node_numbers)), "012345");
    EXPECT_EQ(tgl::GlRecorder::Text(List(lists::element_numbers)), "01");
    const auto raster = CallsNamed(List(lists::element_numbers), "glRasterPos2f");
    ASSERT_EQ(raster.size(), 2u);
    EXPECT_EQ(raster[1].args, (std::vector<double>{1.5, 0.5}));
    const auto colour = CallsNamed(List(lists::node_numbers), "glColor3f");
    ASSERT_EQ(colour.size(), 1u); // black, set once
    EXPECT_EQ(colour[0].args, (std::vector<double>{0, 0, 0}));
}

TEST_F(DisplayListTest, LabelsCallGlyphListsCompiledOncePerContext) {
    // Each glyph is a list of its own holding what glutBitmapCharacter draws for its
    // byte; byte 0, which GLUT does not draw, an empty bitmap that does not move.
    for (int b = 1; b < tgl::kGlyphLists; ++b) {
        const auto& glyph = List(lists::glyphs + b);
        ASSERT_EQ(glyph.size(), 1u) << b;
        EXPECT_EQ(glyph[0].name, "glutBitmapCharacter");
        EXPECT_EQ(glyph[0].args, std::vector<double>{double(b)});
    }
    ASSERT_EQ(List(lists::glyphs).size(), 1u);
    EXPECT_EQ(List(lists::glyphs)[0].name, "glBitmap");
    EXPECT_EQ(List(lists::glyphs)[0].args, std::vector<double>(6, 0));
    // A label is a raster position and one call of the glyph lists of its bytes.
    const auto& nodes = List(lists::node_numbers);
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(CallsNamed(nodes, "glListBase").size(), 1u);
    EXPECT_EQ(CallsNamed(nodes, "glListBase")[0].args[0], lists::glyphs);
    EXPECT_EQ(CallsNamed(nodes, "glCallLists").size(), 6u);
    EXPECT_TRUE(CallsNamed(nodes, "glutBitmapCharacter").empty());
    EXPECT_EQ(tgl::GlRecorder::Text(rec.Expand(nodes)), "012345");

    // Built again, the labels reuse the glyphs; "Novo" leaves them.
    rec.calls.clear();
    Form1->DesenhoMalha(nullptr);
    Form1->Novo1->Click();
    Form1->TextoMateriais(nullptr);
    for (const auto& c : CallsNamed(rec.calls, "glNewList"))
        EXPECT_LT(c.args[0], lists::glyphs);
    EXPECT_EQ(rec.lists.count(lists::glyphs + 'A'), 1u);
}

TEST_F(DisplayListTest, QuadraticNodeNumbersIncludeMidSideNodes) {
    Form2->btLimpar->Click();
    Form3->rbtQIF->SetChecked(true);
    InsertRectangle(0, 0, 2, 2, 1, 1);
    EXPECT_EQ(tgl::GlRecorder::Text(List(lists::node_numbers)), "01234567");
    const auto raster = CallsNamed(List(lists::element_numbers), "glRasterPos2f");
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0].args, (std::vector<double>{1, 1}));
    // Straight sides: the faces use the four corners only.
    EXPECT_EQ(Vertices(List(lists::mesh)).size(), 8u);
}

TEST_F(DisplayListTest, SlabsAndTheirNames) {
    const auto& slabs = List(lists::slabs);
    EXPECT_EQ(Primitives(slabs), (std::vector<unsigned>{GL_QUADS, GL_LINE_LOOP}));
    const auto v = Vertices(slabs);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[2].x, 2);
    EXPECT_EQ(v[2].y, 1);
    EXPECT_EQ(tgl::GlRecorder::Text(List(lists::slab_names)), "L1");
    const auto raster = CallsNamed(List(lists::slab_names), "glRasterPos2f");
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0].args, (std::vector<double>{1, 0.5}));
}

TEST_F(DisplayListTest, SupportSymbolsFollowTheFlags) {
    SetRows(Form5->GridCContorno, {{"4", "0", "1", "1"},    // plus and cross, no square
                                   {"2", "1", "0", "0"},    // square only
                                   {"6", "1", "1", "1"},    // beyond the mesh: skipped
                                   {"-1", "1", "1", "1"}}); // negative: skipped
    Form1->DesenhoCContorno(nullptr);
    const auto& s = List(lists::supports);
    EXPECT_EQ(Primitives(s), (std::vector<unsigned>{GL_LINES, GL_LINES, GL_LINE_STRIP}));
    EXPECT_EQ(LineWidths(s), (std::vector<float>{3, 1, 3, 1}));
    const auto v = Vertices(s);
    ASSERT_EQ(v.size(), 13u);
    const double a = Aux();
    // Plus at node 4 (1, 1), then the cross, then the square at node 2 (2, 0).
    EXPECT_NEAR(v[0].x, 1, 1e-12);
    EXPECT_NEAR(v[0].y, 1 - a, 1e-12);
    EXPECT_NEAR(v[4].x, 1 - a, 1e-12);
    EXPECT_NEAR(v[4].y, 1 - a, 1e-12);
    EXPECT_NEAR(v[8].x, 2 - a, 1e-12);
    EXPECT_NEAR(v[12].y, -a, 1e-12); // the strip closes where it started
    for (const auto& x : v)
        EXPECT_EQ(x.r + x.b - x.g, 2); // magenta
}

TEST_F(DisplayListTest, ConcentratedLoadSymbolsCompareTexts) {
    SetRows(Form6->GridConcentrada, {{"1", "0", "0", "5"},    // only the cross
                                     {"3", "0.0", "0", "0"},  // "0.0" is not "0": square
                                     {"99", "1", "1", "1"}}); // beyond the mesh
    SetRows(Form6->GridDistribuida, {});
    Form1->DesenhoCarregamento(nullptr);
    const auto& l = List(lists::loads);
    EXPECT_EQ(Primitives(l), (std::vector<unsigned>{GL_LINES, GL_LINE_STRIP}));
    const auto v = Vertices(l);
    ASSERT_EQ(v.size(), 9u);
    EXPECT_NEAR(v[0].x, 1 - Aux(), 1e-12); // cross at node 1 (1, 0)
    EXPECT_NEAR(v[0].y, -Aux(), 1e-12);
    for (const auto& x : v)
        EXPECT_EQ(x.g + x.b - x.r, 2); // cyan
}

TEST_F(DisplayListTest, DistributedLoadHatch) {
    SetRows(Form6->GridConcentrada, {});
    SetRows(Form6->GridDistribuida, {{"1", "-5"}, {"2", "-5"}});
    Form1->DesenhoCarregamento(nullptr);
    const auto& l = List(lists::loads);
    EXPECT_EQ(Primitives(l), std::vector<unsigned>{GL_LINES}); // element 2 does not exist
    const auto v = Vertices(l);
    ASSERT_EQ(v.size(), 10u);
    // Element 1: corners (1, 0), (2, 0), (2, 1); thirds of 1.
    const double t = 1.0 / 3;
    const double expected[10][2] = {{1, 2 * t},     {2 - 2 * t, 1}, {1, t},     {2 - t, 1},
                                    {1, 0},         {2, 1},         {1 + t, 0}, {2, 1 - t},
                                    {1 + 2 * t, 0}, {2, 1 - 2 * t}};
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(v[k].x, expected[k][0], 1e-12) << k;
        EXPECT_NEAR(v[k].y, expected[k][1], 1e-12) << k;
    }
}

TEST_F(DisplayListTest, VehicleRectangleAndWheels) {
    Form8->txtVeiculoA->SetText("6");
    Form8->txtVeiculoB->SetText("3");
    Form1->txtPosicaoVTX->SetText("10");
    Form1->txtPosicaoVTY->SetText("-2");
    SetRows(Form8->GridVeiculo, {{"R1", "1.5", "0.5", "75"}, {"R2", "4.5", "2.5", "75"}});
    Form8->txtAreaDeContato->SetText("0.25"); // squares of side 0.5
    Form1->DesenhoVeiculo(nullptr);
    const auto& l = List(lists::vehicle);
    EXPECT_EQ(Primitives(l), (std::vector<unsigned>{GL_LINE_STRIP, GL_QUADS}));
    EXPECT_EQ(LineWidths(l), (std::vector<float>{3, 1}));
    const auto v = Vertices(l);
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(v[0].x, 10);
    EXPECT_EQ(v[0].y, -2);
    EXPECT_EQ(v[2].x, 16);
    EXPECT_EQ(v[2].y, 1);
    EXPECT_EQ(v[0].r + v[0].g + v[0].b, 0); // black rectangle
    EXPECT_EQ(v[5].g, 1);                   // green wheels
    EXPECT_DOUBLE_EQ(v[5].x, 11.25);
    EXPECT_DOUBLE_EQ(v[5].y, -1.75);
    EXPECT_DOUBLE_EQ(v[11].x, 14.75);

    // No contact area: invisible wheels, the rectangle still drawn.
    Form8->txtAreaDeContato->SetText("");
    Form1->DesenhoVeiculo(nullptr);
    const auto w = Vertices(List(lists::vehicle));
    ASSERT_EQ(w.size(), 13u);
    EXPECT_NEAR(w[6].x - w[5].x, 1e-11, 1e-14);

    // A lone "-" (a negative number being typed) keeps the drawing, even when the
    // contact area changes meanwhile.
    Form1->txtPosicaoVTY->SetText("-");
    Form8->txtAreaDeContato->SetText("4");
    Form1->DesenhoVeiculo(nullptr);
    const auto kept = Vertices(List(lists::vehicle));
    ASSERT_EQ(kept.size(), 13u);
    EXPECT_NEAR(kept[6].x - kept[5].x, 1e-11, 1e-14);
    EXPECT_EQ(kept[0].y, -2);
}

TEST_F(DisplayListTest, MaterialLabelsForEveryRowInsideTheMesh) {
    SetRows(Form4->GridMateriais, {{"1", "25000", "0.2"}, {"1", "30000", "0,3"}, {"7", "1", "2"}});
    Form1->TextoMateriais(nullptr);
    const auto& l = List(lists::material_labels);
    EXPECT_EQ(tgl::GlRecorder::Text(l), "25000, 0.230000, 0,3");
    const auto raster = CallsNamed(l, "glRasterPos2f");
    ASSERT_EQ(raster.size(), 2u); // one over the other
    EXPECT_EQ(raster[0].args, (std::vector<double>{1.5, 0.5}));
    EXPECT_EQ(raster[1].args, raster[0].args);
}

TEST_F(DisplayListTest, EmptyTablesGiveEmptyLists) {
    Form5->btLimpar->Click();
    Form6->btLimparConcentrada->Click();
    Form4->btLimpar->Click();
    EXPECT_TRUE(Vertices(List(lists::supports)).empty());
    EXPECT_TRUE(Vertices(List(lists::loads)).empty());
    EXPECT_TRUE(tgl::GlRecorder::Text(List(lists::material_labels)).empty());
}

// A cell that does not convert ends the builder in the error box; the list being
// compiled is closed all the same, holding the rows before the error, and later GL
// calls are not compiled into it.
TEST_F(DisplayListTest, ConversionErrorStillClosesTheList) {
    struct Case {
        const char* what;
        std::function<void()> fill;
        std::function<void()> build;
        tgl::GLuint list;
        size_t vertices_before_error;
    } cases[] = {
        {"supports",
         [] {
             SetRows(Form5->GridCContorno, {{"1", "1", "0", "0"}, {"x", "1", "1", "1"}});
         },
         [] { Form1->DesenhoCContorno(nullptr); }, lists::supports, 5},
        {"loads",
         [] {
             SetRows(Form6->GridConcentrada, {});
             SetRows(Form6->GridDistribuida, {{"0", "1"}, {"1.5", "1"}});
         },
         [] { Form1->DesenhoCarregamento(nullptr); }, lists::loads, 10},
        {"materials",
         [] {
             SetRows(Form4->GridMateriais, {{"0", "1", "2"}, {"", "1", "2"}});
         },
         [] { Form1->TextoMateriais(nullptr); }, lists::material_labels, 0},
        // The error comes inside the run of wheel squares: glEnd, then glEndList.
        {"vehicle",
         [] {
             Form8->txtVeiculoA->SetText("6");
             Form8->txtVeiculoB->SetText("3");
             SetRows(Form8->GridVeiculo, {{"R1", "1", "1", "7"}, {"R2", "a", "1", "7"}});
         },
         [] { Form1->DesenhoVeiculo(nullptr); }, lists::vehicle, 9},
    };
    for (const Case& c : cases) {
        c.fill();
        rec.calls.clear();
        EXPECT_FALSE(DispatchEvent(c.build)) << c.what;
        EXPECT_EQ(Headless().Take().kind, BoxRecord::Error) << c.what;
        // The list was opened and closed, a primitive left open was ended first.
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.back().name, "glEndList") << c.what;
        int open = 0;
        for (const auto& call : rec.calls)
            open += call.name == "glBegin" ? 1 : call.name == "glEnd" ? -1 : 0;
        EXPECT_EQ(open, 0) << c.what;
        EXPECT_EQ(Vertices(List(c.list)).size(), c.vertices_before_error) << c.what;
        // Later calls are not compiled into the list.
        const auto size = List(c.list).size();
        Form1->Desenho(nullptr);
        EXPECT_EQ(List(c.list).size(), size) << c.what;
    }
}

TEST_F(DisplayListTest, SymbolsTakeTheirSizeFromTheWindowOfTheBuild) {
    SetRows(Form5->GridCContorno, {{"0", "1", "0", "0"}});
    Form1->COORDXMIN = 0, Form1->COORDXMAX = 0.3, Form1->COORDYMIN = 0,
    Form1->COORDYMAX = 0.4; // a zoom: diagonal 0.5
    Form1->DesenhoCContorno(nullptr);
    const auto v = Vertices(List(lists::supports));
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[1].x - v[0].x, 0.01, 1e-12); // twice the half-size 0.005
}

} // namespace
