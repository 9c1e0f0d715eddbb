// The adjoint load rows: their entries on a rectangle, how many there are at
// corner, side and interior nodes, the element list of cmbElemento that names
// them, and the invariant that a row times the nodal results of a plate
// analysis is the element's force at the node in the element forces file.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "influence/influence.h"
#include "influence/influence_support.h"
#include "results/result_files.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

namespace {

using namespace influence_support;

class AdjointRows : public AppFixture {
  protected:
    // The rows of a force at a node, as the run builds them.
    void BuildRows(int node, int variable) {
        Form1->txtNo->SetText(std::to_string(node));
        Form1->cmbVariavelM->SetItemIndex(variable);
        Form1->take_influence_choice();
        Form1->VetorForcasNodaisAdjointMethod(nullptr);
    }
};

TEST_F(AdjointRows, RectangleElementRowsOfMomentXAndShearXZ) {
    // Local nodes 0..3 at (0, 0), (a, 0), (a, b), (0, b); the chosen node is 0.
    const double a = 2, b = 0.5, E = 1000, nu = 0.3, h = 0.1;
    builders::SetMesh({{0, 0}, {a, 0}, {a, b}, {0, b}}, {{0, 1, 2, 3}}, h, E, nu);
    const double D = E * h * h * h / (12 * (1 - nu * nu));
    const double kGh = Form1->model.KAPPA * h * E / (2 * (1 + nu));

    // DOF c of local node k is entry 3k + c.
    BuildRows(0, 0); // "Momento X"
    ASSERT_EQ(Form1->surface.NRESADJOINT, 1);
    TVetorE mx(12, 0.0);
    mx[2] = -D / a;
    mx[5] = D / a;
    mx[1] = nu * D / b;
    mx[10] = -nu * D / b;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(Form1->surface.PZADJOINT[0][i], mx[i], 1e-12 * D) << "entry " << i;

    BuildRows(0, 2); // "Força Cortanto XZ"
    TVetorE qxz(12, 0.0);
    qxz[0] = -kGh / a;
    qxz[3] = kGh / a;
    qxz[2] = kGh / 2;
    qxz[5] = kGh / 2;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(Form1->surface.PZADJOINT[0][i], qxz[i], 1e-12 * kGh) << "entry " << i;

    // Room for four rows; the unused ones stay zero. PZ is sized and zero.
    ASSERT_EQ(Form1->surface.PZADJOINT.size(), 4u);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(Form1->surface.PZADJOINT[r], TVetorE(12, 0.0));
    EXPECT_EQ(Form1->model.PZ, TVetorE(12, 0.0));
}

struct CountCase {
    bool quadratic;
    double x, y; // the node, on a 3 x 2 deck of unit elements
    int rows;
    const char* where;
};

class AdjointRowCounts : public AdjointRows, public ::testing::WithParamInterface<CountCase> {};

TEST_P(AdjointRowCounts, OneRowPerHoldingElementInAscendingOrder) {
    const CountCase& c = GetParam();
    Deck(c.quadratic, 3, 2, 3, 2);
    Form1->AplicaMaterial(nullptr);
    const int node = builders::NodeAt(c.x, c.y);
    ASSERT_GE(node, 0);
    const std::vector<int> holders = ElementsAt(node);
    ASSERT_EQ(int(holders.size()), c.rows) << c.where;

    // The list that names the rows: "média", then the same elements in the same order.
    Form1->txtNo->SetText(std::to_string(node));
    EXPECT_EQ(Items(Form1->cmbElemento), ElementList(holders));
    EXPECT_EQ(Form1->cmbElemento->ItemIndex(), 0);

    BuildRows(node, 0);
    ASSERT_EQ(Form1->surface.NRESADJOINT, c.rows);
    EXPECT_EQ(std::vector<int>(Form1->surface.adjoint_elements.begin(),
                               Form1->surface.adjoint_elements.end()),
              holders);
    const size_t minimum = c.quadratic ? 5 : 4;
    ASSERT_EQ(Form1->surface.PZADJOINT.size(), minimum);
    for (size_t r = 0; r < minimum; ++r) {
        double norm = 0;
        for (double v : Form1->surface.PZADJOINT[r])
            norm += std::fabs(v);
        if (int(r) < c.rows) {
            EXPECT_GT(norm, 0) << "row " << r;
            // Only the DOFs of the row's element are written.
            for (int n = 0; n < Form1->model.NNOS; ++n) {
                bool in_element = false;
                for (int32_t m : Form1->model.ELEM[holders[r]])
                    in_element |= m == n;
                if (in_element) continue;
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(Form1->surface.PZADJOINT[r][3 * n + k], 0.0);
            }
        } else {
            EXPECT_EQ(norm, 0) << "row " << r << " beyond the count";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, AdjointRowCounts,
    ::testing::Values(CountCase{false, 0, 0, 1, "4-node, slab corner"},
                      CountCase{false, 1, 0, 2, "4-node, slab side"},
                      CountCase{false, 1, 1, 4, "4-node, interior"},
                      CountCase{true, 1, 1, 4, "8-node, interior corner node"},
                      CountCase{true, 1.5, 1, 2, "8-node, interior mid-side node"},
                      CountCase{true, 0.5, 0, 1, "8-node, mid-side node on the boundary"}));

TEST_F(AdjointRows, NodeHeldBySixElementsGetsSixRowsEachOfItsOwnElement) {
    // Six quadrilaterals around the origin (a fan where six slabs meet).
    const double pi = std::acos(-1.0);
    std::vector<std::vector<double>> nodes{{0, 0}};
    for (int k = 0; k < 12; ++k) {
        const double r = k % 2 == 0 ? 1.0 : 1.5, t = k * pi / 6;
        nodes.push_back({r * std::cos(t), r * std::sin(t)});
    }
    std::vector<std::vector<int32_t>> elements;
    for (int k = 0; k < 6; ++k)
        elements.push_back({0, 1 + 2 * k, 2 + 2 * k, 1 + (2 * k + 2) % 12});
    // Each element with a thickness, E and nu of its own.
    builders::SetMesh(nodes, elements, 0.1, 1000, 0.3);
    const TVetorE h = Form1->model.H, E = Form1->model.E, nu = Form1->model.NI;

    Form1->txtNo->SetText("0");
    EXPECT_EQ(Items(Form1->cmbElemento), ElementList({0, 1, 2, 3, 4, 5}));
    for (int variable = 0; variable < 4; ++variable) {
        SCOPED_TRACE("variable " + std::to_string(variable));
        builders::SetMesh(nodes, elements, 0.1, 1000, 0.3);
        BuildRows(0, variable);
        ASSERT_EQ(Form1->surface.NRESADJOINT, 6);
        ASSERT_EQ(Form1->surface.PZADJOINT.size(), 6u);
        const TMatriz rows = Form1->surface.PZADJOINT;
        for (int r = 0; r < 6; ++r) {
            double norm = 0;
            for (double v : rows[r])
                norm += std::fabs(v);
            EXPECT_GT(norm, 0) << "row " << r;
            // The row of an element is the one it gives alone, with its own
            // numbers, bit for bit.
            builders::SetUniformMesh(nodes, {elements[r]}, h[r], E[r], nu[r]);
            BuildRows(0, variable);
            ASSERT_EQ(Form1->surface.NRESADJOINT, 1);
            EXPECT_EQ(Form1->surface.PZADJOINT[0], rows[r]) << "row " << r;
        }
    }
}

TEST_F(AdjointRows, NoRowsForANodeNoElementHoldsOrATypedForce) {
    builders::UnitSquare(4);
    BuildRows(7, 0);
    EXPECT_EQ(Form1->surface.NRESADJOINT, 0);
    BuildRows(2, -1); // a text typed into cmbVariavelM: counted, nothing scattered
    EXPECT_EQ(Form1->surface.NRESADJOINT, 1);
    EXPECT_EQ(Form1->surface.PZADJOINT[0], TVetorE(12, 0.0));
}

TEST_F(AdjointRows, TextThatIsNoWholeNumberFailsWithRowsSizedAndZero) {
    builders::UnitSquare(4);
    Form1->txtNo->SetText("1");
    Form1->take_influence_choice();
    Form1->influence_choice.node_text = "1,5";
    EXPECT_THROW(Form1->VetorForcasNodaisAdjointMethod(nullptr), EConvertError);
    EXPECT_EQ(Form1->surface.NRESADJOINT, 0);
    ASSERT_EQ(Form1->surface.PZADJOINT.size(), 4u);
    EXPECT_EQ(Form1->surface.PZADJOINT[0], TVetorE(12, 0.0));
    EXPECT_EQ(Form1->model.PZ, TVetorE(12, 0.0));
}

// The element forces file of a plate analysis: (element, node) -> Mx, My, Mxy, Qxz, Qyz.
std::map<std::pair<int, int>, std::vector<double>> ReadElementForces() {
    std::map<std::pair<int, int>, std::vector<double>> forces;
    std::istringstream in(ReadBytes(ELEMENT_FORCES_FILE));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int element = 0, node = 0;
        if (!(fields >> element >> node)) continue; // the empty line before each element
        std::vector<double> v(5);
        for (double& x : v)
            fields >> x;
        forces[{element, node}] = v;
    }
    return forces;
}

class AdjointInvariant : public AdjointRows, public ::testing::WithParamInterface<bool> {};

TEST_P(AdjointInvariant, RowTimesNodalResultsIsTheElementForceOfTheForcesFile) {
    using namespace builders;
    UseTempDir();
    UseQuadratic(GetParam());
    // A skew slab, so that every entry of the kinematics takes part, and a
    // second one of another thickness beside it; every element with an E and
    // nu of its own, so that a row built with another element's numbers
    // shows.
    InsertSlab(0, 0, 4, 0.5, 4.5, 3.5, -0.3, 3, 3, 2, 0.2);
    InsertSlab(4, 0.5, 7, 0.2, 7.4, 3.8, 4.5, 3.5, 2, 2, 0.3);
    ASSERT_EQ(Form1->model.NNOS, GetParam() ? 45 : 18) << "one mesh, joined along the common side";
    VariedMaterials(20000, 0.25);
    SupportOnSide(0, 0, true, true, true);
    SpreadLoads(0, Form1->model.NELEM - 1, "7");
    PointLoads(Form1->model.NNOS - 1, Form1->model.NNOS - 1, "3", "1", "-2");
    RunPlate();
    ASSERT_FALSE(Form1->results.DZ.empty());
    const auto forces = ReadElementForces();
    ASSERT_FALSE(forces.empty());
    TVetorE U(3 * size_t(Form1->model.NNOS));
    for (int n = 0; n < Form1->model.NNOS; ++n) {
        U[3 * n] = Form1->results.DZ[n];
        U[3 * n + 1] = Form1->results.RX[n];
        U[3 * n + 2] = Form1->results.RY[n];
    }
    const int column[4] = {0, 1, 3, 4}; // Mx, My, Qxz, Qyz in the file
    for (int node = 0; node < Form1->model.NNOS; ++node)
        for (int variable = 0; variable < 4; ++variable) {
            BuildRows(node, variable);
            for (int r = 0; r < Form1->surface.NRESADJOINT; ++r) {
                double dot = 0;
                for (size_t i = 0; i < U.size(); ++i)
                    dot += Form1->surface.PZADJOINT[r][i] * U[i];
                const int element = Form1->surface.adjoint_elements[r];
                const double expected = forces.at({element, node})[column[variable]];
                EXPECT_NEAR(dot, expected, 1e-9 * (std::fabs(expected) + 1e-3))
                    << "node " << node << " element " << element << " force " << variable;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, AdjointInvariant, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Quadratic" : "Linear"; });

} // namespace
