// Systems the conjugate-gradient solve cannot be trusted on by its step test
// alone, checked against plate theory: a plate the supports leave free to
// move as a body has no deflection to show and its run fails before the
// solve; a thin plate, whose every step is small long before the system is
// solved, and a plate that stands on a single column are solved; a slab of
// no area under an influence run has no surface.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/builders.h"
#include "support/files.h"

using namespace builders;

namespace {

constexpr const char* kMovesAsABody =
    "A placa pode se mover como corpo rígido: os apoios não a prendem o bastante";

class UnsolvedSystems : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
    // A 10 x 10 square of E 3E7, nu 0.3 and thickness h under the load 1 on
    // every element, on div x div elements.
    static void Square(bool quadratic, int div, double h) {
        UseQuadratic(quadratic);
        InsertRectangle(0, 0, 10, 10, div, div, h);
        MaterialOfSlab(0, "30000000", "0.3");
        SpreadLoads(0, Form1->model.NELEM - 1, "1");
    }
    static void ClearSupports() { Form5->btLimpar->Click(); }
    // The run that `button` starts ends in the error box `error`, with the
    // memo's last line saying so and no result current.
    static void ExpectFails(TButton* button, const std::string& error) {
        Form1->txtNo->SetText("1");
        Form1->cmbVariavelM->SetItemIndex(0);
        Form1->cmbElemento->SetItemIndex(0);
        button->Click();
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(box.text, error);
        ASSERT_GT(Form1->Memo->Lines().Count(), 0);
        EXPECT_EQ(Form1->Memo->Lines().Items().back(),
                  "Processamento interrompido por erro: " + error);
        for (const std::string& line : Form1->Memo->Lines().Items())
            EXPECT_NE(line.rfind("Sistema de equações resolvido", 0), 0u) << line;
        EXPECT_FALSE(Form1->surface_exists());
        EXPECT_EQ(Form1->results.PLATERESULTSVERSION, -1);
    }
    // The deflection at (x, y) of a plate run.
    static double W(double x, double y) { return Form1->results.DZ[size_t(NodeAt(x, y))]; }
    static double Mx(double x, double y) { return Form1->results.VMT[3 * size_t(NodeAt(x, y))]; }
};

// Held along one side by the deflection only, at one corner, by rotations
// only on every side, or at one node by its deflection: the plate turns or
// drops as a body, and used to show a deflection of 1E9 and more as its
// result. Each run, the plate's and the influence surface's, fails before its
// solve and names the cause.
TEST_F(UnsolvedSystems, PlatesThatCanMoveAsABodyFailBeforeTheSolve) {
    Square(false, 10, 0.1);
    struct Case {
        const char* name;
        void (*supports)();
    };
    const Case cases[] = {
        {"Dz along one side", [] { SupportOnSide(0, kP4P1, true, false, false); }},
        {"Dz at one corner", [] { SupportNodes(0, 0, true, false, false); }},
        // Still free to turn about the line x = 0.
        {"Dz and Rx at one corner", [] { SupportNodes(0, 0, true, true, false); }},
        {"rotations only on every side",
         [] {
             for (int side = 0; side < 4; ++side)
                 SupportOnSide(0, side, false, true, true);
         }},
        {"Dz at one node", [] { SupportNodes(37, 37, true, false, false); }},
    };
    for (const Case& c : cases) {
        for (TButton* button : {Form1->btCalcularPlaca, Form1->btCalcularSuperficie}) {
            SCOPED_TRACE(std::string(c.name) + ", " + button->Caption());
            ClearSupports();
            c.supports();
            ExpectFails(button, kMovesAsABody);
            const std::vector<std::string> memo = Form1->Memo->Lines().Items();
            ASSERT_GE(memo.size(), 2u);
            if (button == Form1->btCalcularPlaca)
                EXPECT_EQ(memo[memo.size() - 2].rfind("Condições de contorno aplicadas: ", 0), 0u);
            else
                EXPECT_EQ(memo[memo.size() - 2], "Resolvendo sistema de equações...");
        }
    }
}

// Two slabs that share no node are two plates: the one that no support holds
// is named by its lowest node, the other being held on four sides.
TEST_F(UnsolvedSystems, EachPartOfThePlateMustBeHeld) {
    InsertRectangle(0, 0, 4, 4, 4, 4, 0.1);
    InsertRectangle(10, 0, 14, 4, 4, 4, 0.1);
    MaterialOfSlab(0, "30000000", "0.3");
    MaterialOfSlab(1, "30000000", "0.3");
    HardSimpleSupport(0);
    SpreadLoads(0, Form1->model.NELEM - 1, "1");
    ExpectFails(Form1->btCalcularPlaca, std::string(kMovesAsABody) +
                                            " (a parte da placa que contém o nó " +
                                            std::to_string(NodeAt(10, 0)) + ")");
    HardSimpleSupport(1);
    Form1->btCalcularPlaca->Click();
    EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    EXPECT_NEAR(W(2, 2), W(12, 2), 1e-12 * std::fabs(W(2, 2)));
}

