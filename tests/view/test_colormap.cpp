// Colour classes, the legend and the colour map list.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "model/opcoes.h"
#include "support/app_fixture.h"
#include "view/colormap.h"
#include "view/gl_lists.h"
#include "view_support.h"

using namespace builders;

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

TEST(ColourClass, BoundsBelongToTheClassBelow) {
    const TVetorE LEG = legend_from_range(0, 13); // bounds 0, 1, ..., 13
    ASSERT_EQ(LEG.size(), 14u);
    for (int i = 0; i < 14; ++i)
        EXPECT_DOUBLE_EQ(LEG[i], i);
    struct Case {
        double v;
        int k;
    } cases[] = {
        {-5, 0},    {0, 0},   {0.5, 0}, {1, 0},          {1.0000001, 1},  {5, 4},         {5.5, 5},
        {12.9, 12}, {13, 12}, {14, 12}, {inf_value, 12}, {-inf_value, 0}, {nan_value, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour_class(c.v, LEG), c.k) << c.v;
}

TEST(ColourClass, DegenerateAndReversedRanges) {
    // Equal ends: everything up to the maximum is class 0, above it class 12.
    const TVetorE flat = legend_from_range(2, 2);
    EXPECT_EQ(colour_class(2, flat), 0);
    EXPECT_EQ(colour_class(-1, flat), 0);
    EXPECT_EQ(colour_class(2.001, flat), 12);
    // A typed maximum below the minimum: falling bounds, no interval matches.
    const TVetorE reversed = legend_from_range(1, 0);
    EXPECT_DOUBLE_EQ(reversed[0], 1);
    EXPECT_DOUBLE_EQ(reversed[13], 0);
    EXPECT_GT(reversed[1], reversed[2]);
    EXPECT_EQ(colour_class(0.5, reversed), 12);
    EXPECT_EQ(colour_class(-0.5, reversed), 0);
    EXPECT_EQ(colour_class(0, reversed), 0);
    // No legend yet.
    EXPECT_EQ(colour_class(3, TVetorE{}), 0);
}

TEST(ElementSubdivision, FollowsTheClassesAnEdgeSpans) {
    struct Case {
        double v[4];
        double w;
        int p, expected;
    } cases[] = {
        {{1, 1, 1, 1}, 1, 10, 10},          // within one class: p x p squares
        {{0, 0.5, 0.2, 0}, 1, 10, 10},      //
        {{0, 2.5, 2.5, 0}, 1, 10, 30},      // more than 2 and at most 3 class widths
        {{0, 0, 3, 0}, 1, 7, 21},           // edge (2, 3) spans 3
        {{0, 0, 0, 3}, 1, 1, 3},            // edge (3, 0) closes the loop
        {{0, 2, 2, 0}, 1, 20, 40},          // exactly 2 widths
        {{5, 5, 5, 5}, 0, 10, 10},          // zero class width: 0/0 counts as 0
        {{0, 1, 1, 0}, 0, 10, 10},          // x/0: not finite, counts as 0
        {{0, nan_value, 0, 0}, 1, 4, 4},    // NaN
        {{0, 1e100, 0, 0}, 1e-100, 10, 64}, // far beyond the cap
        {{0, 13, 13, 0}, 1, 10, max_subdivision},
    };
    for (const Case& c : cases)
        EXPECT_EQ(element_subdivision(c.v, c.w, c.p), c.expected)
            << c.v[0] << " " << c.v[1] << " " << c.v[2] << " " << c.v[3] << " w " << c.w;
}

class LegendTest : public AppFixture {};

TEST_F(LegendTest, AutomaticRangeSetsBoundsAndLabels) {
    const TVetorE LISTA = {3, -10, 16, 2, 99}; // only the first four values are shown
    Form1->set_legend(LISTA, 4);
    ASSERT_EQ(Form1->LEG.size(), 14u);
    EXPECT_DOUBLE_EQ(Form1->LEG[0], -10);
    EXPECT_DOUBLE_EQ(Form1->LEG[13], 16);
    EXPECT_DOUBLE_EQ(Form1->LEG[5], 5 * 26.0 / 13 - 10);
    EXPECT_EQ(Form1->lblLegMin->Caption(), "-1.000E+01");
    EXPECT_EQ(Form1->lblLeg1->Caption(), "-8.000E+00");
    EXPECT_EQ(Form1->lblLeg5->Caption(), "0.000E+00");
    EXPECT_EQ(Form1->lblLeg12->Caption(), "1.400E+01");
    EXPECT_EQ(Form1->lblLegMax->Caption(), "1.600E+01");
}

TEST_F(LegendTest, TypedRangeOnlyWithBothFieldsAndWithTheLocaleSeparator) {
    const TVetorE LISTA = {0, 1, 2};
    Form1->txtMaxLeg->SetText("130");
    Form1->set_legend(LISTA, 3); // one field only: the data range
    EXPECT_DOUBLE_EQ(Form1->LEG[13], 2);
    SetDecimalSeparator(',');
    Form1->txtMinLeg->SetText("-0,5");
    Form1->set_legend(LISTA, 3);
    EXPECT_DOUBLE_EQ(Form1->LEG[0], -0.5);
    EXPECT_DOUBLE_EQ(Form1->LEG[13], 130);
    EXPECT_EQ(Form1->lblLegMin->Caption(), "-5,000E-01");
    EXPECT_EQ(Form1->lblLegMax->Caption(), "1,300E+02");
    EXPECT_EQ(Form1->lblLeg1->Caption(), "9,538E+00");
}

TEST_F(LegendTest, ReversedTypedRangeIsTakenAsTyped) {
    Form1->txtMaxLeg->SetText("0");
    Form1->txtMinLeg->SetText("1");
    Form1->set_legend({5, 6}, 2);
    EXPECT_DOUBLE_EQ(Form1->LEG[0], 1);
    EXPECT_DOUBLE_EQ(Form1->LEG[13], 0);
    EXPECT_EQ(Form1->lblLegMin->Caption(), "1.000E+00");
    EXPECT_EQ(Form1->lblLegMax->Caption(), "0.000E+00");
}

TEST_F(LegendTest, BadTypedBoundRaisesBeforeAnythingChanges) {
    Form1->set_legend({1, 2}, 2);
    const TVetorE before = Form1->LEG;
    Form1->txtMaxLeg->SetText("1e");
    Form1->txtMinLeg->SetText("0");
    EXPECT_THROW(Form1->set_legend({7, 8}, 2), EConvertError);
    EXPECT_EQ(Form1->LEG, before);
    EXPECT_EQ(Form1->lblLegMax->Caption(), "2.000E+00");
}

TEST_F(LegendTest, RetornaCorGivesTheClassColours) {
    Form1->LEG = legend_from_range(0, 13);
    double r, g, b;
    Form1->RetornaCor(Form1->LEG[5], r, g, b); // a value on LEG[5] is class 4
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0.97);
    EXPECT_EQ(b, 0);
    Form1->RetornaCor(-1, r, g, b);
    EXPECT_EQ(r, 0.6);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    Form1->RetornaCor(100, r, g, b);
    EXPECT_EQ(r, 0.8);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 1);
}

