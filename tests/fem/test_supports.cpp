// Supports: restrained unknowns get a zero load and zero rows and columns in
// the coordinate list.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fem/analysis.h"
#include "model/condicoescontorno.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

void SetSupports(const std::vector<std::vector<std::string>>& rows) {
    TStringGrid& g = *Form5->GridCContorno;
    g.SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c)
            g.SetCells(c, r + 1, rows[r][c]);
}

// Four elements around node 4 (nodes 0..8 row by row), loads on every DOF.
void FourSquares() {
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
            {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}, 0.2, 3e4, 0.2);
    Form1->MatrizDeRigidez(nullptr);
    Form1->model.PZ.assign(27, 0.0);
    for (int i = 0; i < 27; ++i)
        Form1->model.PZ[i] = i + 1;
}

} // namespace

class Supports : public AppFixture {};

TEST_F(Supports, RestrainedRowsAndColumnsBecomeZero) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::set<int32_t> restrained;
    };
    const Case cases[] = {
        {{{"4", "0", "0", "0"}}, {}},
        {{{"4", "1", "0", "1"}}, {12, 14}},
        // The same node in two rows: each flagged DOF zeroed once in effect.
        {{{"4", "1", "0", "0"}, {"4", "1", "1", "0"}}, {12, 13}},
        // Rows for nodes outside the mesh restrain nothing.
        {{{"9", "1", "1", "1"}, {"-1", "1", "1", "1"}, {"0", "1", "1", "1"}}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        FourSquares();
        const CoordValues list_before = Form1->model.KTV;
        const TVetorE loads_before = Form1->model.PZ;
        SetSupports(c.rows);
        Form1->AplicaCondicoesDeContorno(nullptr);
        int zeroed_diagonals = 0;
        for (int32_t i = 0; i < Form1->model.NNULL; ++i) {
            const bool hit =
                c.restrained.count(Form1->model.KTL[i]) || c.restrained.count(Form1->model.KTC[i]);
            ASSERT_EQ(Form1->model.KTV[i], hit ? 0.0 : list_before[i]) << i;
            if (hit && Form1->model.KTL[i] == Form1->model.KTC[i]) ++zeroed_diagonals;
        }
        for (int32_t dof = 0; dof < 27; ++dof)
            EXPECT_EQ(Form1->model.PZ[dof], c.restrained.count(dof) ? 0.0 : loads_before[dof])
                << dof;
        // Node 4 has one diagonal entry per element for each DOF (four), node 0 one.
        int expected_diagonals = 0;
        for (int32_t dof : c.restrained)
            expected_diagonals += dof / 3 == 4 ? 4 : 1;
        EXPECT_EQ(zeroed_diagonals, expected_diagonals);
    }
    EXPECT_EQ(Form1->Memo->Lines().Count(), 8);
}

TEST_F(Supports, ReportLines) {
    FourSquares();
    SetSupports({{"0", "1", "1", "1"}});
    Form1->Memo->Lines().Add("Vetor de esforços nodais gerado: 10:00:00");
    Form1->AplicaCondicoesDeContorno(nullptr);
    ASSERT_EQ(Form1->Memo->Lines().Count(), 3);
    EXPECT_EQ(Form1->Memo->Lines()[1], "Aplicando condições de contorno...");
    EXPECT_EQ(Form1->Memo->Lines()[2].rfind("Condições de contorno aplicadas: ", 0), 0u);
}

// A flag that does not convert ends the step; what was done before stays.
TEST_F(Supports, ConversionErrorKeepsTheRowsDone) {
    FourSquares();
    SetSupports({{"4", "1", "0", "0"}, {"5", "1", "x", "0"}});
    EXPECT_THROW(Form1->AplicaCondicoesDeContorno(nullptr), EConvertError);
    EXPECT_EQ(Form1->model.PZ[12], 0);
    EXPECT_EQ(Form1->model.PZ[15], 0);
    EXPECT_EQ(Form1->model.PZ[16], 17);
}

