// Nodal averaging of the element values and the shear sign split.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "fem/kernel/element.h"
#include "platform/rtl.h"
#include "results/internal_forces.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

void SizeResults(int32_t nodes) {
    Form1->model.NNOS = nodes;
    Form1->CarregaMatrizes(nullptr);
}

// Qxz contributions (Qyz the same values) at node 0 from elements 0, 1, ...
struct Split {
    double VQT, VQTD;
    std::vector<int32_t> listed_elements;
};

Split SplitOf(const std::vector<double>& contributions) {
    SizeResults(1);
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, 1);
    for (int32_t I = 0; I < int32_t(contributions.size()); ++I) {
        const double strains[5] = {0, 0, 0, 0, 0};
        const double forces[5] = {0, 0, 0, contributions[I], contributions[I]};
        add_node_contribution(Form1->results, counts, 0, I, strains, forces);
    }
    average_nodal_results(Form1->results, counts, 1);
    cut_sign_lists(Form1->results, counts);
    EXPECT_EQ(Form1->results.VNDIS0, Form1->results.VNDIS1);
    EXPECT_EQ(Form1->results.VNO0, Form1->results.VNO1);
    EXPECT_EQ(Form1->results.VELEM0, Form1->results.VELEM1);
    for (int32_t node : Form1->results.VNO0)
        EXPECT_EQ(node, 0);
    EXPECT_EQ(Form1->results.VQT[0], Form1->results.VQT[1]);
    EXPECT_EQ(Form1->results.VQTD[0], Form1->results.VQTD[1]);
    return {Form1->results.VQT[0], Form1->results.VQTD[0], Form1->results.VELEM0};
}

} // namespace

class NodalAverages : public AppFixture {};

TEST_F(NodalAverages, ShearSignSplit) {
    struct Case {
        const char* what;
        std::vector<double> contributions;
        Split expected;
    };
    const Case cases[] = {
        {"one element", {3}, {3, 0, {}}},
        {"opposite signs", {3, -5}, {3, -5, {1}}},
        {"+a, -b, +c", {2, -5, 4}, {3, -5, {1}}},
        {"the running sum sets the sign", {-1, 3, -4}, {-2.5, 3, {1}}},
        // 0/x is 0 and 0/0 NaN: both count as agreeing, so the next value
        // always joins the sum, which then carries its sign.
        {"first contribution 0", {0, -2, 5}, {-1, 5, {2}}},
        {"first contribution 0, then 0", {0, 0, -3}, {-1, 0, {}}},
        // A later zero against a non-zero sum: the quotient is infinite, and
        // negative for a negative sum and a positive zero.
        {"later +0 against a negative sum", {-2, 0.0}, {-2, 0, {1}}},
        {"later -0 against a negative sum", {-2, -0.0}, {-1, 0, {}}},
        {"later +0 against a positive sum", {2, 0.0}, {1, 0, {}}},
        {"listed once per opposite contribution", {1, -1, -3, 2, -5}, {1.5, -3, {1, 2, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Split s = SplitOf(c.contributions);
        EXPECT_EQ(s.VQT, c.expected.VQT);
        EXPECT_EQ(s.VQTD, c.expected.VQTD);
        EXPECT_EQ(s.listed_elements, c.expected.listed_elements);
    }
}

// Qxz and Qyz are split independently.
TEST_F(NodalAverages, ComponentsSplitIndependently) {
    SizeResults(2);
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, 2);
    const double strains[5] = {0, 0, 0, 0, 0};
    const double f0[5] = {0, 0, 0, 1, 1}, f1[5] = {0, 0, 0, -1, 2}, f2[5] = {0, 0, 0, 3, -4};
    add_node_contribution(Form1->results, counts, 1, 0, strains, f0);
    add_node_contribution(Form1->results, counts, 1, 1, strains, f1);
    add_node_contribution(Form1->results, counts, 1, 2, strains, f2);
    average_nodal_results(Form1->results, counts, 2);
    cut_sign_lists(Form1->results, counts);
    EXPECT_EQ(Form1->results.VQT[2], 2); // (1 + 3) / 2
    EXPECT_EQ(Form1->results.VQTD[2], -1);
    EXPECT_EQ(Form1->results.VQT[3], 1.5); // (1 + 2) / 2
    EXPECT_EQ(Form1->results.VQTD[3], -4);
    EXPECT_EQ(Form1->results.VNO0, (TVetorI{1}));
    EXPECT_EQ(Form1->results.VELEM0, (TVetorI{1}));
    EXPECT_EQ(Form1->results.VNO1, (TVetorI{1}));
    EXPECT_EQ(Form1->results.VELEM1, (TVetorI{2}));
}

// Every opposite-sign contribution is kept, also beyond NNOS of them.
TEST_F(NodalAverages, SignListsGrowBeyondTheNodeCount) {
    SizeResults(2);
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, 2);
    const double strains[5] = {0, 0, 0, 0, 0};
    int32_t element = 0;
    for (int32_t m = 0; m < 2; ++m) {
        const double first[5] = {0, 0, 0, 1, 1};
        add_node_contribution(Form1->results, counts, m, element++, strains, first);
        for (int k = 0; k < 40; ++k) {
            const double opposite[5] = {0, 0, 0, -1e-9, 1e-9};
            add_node_contribution(Form1->results, counts, m, element++, strains, opposite);
        }
    }
    cut_sign_lists(Form1->results, counts);
    ASSERT_EQ(Form1->results.VNDIS0, 80);
    EXPECT_EQ(Form1->results.VNDIS1, 0);
    ASSERT_EQ(Form1->results.VNO0.size(), 80u);
    ASSERT_EQ(Form1->results.VELEM0.size(), 80u);
    EXPECT_TRUE(Form1->results.VNO1.empty() && Form1->results.VELEM1.empty());
    for (int k = 0; k < 80; ++k) {
        EXPECT_EQ(Form1->results.VNO0[k], k / 40);
        EXPECT_EQ(Form1->results.VELEM0[k], k + 1 + k / 40);
    }
}

// A node that no element holds: 0/0 in the means, VQTD stays 0.
TEST_F(NodalAverages, NodeWithoutElementsGivesNaN) {
    SizeResults(1);
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, 1);
    average_nodal_results(Form1->results, counts, 1);
    for (double v : {Form1->results.VKT[0], Form1->results.VKT[1], Form1->results.VKT[2],
                     Form1->results.VMT[0], Form1->results.VMT[2], Form1->results.VGT[0],
                     Form1->results.VGT[1], Form1->results.VQT[0], Form1->results.VQT[1]})
        EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(Form1->results.VQTD[0], 0);
    EXPECT_EQ(Form1->results.VQTD[1], 0);
}

