// Influence surfaces against plate theory, on models built through the
// windows and computed by the button "Calcular Superfície de Influência".
//
// Reference: the influence surface of the bending moment Mx at the centre of
// a simply supported square plate of side a is, by reciprocity, Mx at the
// centre caused by a unit load at the point (xi, eta):
//   Mx = sum_m sum_n 4 / (a^2 (am^2 + bn^2)^2) sin(am xi) sin(bn eta)
//        sin(am a/2) sin(bn a/2) (am^2 + nu bn^2),   am = m pi/a, bn = n pi/a,
// the Navier series of the Kirchhoff plate (Timoshenko & Woinowsky-Krieger,
// "Theory of plates and shells", ch. 5), per unit load, summed to 400 x 400
// terms for nu = 0.2. With h/a = 0.01 the shear deformation of the Mindlin
// plate changes these values by far less than the tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/app_fixture.h"
#include "support/builders.h"

namespace {

using namespace builders;

struct SeriesPoint {
    double x, y; // in units of the side a
    double mx;   // Mx at the centre per unit load at (x, y)
};
constexpr SeriesPoint series_points[] = {
    {0.75, 0.50, 0.05057},
    {0.50, 0.75, 0.09540},
    {0.25, 0.25, 0.04208},
};

constexpr double a = 10, h = 0.1, E = 3e7;

class InfluenceValidation : public AppFixture {
  protected:
    // The hard simply supported square in div x div elements of the chosen
    // order, nu = 0.2.
    void BuildSquare(bool quadratic, int div, const std::string& tolerance) {
        UseTempDir();
        UseQuadratic(quadratic);
        SetTolerance(tolerance);
        Form3->chkArquivoPlaca->SetChecked(false);
        InsertRectangle(0, 0, a, a, div, div, h);
        MaterialOfSlab(0, num(E), "0.2");
        HardSimpleSupport();
    }

    // The "média" surface of the force (item of cmbVariavelM) at a node.
    void RunSurface(int node, int variable) {
        Form1->txtNo->SetText(std::to_string(node));
        Form1->cmbElemento->SetItemIndex(0);
        Form1->cmbVariavelM->SetItemIndex(variable);
        Form1->btCalcularSuperficie->Click();
        ASSERT_TRUE(Form1->surface_exists());
    }

    // The largest relative error of the surface at the series points.
    double SeriesError() {
        double worst = 0;
        for (const SeriesPoint& p : series_points) {
            const int node = NodeAt(p.x * a, p.y * a);
            EXPECT_GE(node, 0);
            if (node < 0) return INFINITY;
            worst = std::max(worst, std::fabs(Form1->results.RES[3 * node] - p.mx) / p.mx);
        }
        return worst;
    }
};

class InfluenceSeries : public InfluenceValidation, public ::testing::WithParamInterface<bool> {};

TEST_P(InfluenceSeries, MomentXAtTheCentreReproducesTheNavierSeriesOn32x32) {
    const bool quadratic = GetParam();
    BuildSquare(quadratic, 32, "1E-7");
    RunSurface(NodeAt(a / 2, a / 2), 0);
    for (const SeriesPoint& p : series_points) {
        const int node = NodeAt(p.x * a, p.y * a);
        ASSERT_GE(node, 0);
        EXPECT_NEAR(Form1->results.RES[3 * node], p.mx, 0.02 * p.mx)
            << (quadratic ? "8-node" : "4-node") << " at (" << p.x << "a, " << p.y << "a)";
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, InfluenceSeries, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Quadratic" : "Linear"; });

TEST_F(InfluenceValidation, SeriesErrorFallsAsTheLinearMeshIsRefined) {
    double errors[3] = {0, 0, 0};
    const int divisions[3] = {8, 16, 32};
    for (int k = 0; k < 3; ++k) {
        Form2->btLimpar->Click(); // a new square from an empty slab table
        Form5->btLimpar->Click();
        Form4->btLimpar->Click();
        BuildSquare(false, divisions[k], "1E-8");
        RunSurface(NodeAt(a / 2, a / 2), 0);
        errors[k] = SeriesError();
    }
    EXPECT_LT(errors[2], errors[0]) << errors[0] << " " << errors[1] << " " << errors[2];
    EXPECT_LT(errors[2], 0.02);
}

// Reciprocity: the surface times the nodal loads of a uniform load, summed
// over the nodes, is the force that a plate analysis of that load finds at the
// node (the mean of the element values there, as VMT holds it).
class InfluenceReciprocity : public InfluenceValidation,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(InfluenceReciprocity, SurfaceTimesNodalLoadsGivesThePlateAnalysisMoment) {
    const bool quadratic = GetParam();
    BuildSquare(quadratic, 8, "1E-13");
    SpreadLoads(0, Form1->model.NELEM - 1, "10");
    RunPlate();
    ASSERT_FALSE(Form1->results.DZ.empty());
    const TVetorE load = Form1->model.PZ; // the plate's nodal loads, supports imposed
    const int centre = NodeAt(a / 2, a / 2);
    const int quarter = NodeAt(a / 4, a / 4);
    const double Mx = Form1->results.VMT[3 * centre];
    const double My = Form1->results.VMT[3 * quarter + 1];

    auto work = [&] {
        double sum = 0;
        for (int n = 0; n < Form1->model.NNOS; ++n)
            sum += Form1->results.RES[3 * n] * load[3 * n];
        return sum;
    };
    RunSurface(centre, 0);
    EXPECT_NEAR(work(), Mx, 1e-7 * std::fabs(Mx));
    RunSurface(quarter, 1);
    EXPECT_NEAR(work(), My, 1e-7 * std::fabs(My));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, InfluenceReciprocity, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Quadratic" : "Linear"; });

} // namespace
