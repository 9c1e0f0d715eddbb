// Whole plate analyses, entered through the windows and run by the button
// "Calcular Placa", against plate theory:
//
//   model                                         quantity    reference
//   square a = 10, h = 0.2, E = 3e7, nu = 0.2,    centre w    1.9534655e-02
//   q = 10, hard simple support                   centre Mx   44.20 (44.2028)
//     Navier series of the Mindlin plate, kappa = 5/6 (computed below).
//   square, L/h = 1000, nu = 0.3, clamped,        centre w    0.00126532 q L^4 / D
//   uniform q                                     centre Mx   0.02291 q L^2 (0.0229051)
//     Taylor & Govindjee's series for the clamped plate; Timoshenko &
//     Woinowsky-Krieger, Theory of Plates and Shells, table 35, round them to
//     0.00126 and 0.0231. The Mindlin correction is 1e-6 of it at L/h = 1000.
//   square, L/h = 1000, nu = 0.3, hard simple     centre w    0.011601 P L^2 / D
//   support, central point load P                             (0.0116008)
//     Navier series, Timoshenko & Woinowsky-Krieger section 34 (computed
//     below).
// The value in parentheses carries the digits that the error on fine meshes
// is measured against (the rounded one would hide the convergence).
//
// Hard simple support: the sides x = 0 and x = a restrain Dz and Rx, the
// sides y = 0 and y = b restrain Dz and Ry. The solver tolerance is 1E-10.
// The 4-node element on 32 x 32 and the 8-node element on 16 x 16 elements
// are within 0.5 % of every reference, the error falling as the mesh is
// refined; except that the 8-node element, whose assumed shear is tied at
// 2 x 3 points per component, is still stiff on 16 x 16 elements of a plate
// with L/h = 1000 (1.5 % low for the clamped plate, 0.8 % under the point
// load) and needs 24 x 24 elements for the 0.5 %.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/builders.h"

using namespace builders;

namespace {

constexpr double pi = 3.14159265358979323846;

enum class Case { SimplySupportedThick, ClampedThin, PointLoadThin };

struct Centre {
    double w = 0, Mx = 0;
};

// Navier series of the simply supported Mindlin plate a x a under a uniform
// load q: every odd (m, n) term of the Kirchhoff deflection times
// 1 + D alpha^2 / (kappa G h); the moments are those of the Kirchhoff plate.
Centre NavierUniform(double a, double h, double E, double nu, double q) {
    const double D = E * h * h * h / (12 * (1 - nu * nu)), G = E / (2 * (1 + nu));
    Centre c;
    for (int m = 1; m < 1200; m += 2)
        for (int n = 1; n < 1200; n += 2) {
            const double am = m * pi / a, an = n * pi / a, alpha2 = am * am + an * an;
            const double sign = ((m + n) / 2 % 2 == 1) ? 1 : -1; // sin(m pi/2) sin(n pi/2)
            const double wb = 16 * q / (pi * pi * m * n) / (D * alpha2 * alpha2) * sign;
            c.w += wb * (1 + D * alpha2 / (5.0 / 6 * G * h));
            c.Mx += wb * D * (am * am + nu * an * an);
        }
    return c;
}

// Centre deflection of the simply supported Kirchhoff plate under a central
// point load, as a multiple of P a^2 / D: 4/pi^4 sum over odd m, n of
// 1/(m^2 + n^2)^2.
double NavierPointLoadCoefficient() {
    double s = 0;
    for (int m = 1; m < 4000; m += 2)
        for (int n = 1; n < 4000; n += 2)
            s += 1.0 / ((double(m) * m + double(n) * n) * (double(m) * m + double(n) * n));
    return 4 / std::pow(pi, 4) * s;
}

struct Model {
    double a, h, E, nu, load;
    double D() const { return E * h * h * h / (12 * (1 - nu * nu)); }
};

Model ModelOf(Case c) {
    switch (c) {
    case Case::SimplySupportedThick:
        return {10, 0.2, 3e7, 0.2, 10};
    case Case::ClampedThin:
        return {10, 0.01, 3e7, 0.3, 1};
    case Case::PointLoadThin:
        return {10, 0.01, 3e7, 0.3, 1};
    }
    return {};
}

// The reference values of the table above, with the digits in parentheses.
Centre Reference(Case c) {
    const Model m = ModelOf(c);
    switch (c) {
    case Case::SimplySupportedThick:
        return {1.9534655e-02, 44.2028};
    case Case::ClampedThin:
        return {0.00126532 * m.load * std::pow(m.a, 4) / m.D(), 0.0229051 * m.load * m.a * m.a};
    case Case::PointLoadThin:
        return {0.0116008 * m.load * m.a * m.a / m.D(), 0};
    }
    return {};
}

} // namespace