// Clamped along one side with the elements of the last column left without
// material: the nodes of the free side are held by no element with stiffness
// and still carry their share of the load, which nothing can take.
TEST_F(UnsolvedSystems, LoadOnANodeThatNoElementStiffensFailsBeforeTheSolve) {
    InsertRectangle(0, 0, 4, 4, 4, 4, 0.1);
    for (int row = 0; row < 4; ++row)
        MaterialForElements(4 * row, 4 * row + 2, "30000000", "0.3");
    SupportOnSide(0, kP4P1, true, true, true);
    SpreadLoads(0, 15, "1");
    Form1->btCalcularPlaca->Click();
    for (int e : {3, 7, 11, 15})
        EXPECT_EQ(Headless().Take().text,
                  "Náo foi definido o material do elemento " + std::to_string(e) + " !!!");
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, "O nó " + std::to_string(NodeAt(4, 0)) +
                            " tem carga, mas nenhum elemento com rigidez o sustenta");
}

// A slab standing on one column (its middle node clamped) is held: it is
// solved, with the same corner deflection as at a tolerance of 1E-12.
TEST_F(UnsolvedSystems, SlabOnOneColumnIsSolved) {
    Square(false, 10, 0.1);
    SupportNodes(NodeAt(5, 5), NodeAt(5, 5), true, true, true);
    Form1->btCalcularPlaca->Click();
    ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    const double corner = W(0, 0);
    EXPECT_GT(corner, 0.04);
    SetTolerance("1E-12");
    Form1->btCalcularPlaca->Click();
    EXPECT_NEAR(corner, W(0, 0), 1e-5 * corner);
}

// A simply supported 10 m square of h 0.001 (L/h = 10,000) under a uniform
// load: at the default tolerance the step test used to end the solve with a
// sixth of the deflection and a moment of the wrong sign (w 2,318, Mx -1.56
// on the 4-node mesh of 20 x 20; the 8-node mesh of 10 x 10 at h 0.002 was
// a few per cent off). The solve goes on past it, says so in its report, and
// gives what a tolerance of 1E-12 gives; the 4-node mesh meets the closed
// form of the thin plate, w = 0.00406 q a^4 / D and Mx = 0.0479 q a^2
// (Timoshenko and Woinowsky-Krieger, table 8).
TEST_F(UnsolvedSystems, ThinPlateIsSolvedAtTheDefaultTolerance) {
    struct Case {
        bool quadratic;
        int div;
        double h;
    };
    // The 8-node mesh is one that still bends at its thickness: 10 x 10 at
    // h 0.001 locks to a third of the deflection whatever the tolerance.
    for (const Case c : {Case{false, 20, 0.001}, Case{true, 10, 0.002}}) {
        const double D = 30000000 * c.h * c.h * c.h / (12 * (1 - 0.3 * 0.3));
        SCOPED_TRACE(c.quadratic ? "8-node" : "4-node");
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        ClearSupports();
        Form6->btLimparDistribuida->Click();
        SetTolerance("1E-06");
        Square(c.quadratic, c.div, c.h);
        HardSimpleSupport();
        Form1->btCalcularPlaca->Click();
        ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        const std::vector<std::string> report = CrLfLines(ReadBytes("RelatórioSistema.txt"));
        int resumed = 0;
        for (const std::string& line : report)
            resumed += line.rfind("A solução ainda não tem a precisão necessária ", 0) == 0;
        EXPECT_EQ(resumed, 1);
        // The processing report says so too, as it happens: before the line
        // that the system is solved.
        const std::vector<std::string> memo = Form1->Memo->Lines().Items();
        const auto going_on = std::find_if(memo.begin(), memo.end(), [](const std::string& l) {
            return l.rfind("A solução ainda não tem a precisão necessária ", 0) == 0;
        });
        ASSERT_NE(going_on, memo.end());
        EXPECT_EQ((going_on + 1)->rfind("Sistema de equações resolvido: ", 0), 0u);
        const double w = W(5, 5), mx = Mx(5, 5);
        if (!c.quadratic) {
            EXPECT_NEAR(w, 0.00406 * 1e4 / D, 0.005 * w);
            EXPECT_NEAR(mx, 0.0479 * 100, 0.01 * mx);
        }
        SetTolerance("1E-12");
        Form1->btCalcularPlaca->Click();
        EXPECT_NEAR(w, W(5, 5), 1e-3 * w);
        EXPECT_NEAR(mx, Mx(5, 5), 5e-3 * mx);
    }
}

// Four equal corners make a slab of no area; held at its one node, its plate
// run fails on efforts that are not finite, and its influence run, which
// used to make a surface of 1E-20 current, fails too.
TEST_F(UnsolvedSystems, SlabOfNoAreaHasNoSurface) {
    InsertSlab({"1", "1", "1", "1", "1", "1", "1", "1"}, "1", "1", "0.1");
    MaterialOfSlab(0, "30000000", "0.3");
    SupportNodes(0, 0, true, true, true);
    SpreadLoads(0, 0, "1");
    Form1->txtNo->SetText("0");
    Form1->cmbVariavelM->SetItemIndex(0);
    Form1->cmbElemento->SetItemIndex(0);
    Form1->btCalcularSuperficie->Click();
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_EQ(box.text, "O esforço do elemento 0 no nó 0 não é um número finito: não há "
                        "superfície de influência");
    EXPECT_FALSE(Form1->surface_exists());
    EXPECT_EQ(Form1->Memo->Lines().Items().back(),
              "Processamento interrompido por erro: " + box.text);
}

} // namespace