// At a node shared by elements of different thickness and material, the
// curvatures are the mean of the element curvatures and the moments the mean
// of each element's own moments (not the material law on the mean).
TEST_F(NodalAverages, MeansOfElementsWithDifferentMaterials) {
    SetMesh({{0, 0}, {1, 0}, {2.5, 0}, {0, 1}, {1, 1}, {2.5, 1.2}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    Form1->model.H = {0.2, 0.5};
    Form1->model.E = {3e4, 2e5};
    Form1->model.NI = {0.2, 0.3};
    SizeResults(6);
    for (int m = 0; m < 6; ++m) {
        const double x = Form1->model.NOS[m][0], y = Form1->model.NOS[m][1];
        Form1->results.DZ[m] = 1e-3 * (x * x + 2 * x * y - y * y);
        Form1->results.RX[m] = 1e-3 * (2 * x - 2 * y) + 1e-4 * x;
        Form1->results.RY[m] = -1e-3 * (2 * x + 2 * y) + 2e-4 * y;
    }
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, Form1->model.NNOS);
    element_internal_forces(Form1->results, counts, Form1->model, 4, nullptr, nullptr);
    average_nodal_results(Form1->results, counts, Form1->model.NNOS);

    TMatriz strains[2], forces[2];
    for (int I = 0; I < 2; ++I) {
        TVetorE VW, COORDX, COORDY;
        for (int J = 0; J < 4; ++J)
            VW.insert(VW.end(), {Form1->results.DZ[Form1->model.ELEM[I][J]],
                                 Form1->results.RX[Form1->model.ELEM[I][J]],
                                 Form1->results.RY[Form1->model.ELEM[I][J]]});
        element_coordinates(COORDX, COORDY, Form1->model.NOS, Form1->model.ELEM[I], 4);
        element_node_results(strains[I], forces[I], VW, COORDX, COORDY, 4, Form1->model.E[I],
                             Form1->model.NI[I], Form1->model.H[I], Form1->model.KAPPA);
    }
    // Node 1 is local node 1 of element 0 and local node 0 of element 1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(Form1->results.VKT[3 + k], (strains[0][1][k] + strains[1][0][k]) / 2);
        EXPECT_DOUBLE_EQ(Form1->results.VMT[3 + k], (forces[0][1][k] + forces[1][0][k]) / 2);
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_DOUBLE_EQ(Form1->results.VGT[2 + k],
                         (strains[0][1][3 + k] + strains[1][0][3 + k]) / 2);
    // Node 0 belongs to element 0 only.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Form1->results.VMT[k], forces[0][0][k]);
    EXPECT_EQ(Form1->results.VQT[0], forces[0][0][3]);
    EXPECT_EQ(Form1->results.VQTD[0], 0);
    // The moment is not the material law applied to the mean curvature.
    const double D0 = 3e4 * std::pow(0.2, 3) / (12 * (1 - 0.04));
    EXPECT_GT(std::fabs(Form1->results.VMT[3] +
                        D0 * (Form1->results.VKT[3] + 0.2 * Form1->results.VKT[4])),
              1e-6 * std::fabs(Form1->results.VMT[3]));
}

// The quadratic element's mid-side nodes are visited by the one or two
// elements on their side; the counts and the lists follow the visits.
TEST_F(NodalAverages, QuadraticMidSideNodesVisitedByOneOrTwoElements) {
    // Two 8-node squares side by side; nodes: corners 0..5, mid-sides 6..12.
    SetMesh({{0, 0},
             {2, 0},
             {4, 0},
             {0, 2},
             {2, 2},
             {4, 2},
             {1, 0},
             {3, 0},
             {2, 1},
             {4, 1},
             {1, 2},
             {3, 2},
             {0, 1}},
            {{0, 1, 4, 3, 6, 8, 10, 12}, {1, 2, 5, 4, 7, 9, 11, 8}}, 0.2, 3e4, 0.2);
    SizeResults(13);
    for (int m = 0; m < 13; ++m)
        Form1->results.DZ[m] = 1e-3 * Form1->model.NOS[m][0] * Form1->model.NOS[m][0],
        Form1->results.RY[m] = -2e-3 * Form1->model.NOS[m][0];
    NodalCounts counts;
    prepare_sign_lists(Form1->results, counts, Form1->model.NNOS);
    element_internal_forces(Form1->results, counts, Form1->model, 8, nullptr, nullptr);
    const std::vector<int32_t> visits = {1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1};
    EXPECT_EQ(counts.VMQKG, visits);
    for (int m = 0; m < 13; ++m)
        EXPECT_EQ(counts.VQ0[m] + counts.VQ0D[m], visits[m]) << m;
}

// The first value that is not finite, in any of the five nodal fields, fails
// the run; the text names its node, the lowest of all fields (the fields hold
// 3 or 2 values per node). Fields all finite, or 0, pass.
TEST_F(NodalAverages, EffortsThatAreNotFiniteNameTheirNode) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Spoilt {
        TVetorE PlateResults::*field;
        std::size_t at;
        double value;
    };
    struct Case {
        const char* what;
        std::vector<Spoilt> spoilt;
        int node; // named in the error, -1: none
    };
    const Case cases[] = {
        {"all finite", {}, -1},
        {"largest finite values",
         {{&PlateResults::VMT, 0, DBL_MAX}, {&PlateResults::VQTD, 9, -DBL_MAX}},
         -1},
        {"curvature", {{&PlateResults::VKT, 14, nan}}, 4},
        {"shear distortion", {{&PlateResults::VGT, 9, inf}}, 4},
        {"moment", {{&PlateResults::VMT, 5, -inf}}, 1},
        {"shear force", {{&PlateResults::VQT, 2, nan}}, 1},
        {"opposite-sign shear force", {{&PlateResults::VQTD, 7, inf}}, 3},
        {"lowest node of two fields",
         {{&PlateResults::VKT, 12, nan}, {&PlateResults::VQTD, 5, inf}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SizeResults(5);
        for (const Spoilt& s : c.spoilt)
            (Form1->results.*s.field)[s.at] = s.value;
        if (c.node < 0) {
            EXPECT_NO_THROW(check_finite_efforts(Form1->results));
            continue;
        }
        try {
            check_finite_efforts(Form1->results);
            ADD_FAILURE() << "no error";
        } catch (const EMathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Os esforços do nó " + std::to_string(c.node) + " não são números finitos");
        }
    }
}