class PlateModels : public AppFixture {
  protected:
    // Enters the model through the windows, runs it and reads the centre.
    Centre Run(Case c, bool quadratic, int div) {
        UseTempDir();
        Form2->btLimpar->Click();
        Form4->btLimpar->Click();
        Form5->btLimpar->Click();
        Form6->btLimparConcentrada->Click();
        Form6->btLimparDistribuida->Click();
        UseQuadratic(quadratic);
        Form3->chkArquivoPlaca->SetChecked(false);
        const Model m = ModelOf(c);
        InsertRectangle(0, 0, m.a, m.a, div, div, m.h);
        MaterialOfSlab(0, num(m.E), num(m.nu));
        if (c == Case::ClampedThin)
            Clamped();
        else
            HardSimpleSupport();
        const int centre = NodeAt(m.a / 2, m.a / 2);
        EXPECT_GE(centre, 0);
        if (c == Case::PointLoadThin)
            PointLoads(centre, centre, num(m.load), "0", "0");
        else
            SpreadLoads(0, Form1->model.NELEM - 1, num(m.load));
        SetTolerance("1E-10");
        RunPlate();
        EXPECT_EQ(Form1->Memo->Lines().Count(), 11);
        return {Form1->results.DZ[centre], Form1->results.VMT[3 * centre]};
    }

    // Runs the mesh sequence: the errors fall at every refinement and the
    // finest mesh is within 0.5 % of the reference.
    void Check(Case c, bool quadratic, const std::vector<int>& divisions) {
        const bool moment = c != Case::PointLoadThin;
        const Centre ref = Reference(c);
        std::vector<double> w_error, m_error;
        for (int div : divisions) {
            const Centre got = Run(c, quadratic, div);
            w_error.push_back(std::fabs(got.w / ref.w - 1));
            m_error.push_back(moment ? std::fabs(got.Mx / ref.Mx - 1) : 0);
            std::printf("%s element, %2d x %2d: w %.8g (error %.3f %%)",
                        quadratic ? "8-node" : "4-node", div, div, got.w, 100 * w_error.back());
            if (moment) std::printf(", Mx %.6g (error %.3f %%)", got.Mx, 100 * m_error.back());
            std::printf("\n");
        }
        SCOPED_TRACE(quadratic ? "8-node element" : "4-node element");
        EXPECT_LT(w_error.back(), 0.005);
        if (moment) {
            EXPECT_LT(m_error.back(), 0.005);
        }
        for (std::size_t k = 1; k < divisions.size(); ++k) {
            EXPECT_LT(w_error[k], w_error[k - 1]) << divisions[k];
            if (moment) {
                EXPECT_LT(m_error[k], m_error[k - 1]) << divisions[k];
            }
        }
    }
};

TEST(PlateReferences, SeriesGiveTheTabulatedValues) {
    const Model m = ModelOf(Case::SimplySupportedThick);
    const Centre navier = NavierUniform(m.a, m.h, m.E, m.nu, m.load);
    EXPECT_NEAR(navier.w, 1.9534655e-02, 1e-10);
    EXPECT_NEAR(navier.Mx, 44.2028, 1e-4);
    EXPECT_NEAR(NavierPointLoadCoefficient(), 0.0116008, 1e-7);
    // The tabulated values are these, rounded.
    EXPECT_EQ(std::round(navier.Mx * 100) / 100, 44.20);
    EXPECT_EQ(std::round(0.0229051 * 1e5) / 1e5, 0.02291);
    EXPECT_EQ(std::round(NavierPointLoadCoefficient() * 1e6) / 1e6, 0.011601);
}

TEST_F(PlateModels, SimplySupportedThickPlateUnderUniformLoad) {
    Check(Case::SimplySupportedThick, false, {8, 16, 32});
    Check(Case::SimplySupportedThick, true, {4, 8, 16});
}

TEST_F(PlateModels, ClampedThinPlateUnderUniformLoad) {
    Check(Case::ClampedThin, false, {8, 16, 32});
    Check(Case::ClampedThin, true, {8, 16, 24});
}

// The moment under a point load is singular: only the deflection is compared.
TEST_F(PlateModels, SimplySupportedThinPlateUnderPointLoad) {
    Check(Case::PointLoadThin, false, {8, 16, 32});
    Check(Case::PointLoadThin, true, {8, 16, 24});
}
