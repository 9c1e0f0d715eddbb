// The mesh generator: node and element numbering for both element orders,
// coincident nodes of adjacent slabs, rows that cannot be meshed, and the node
// index against a plain scan over every node.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/app_fixture.h"
#include "model_helpers.h"
#include "platform/gl/gl_recorder.h"
#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

// A slab row written straight into the table (absolute corners).
struct SlabRow {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    std::string div_x = "10", div_y = "10", h = "10";
};

class Malha : public AppFixture {
  protected:
    static void Put(const std::vector<SlabRow>& slabs) {
        TStringGrid* g = Form2->GridLajes;
        g->SetRowCount(int(slabs.size()) + 2);
        for (size_t i = 0; i < slabs.size(); ++i) {
            const SlabRow& s = slabs[i];
            const int r = int(i) + 1;
            const double v[8] = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4};
            g->SetCells(0, r, "L" + std::to_string(r));
            for (int c = 0; c < 8; ++c)
                g->SetCells(1 + c, r, FloatToStr(v[c]));
            g->SetCells(9, r, s.div_x);
            g->SetCells(10, r, s.div_y);
            g->SetCells(11, r, s.h);
        }
        for (int c = 0; c < 12; ++c)
            g->SetCells(c, g->RowCount() - 1, "");
    }
    static void Mesh(const std::vector<SlabRow>& slabs, bool quadratic = false) {
        Put({}); // so that changing the order stops at its first step
        if (quadratic)
            Form3->rbtQIF->SetChecked(true); // empty table: the handler stops at once
        else
            Form3->rbtLIF->SetChecked(true);
        Put(slabs);
        Form2->GeradorMalha(nullptr);
    }
    static void ExpectNode(int n, double x, double y) {
        ASSERT_LT(n, Form1->model.NNOS);
        EXPECT_NEAR(Form1->model.NOS[size_t(n)][0], x, 1e-9) << "node " << n;
        EXPECT_NEAR(Form1->model.NOS[size_t(n)][1], y, 1e-9) << "node " << n;
    }
    static void ExpectConsistent() {
        ASSERT_EQ(Form1->model.NOS.size(), size_t(Form1->model.NNOS));
        ASSERT_EQ(Form1->model.ELEM.size(), size_t(Form1->model.NELEM));
        ASSERT_EQ(Form1->model.H.size(), size_t(Form1->model.NELEM));
        for (const auto& row : Form1->model.NOS)
            ASSERT_EQ(row.size(), 2u);
        for (const auto& e : Form1->model.ELEM)
            for (int32_t n : e) {
                ASSERT_GE(n, 0);
                ASSERT_LT(n, Form1->model.NNOS);
            }
    }
};

const SlabRow kFirst{0, 0, 500, 0, 500, 150, 0, 150};
const SlabRow kSecond{500, 0, 1000, 0, 1000, 150, 500, 150};

TEST_F(Malha, EmptyTableGivesEmptyMeshAndStillRedraws) {
    Form1->model.NOS = {{1, 2}};
    Form1->model.ELEM = {{0, 0, 0, 0}};
    Form1->model.H = {1};
    Form1->model.NNOS = Form1->model.NELEM = 1;
    tgl::GlRecorder rec;
    Mesh({});
    EXPECT_EQ(Form1->model.NNOS, 0);
    EXPECT_EQ(Form1->model.NELEM, 0);
    EXPECT_TRUE(Form1->model.NOS.empty());
    EXPECT_TRUE(Form1->model.ELEM.empty());
    EXPECT_TRUE(Form1->model.H.empty());
    EXPECT_TRUE(Compiled(rec, lists::mesh));
    EXPECT_TRUE(Compiled(rec, lists::slabs));
    EXPECT_TRUE(Repainted(rec));
}

TEST_F(Malha, OneSlabLinear) {
    Mesh({kFirst});
    ExpectConsistent();
    EXPECT_EQ(Form1->model.NNOS, 121);
    EXPECT_EQ(Form1->model.NELEM, 100);
    ExpectNode(10, 500, 0);
    ExpectNode(11, 0, 15);
    ExpectNode(120, 500, 150);
    for (int j = 1; j <= 11; ++j) // node (j, k) is (j - 1)(DivX + 1) + k - 1
        for (int k = 1; k <= 11; ++k)
            ExpectNode((j - 1) * 11 + k - 1, (k - 1) * 50.0, (j - 1) * 15.0);
    EXPECT_EQ(Form1->model.ELEM[0], (TVetorI{0, 1, 12, 11}));
    EXPECT_EQ(Form1->model.ELEM[99], (TVetorI{108, 109, 120, 119}));
    for (double h : Form1->model.H)
        EXPECT_EQ(h, 10);
}

