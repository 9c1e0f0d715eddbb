// The vehicle effort of "Calcular Esforço" on a surface put into RES.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "influence/influence_support.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

namespace {

using namespace influence_support;

class VehicleEffort : public AppFixture {
  protected:
    // One wheel row per (x, y, P), relative to the vehicle's lower-left corner.
    struct Wheel {
        std::string x, y, P;
    };
    void Vehicle(const std::vector<Wheel>& wheels, const std::string& area, const std::string& A,
                 const std::string& B, const std::string& q) {
        for (const Wheel& w : wheels) {
            Form8->txtRodaX->SetText(w.x);
            Form8->txtRodaY->SetText(w.y);
            Form8->txtRodaCarga->SetText(w.P);
            Form8->btInserirVeiculo->Click();
        }
        Form8->txtAreaDeContato->SetText(area);
        Form8->txtVeiculoA->SetText(A);
        Form8->txtVeiculoB->SetText(B);
        Form8->txtCarDist->SetText(q);
    }
    static void At(const std::string& x, const std::string& y) {
        Form1->txtPosicaoVTX->SetText(x);
        Form1->txtPosicaoVTY->SetText(y);
    }
    static double Effort() {
        Form1->btCalcularEsforco->Click();
        return StrToFloat(Form1->txtEsforco->Text());
    }
    // A 10 x 10 deck of unit 4-node elements with the surface 1 at every node.
    static void UnitSurfaceDeck() {
        builders::InsertRectangle(0, 0, 10, 10, 10, 10, 0.1);
        PutSurface([](int) { return 1.0; });
    }
};

TEST_F(VehicleEffort, OneWheelOnASurfaceOfOnes) {
    UnitSurfaceDeck();
    Vehicle({{"1", "1", "10"}}, "0.04", "2", "2", "0");
    At("4", "4");
    Form1->btCalcularEsforco->Click();
    EXPECT_EQ(Form1->txtEsforco->Text(), "10");
}

TEST_F(VehicleEffort, WheelTermBelowTheThresholdIsZeroWhateverQ) {
    UnitSurfaceDeck();
    Vehicle({{"1", "1", "1E-7"}}, "0.04", "2", "2", "5");
    At("9", "9"); // half the vehicle beyond the deck: cells of sum 0 there subtract 0
    Form1->btCalcularEsforco->Click();
    EXPECT_EQ(Form1->txtEsforco->Text(), "0");
}

TEST_F(VehicleEffort, ElementOfTheWheelsSignAddsQTimesMeanTimesArea) {
    // One element 2 x 1 with values 1, 2, 3, 4: 3 x 2.5 x 2 = 15; A = 0 subtracts nothing.
    builders::SetMesh({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1, 2, 3}});
    PutSurface([](int n) { return n + 1.0; });
    Vehicle({{"1", "0.5", "0.001"}}, "0.04", "0", "1", "3");
    At("0", "0");
    EXPECT_NEAR(Effort(), 0.001 * 2.5 + 15, 1e-12);
}

TEST_F(VehicleEffort, ElementOfTheOtherSignAddsNothing) {
    // Left element: sum 4; right element: sum -8. The wheel on the left is positive.
    builders::SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
                      {{0, 1, 4, 3}, {1, 2, 5, 4}});
    const double values[6] = {1, 1, -5, 1, 1, -5};
    PutSurface([&](int n) { return values[n]; });
    Vehicle({{"0.5", "0.5", "1"}}, "0.04", "0", "0", "1");
    At("0", "0");
    EXPECT_NEAR(Effort(), 1 + 1, 1e-12);
}

TEST_F(VehicleEffort, ClockwiseElementIsLoadedLikeItsCounterClockwiseTwin) {
    builders::SetMesh({{0, 0}, {0, 1}, {2, 1}, {2, 0}}, {{0, 1, 2, 3}});
    PutSurface([](int) { return 1.0; });
    Vehicle({{"1", "0.5", "0.001"}}, "0.04", "0", "0", "3");
    At("0", "0");
    EXPECT_NEAR(Effort(), 0.001 + 3 * 2, 1e-12);
}

TEST_F(VehicleEffort, WheelsAndVehicleBeyondTheDeckAddNothing) {
    UnitSurfaceDeck();
    Vehicle({{"1", "1", "10"}, {"60", "1", "1000"}}, "0.04", "2", "2", "0");
    At("4", "4");
    EXPECT_NEAR(Effort(), 10, 1e-12);
    // The whole vehicle rectangle beyond the deck: no cell is subtracted.
    Form8->txtCarDist->SetText("2");
    Form8->GridVeiculo->SetCells(1, 1, "-30"); // the first wheel back on the deck
    At("34", "4");
    EXPECT_NEAR(Effort(), 10 + 2 * 100, 1e-9);
}

TEST_F(VehicleEffort, Class45VehicleOnASurfaceOfOnes) {
    // Six wheels of 75 kN, q = 5 kN/m^2 on the deck but not under the 6 m x 3 m rectangle.
    UnitSurfaceDeck();
    Form8->cmbComprimento->SetItemIndex(2); // m
    Form8->cmbForca->SetItemIndex(1);       // kN
    Form8->btClasse45->Click();
    Form8->txtAreaDeContato->SetText("0.2");
    At("2", "3");
    EXPECT_NEAR(Effort(), 6 * 75 + 5 * 100 - 5 * 18, 1e-9);
}

TEST_F(VehicleEffort, NothingWithoutWheelsOrSurface) {
    builders::InsertRectangle(0, 0, 10, 10, 10, 10, 0.1);
    Form1->txtEsforco->SetText("antes");
    Vehicle({}, "0.04", "2", "2", "0");
    PutSurface([](int) { return 1.0; });
    Form1->btCalcularEsforco->Click(); // no wheel
    EXPECT_EQ(Form1->txtEsforco->Text(), "antes");

    Vehicle({{"1", "1", "10"}}, "0.04", "2", "2", "0");
    Form1->results.RES.clear(); // as a plate analysis leaves it
    Form1->btCalcularEsforco->Click();
    EXPECT_EQ(Form1->txtEsforco->Text(), "antes");
    Form1->surface.surface_mesh_version = -1; // no surface run yet
    PutSurface([](int) { return 1.0; });
    Form1->surface.surface_mesh_version = -1;
    Form1->btCalcularEsforco->Click();
    EXPECT_EQ(Form1->txtEsforco->Text(), "antes");
}

TEST_F(VehicleEffort, FieldThatDoesNotConvertKeepsTheOldEffort) {
    UnitSurfaceDeck();
    Vehicle({{"1", "1", "10"}}, "0.04", "2", "2", "");
    At("4", "4");
    Form1->txtEsforco->SetText("antes");
    Form1->btCalcularEsforco->Click(); // q is needed by the first element
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(Form1->txtEsforco->Text(), "antes");
}

TEST_F(VehicleEffort, SingularFitShowsOneBoxPerClick) {
    // A deck of one square turned by 45 degrees.
    builders::SetMesh({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, {{0, 1, 2, 3}});
    PutSurface([](int) { return 1.0; });
    Vehicle({{"0", "0", "10"}, {"0.2", "0", "10"}}, "0.04", "0.4", "0.4", "0");
    At("-0.2", "-0.2");
    for (int click = 0; click < 2; ++click) {
        EXPECT_NEAR(Effort(), 20, 1e-12);
        EXPECT_EQ(Headless().Take().text, "Matriz Singular");
        EXPECT_TRUE(Headless().boxes.empty());
    }
}

} // namespace
