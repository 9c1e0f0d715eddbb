// Point location (ELEMENTO) and interpolation of a nodal field (VALORZ).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fem/kernel/element.h"
#include "influence/influence.h"
#include "influence/influence_support.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

namespace {

using namespace influence_support;

class PointLookup : public AppFixture {};

TEST_F(PointLookup, SharedSidesEdgesAndPointsBeyondTheDeck) {
    builders::InsertRectangle(0, 0, 4, 2, 4, 2, 0.1); // elements 0..3 below y = 1, 4..7 above
    struct Case {
        double x, y;
        int element;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{3.5, 1, 7},   // the side shared by 3 and 7
          Case{2, 1, 6},     // the corner of 1, 2, 5 and 6
          Case{4, 0.5, 3},   // the outer edge
          Case{0, 0, 0},     // the deck's corner
          Case{1.5, 0.5, 1}, // inside
          Case{4.001, 1, -1}, Case{-1e-9, 0.5, -1}, Case{2, 2.5, -1}, Case{nan, 1, -1}})
        EXPECT_EQ(Form1->ELEMENTO(c.x, c.y), c.element) << c.x << ", " << c.y;
    TVetorE field(size_t(Form1->model.NNOS), 5.0);
    EXPECT_EQ(Form1->VALORZ(4.5, 1, field), 0.0);
}

TEST_F(PointLookup, SkewAndClockwiseElementsAreFoundWhereTheyLie) {
    // A parallelogram deck: the box of corners 0 to 2 would pick element 1 at
    // (3.2, 1.5) and element 0 at (0.5, 1.5), which lies beyond the deck.
    builders::InsertSlab(0, 0, 4, 0, 6, 2, 2, 2, 2, 1, 0.1);
    EXPECT_EQ(Form1->ELEMENTO(3.2, 1.5), 0);
    EXPECT_EQ(Form1->ELEMENTO(3.8, 1.5), 1);
    EXPECT_EQ(Form1->ELEMENTO(0.5, 1.5), -1);
    EXPECT_EQ(Form1->ELEMENTO(3.5, 1.5), 1); // on the shared side: the higher number

    builders::SetMesh({{0, 0}, {0, 1}, {2, 1}, {2, 0}}, {{0, 1, 2, 3}});
    EXPECT_EQ(Form1->ELEMENTO(0.5, 0.5), 0);
    EXPECT_EQ(Form1->ELEMENTO(2, 0.5), 0);
}

TEST_F(PointLookup, EmptyMeshHoldsNoPoint) {
    EXPECT_EQ(Form1->ELEMENTO(0, 0), -1);
    EXPECT_EQ(Form1->VALORZ(0, 0, TVetorE{}), 0.0);
}

class PointLookupOrders : public PointLookup, public ::testing::WithParamInterface<bool> {};

TEST_P(PointLookupOrders, FitTakesTheNodalValueAtEveryNode) {
    builders::UseQuadratic(GetParam());
    builders::InsertSlab(0, 0, 3, 0.4, 3.5, 2.5, -0.2, 2, 3, 2, 0.1);
    TVetorE field(static_cast<size_t>(Form1->model.NNOS));
    for (int n = 0; n < Form1->model.NNOS; ++n)
        field[n] = std::sin(1.3 * n) + 0.1 * n;
    for (int n = 0; n < Form1->model.NNOS; ++n)
        EXPECT_NEAR(Form1->VALORZ(Form1->model.NOS[n][0], Form1->model.NOS[n][1], field), field[n],
                    1e-9)
            << "node " << n;
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PointLookupOrders, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Quadratic" : "Linear"; });

TEST_F(PointLookup, CentreOfARectangularElementIsTheMeanOfItsCorners) {
    builders::SetMesh({{1, 1}, {3, 1}, {3, 2}, {1, 2}}, {{0, 1, 2, 3}});
    EXPECT_NEAR(Form1->VALORZ(2, 1.5, {1, 2, 3, 7}), 13.0 / 4, 1e-12);
}

TEST_F(PointLookup, SingularFitUsesTheShapeFunctionsAndShowsOneBox) {
    // A square turned by 45 degrees: x y, x, y, 1 cannot be fitted through its corners.
    // Its map is xi = x + y, eta = y - x.
    builders::SetMesh({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, {{0, 1, 2, 3}});
    const TVetorE field{1, 2, 3, 5};
    EXPECT_NEAR(Form1->VALORZ(0.25, 0.25, field), 2.625, 1e-12);
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.text, "Matriz Singular");
    EXPECT_EQ(box.type, mtCustom);
    EXPECT_EQ(box.buttons, unsigned(mbOK));
    EXPECT_NEAR(Form1->VALORZ(1, 0, field), 2, 1e-12);
    EXPECT_NEAR(Form1->VALORZ(0, 0, field), 2.75, 1e-12);
    EXPECT_TRUE(Headless().boxes.empty()) << "one box until the next click";
    Form1->singular_fit_reported = false;
    Form1->VALORZ(0, 0, field);
    EXPECT_EQ(Headless().Take().text, "Matriz Singular");
}

TEST_F(PointLookup, NaturalCoordinatesOfACurvedQuadraticElement) {
    // Mid-side node 5 pushed outwards: a curved side.
    const TVetorE X{0, 2, 2, 0, 1, 2.3, 1, 0}, Y{0, 0, 2, 2, 0, 1, 2, 1};
    for (const double xi : {-0.7, 0.0, 0.9})
        for (const double eta : {-1.0, 0.3}) {
            TVetorE N;
            shape_functions(N, 8, xi, eta);
            double x = 0, y = 0;
            for (int a = 0; a < 8; ++a) {
                x += N[a] * X[a];
                y += N[a] * Y[a];
            }
            double CSI = 9, ETA = 9;
            natural_coordinates(CSI, ETA, X, Y, 8, x, y);
            EXPECT_NEAR(CSI, xi, 1e-12);
            EXPECT_NEAR(ETA, eta, 1e-12);
        }
}

} // namespace