TEST_F(Malha, OneSlabQuadratic) {
    Mesh({kFirst}, true);
    ExpectConsistent();
    EXPECT_EQ(Form1->model.NNOS, 341);
    EXPECT_EQ(Form1->model.NELEM, 100);
    ExpectNode(10, 250, 0);
    ExpectNode(21, 0, 7.5);
    ExpectNode(340, 500, 150);
    EXPECT_EQ(Form1->model.ELEM[0], (TVetorI{0, 2, 34, 32, 1, 22, 33, 21}));
    EXPECT_EQ(Form1->model.ELEM[99], (TVetorI{306, 308, 340, 338, 307, 319, 339, 318}));
}

TEST_F(Malha, AdjacentSlabsShareTheNodesOfTheCommonSide) {
    Mesh({kFirst, kSecond});
    ExpectConsistent();
    EXPECT_EQ(Form1->model.NNOS, 231);
    EXPECT_EQ(Form1->model.NELEM, 200);
    EXPECT_EQ(Form1->model.ELEM[100], (TVetorI{10, 121, 131, 21}));
    for (int j = 0; j <= 10; ++j) // the second slab's left column is the first slab's right one
        EXPECT_EQ(Form1->model.ELEM[size_t(100 + 10 * std::min(j, 9))][j < 10 ? 0 : 3],
                  10 + 11 * j);

    Mesh({kFirst, kSecond}, true);
    ExpectConsistent();
    EXPECT_EQ(Form1->model.NNOS, 661);
    EXPECT_EQ(Form1->model.NELEM, 200);
    EXPECT_EQ(Form1->model.ELEM[100], (TVetorI{20, 342, 372, 52, 341, 361, 371, 31}));
}

TEST_F(Malha, UnmatchedSideKeepsTheFinerSlabsExtraNodesUnconnected) {
    SlabRow second = kSecond;
    second.div_y = "5";
    Mesh({kFirst, second});
    ExpectConsistent();
    EXPECT_EQ(Form1->model.NNOS, 181);
    EXPECT_EQ(Form1->model.NELEM, 150);
    EXPECT_EQ(Form1->model.ELEM[100], (TVetorI{10, 121, 131, 32}));
    // Nodes of the first slab at x = 500, y = 15, 45, ..., 135: in no element of the second.
    for (int32_t e = 100; e < Form1->model.NELEM; ++e)
        for (int32_t n : Form1->model.ELEM[size_t(e)])
            for (int j = 1; j <= 9; j += 2)
                EXPECT_NE(n, 10 + 11 * j) << "element " << e;
}

TEST_F(Malha, ClockwiseSlabGivesClockwiseElements) {
    Mesh({{0, 0, 0, 150, 500, 150, 500, 0}});
    ExpectConsistent();
    ExpectNode(1, 0, 15);
    EXPECT_EQ(Form1->model.ELEM[0], (TVetorI{0, 1, 12, 11}));
    // Signed area of element 0 is negative: its corners run clockwise.
    const auto& e = Form1->model.ELEM[0];
    double area = 0;
    for (int c = 0; c < 4; ++c) {
        const auto& a = Form1->model.NOS[size_t(e[size_t(c)])];
        const auto& b = Form1->model.NOS[size_t(e[size_t((c + 1) % 4)])];
        area += a[0] * b[1] - b[0] * a[1];
    }
    EXPECT_LT(area, 0);
}

TEST_F(Malha, TwoRunsGiveIdenticalArrays) {
    for (bool quadratic : {false, true}) {
        Mesh({kFirst, kSecond, {0, 150, 500, 150, 480, 400, 20, 380, "7", "9", "12"}}, quadratic);
        const TMatriz nos = Form1->model.NOS;
        const TMatrizI elem = Form1->model.ELEM;
        const TVetorE h = Form1->model.H;
        Form2->GeradorMalha(nullptr);
        EXPECT_EQ(Form1->model.NOS, nos);
        EXPECT_EQ(Form1->model.ELEM, elem);
        EXPECT_EQ(Form1->model.H, h);
    }
}