// The colour map list of a field on a small mesh.
class ColourMapTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;

    std::vector<RecordedVertex> MapVertices() { return Vertices(rec.lists.at(lists::colour_map)); }

    // The map's quadrilaterals as axis-parallel rectangles, with the colour of their
    // first corner and whether all four corners share it.
    struct Cell {
        double x0, y0, x1, y1;
        double r, g, b;
        bool one_colour;
    };
    std::vector<Cell> Cells() {
        const auto v = MapVertices();
        std::vector<Cell> out;
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            Cell c{v[q].x, v[q].y, v[q].x, v[q].y, v[q].r, v[q].g, v[q].b, true};
            for (size_t a = q; a < q + 4; ++a) {
                c.x0 = std::min(c.x0, v[a].x);
                c.y0 = std::min(c.y0, v[a].y);
                c.x1 = std::max(c.x1, v[a].x);
                c.y1 = std::max(c.y1, v[a].y);
                c.one_colour = c.one_colour && v[a].r == c.r && v[a].g == c.g && v[a].b == c.b;
            }
            out.push_back(c);
        }
        return out;
    }
    // Every small square of side h of the rectangle (x0, y0)-(x1, y1) lies in exactly
    // one cell of the map, and a cell bigger than a square is of one colour: the map
    // draws each square once, merged or not.
    void ExpectEachSquareOnce(double x0, double y0, double x1, double y1, double h) {
        const auto cells = Cells();
        for (const Cell& c : cells)
            if (c.x1 - c.x0 > h * 1.5 || c.y1 - c.y0 > h * 1.5) {
                EXPECT_TRUE(c.one_colour);
            }
        for (double y = y0 + h / 2; y < y1; y += h)
            for (double x = x0 + h / 2; x < x1; x += h) {
                int covering = 0;
                for (const Cell& c : cells)
                    covering += c.x0 < x && x < c.x1 && c.y0 < y && y < c.y1;
                EXPECT_EQ(covering, 1) << "square at " << x << ", " << y;
            }
    }
    // The side of the smallest cell.
    double SmallestSide() {
        double side = 1e300;
        for (const Cell& c : Cells())
            side = std::min({side, c.x1 - c.x0, c.y1 - c.y0});
        return side;
    }
};

