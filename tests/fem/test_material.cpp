// Modulus and Poisson's ratio per element from the materials table.
#include <string>
#include <vector>

#include "model/materiais.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

void SetMaterials(const std::vector<std::vector<std::string>>& rows) {
    TStringGrid& g = *Form4->GridMateriais;
    g.SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCells(c, r + 1, rows[r][c]);
}

// n elements in a row (the geometry is not read).
void Elements(int n) {
    std::vector<std::vector<double>> nodes;
    std::vector<std::vector<int32_t>> elements;
    for (int i = 0; i <= n; ++i) {
        nodes.push_back({double(i), 0});
        nodes.push_back({double(i), 1});
    }
    for (int i = 0; i < n; ++i)
        elements.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    SetMesh(nodes, elements);
}

std::string Warning(int element) {
    return "Náo foi definido o material do elemento " + std::to_string(element) + " !!!";
}

} // namespace

class Material : public AppFixture {};

// The first row of an element wins; rows beyond the mesh match nothing.
TEST_F(Material, FirstRowOfAnElementWins) {
    Elements(4);
    SetMaterials({{"99", "1", "0.1"},
                  {"0", "10", "0.1"},
                  {"1", "20", "0.2"},
                  {"3", "30", "0.3"},
                  {"2", "25", "0.25"},
                  {"3", "40", "0.4"}});
    Form1->AplicaMaterial(nullptr);
    EXPECT_EQ(Form1->model.E, (TVetorE{10, 20, 25, 30}));
    EXPECT_EQ(Form1->model.NI, (TVetorE{0.1, 0.2, 0.25, 0.3}));
}

// One warning per element without a row, in ascending order; their modulus
// and ratio stay 0.
TEST_F(Material, ElementsWithoutARowAreWarnedInOrder) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::vector<int> warned;
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{{"5", "7", "0.2"}, {"12", "7", "0.2"}}, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        Elements(12);
        Form1->model.E.assign(12, 99.0);
        SetMaterials(c.rows);
        Form1->AplicaMaterial(nullptr);
        for (int element : c.warned) {
            BoxRecord box = Headless().Take();
            EXPECT_EQ(box.text, Warning(element));
            EXPECT_EQ(box.type, mtWarning);
            EXPECT_EQ(box.buttons, unsigned(mbOK | mbCancel));
            EXPECT_EQ(Form1->model.E[element], 0);
            EXPECT_EQ(Form1->model.NI[element], 0);
        }
        EXPECT_TRUE(Headless().boxes.empty());
    }
}

// An element number that does not convert fails exactly where a scan of the
// table for some element would reach it: elements named above it get their
// material, the first element that is not ends the step.
TEST_F(Material, ConversionErrorWhereTheScanReachesIt) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        TVetorE moduli; // after the error
    };
    const Case cases[] = {
        {{{"0", "10", "0.1"}, {"x", "20", "0.2"}, {"2", "30", "0.3"}}, {10, 0, 0, 0}},
        {{{"1", "10", "0.1"}, {"x", "20", "0.2"}}, {0, 0, 0, 0}},
        // A modulus that does not convert fails when its element is reached.
        {{{"0", "10", "0.1"}, {"1", "2,5", "0.2"}}, {10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Elements(4);
        SetMaterials(c.rows);
        EXPECT_THROW(Form1->AplicaMaterial(nullptr), EConvertError);
        EXPECT_EQ(Form1->model.E, c.moduli);
    }
    // Every element named before the bad row: the bad row is never reached.
    Elements(2);
    SetMaterials({{"1", "10", "0.1"}, {"0", "20", "0.2"}, {"x", "1", "1"}});
    Form1->AplicaMaterial(nullptr);
    EXPECT_EQ(Form1->model.E, (TVetorE{20, 10}));
}
