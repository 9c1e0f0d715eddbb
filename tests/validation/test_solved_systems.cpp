// What a run shows is the solution of its own system: each deck's list and
// loads, after the supports, are solved directly (a sparse Cholesky
// factorisation) and put through the program's own recovery of the results,
// and the run must show the same deflections and moments within 1 % of their
// largest value, or fail. The decks are those on which the step test of the
// iteration, or a residual that adds forces and moments, used to end a solve
// far from its solution: thin plates, a tolerance typed coarse, other units.
#include <cmath>
#include <string>
#include <vector>

#include "fem/solve.h"
#include "support/app_fixture.h"
#include "support/builders.h"
#include "support/direct_solve.h"

using namespace builders;

namespace {

enum class Held { hard, soft, clamped };

struct Deck {
    const char* name;
    bool quadratic;
    int div;
    double h;
    Held held;
    // The length unit in metres' place (1 m, 100 cm, 1000 mm) with forces in
    // kN, or in N where `newtons`.
    double unit = 1;
    bool newtons = false;
    const char* tolerance = "1E-06";
};

class SolvedSystems : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }

    // A 10 m square of E 3E7 kN/m2 and nu 0.3 under 10 kN/m2, in the deck's units.
    static void Build(const Deck& d) {
        UseQuadratic(d.quadratic);
        SetTolerance(d.tolerance);
        const double L = 10 * d.unit;
        InsertRectangle(0, 0, L, L, d.div, d.div, d.h * d.unit);
        // kN/m2 in kN and the unit: / unit^2; in N: * 1000 more.
        const double force = d.newtons ? 1000 : 1;
        MaterialOfSlab(0, num(3e7 * force / (d.unit * d.unit)), "0.3");
        switch (d.held) {
        case Held::hard:
            HardSimpleSupport();
            break;
        case Held::soft:
            SoftSimpleSupport();
            break;
        case Held::clamped:
            Clamped();
            break;
        }
        SpreadLoads(0, Form1->model.NELEM - 1, num(10 * force / (d.unit * d.unit)));
    }

    // The run `button` starts: shown, or failed because its solve did not
    // reach the accuracy its results need (any other box fails the test).
    static bool Shown(TButton* button) {
        button->Click();
        if (Headless().boxes.empty()) return true;
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(box.text.rfind(solve_failed_lead, 0), 0u) << box.text;
        EXPECT_EQ(Form1->Memo->Lines().Items().back(),
                  "Processamento interrompido por erro: " + box.text);
        EXPECT_EQ(Form1->results.PLATERESULTSVERSION, -1);
        EXPECT_FALSE(Form1->surface_exists());
        EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        return false;
    }

    // The plate run against the direct solution of its system: whether it
    // was shown, and the worst error of w and the moments where it was.
    static bool PlateRun(const Deck& d, double& worst) {
        Build(d);
        const direct_solve::PlateSystem system = direct_solve::capture_plate_system();
        const direct_solve::DirectSolver direct(system);
        EXPECT_TRUE(direct.ok());
        const direct_solve::NodalFields exact = direct_solve::recover_fields(
            Form1->model, Form1->element_nodes(), direct.solve(system.PZ));
        worst = 0;
        if (!Shown(Form1->btCalcularPlaca)) return false;
        worst = direct_solve::field_errors(
                    direct_solve::shown_fields(Form1->results, Form1->model.NNOS), exact)
                    .worst();
        return true;
    }

    // The influence surface of `variable` (0 Mx, 2 Qxz) at the middle node,
    // that of its first element (the mean of a shear at the middle of a
    // symmetric deck is about 0), against the direct solution of its row.
    static bool SurfaceRun(const Deck& d, int variable, double& error) {
        Build(d);
        const std::string node = std::to_string(NodeAt(5 * d.unit, 5 * d.unit, 1e-9 * d.unit));
        const direct_solve::PlateSystem system =
            direct_solve::capture_surface_system(node, variable);
        const direct_solve::DirectSolver direct(system);
        EXPECT_TRUE(direct.ok());
        const TVetorE exact =
            direct_solve::chosen_surface(direct_solve::surface_rows(direct, system), 1);
        Form1->txtNo->SetText(node);
        Form1->cmbVariavelM->SetItemIndex(variable);
        Form1->cmbElemento->SetItemIndex(1);
        error = 0;
        if (!Shown(Form1->btCalcularSuperficie)) return false;
        const TVetorE shown = direct_solve::shown_surface(Form1->results, Form1->model.NNOS);
        EXPECT_EQ(shown.size(), exact.size());
        EXPECT_EQ(exact.size(), std::size_t(Form1->model.NNOS));
        error = direct_solve::relative_max_error(shown, exact);
        return true;
    }
};

// Thin plates whose step test used to end the solve with the centre moment
// of the wrong sign or 20 % off (8-node 4 x 4 at h 0.002: Mx -1.807 for
// 10.816), and one whose solve the cap ends: each shown within 1 % of the
// solution of its own system, or failed.
TEST_F(SolvedSystems, ThinPlatesAreShownOnlyWhereSolved) {
    struct Case {
        Deck deck;
        bool shown;
    };
    const Case cases[] = {
        {{"8-node 4 x 4, h 0.002, hard", true, 4, 0.002, Held::hard}, true},
        {{"4-node 20 x 20, h 0.005, clamped", false, 20, 0.005, Held::clamped}, true},
        {{"8-node 4 x 4, h 0.0001, soft", true, 4, 0.0001, Held::soft}, true},
        {{"8-node 10 x 10, h 0.001, clamped", true, 10, 0.001, Held::clamped}, true},
        // Shown after the cap at 10,230 iterations, 1.8 % off.
        {{"8-node 10 x 10, h 0.0001, soft", true, 10, 0.0001, Held::soft}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.name);
        double worst = 0;
        EXPECT_EQ(PlateRun(c.deck, worst), c.shown);
        EXPECT_LE(worst, 0.01);
        Form1->Novo1->Click();
        Headless().Reset();
    }
}