TEST_F(Malha, ElementsAreNumberedSlabBySlabWithTheirThickness) {
    Mesh({{0, 0, 100, 0, 100, 100, 0, 100, "2", "3", "8"},
          {100, 0, 300, 0, 300, 100, 100, 100, "4", "1", "12.5"}});
    ASSERT_EQ(Form1->model.NELEM, 10);
    EXPECT_EQ(Form1->model.H, (TVetorE{8, 8, 8, 8, 8, 8, 12.5, 12.5, 12.5, 12.5}));
}

// Rows with a division count below 1 give no node and no element; the other
// slabs are numbered as if the row were not there.
TEST_F(Malha, RowsWithoutDivisionsAreSkipped) {
    for (bool quadratic : {false, true}) {
        for (const char* bad : {"0", "-3"}) {
            SlabRow empty = kSecond;
            empty.div_x = bad;
            Mesh({empty, kFirst}, quadratic);
            ExpectConsistent();
            EXPECT_EQ(Form1->model.NNOS, quadratic ? 341 : 121) << bad;
            EXPECT_EQ(Form1->model.NELEM, 100) << bad;
            EXPECT_EQ(Form1->model.ELEM[0],
                      quadratic ? (TVetorI{0, 2, 34, 32, 1, 22, 33, 21}) : (TVetorI{0, 1, 12, 11}));
        }
    }
}

TEST_F(Malha, CellThatDoesNotConvertLeavesAnEmptyMeshAndNoRedraw) {
    Mesh({kFirst});
    ASSERT_EQ(Form1->model.NNOS, 121);
    struct Case {
        int col;
        const char* text;
    } cases[] = {{3, "5OO"}, {9, "2.5"}, {10, "x"}, {11, ""}};
    for (const Case& c : cases) {
        Put({kFirst, kSecond});
        Form2->GridLajes->SetCells(c.col, 2, c.text);
        tgl::GlRecorder rec;
        DispatchEvent([] { Form2->GeradorMalha(nullptr); });
        EXPECT_EQ(Headless().Take().kind, BoxRecord::Error) << c.text;
        EXPECT_EQ(Form1->model.NNOS, 0);
        EXPECT_EQ(Form1->model.NELEM, 0);
        EXPECT_TRUE(Form1->model.NOS.empty() && Form1->model.ELEM.empty() &&
                    Form1->model.H.empty());
        EXPECT_FALSE(Compiled(rec, lists::mesh));
        // The slab-name lists were refilled before the failure.
        EXPECT_EQ(Form4->cmbLaje->Items().Items(), (std::vector<std::string>{"L1", "L2"}));
    }
}

// A table that does not convert is read up to the row that stops it, whose
// first bad cell in column order raises the error: the slab-name lists name
// the rows up to that one and none after it, however many the table holds
// (a file may hold millions of rows that are no slabs).
TEST_F(Malha, SlabListsNameTheRowsUpToTheOneThatDoesNotConvert) {
    Put({kFirst, kSecond, kFirst, kSecond});
    Form2->GridLajes->SetCells(10, 2, "x");
    Form2->GridLajes->SetCells(3, 2, "5OO");
    Form2->GridLajes->SetCells(3, 3, "7OO");
    DispatchEvent([] { Form2->GeradorMalha(nullptr); });
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, "\"5OO\" is an invalid float");
    EXPECT_EQ(Form4->cmbLaje->Items().Items(), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(Form5->cmbLaje->Items().Items(), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(Form1->model.NNOS, 0);
}

// On a slab typed in metres the plain tolerance (1/DivX in model units) is
// larger than the element: the cap keeps every grid node distinct, and
// adjacent slabs still share their side.
TEST_F(Malha, SmallSlabsKeepTheirNodesDistinct) {
    const SlabRow a{0, 0, 0.5, 0, 0.5, 0.5, 0, 0.5};
    const SlabRow b{0.5, 0, 1, 0, 1, 0.5, 0.5, 0.5};
    // A rhombus whose four sides all run mostly along x: its nodes across the
    // diagonal differ in y only.
    SlabRow rhombus{0, 0, -0.81, 0.59, -1.6, 0, -0.81, -0.59};
    rhombus.div_x = rhombus.div_y = "1";
    auto expect_distinct_element_nodes = [](int nodes) {
        for (const auto& e : Form1->model.ELEM) {
            std::vector<int32_t> sorted(e.begin(), e.end());
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), nodes);
        }
    };
    for (bool quadratic : {false, true}) {
        Mesh({a, b}, quadratic);
        ExpectConsistent();
        EXPECT_EQ(Form1->model.NNOS, quadratic ? 661 : 231);
        expect_distinct_element_nodes(quadratic ? 8 : 4);
        ExpectNode(quadratic ? 20 : 10, 0.5, 0);
        EXPECT_EQ(Form1->model.ELEM[100][0],
                  quadratic ? 20 : 10); // shared corner of the second slab

        Mesh({rhombus}, quadratic);
        ExpectConsistent();
        EXPECT_EQ(Form1->model.NNOS, quadratic ? 8 : 4);
        expect_distinct_element_nodes(quadratic ? 8 : 4);
    }
}