TEST_F(ColourMapTest, ConstantFieldIsDarkRedInPTimesPSquaresDrawnAsOneRectangle) {
    InsertRectangle(0, 0, 2, 2, 2, 2); // 9 nodes, 4 elements
    const TVetorE LISTA(size_t(Form1->model.NNOS), 7.5);
    for (int p : {10, 3}) {
        Form1->TBResolucao->SetPosition(p);
        Form1->set_legend(LISTA, Form1->model.NNOS);
        Form1->DesenhoMalhaCor(LISTA);
        // The p x p squares of each element are of one colour: one rectangle each.
        const auto v = MapVertices();
        EXPECT_EQ(v.size(), size_t(4 * 4));
        for (const RecordedVertex& x : v) {
            EXPECT_EQ(x.r, double(0.6f));
            EXPECT_EQ(x.g, 0);
            EXPECT_EQ(x.b, 0);
        }
        EXPECT_EQ(Primitives(rec.lists.at(lists::colour_map)),
                  std::vector<unsigned>(4, tgl::GL_QUADS));
        ExpectEachSquareOnce(0, 0, 2, 2, 1.0 / p);
    }
}

TEST_F(ColourMapTest, ResolutionTwentyHalvesTheSquaresAlongEachSide) {
    InsertRectangle(0, 0, 1, 1, 1, 1);
    // Nodes (0, 0) (1, 0) (0, 1) (1, 1): the side x = 0 spans 3 classes of 1, so the
    // element is cut into 3 p x 3 p squares.
    const TVetorE LISTA = {0, 1.5, 3, 1.5};
    Form1->LEG = legend_from_range(0, 13);
    Form1->TBResolucao->SetPosition(10);
    Form1->DesenhoMalhaCor(LISTA);
    EXPECT_NEAR(SmallestSide(), 1.0 / 30, 1e-12);
    ExpectEachSquareOnce(0, 0, 1, 1, 1.0 / 30);
    Form1->TBResolucao->SetPosition(20);
    Form1->DesenhoMalhaCor(LISTA);
    EXPECT_NEAR(SmallestSide(), 1.0 / 60, 1e-12);
    ExpectEachSquareOnce(0, 0, 1, 1, 1.0 / 60);
}

TEST_F(ColourMapTest, SteepFieldIsCappedAndTheMapFitsTheView) {
    InsertRectangle(0, 0, 1, 1, 1, 1);
    Form1->LEG = legend_from_range(0, 1e-6); // a typed range far narrower than the field
    Form1->TBResolucao->SetPosition(1);
    Form1->COORDXMIN = 40;                      // a zoom, undone by the map
    Form1->DesenhoMalhaCor({0, 1000, 0, 1000}); // nodes (0, 0) (1, 0) (0, 1) (1, 1)
    const double h = 1.0 / max_subdivision;
    EXPECT_NEAR(SmallestSide(), h, 1e-12);
    ExpectEachSquareOnce(0, 0, 1, 1, h);
    EXPECT_DOUBLE_EQ(Form1->COORDXMIN, -0.05);
    // Below the typed minimum dark red, above the typed maximum violet: the column
    // x < h blends the two, the rest is one violet rectangle.
    const auto v = MapVertices();
    EXPECT_EQ(v.size(), size_t(4 * max_subdivision + 4));
    EXPECT_EQ(v.front().r, double(0.6f));
    EXPECT_EQ(v.back().r, double(0.8f));
    EXPECT_EQ(v.back().b, 1);
}

