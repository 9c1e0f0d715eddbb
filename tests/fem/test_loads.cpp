// The nodal load vector PZ from the two load tables.
#include <cmath>
#include <string>
#include <vector>

#include "model/carregamento.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

struct PointRow {
    std::string node, F, Mx, My;
};

void SetPointLoads(const std::vector<PointRow>& rows) {
    TStringGrid& g = *Form6->GridConcentrada;
    g.SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < int(rows.size()); ++r) {
        g.SetCells(0, r + 1, rows[r].node);
        g.SetCells(1, r + 1, rows[r].F);
        g.SetCells(2, r + 1, rows[r].Mx);
        g.SetCells(3, r + 1, rows[r].My);
    }
}

void SetDistributedLoads(const std::vector<std::pair<std::string, std::string>>& rows) {
    TStringGrid& g = *Form6->GridDistribuida;
    g.SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < int(rows.size()); ++r) {
        g.SetCells(0, r + 1, rows[r].first);
        g.SetCells(1, r + 1, rows[r].second);
    }
}

double WShare(int node) {
    return Form1->model.PZ[3 * node];
}

// A row of 5 nodes: elements 0 and 1 side by side.
void TwoSquares() {
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
}

} // namespace

class LoadVector : public AppFixture {};

TEST_F(LoadVector, ConcentratedRowsAreAssignedToTheirDofs) {
    struct Case {
        std::vector<PointRow> rows;
        std::vector<std::pair<int, double>> expected; // entry, value
    };
    const Case cases[] = {
        // F on w, My on the rotation about x, Mx on the rotation about y.
        {{{"2", "10", "20", "30"}}, {{6, 10}, {7, 30}, {8, 20}}},
        // A later row for the same node replaces all three values.
        {{{"3", "1", "2", "3"}, {"3", "4", "5", "6"}}, {{9, 4}, {10, 6}, {11, 5}}},
        // Rows for nodes outside the mesh are skipped.
        {{{"99", "1", "1", "1"}, {"-1", "1", "1", "1"}, {"0", "-7.5", "0", "0"}}, {{0, -7.5}}},
    };
    for (const Case& c : cases) {
        TwoSquares();
        SetPointLoads(c.rows);
        SetDistributedLoads({});
        Form1->VetorForcasNodais(nullptr);
        ASSERT_EQ(Form1->model.PZ.size(), 18u);
        TVetorE expected(18, 0.0);
        for (auto [entry, value] : c.expected)
            expected[entry] = value;
        EXPECT_EQ(Form1->model.PZ, expected);
    }
}

TEST_F(LoadVector, EmptyTablesGiveZeroLoads) {
    TwoSquares();
    Form1->model.PZ.assign(3, 5.0);
    Form1->VetorForcasNodais(nullptr);
    EXPECT_EQ(Form1->model.PZ, TVetorE(18, 0.0));
}

// Consistent shares of g = 100 on one 4-node element: each node's share of
// g times the area; the clockwise numbering of the same element gives the
// same positive shares.
TEST_F(LoadVector, DistributedSharesOfAFourNodeElement) {
    struct Case {
        std::vector<std::vector<double>> nodes;
        std::vector<int32_t> element;
        std::vector<double> shares; // per node number
    };
    const std::vector<std::vector<double>> skew = {{0, 0}, {2, 0.2}, {2.3, 1.9}, {-0.1, 1.5}};
    const std::vector<std::vector<double>> parallelogram = {{0, 0}, {2, 0}, {3, 1}, {1, 1}};
    const Case cases[] = {
        {skew, {0, 1, 2, 3}, {250.0 / 3, 86, 547.0 / 6, 88.5}},
        {skew, {0, 3, 2, 1}, {250.0 / 3, 86, 547.0 / 6, 88.5}},
        {parallelogram, {0, 1, 2, 3}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        SetMesh(c.nodes, {c.element});
        SetDistributedLoads({{"0", "100"}});
        Form1->VetorForcasNodais(nullptr);
        for (int n = 0; n < 4; ++n) {
            EXPECT_NEAR(WShare(n), c.shares[n], 1e-12) << n;
            EXPECT_EQ(Form1->model.PZ[3 * n + 1], 0);
            EXPECT_EQ(Form1->model.PZ[3 * n + 2], 0);
        }
    }
    EXPECT_EQ(Form1->model.GAUSS1.size(), 2u);
}

// An 8-node element with straight sides: negative corner shares, positive
// mid-side shares (for a positive g), summing to g times the area.
TEST_F(LoadVector, DistributedSharesOfAnEightNodeElement) {
    SetMesh({{0, 0}, {3, 0}, {3, 2}, {0, 2}, {1.5, 0}, {3, 1}, {1.5, 2}, {0, 1}},
            {{0, 1, 2, 3, 4, 5, 6, 7}});
    SetDistributedLoads({{"0", "10"}});
    Form1->VetorForcasNodais(nullptr);
    double sum = 0;
    for (int n = 0; n < 8; ++n) {
        if (n < 4)
            EXPECT_NEAR(WShare(n), -10.0 * 6 / 12, 1e-12) << n; // -1/12 of the total
        else
            EXPECT_NEAR(WShare(n), 10.0 * 6 / 3, 1e-12) << n; // 1/3 of the total
        sum += WShare(n);
    }
    EXPECT_NEAR(sum, 60, 1e-12);
    EXPECT_EQ(Form1->model.GAUSS1.size(), 3u);
}

// Rows for one element add up; a node keeps its concentrated load and
// collects the shares of every loaded element; rows outside the mesh are
// skipped.
TEST_F(LoadVector, LoadsAccumulateAtSharedNodes) {
    TwoSquares();
    SetPointLoads({{"1", "5", "0", "0"}});
    SetDistributedLoads({{"0", "4"}, {"0", "4"}, {"1", "8"}, {"2", "100"}, {"-3", "100"}});
    Form1->VetorForcasNodais(nullptr);
    EXPECT_NEAR(WShare(0), 2, 1e-12);
    EXPECT_NEAR(WShare(1), 5 + 2 + 2, 1e-12);
    EXPECT_NEAR(WShare(2), 2, 1e-12);
    EXPECT_NEAR(WShare(4), 2 + 2, 1e-12);
}

// A cell that does not convert ends the step with the rows before it done.
TEST_F(LoadVector, ConversionErrorKeepsTheRowsDone) {
    TwoSquares();
    SetPointLoads({{"1", "5", "0", "0"}, {"2", "1,5", "0", "0"}});
    EXPECT_THROW(Form1->VetorForcasNodais(nullptr), EConvertError);
    EXPECT_EQ(Form1->model.PZ[3], 5);
    EXPECT_EQ(Form1->model.PZ[6], 0);
}
