// The adjoint solves, the influence-surface file and the surface left in RES:
// one element's solution or the mean ("média").
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "influence/influence_support.h"
#include "support/app_fixture.h"

namespace {

using namespace influence_support;
using builders::NodeAt;

// Name of the file that runs with variable item 0 write; tests read it back by this relative name.
const char* const mx_file = "Superficie de influência - Momento X.txt";

class SurfaceFile : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Runs write their surface files into the working directory, so a temporary one keeps each
        // test's files apart and lets ReadBytes find them by name.
        UseTempDir();
    }

    // The surface of a force at a node for the element item k (0: "média").
    TVetorE Surface(int node, int variable, int k) {
        // The node, the variable item and the element item are all set before the click, because
        // the run reads them from the controls; item 0 of the element list is "média" and item k
        // is the k-th element holding the node.
        Form1->txtNo->SetText(std::to_string(node));
        Form1->cmbVariavelM->SetItemIndex(variable);
        Form1->cmbElemento->SetItemIndex(k);
        Form1->btCalcularSuperficie->Click();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(Form1->surface_exists());
        // RES holds three entries per node; the file's columns use the first of them, at 3 * n.
        return Form1->results.RES;
    }

    // The expected file of the rows' surfaces (each one element's RES), in the
    // program's format.
    static std::string ExpectedFile(const std::vector<int>& elements,
                                    const std::vector<TVetorE>& rows) {
        // The header is "Nó", 12 spaces, then each element number followed by 21 spaces, then
        // "média"; for elements {0} this gives the line checked in the corner-node test.
        std::string text = "Nó" + std::string(12, ' ');
        for (int e : elements)
            text += std::to_string(e) + std::string(21, ' ');
        text += "média\r\n";
        for (int n = 0; n < Form1->model.NNOS; ++n) {
            // Each node line is the node number and two spaces, then each row's value in the
            // 24-character FloatToStr24 form with two spaces, so a column is 26 characters wide,
            // as the offsets in later tests assume.
            text += std::to_string(n) + "  ";
            double sum = 0;
            for (const TVetorE& r : rows) {
                text += FloatToStr24(r[3 * n]) + "  ";
                sum += r[3 * n];
            }
            // The mean is the sum divided by the row count; the program's "média" is a sum of
            // quotients, so it is compared with a tolerance, not for equality.
            text += FloatToStr24(sum / double(rows.size())) + "\r\n";
        }
        return text;
    }

    // Each element's surface at the node, item by item.
    std::vector<TVetorE> ElementSurfaces(int node, int variable, int count) {
        std::vector<TVetorE> rows;
        // Items start at 1 because item 0 is "média"; count must be the number of elements holding
        // the node.
        for (int k = 1; k <= count; ++k)
            rows.push_back(Surface(node, variable, k));
        return rows;
    }
};

TEST_F(SurfaceFile, FileHoldsEveryRowAndTheirMeanByteForByte) {
    Deck(false, 2, 2, 2, 2);
    const int centre = NodeAt(1, 1);
    // On the linear 2 x 2 deck the centre node lies in all four elements.
    const std::vector<int> elements = ElementsAt(centre);
    ASSERT_EQ(elements.size(), 4u);
    const std::vector<TVetorE> rows = ElementSurfaces(centre, 0, 4);
    const std::string expected = ExpectedFile(elements, rows);
    // The file after the fourth run holds every element's row, so its bytes do not depend on which
    // element was chosen.
    EXPECT_EQ(ReadBytes(mx_file), expected);
    EXPECT_EQ(CrLfLines(expected)[0],
              "Nó            0                     1                     2                     3"
              "                     média");

    // "média": the mean of the rows (sum of quotients), the file's last column
    // up to rounding; rotations 0; the rows are gone.
    const TVetorE mean = Surface(centre, 0, 0);
    // The "média" run writes the same bytes again.
    EXPECT_EQ(ReadBytes(mx_file), expected);
    for (int n = 0; n < Form1->model.NNOS; ++n) {
        const double file_mean =
            (rows[0][3 * n] + rows[1][3 * n] + rows[2][3 * n] + rows[3][3 * n]) / 4;
        // The relative tolerance of 1e-14 plus a tiny absolute term lets a mean of zero pass as
        // well.
        EXPECT_NEAR(mean[3 * n], file_mean, 1e-14 * std::fabs(file_mean) + 1e-30) << "node " << n;
        EXPECT_EQ(mean[3 * n + 1], 0.0);
        EXPECT_EQ(mean[3 * n + 2], 0.0);
    }
    // After the run the adjoint loads are dropped while NRESADJOINT still counts the four rows.
    EXPECT_TRUE(Form1->surface.PZADJOINT.empty());
    EXPECT_EQ(Form1->surface.NRESADJOINT, 4);
}

TEST_F(SurfaceFile, SlabCornerNodeHasOneColumnAndTheMeanIsThatRow) {
    Deck(false, 2, 2, 2, 2);
    const int corner = NodeAt(0, 0);
    // The corner node lies only in element 0, so the mean of one row, the sum divided by 1, equals
    // that row exactly.
    const TVetorE element = Surface(corner, 2, 1);
    const TVetorE mean = Surface(corner, 2, 0);
    EXPECT_EQ(mean, element);
    const std::string text = ReadBytes("Superficie de influência - Força Cortanto XZ.txt");
    EXPECT_EQ(text, ExpectedFile({0}, {element}));
    EXPECT_EQ(CrLfLines(text)[0], "Nó            0                     média");
}