// The mesh as the plain scan makes it: every candidate compared with every
// node so far, every element node the first match from node 0 upward.
struct Reference {
    TMatriz nos;
    TMatrizI elem;
    static bool Match(const TVetorE& n, double x, double y, double tx, double ty) {
        return std::fabs(x - n[0]) < tx && std::fabs(y - n[1]) < ty;
    }
    int32_t First(double x, double y, double tx, double ty) const {
        for (size_t z = 0; z < nos.size(); ++z)
            if (Match(nos[z], x, y, tx, ty)) return int32_t(z);
        return -1;
    }
    void Node(double x, double y, double tx, double ty) {
        if (First(x, y, tx, ty) < 0) nos.push_back({x, y});
    }
    static void Map(const SlabRow& s, double xi, double eta, double& x, double& y) {
        const double px[4] = {s.x1, s.x2, s.x3, s.x4}, py[4] = {s.y1, s.y2, s.y3, s.y4};
        const double m[4][4] = {{0.25, 0.25, 0.25, 0.25},
                                {-0.25, 0.25, 0.25, -0.25},
                                {-0.25, -0.25, 0.25, 0.25},
                                {0.25, -0.25, 0.25, -0.25}};
        double a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = b[i] = 0;
            for (int j = 0; j < 4; ++j) {
                a[i] = m[i][j] * px[j] + a[i];
                b[i] = m[i][j] * py[j] + b[i];
            }
        }
        x = a[1] * xi + a[0] * 1 + a[2] * eta + a[3] * xi * eta;
        y = b[1] * xi + b[0] * 1 + b[2] * eta + b[3] * xi * eta;
    }
    // The corners as the table holds them (15 significant digits).
    static std::vector<SlabRow> AsTyped(std::vector<SlabRow> slabs) {
        for (SlabRow& s : slabs)
            for (double* v : {&s.x1, &s.y1, &s.x2, &s.y2, &s.x3, &s.y3, &s.x4, &s.y4})
                *v = StrToFloat(FloatToStr(*v));
        return slabs;
    }
    Reference(const std::vector<SlabRow>& typed, bool quadratic) {
        const std::vector<SlabRow> slabs = AsTyped(typed);
        double x, y;
        for (const SlabRow& s : slabs) {
            const int dx = std::stoi(s.div_x), dy = std::stoi(s.div_y);
            if (!quadratic) {
                const double A = 2.0 / dx, B = 2.0 / dy;
                for (int j = 1; j <= dy + 1; ++j)
                    for (int k = 1; k <= dx + 1; ++k) {
                        Map(s, (k - 1) * A - 1, (j - 1) * B - 1, x, y);
                        Node(x, y, A / 2, B / 2);
                    }
            } else {
                for (int j = 1; j <= 2 * dy + 1; ++j) {
                    const double A = j % 2 ? 2.0 / (2.0 * dx) : 2.0 / dx, B = 2.0 / (2.0 * dy);
                    for (int k = 1; k <= (j % 2 ? 2 * dx + 1 : dx + 1); ++k) {
                        Map(s, (k - 1) * A - 1, (j - 1) * B - 1, x, y);
                        Node(x, y, A / 2, B / 2);
                    }
                }
            }
        }
        for (const SlabRow& s : slabs) {
            const int dx = std::stoi(s.div_x), dy = std::stoi(s.div_y);
            const double A = 2.0 / dx, B = 2.0 / dy;
            for (int j = 1; j <= dy; ++j)
                for (int k = 1; k <= dx; ++k) {
                    const double a0 = (k - 1) * A - 1, b0 = (j - 1) * B - 1, a1 = k * A - 1,
                                 b1 = j * B - 1;
                    std::vector<std::pair<double, double>> at = {
                        {a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
                    if (quadratic)
                        at.insert(at.end(), {{a0 + A / 2, b0},
                                             {a1, b0 + B / 2},
                                             {a0 + A / 2, b1},
                                             {a0, b0 + B / 2}});
                    TVetorI e;
                    for (auto [p, q] : at) {
                        Map(s, p, q, x, y);
                        e.push_back(std::max(First(x, y, A / 2, B / 2), 0));
                    }
                    elem.push_back(e);
                }
        }
    }
};

// A slab fine along y only (spacing 1.5) but coarse along x (spacing 250)
// keeps its x tolerance of 1/DivX = 0.5: the second slab's side at x = 500.4
// is merged with the first slab's at x = 500 and the two slabs are joined.
TEST_F(Malha, EachAxisIsCappedByItsOwnSpacing) {
    SlabRow a = kFirst, b{500.4, 0, 1000, 0, 1000, 150, 500.4, 150};
    a.div_x = b.div_x = "2";
    a.div_y = b.div_y = "100";
    for (bool quadratic : {false, true}) {
        Mesh({a, b}, quadratic);
        const Reference ref({a, b}, quadratic);
        ExpectConsistent();
        EXPECT_EQ(Form1->model.NOS, ref.nos) << (quadratic ? "quadratic" : "linear");
        EXPECT_EQ(Form1->model.ELEM, ref.elem) << (quadratic ? "quadratic" : "linear");
    }
    Mesh({a, b});
    EXPECT_EQ(Form1->model.NNOS, 505);
    EXPECT_EQ(Form1->model.ELEM[200],
              (TVetorI{2, 303, 305, 5})); // the first element of the second slab
}

// Slabs well above the tolerances, touching, overlapping, skewed and rotated,
// with mixed divisions: the node index must give exactly the plain scan's mesh.
TEST_F(Malha, NodeIndexGivesThePlainScansNumbering) {
    const std::vector<SlabRow> slabs = {
        {0, 0, 500, 0, 500, 150, 0, 150, "10", "10"},
        {500, 0, 1000, 0, 1000, 150, 500, 150, "10", "5"},
        {0, 150, 500, 150, 520, 400, -30, 380, "7", "6"},
        {250, 75, 750, 75, 750, 300, 250, 300, "8", "9"}, // overlaps the others
        {1000, 0, 1200, 100, 1100, 300, 1000, 150, "4", "3"},
        {-200, -200, -100, -300, 0, -200, -100, -100, "5", "5"}, // rotated 45 degrees
        {0, 0, -400, 0, -400, -150, 0, -150, "3", "4"},          // shares only a corner
    };
    for (bool quadratic : {false, true}) {
        Mesh(slabs, quadratic);
        const Reference ref(slabs, quadratic);
        ExpectConsistent();
        EXPECT_EQ(Form1->model.NOS, ref.nos) << (quadratic ? "quadratic" : "linear");
        EXPECT_EQ(Form1->model.ELEM, ref.elem) << (quadratic ? "quadratic" : "linear");
    }
}

// Nodes within the tolerance of several earlier nodes take the lowest one, as
// the scan does. Slabs with finer divisions (smaller tolerances) keep nodes
// that lie close to a coarser slab's, and later coarse slabs at small offsets
// then match several of them: copies of one square at pseudo-random offsets.
TEST_F(Malha, NearlyCoincidentGridsTakeTheLowestMatchingNode) {
    uint32_t seed = 12345;
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(seed >> 8) / double(1u << 24);
    };
    const char* divisions[] = {"2", "5", "10"}; // tolerances 0.5, 0.2, 0.1; spacing 5, 2, 1
    std::vector<SlabRow> slabs;
    for (int i = 0; i < 12; ++i) {
        const double ox = next(-0.6, 0.6), oy = next(-0.6, 0.6);
        const char* d = divisions[i % 3];
        slabs.push_back({ox, oy, 10 + ox, oy, 10 + ox, 10 + oy, ox, 10 + oy, d, d});
    }
    for (bool quadratic : {false, true}) {
        Mesh(slabs, quadratic);
        const Reference ref(slabs, quadratic);
        EXPECT_EQ(Form1->model.NOS, ref.nos);
        EXPECT_EQ(Form1->model.ELEM, ref.elem);
    }
}