TEST_F(ColourMapTest, SquaresOfOneClassMergeOnlyWithinAnAxisParallelElement) {
    // A diagonal field over 13 classes on the square element: squares with corners
    // in two classes stay squares, in their order (i outer, j inner); runs of one
    // class become rectangles.
    InsertRectangle(0, 0, 2, 2, 1, 1);
    Form1->TBResolucao->SetPosition(1);
    Form1->LEG = legend_from_range(0, 13);
    Form1->DesenhoMalhaCor({0, 6.5, 13, 6.5});
    const double h = 2.0 / 13;
    ExpectEachSquareOnce(0, 0, 2, 2, h);
    const auto cells = Cells();
    EXPECT_LT(cells.size(), size_t(13 * 13));
    double last = -1;
    for (const Cell& c : cells) {
        if (c.one_colour) continue;
        const double order = std::round(c.x0 / h) * 13 + std::round(c.y0 / h);
        EXPECT_GT(order, last);
        last = order;
    }
    // A parallelogram keeps every square: its edges are not axis-parallel.
    Form2->btLimpar->Click();
    InsertSlab(0, 0, 2, 0, 3, 2, 1, 2, 1, 1, 10);
    Form1->DesenhoMalhaCor({0, 6.5, 13, 6.5});
    EXPECT_EQ(MapVertices().size(), size_t(4 * 13 * 13));
}

// Which single elements merge the squares of one class: a constant field cuts each
// into p x p squares of one class, one rectangle where the element's map is affine and
// keeps the axes, every square drawn where it does not.
struct MergeCase {
    const char* name;
    bool quadratic;
    double corners[8]; // P1 to P4, x and y
    double bulge;      // moves the mid-side node of side 0-1 along y: a curved side
    bool merged;
};

// Names the case in the test's name and in its failures.
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourMapMerging : public ColourMapTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(ColourMapMerging, OnlyAxisParallelAffineElementsMerge) {
    const MergeCase& c = GetParam();
    UseQuadratic(c.quadratic);
    const double* P = c.corners;
    InsertSlab(P[0], P[1], P[2], P[3], P[4], P[5], P[6], P[7], 1, 1, 10);
    ASSERT_EQ(Form1->model.NELEM, 1);
    if (c.bulge != 0) Form1->model.NOS[Form1->model.ELEM[0][4]][1] += c.bulge;
    const int p = 3;
    Form1->TBResolucao->SetPosition(p);
    Form1->LEG = legend_from_range(0, 13);
    Form1->DesenhoMalhaCor(TVetorE(size_t(Form1->model.NNOS), 3.5)); // class 3 everywhere
    EXPECT_EQ(MapVertices().size(), size_t(c.merged ? 4 : 4 * p * p));
}

const MergeCase merge_cases[] = {
    {"Rectangle", false, {0, 0, 2, 0, 2, 1, 0, 1}, 0, true},
    {"RectangleWithXiAlongY", false, {0, 0, 0, 2, -1, 2, -1, 0}, 0, true},
    {"Trapezoid", false, {0, 0, 2, 0, 1.5, 1, 0.5, 1}, 0, false}, // x has a xi eta term
    {"QuadraticRectangle", true, {0, 0, 2, 0, 2, 1, 0, 1}, 0, true},
    {"CurvedQuadratic", true, {0, 0, 2, 0, 2, 1, 0, 1}, -0.2, false}, // y has xi^2 terms
};