namespace {

// y := K x over the model's list.
TVetorE Product(const PlateModel& m, const TVetorE& x) {
    TVetorE y(x.size(), 0.0);
    for (int32_t j = 0; j < m.NNULL; ++j)
        y[m.KTL[j]] += m.KTV[j] * x[m.KTC[j]];
    return y;
}

} // namespace

// The motions the supports check looks for, w = a + b x + c y with
// theta_x = c and theta_y = -b, strain no element of either order: the
// stiffness list takes them to zero (while it does not take a motion with the
// other sign of a rotation there), so a plate held against none of them can
// move so with no force.
TEST_F(Supports, RigidMotionsOfThePlateStrainNoElement) {
    for (const bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic ? "8-node" : "4-node");
        Form2->btLimpar->Click();
        UseQuadratic(quadratic);
        InsertSlab(0, 0, 3, 0.5, 2.5, 2, -0.5, 1.5, 2, 2, 0.2); // not a rectangle
        MaterialOfSlab(0, "30000", "0.2");
        Form1->AplicaMaterial(nullptr);
        Form1->MatrizDeRigidez(nullptr);
        const PlateModel& m = Form1->model;
        const std::size_t unknowns = 3 * std::size_t(m.NNOS);
        double scale = 0;
        for (int32_t j = 0; j < m.NNULL; ++j)
            scale = std::max(scale, std::fabs(m.KTV[j]));
        for (const double sign : {1.0, -1.0}) {
            for (int mode = 0; mode < 3; ++mode) {
                TVetorE v(unknowns, 0.0);
                for (int32_t n = 0; n < m.NNOS; ++n) {
                    const double x = m.NOS[n][0], y = m.NOS[n][1];
                    const double b = mode == 1, c = mode == 2;
                    v[3 * n] = (mode == 0) + b * x + c * y;
                    v[3 * n + 1] = sign * c;
                    v[3 * n + 2] = -sign * b;
                }
                double largest = 0;
                for (const double f : Product(m, v))
                    largest = std::max(largest, std::fabs(f));
                if (sign > 0 || mode == 0)
                    EXPECT_LT(largest, 1e-12 * scale) << "mode " << mode;
                else
                    EXPECT_GT(largest, 1e-3 * scale) << "mode " << mode;
            }
        }
    }
}

// Which supports hold the plate of four squares: a table of restrained
// unknowns (node, component) and the lowest node of the part left free.
TEST_F(Supports, PartFreeToMoveAsABody) {
    FourSquares();
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> restrained; // (node, 0 Dz | 1 Rx | 2 Ry)
        bool held;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"Dz at three nodes on a line", {{0, 0}, {4, 0}, {8, 0}}, false},
        {"Dz at three corners", {{0, 0}, {2, 0}, {6, 0}}, true},
        {"one node clamped", {{4, 0}, {4, 1}, {4, 2}}, true},
        {"Dz and Rx at one node", {{0, 0}, {0, 1}}, false},
        {"Dz at two nodes, Rx along their line x = 0", {{0, 0}, {6, 0}, {3, 1}}, false},
        {"Dz at two nodes, Ry across their line x = 0", {{0, 0}, {6, 0}, {3, 2}}, true},
        {"rotations only, everywhere",
         {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> restrained = free_unknowns(Form1->model.NNOS);
        for (const auto& [node, component] : c.restrained)
            restrained[3 * std::size_t(node) + std::size_t(component)] = 1;
        EXPECT_EQ(node_of_part_free_to_move(Form1->model, restrained, 4), c.held ? -1 : 0);
    }
    // Without its stiffness the element at node 8 joins nothing: node 8 is
    // in no part, and the rest stays one part.
    Form1->model.E[3] = 0;
    EXPECT_EQ(plate_parts(Form1->model, 4), 1);
    std::vector<char> corners = free_unknowns(Form1->model.NNOS);
    for (const int node : {0, 2, 6})
        corners[3 * std::size_t(node)] = 1;
    EXPECT_EQ(node_of_part_free_to_move(Form1->model, corners, 4), -1);
}
