// The influence-surface view: the legend from the surface or the typed range,
// and the colour map of the surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "influence/influence_support.h"
#include "platform/gl/gl_recorder.h"
#include "support/app_fixture.h"
#include "view/gl_lists.h"

namespace {

using namespace influence_support;

class SurfaceView : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Each test starts from a 2 x 2 rectangle on [0, 2]^2, so PutSurface gives one value per
        // node of that mesh.
        builders::InsertRectangle(0, 0, 2, 2, 2, 2, 0.1);
    }
    static std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (TLabel* l :
             {Form1->lblLegMin, Form1->lblLeg1, Form1->lblLeg2, Form1->lblLeg3, Form1->lblLeg4,
              Form1->lblLeg5, Form1->lblLeg6, Form1->lblLeg7, Form1->lblLeg8, Form1->lblLeg9,
              Form1->lblLeg10, Form1->lblLeg11, Form1->lblLeg12, Form1->lblLegMax})
            out.push_back(l->Caption());
        return out;
    }
    // LEG must hold 14 bounds in 13 equal steps, compared exactly, so each expression has to
    // follow the program's order of operations; for min 0 and max 13 the bounds are 0, 1, ..., 13.
    static void ExpectLegend(double min, double max) {
        ASSERT_EQ(Form1->LEG.size(), 14u);
        EXPECT_EQ(Form1->LEG[0], min);
        EXPECT_EQ(Form1->LEG[13], max);
        const std::vector<std::string> labels = Labels();
        EXPECT_EQ(labels[0], FormatFloat("0.000E+00", min));
        EXPECT_EQ(labels[13], FormatFloat("0.000E+00", max));
        for (int i = 1; i <= 12; ++i) {
            EXPECT_EQ(Form1->LEG[i], i * (max - min) / 13 + min);
            EXPECT_EQ(labels[i], FormatFloat("0.000E+00", (max - min) * i / 13 + min));
        }
    }
};

TEST_F(SurfaceView, LegendSpansTheSurfaceAndTheMapIsBuilt) {
    // Values rise with the node number, so the minimum -1 is at node 0 and the maximum at the last
    // node.
    PutSurface([](int n) { return 0.25 * n - 1; });
    tgl::GlRecorder rec;
    Form1->CPVerResultadoS(nullptr);
    ExpectLegend(-1, 0.25 * (Form1->model.NNOS - 1) - 1);
    ASSERT_TRUE(rec.lists.count(lists::colour_map));
    EXPECT_FALSE(rec.lists.at(lists::colour_map).empty());
}

TEST_F(SurfaceView, TypedRangeIsUsedOnlyWhenBothBoundsAreTyped) {
    PutSurface([](int n) { return double(n); });
    // With only the upper bound typed the legend still spans the surface.
    Form1->txtMaxLeg->SetText("5");
    Form1->CPVerResultadoS(nullptr);
    ExpectLegend(0, Form1->model.NNOS - 1);
    Form1->txtMinLeg->SetText("1");
    // Once both bounds are typed they are taken as they stand, even when they fall.
    Form1->txtMaxLeg->SetText("0"); // reversed: taken as typed, falling bounds
    Form1->CPVerResultadoS(nullptr);
    ExpectLegend(1, 0);
}

TEST_F(SurfaceView, ConstantSurfaceGivesFourteenEqualBounds) {
    // With max equal to min every step is zero, so all 14 bounds are 0.5.
    PutSurface([](int) { return 0.5; });
    Form1->CPVerResultadoS(nullptr);
    ExpectLegend(0.5, 0.5);
}

TEST_F(SurfaceView, NoSurfaceLeavesTheLegendAsItIs) {
    const std::vector<std::string> before = Labels();
    Form1->CPVerResultadoS(nullptr); // before any run
    PutSurface([](int n) { return double(n); });
    // Emptying RES leaves no surface, so the view changes neither the labels nor LEG.
    Form1->results.RES.clear(); // after a plate analysis
    Form1->CPVerResultadoS(nullptr);
    EXPECT_EQ(Labels(), before);
    EXPECT_TRUE(Form1->LEG.empty());
}

TEST_F(SurfaceView, LegendButtonAndResolutionShowTheSurfaceOnItsTab) {
    PutSurface([](int n) { return 2.0 * n; });
    Form1->PCTipoProcessamento->SetActivePageIndex(1);
    Form1->btAlterar->Click();
    ExpectLegend(0, 2.0 * (Form1->model.NNOS - 1));
    // LEG is cleared so the check after the slider move shows that the move built the legend
    // again.
    Form1->LEG.clear();
    Form1->TBResolucao->SetPosition(3);
    ExpectLegend(0, 2.0 * (Form1->model.NNOS - 1));

    // A typed bound that is no number ends the handler before anything changes.
    const std::vector<std::string> labels = Labels();
    // An unreadable bound raises an error box, and the labels keep their earlier captions.
    Form1->txtMaxLeg->SetText("x");
    Form1->txtMinLeg->SetText("0");
    Form1->btAlterar->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(Labels(), labels);
}

} // namespace