const char* const kTooLarge = "Malha grande demais: a malha não cabe na memória!!!";

uint64_t OneMebibyte() {
    return 1 << 20;
}
uint64_t Unlimited() {
    return UINT64_MAX;
}

// A table whose mesh cannot be had is refused before anything is allocated,
// with a warning and an empty mesh, and every later run says so again: counts
// beyond the 32-bit node, element and unknown numbers (whatever the memory),
// a mesh beyond any machine's memory, and one beyond what is left here.
TEST_F(Malha, TableWhoseMeshCannotBeHadIsRefusedEveryTime) {
    struct Case {
        const char* div_x;
        const char* div_y;
        bool quadratic;
        uint64_t (*memory)();
    } cases[] = {{"50000", "50000", false, Unlimited},
                 {"100000", "100000", false, nullptr},
                 {"16000", "16000", true, nullptr},
                 {"300", "300", false, OneMebibyte},
                 {"100", "200", true, OneMebibyte}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.div_x) + " x " + c.div_y);
        SetAvailableMemoryForTesting(c.memory);
        SlabRow big = kSecond;
        big.div_x = c.div_x;
        big.div_y = c.div_y;
        Mesh({kFirst}, c.quadratic);
        ASSERT_GT(Form1->model.NNOS, 0);
        for (int run = 0; run < 2; ++run) {
            Put({kFirst, big});
            tgl::GlRecorder rec;
            Form2->GeradorMalha(nullptr);
            const BoxRecord box = Headless().Take();
            EXPECT_EQ(box.kind, BoxRecord::Message);
            EXPECT_EQ(box.type, mtWarning);
            EXPECT_EQ(box.text, kTooLarge);
            EXPECT_EQ(Form1->model.NNOS, 0);
            EXPECT_EQ(Form1->model.NELEM, 0);
            EXPECT_TRUE(Form1->model.NOS.empty() && Form1->model.ELEM.empty() &&
                        Form1->model.H.empty());
            EXPECT_TRUE(Compiled(rec, lists::mesh)); // the view shows the empty mesh
            EXPECT_TRUE(Repainted(rec));
        }
    }
    // What the memory left holds is meshed.
    SetAvailableMemoryForTesting(OneMebibyte);
    Mesh({kFirst});
    EXPECT_EQ(Form1->model.NNOS, 121);
}

