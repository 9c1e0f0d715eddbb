// The plate solve and the nodal unknowns: what a run leaves in the result
// arrays and in RES.
#include <cmath>
#include <string>

#include "fem/plate_model.h"
#include "support/app_fixture.h"

using namespace plate_model;

namespace {

// A 4 x 4 plate with its side P4P1 (x = 0) clamped, uniform load.
void Cantilever(int div, const std::string& tolerance = "1E-10") {
    AddRectangle(8, 4, div, div, 0.2);
    MaterialForSlab(0, "3E7", "0.3");
    SupportSide(0, 3, true, true, true);
    DistributedLoad(0, NELEM - 1, "10");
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
    for (int m = 0; m < NNOS; ++m) {
        if (NOS[m][0] == 0) {
            EXPECT_EQ(DZ[m], 1e-20) << m;
            EXPECT_EQ(RX[m], 1e-20) << m;
            EXPECT_EQ(RY[m], 1e-20) << m;
        } else {
            EXPECT_GT(DZ[m], 1e-6) << m;
        }
    }
    EXPECT_TRUE(RES.empty());
}

// A tolerance of 1 or more runs no iteration.
TEST_F(PlateSolve, ToleranceOfOneLeavesTheStartVector) {
    UseTempDir();
    Cantilever(4, "1");
    RunPlate();
    ASSERT_EQ(DZ.size(), std::size_t(NNOS));
    for (int m = 0; m < NNOS; ++m) {
        EXPECT_EQ(DZ[m], 1e-20);
        EXPECT_EQ(RX[m], 1e-20);
        EXPECT_EQ(RY[m], 1e-20);
    }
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
    RES.assign(999, 1.0); // an influence surface of an earlier run
    RunPlate();
    ASSERT_EQ(NNOS, 9);
    EXPECT_EQ(DZ.size(), 9u);
    EXPECT_EQ(RX.size(), 9u);
    EXPECT_EQ(RY.size(), 9u);
    EXPECT_EQ(VKT.size(), 27u);
    EXPECT_EQ(VMT.size(), 27u);
    EXPECT_EQ(VGT.size(), 18u);
    EXPECT_EQ(VQT.size(), 18u);
    EXPECT_EQ(VQTD.size(), 18u);
    EXPECT_EQ(VNO0.size(), std::size_t(VNDIS0));
    EXPECT_EQ(VELEM0.size(), std::size_t(VNDIS0));
    EXPECT_EQ(VNO1.size(), std::size_t(VNDIS1));
    EXPECT_EQ(VELEM1.size(), std::size_t(VNDIS1));
    EXPECT_TRUE(RES.empty());
    EXPECT_EQ(PZ.size(), 27u);
    EXPECT_EQ(NNULL, 4 * 144);
}

TEST_F(PlateSolve, CarregaMatrizesSizesAndZeroes) {
    NNOS = 3;
    VMT.assign(100, 7.0);
    DZ.assign(1, 7.0);
    Form1->CarregaMatrizes(nullptr);
    for (TVetorE* a : {&DZ, &RX, &RY})
        EXPECT_EQ(*a, TVetorE(3, 0.0));
    for (TVetorE* a : {&VKT, &VMT})
        EXPECT_EQ(*a, TVetorE(9, 0.0));
    for (TVetorE* a : {&VGT, &VQT, &VQTD})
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
        EXPECT_NEAR(DZ[tip] / (10 * std::pow(8, 4) / (8 * D)), 1, 0.05);
        EXPECT_NEAR(VMT[3 * middle] / (-10 * 16 / 2.0), 1, 0.05);
        EXPECT_NEAR(VQT[2 * middle] / (10 * 4.0), 1, 0.15);
        EXPECT_EQ(VQTD[2 * middle], 0);
    }
}
