// Supports: restrained unknowns get a zero load and zero rows and columns in
// the coordinate list.
#include <set>
#include <string>
#include <vector>

#include "model/condicoescontorno.h"
#include "support/app_fixture.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

void SetSupports(const std::vector<std::vector<std::string>>& rows) {
    TStringGrid& g = *Form5->GridCContorno;
    g.SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c)
            g.SetCells(c, r + 1, rows[r][c]);
}

// Four elements around node 4 (nodes 0..8 row by row), loads on every DOF.
void FourSquares() {
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
            {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}, 0.2, 3e4, 0.2);
    Form1->MatrizDeRigidez(nullptr);
    Form1->model.PZ.assign(27, 0.0);
    for (int i = 0; i < 27; ++i)
        Form1->model.PZ[i] = i + 1;
}

} // namespace

class Supports : public AppFixture {};

TEST_F(Supports, RestrainedRowsAndColumnsBecomeZero) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        std::set<int32_t> restrained;
    };
    const Case cases[] = {
        {{{"4", "0", "0", "0"}}, {}},
        {{{"4", "1", "0", "1"}}, {12, 14}},
        // The same node in two rows: each flagged DOF zeroed once in effect.
        {{{"4", "1", "0", "0"}, {"4", "1", "1", "0"}}, {12, 13}},
        // Rows for nodes outside the mesh restrain nothing.
        {{{"9", "1", "1", "1"}, {"-1", "1", "1", "1"}, {"0", "1", "1", "1"}}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        FourSquares();
        const CoordValues list_before = Form1->model.KTV;
        const TVetorE loads_before = Form1->model.PZ;
        SetSupports(c.rows);
        Form1->AplicaCondicoesDeContorno(nullptr);
        int zeroed_diagonals = 0;
        for (int32_t i = 0; i < Form1->model.NNULL; ++i) {
            const bool hit =
                c.restrained.count(Form1->model.KTL[i]) || c.restrained.count(Form1->model.KTC[i]);
            ASSERT_EQ(Form1->model.KTV[i], hit ? 0.0 : list_before[i]) << i;
            if (hit && Form1->model.KTL[i] == Form1->model.KTC[i]) ++zeroed_diagonals;
        }
        for (int32_t dof = 0; dof < 27; ++dof)
            EXPECT_EQ(Form1->model.PZ[dof], c.restrained.count(dof) ? 0.0 : loads_before[dof])
                << dof;
        // Node 4 has one diagonal entry per element for each DOF (four), node 0 one.
        int expected_diagonals = 0;
        for (int32_t dof : c.restrained)
            expected_diagonals += dof / 3 == 4 ? 4 : 1;
        EXPECT_EQ(zeroed_diagonals, expected_diagonals);
    }
    EXPECT_EQ(Form1->Memo->Lines().Count(), 8);
}

TEST_F(Supports, ReportLines) {
    FourSquares();
    SetSupports({{"0", "1", "1", "1"}});
    Form1->Memo->Lines().Add("Vetor de esforços nodais gerado: 10:00:00");
    Form1->AplicaCondicoesDeContorno(nullptr);
    ASSERT_EQ(Form1->Memo->Lines().Count(), 3);
    EXPECT_EQ(Form1->Memo->Lines()[1], "Aplicando condições de contorno...");
    EXPECT_EQ(Form1->Memo->Lines()[2].rfind("Condições de contorno aplicadas: ", 0), 0u);
}

// A flag that does not convert ends the step; what was done before stays.
TEST_F(Supports, ConversionErrorKeepsTheRowsDone) {
    FourSquares();
    SetSupports({{"4", "1", "0", "0"}, {"5", "1", "x", "0"}});
    EXPECT_THROW(Form1->AplicaCondicoesDeContorno(nullptr), EConvertError);
    EXPECT_EQ(Form1->model.PZ[12], 0);
    EXPECT_EQ(Form1->model.PZ[15], 0);
    EXPECT_EQ(Form1->model.PZ[16], 17);
}