// A corner far beyond the others (0, 0), (500, 1E308), (500, 150), (0, 150):
// the grid points stay distinct (none of the 10 x 2000 grid merges), each at
// its place on the sides that keep ordinary sizes, and no element repeats a
// node; with finite corners no position overflows.
TEST_F(Malha, ExtremeCornerKeepsEveryGridPointDistinct) {
    const SlabRow far{0, 0, 500, 1e308, 500, 150, 0, 150, "10", "2000"};
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic ? "quadratic" : "linear");
        Mesh({far}, quadratic);
        ExpectConsistent();
        EXPECT_EQ(Form1->model.NNOS, quadratic ? 21 * 4001 - 10 * 2000 : 11 * 2001);
        EXPECT_EQ(Form1->model.NELEM, 20000);
        const int row = quadratic ? 21 + 11 : 11; // nodes from one row of the side P4P1 to the next
        for (int j : {1, 1000, 2000})
            ExpectNode(j * row, 0, 150.0 * j / 2000);
        ExpectNode(quadratic ? 20 : 10, 500, 1e308);
        const int nodes = quadratic ? 8 : 4;
        for (const auto& e : Form1->model.ELEM) {
            std::vector<int32_t> sorted(e.begin(), e.end());
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), nodes);
        }
        for (const auto& n : Form1->model.NOS)
            ASSERT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]));
    }
}

// Corners that coincide give coinciding grid points, also far out: a slab
// collapsed to a point is one node, and a triangle (P3 = P4) shares the nodes
// of its collapsed side.
TEST_F(Malha, CoincidentCornersMergeAlsoFarOut) {
    const double m = 1.7e308;
    const SlabRow point{m, -m, m, -m, m, -m, m, -m, "30", "30"};
    const SlabRow triangle{0, 0, 1e300, 0, 5e299, 1e300, 5e299, 1e300, "10", "10"};
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic ? "quadratic" : "linear");
        Mesh({point}, quadratic);
        EXPECT_EQ(Form1->model.NNOS, 1);
        Mesh({triangle}, quadratic);
        EXPECT_EQ(Form1->model.NNOS, quadratic ? 21 * 20 + 1 - 10 * 10 : 11 * 10 + 1);
        ExpectNode(Form1->model.NNOS - 1, 5e299, 1e300);
    }
}

} // namespace