INSTANTIATE_TEST_SUITE_P(Elements, ColourMapMerging, ::testing::ValuesIn(merge_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ColourMapTest, LinearOrderOfSquaresAndBilinearValues) {
    // A parallelogram (0,0) (2,0) (3,2) (1,2), x = 2s + t, y = 2t with s, t from 0 to 1
    // along xi and eta: not axis-parallel, so every square is drawn.
    InsertSlab(0, 0, 2, 0, 3, 2, 1, 2, 1, 1, 10);
    Form1->TBResolucao->SetPosition(1);
    Form1->LEG = legend_from_range(0, 13);
    // Values 0 at corner 0 and 13 at corner 2: the 13 classes along the diagonal.
    Form1->DesenhoMalhaCor({0, 6.5, 13, 6.5});
    const auto v = MapVertices();
    ASSERT_EQ(v.size(), size_t(4 * 13 * 13));
    // i (along xi) outside, j inside; corners (i, j), (i, j+1), (i+1, j+1), (i+1, j).
    const double h = 2.0 / 13;
    EXPECT_NEAR(v[0].x, 0, 1e-12);
    EXPECT_NEAR(v[0].y, 0, 1e-12);
    EXPECT_NEAR(v[1].x, h / 2, 1e-12);
    EXPECT_NEAR(v[1].y, h, 1e-12);
    EXPECT_NEAR(v[2].x, 3 * h / 2, 1e-12);
    EXPECT_NEAR(v[3].x, h, 1e-12);
    EXPECT_NEAR(v[3].y, 0, 1e-12);
    EXPECT_NEAR(v[4].y, h, 1e-12); // next square: j + 1
    EXPECT_NEAR(v[4].x, h / 2, 1e-12);
    // The centre of the element carries the mean 6.5: class 6.
    for (const RecordedVertex& x : v)
        if (std::fabs(x.x - 1.5) < 1e-9 && std::fabs(x.y - 1) < 1e-9) {
            EXPECT_EQ(x.r, double(0.51f));
        }
}

TEST_F(ColourMapTest, QuadraticElementInterpolatesMidSideNodesAndOutlinesCorners) {
    Form3->rbtQIF->SetChecked(true); // no slab yet: only the order changes
    InsertRectangle(0, 0, 2, 2, 1, 1);
    ASSERT_EQ(Form1->model.NNOS, 8);
    Form1->TBResolucao->SetPosition(2); // the grid points include the mid-sides
    Form1->chkGridCalcPlaca->SetChecked(true);
    Form1->LEG = legend_from_range(0, 13);
    TVetorE LISTA(8, 0.0);
    LISTA[Form1->model.ELEM[0][4]] = 10; // mid-side of side 0-1, at (1, 0): class 9
    Form1->DesenhoMalhaCor(LISTA);
    const auto& calls = rec.lists.at(lists::colour_map);
    const auto v = Vertices(calls);
    ASSERT_EQ(v.size(), size_t(4 * 2 * 2 + 4));
    // j (along eta) outside, i inside: (i, j), (i+1, j), (i+1, j+1), (i, j+1).
    EXPECT_NEAR(v[1].x, 1, 1e-12);
    EXPECT_NEAR(v[1].y, 0, 1e-12);
    EXPECT_EQ(v[1].r, double(0.1f)); // class 9 colour (0.1, 0.46, 0.54)
    EXPECT_EQ(v[1].g, double(0.46f));
    EXPECT_NEAR(v[4].x, 1, 1e-12); // second square: i + 1
    // The outline: a black loop through the four corners.
    ASSERT_EQ(Primitives(calls), (std::vector<unsigned>{tgl::GL_QUADS, tgl::GL_LINE_LOOP}));
    const RecordedVertex* loop = &v[16];
    const double corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(loop[a].x, corners[a][0]);
        EXPECT_EQ(loop[a].y, corners[a][1]);
        EXPECT_EQ(loop[a].r + loop[a].g + loop[a].b, 0);
    }
}

TEST_F(ColourMapTest, ElementsReferringOutsideTheFieldAreLeftOut) {
    InsertRectangle(0, 0, 2, 1, 2, 1); // 6 nodes, 2 elements
    Form1->LEG = legend_from_range(0, 1);
    Form1->TBResolucao->SetPosition(1);
    Form1->DesenhoMalhaCor({0, 0, 0, 0, 0}); // one value short: element 1 uses node 5
    EXPECT_EQ(MapVertices().size(), 4u);
}

} // namespace