// Influence surfaces used to come out far off where the plate run on the same
// deck was right: 55 % on a thin deck, 2 % for a shear even at h/L 1/500, and
// 46 % on an ordinary deck with the tolerance typed as 1E-2.
TEST_F(SolvedSystems, InfluenceSurfacesAreShownOnlyWhereSolved) {
    struct Case {
        Deck deck;
        int variable;
        bool shown;
    };
    const Case cases[] = {
        {{"4-node 10 x 10, h 0.002, Mx", false, 10, 0.002, Held::hard}, 0, true},
        {{"4-node 10 x 10, h 0.002, Qxz", false, 10, 0.002, Held::hard}, 2, true},
        {{"4-node 10 x 10, h 0.02, Qxz", false, 10, 0.02, Held::hard}, 2, true},
        {{"4-node 30 x 30, h 0.2, tolerance 1E-2, Mx", false, 30, 0.2, Held::hard, 1, false,
          "1E-2"},
         0,
         true},
        // Its solve crawls and stands still short of the solution.
        {{"8-node 10 x 10, h 0.001, Mx", true, 10, 0.001, Held::hard}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.name);
        double error = 0;
        EXPECT_EQ(SurfaceRun(c.deck, c.variable, error), c.shown);
        EXPECT_LE(error, 0.01);
        Form1->Novo1->Click();
        Headless().Reset();
    }
}

// The same deck in m and kN, cm and kN, mm and N takes the same decision,
// and shows the same solution: the error measures do not change with the
// units (a residual that adds forces and moments did, and went on in mm
// where it ended in m).
TEST_F(SolvedSystems, TheUnitsDoNotChangeTheDecision) {
    const Deck decks[] = {
        {"m, kN", false, 20, 0.2, Held::hard, 1, false},
        {"cm, kN", false, 20, 0.2, Held::hard, 100, false},
        {"mm, N", false, 20, 0.2, Held::hard, 1000, true},
    };
    for (const Deck& d : decks) {
        SCOPED_TRACE(d.name);
        double worst = 0;
        EXPECT_TRUE(PlateRun(d, worst));
        EXPECT_LE(worst, 0.01);
        for (const std::string& line : Form1->Memo->Lines().Items())
            EXPECT_NE(line.rfind("A solução ainda não tem a precisão necessária", 0), 0u) << line;
        Form1->Novo1->Click();
        Headless().Reset();
    }
}

// The projects of the golden outputs, opened as a user opens them: the plate
// run and the influence surfaces of each force at the golden node are the
// solutions of their systems. (The thin plate under a point load, h/L 1/1000,
// used to be shown with element moments 1 % to 1.4 % off and shears 2 % off.)
TEST_F(SolvedSystems, TheGoldenProjectsAreSolved) {
    struct Case {
        const char* file;
        const char* node;
        int element; // cmbElemento item of the surfaces
    };
    for (const Case& c :
         {Case{"laje_500x150_linear.txt", "60", 1}, Case{"duas_lajes_quadratica.txt", "340", 2},
          Case{"carga_concentrada.txt", "40", 3}}) {
        SCOPED_TRACE(c.file);
        Headless().files.push_back(std::string(TESSARON_TEST_DATA) + "/" + c.file);
        Form1->Abrir1->Click();
        Headless().Take(); // the open dialog
        ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        const direct_solve::PlateSystem plate = direct_solve::capture_plate_system();
        const direct_solve::DirectSolver direct(plate);
        ASSERT_TRUE(direct.ok());
        const direct_solve::NodalFields exact = direct_solve::recover_fields(
            Form1->model, Form1->element_nodes(), direct.solve(plate.PZ));
        Form1->btCalcularPlaca->Click();
        ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
        EXPECT_LE(direct_solve::field_errors(
                      direct_solve::shown_fields(Form1->results, Form1->model.NNOS), exact)
                      .worst(),
                  0.01);
        for (int variable = 0; variable < 4; ++variable) {
            SCOPED_TRACE("variable " + std::to_string(variable));
            const direct_solve::PlateSystem rows =
                direct_solve::capture_surface_system(c.node, variable);
            const direct_solve::DirectSolver row_solver(rows);
            const TVetorE surface = direct_solve::chosen_surface(
                direct_solve::surface_rows(row_solver, rows), c.element);
            Form1->txtNo->SetText(c.node);
            Form1->cmbVariavelM->SetItemIndex(variable);
            Form1->cmbElemento->SetItemIndex(c.element);
            Form1->btCalcularSuperficie->Click();
            ASSERT_TRUE(Headless().boxes.empty()) << Headless().Describe();
            EXPECT_LE(direct_solve::relative_max_error(
                          direct_solve::shown_surface(Form1->results, Form1->model.NNOS), surface),
                      0.01);
        }
    }
}

} // namespace