TEST_F(SurfaceFile, QuadraticMidSideNodeHasTheTwoElementsOfItsSide) {
    Deck(true, 3, 2, 3, 2);
    // On the 8-node 3 x 2 deck this mid-side node belongs to exactly the two elements that share
    // the side.
    const int node = NodeAt(1.5, 1); // the side between elements 1 and 4
    const std::vector<int> elements = ElementsAt(node);
    ASSERT_EQ(elements, (std::vector<int>{1, 4}));
    const std::vector<TVetorE> rows = ElementSurfaces(node, 3, 2);
    const std::string text = ReadBytes("Superficie de influência - Força Cortante YZ.txt");
    EXPECT_EQ(text, ExpectedFile(elements, rows));
    // One header line plus one line per node.
    EXPECT_EQ(CrLfLines(text).size(), size_t(Form1->model.NNOS) + 1);
}

TEST_F(SurfaceFile, SwitchOffWritesNoFileAndLeavesAnExistingOne) {
    Deck(false, 2, 2, 2, 2);
    {
        std::ofstream old(mx_file, std::ios::binary);
        old << "antigo\r\n";
    }
    // With the switch on Form3 off the run writes no file, so the old contents must survive and no
    // other "Superficie" file may appear.
    Form3->chkArquivoPlaca->SetChecked(false);
    Surface(NodeAt(1, 1), 0, 0);
    EXPECT_EQ(ReadBytes(mx_file), "antigo\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Superficie", 0) != 0) continue;
        EXPECT_EQ(name, mx_file);
    }
}

TEST_F(SurfaceFile, RestrainedDeflectionKeepsTheSolverStartValue) {
    Deck(false, 2, 2, 2, 2);
    const int centre = NodeAt(1, 1);
    const int support = NodeAt(1, 0); // Dz and Ry restrained
    const TVetorE mean = Surface(centre, 0, 0);
    const std::vector<std::string> lines = CrLfLines(ReadBytes(mx_file));
    const std::string start = FloatToStr24(1e-20);
    // FloatToStr24 prints 17 significant digits with a three-digit exponent in 24 characters.
    ASSERT_EQ(start, " 9.9999999999999995E-021"); // 1e-20 to 17 digits
    // Index support + 1 skips the header line.
    const std::string& line = lines[size_t(support) + 1];
    const std::string prefix = std::to_string(support) + "  ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u);
    for (int W = 0; W < 4; ++W)
        EXPECT_EQ(line.substr(prefix.size() + 26 * W, 24), start) << W;
    EXPECT_NEAR(mean[3 * support], 1e-20, 1e-35);
}

// Five elements at a node: slabs k = 0 .. 4 around the origin, each one element.
class FiveElements : public SurfaceFile, public ::testing::WithParamInterface<bool> {};

TEST_P(FiveElements, MeanOfFiveRowsAgreesWithTheFile) {
    using namespace builders;
    UseQuadratic(GetParam());
    const double pi = std::acos(-1.0);
    // at gives the x (c == 0) or y coordinate of the point at radius r and the given angle in
    // degrees.
    auto at = [&](double r, double degrees, int c) {
        const double t = degrees * pi / 180;
        return r * (c == 0 ? std::cos(t) : std::sin(t));
    };
    for (int k = 0; k < 5; ++k) {
        const double t0 = 72.0 * k, t1 = 72.0 * (k + 1);
        // Each slab runs from the origin through radius 1 at t0, radius 1.6 at the middle angle
        // and radius 1 at t1, so neighbouring slabs meet along the ray at t1 and all five share
        // the origin.
        InsertSlab(0, 0, at(1, t0, 0), at(1, t0, 1), at(1.6, t0 + 36, 0), at(1.6, t0 + 36, 1),
                   at(1, t1, 0), at(1, t1, 1), 1, 1, 0.1);
    }
    for (int k = 0; k < 5; ++k) {
        MaterialOfSlab(k, "10000", "0.3");
        SupportOnSide(k, 1, true, true, true);
        SupportOnSide(k, 2, true, true, true);
    }
    const int centre = NodeAt(0, 0, 1e-9);
    ASSERT_GE(centre, 0);
    ASSERT_EQ(ElementsAt(centre), (std::vector<int>{0, 1, 2, 3, 4}));

    const TVetorE mean = Surface(centre, 1, 0);
    ASSERT_EQ(Form1->surface.NRESADJOINT, 5);
    const std::vector<std::string> lines =
        CrLfLines(ReadBytes("Superficie de influência - Momento Y.txt"));
    ASSERT_EQ(lines.size(), size_t(Form1->model.NNOS) + 1);
    EXPECT_EQ(lines[0],
              "Nó            0                     1                     2                     3"
              "                     4                     média");
    for (int n = 0; n < Form1->model.NNOS; ++n) {
        const std::string& line = lines[size_t(n) + 1];
        // The mean column starts after the node digits, two spaces and five 26-character columns:
        // for node 12 that is 2 + 2 + 130 = 134, and the line is 134 + 24 long.
        const size_t at_mean = std::to_string(n).size() + 2 + 5 * 26;
        ASSERT_EQ(line.size(), at_mean + 24);
        // The file's mean is parsed back from its text, so the comparison allows for the 17-digit
        // rounding.
        const double file_mean = std::stod(line.substr(at_mean));
        EXPECT_NEAR(mean[3 * n], file_mean, 1e-14 * std::fabs(file_mean) + 1e-30) << "node " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, FiveElements, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Quadratic" : "Linear"; });

} // namespace
