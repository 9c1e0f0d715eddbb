// The plate solve and the nodal unknowns: what a run leaves in the result
// arrays and in RES.
#include <cmath>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/builders.h"
#include "support/files.h"

using namespace builders;

namespace {

// A 4 x 4 plate with its side P4P1 (x = 0) clamped, uniform load.
void Cantilever(int div, const std::string& tolerance = "1E-10") {
    InsertRectangle(0, 0, 8, 4, div, div, 0.2);
    MaterialOfSlab(0, "3E7", "0.3");
    SupportOnSide(0, 3, true, true, true);
    SpreadLoads(0, Form1->model.NELEM - 1, "10");
    SetTolerance(tolerance);
}

} // namespace

class PlateSolve : public AppFixture {};

// Restrained unknowns keep the solver's start value 1e-20, not 0; the free
// ones move.
TEST_F(PlateSolve, SupportsKeepTheStartValue) {
    UseTempDir();
    Cantilever(4);
    RunPlate();
    for (int m = 0; m < Form1->model.NNOS; ++m) {
        if (Form1->model.NOS[m][0] == 0) {
            EXPECT_EQ(Form1->results.DZ[m], 1e-20) << m;
            EXPECT_EQ(Form1->results.RX[m], 1e-20) << m;
            EXPECT_EQ(Form1->results.RY[m], 1e-20) << m;
        } else {
            EXPECT_GT(Form1->results.DZ[m], 1e-6) << m;
        }
    }
    EXPECT_TRUE(Form1->results.RES.empty());
}

// A tolerance of 1 or more ends the step test before the first iteration,
// which used to show the start value 1e-20 everywhere as the plate's
// deflection.
TEST_F(PlateSolve, ToleranceOfOneStillSolvesTheSystem) {
    UseTempDir();
    Cantilever(4);
    RunPlate();
    const TVetorE tight = Form1->results.DZ;
    Form5->btLimpar->Click();
    Form6->btLimparDistribuida->Click();
    Form2->btLimpar->Click();
    Form4->btLimpar->Click();
    Cantilever(4, "1");
    RunPlate();
    ASSERT_EQ(Form1->results.DZ.size(), tight.size());
    // The step test holds at once, with X still the start value: the solve
    // goes on until its stopping rule finds the plate solved.
    const std::vector<std::string> report = CrLfLines(ReadBytes(SOLVER_REPORT_FILE));
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report[1].rfind("A solução ainda não tem a precisão necessária ", 0), 0u)
        << report[1];
    EXPECT_EQ(report[2].rfind("Iteração 1--> erro = ", 0), 0u) << report[2];
    for (std::size_t m = 0; m < tight.size(); ++m)
        EXPECT_NEAR(Form1->results.DZ[m], tight[m], 1e-3 * std::fabs(tight.back())) << m;
}

// A second run on a changed mesh leaves arrays of the new size only, and an
// influence surface left in RES is gone.
TEST_F(PlateSolve, SecondRunReplacesEverything) {
    UseTempDir();
    Cantilever(4);
    RunPlate();
    Form2->btLimpar->Click();
    Form4->btLimpar->Click();
    Form5->btLimpar->Click();
    Form6->btLimparDistribuida->Click();
    Cantilever(2);
    Form1->results.RES.assign(999, 1.0); // an influence surface of an earlier run
    RunPlate();
    ASSERT_EQ(Form1->model.NNOS, 9);
    EXPECT_EQ(Form1->results.DZ.size(), 9u);
    EXPECT_EQ(Form1->results.RX.size(), 9u);
    EXPECT_EQ(Form1->results.RY.size(), 9u);
    EXPECT_EQ(Form1->results.VKT.size(), 27u);
    EXPECT_EQ(Form1->results.VMT.size(), 27u);
    EXPECT_EQ(Form1->results.VGT.size(), 18u);
    EXPECT_EQ(Form1->results.VQT.size(), 18u);
    EXPECT_EQ(Form1->results.VQTD.size(), 18u);
    EXPECT_EQ(Form1->results.VNO0.size(), std::size_t(Form1->results.VNDIS0));
    EXPECT_EQ(Form1->results.VELEM0.size(), std::size_t(Form1->results.VNDIS0));
    EXPECT_EQ(Form1->results.VNO1.size(), std::size_t(Form1->results.VNDIS1));
    EXPECT_EQ(Form1->results.VELEM1.size(), std::size_t(Form1->results.VNDIS1));
    EXPECT_TRUE(Form1->results.RES.empty());
    EXPECT_EQ(Form1->model.PZ.size(), 27u);
    EXPECT_EQ(Form1->model.NNULL, 4 * 144);
}

TEST_F(PlateSolve, CarregaMatrizesSizesAndZeroes) {
    Form1->model.NNOS = 3;
    Form1->results.VMT.assign(100, 7.0);
    Form1->results.DZ.assign(1, 7.0);
    Form1->CarregaMatrizes(nullptr);
    for (TVetorE* a : {&Form1->results.DZ, &Form1->results.RX, &Form1->results.RY})
        EXPECT_EQ(*a, TVetorE(3, 0.0));
    for (TVetorE* a : {&Form1->results.VKT, &Form1->results.VMT})
        EXPECT_EQ(*a, TVetorE(9, 0.0));
    for (TVetorE* a : {&Form1->results.VGT, &Form1->results.VQT, &Form1->results.VQTD})
        EXPECT_EQ(*a, TVetorE(6, 0.0));
}

// A cantilever strip under a uniform load agrees with beam statics away from
// its clamped edge, with the program's signs: the load along +w lifts the
// tip, the moment is hogging (Mx = -D (kx + nu ky) < 0) and Qxz = q (L - x).
TEST_F(PlateSolve, CantileverStripAgreesWithStatics) {
    UseTempDir();
    for (bool quadratic : {false, true}) {
        SCOPED_TRACE(quadratic);
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        Form5->btLimpar->Click();
        Form6->btLimparDistribuida->Click();
        UseQuadratic(quadratic);
        Cantilever(8);
        RunPlate();
        const int tip = NodeAt(8, 2), middle = NodeAt(4, 2);
        ASSERT_GE(tip, 0);
        ASSERT_GE(middle, 0);
        // Beam theory with the plate modulus: w = q L^4 / (8 D) at the tip,
        // M = -q (L - x)^2 / 2 and Q = q (L - x) per unit width at x.
        const double D = 3e7 * 0.008 / (12 * (1 - 0.09));
        EXPECT_NEAR(Form1->results.DZ[tip] / (10 * std::pow(8, 4) / (8 * D)), 1, 0.05);
        EXPECT_NEAR(Form1->results.VMT[3 * middle] / (-10 * 16 / 2.0), 1, 0.05);
        EXPECT_NEAR(Form1->results.VQT[2 * middle] / (10 * 4.0), 1, 0.15);
        EXPECT_EQ(Form1->results.VQTD[2 * middle], 0);
    }
}
