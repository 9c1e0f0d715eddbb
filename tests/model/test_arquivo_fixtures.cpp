// The project files under tests/data/ are what the program's own "Salvar como"
// writes for the projects of project_builders.h. To write them again after a
// deliberate change of the format or of a project:
//     TESSARON_WRITE_FIXTURES=1 build/tests/test_model --gtest_filter='ProjectFixtures.*'
#include "../support/app_fixture.h"
#include "model_helpers.h"
#include "support/fixture_projects.h"

#include <cstdlib>

using namespace builders;
using namespace model_test;

namespace {

const std::string kData = TESSARON_TEST_DATA;

class ProjectFixtures : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
};

TEST_F(ProjectFixtures, CheckedInFilesAreWhatSalvarComoWrites) {
    const bool write = std::getenv("TESSARON_WRITE_FIXTURES") != nullptr;
    ShowInputWindows();
    for (const auto& fixture : FixtureProjects()) {
        SCOPED_TRACE(fixture.file);
        Form1->Novo1->Click();
        Form3->rbtLIF->SetChecked(true); // no slab: only the order changes
        fixture.build();
        Headless().files.push_back(fixture.file);
        Form1->Salvarcomo1->Click();
        ASSERT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
        const std::string bytes = ReadBytes(fixture.file);
        ASSERT_FALSE(bytes.empty());
        if (write)
            WriteBytes(kData + "/" + fixture.file, bytes);
        else
            EXPECT_EQ(bytes, ReadBytes(kData + "/" + fixture.file))
                << "the fixture differs from what the program writes now";
    }
}

TEST_F(ProjectFixtures, EachOpensToTheModelItsReadmeDescribes) {
    struct Expected {
        const char* file;
        bool quadratic;
        int nodes, elements;
        std::vector<int> row_counts; // slabs, materials, supports, point loads, spread loads
    };
    const std::vector<Expected> cases = {
        {"laje_500x150_linear.txt", false, 121, 100, {3, 102, 46, 2, 102}},
        {"duas_lajes_quadratica.txt", true, 661, 200, {4, 202, 128, 2, 202}},
        {"carga_concentrada.txt", false, 81, 64, {3, 66, 38, 3, 2}},
        {"linhas_fora_da_malha.txt", false, 121, 100, {3, 202, 24, 5, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Headless().files.push_back(kData + "/" + c.file);
        Form1->Abrir1->Click();
        ASSERT_EQ(Headless().Take().kind, BoxRecord::OpenFile);
        EXPECT_EQ(Form3->rbtQIF->Checked(), c.quadratic);
        EXPECT_EQ(Form1->model.NNOS, c.nodes);
        EXPECT_EQ(Form1->model.NELEM, c.elements);
        const std::vector<TStringGrid*> tables = {Form2->GridLajes, Form4->GridMateriais,
                                                  Form5->GridCContorno, Form6->GridConcentrada,
                                                  Form6->GridDistribuida};
        std::vector<int> counts;
        for (TStringGrid* g : tables)
            counts.push_back(g->RowCount());
        EXPECT_EQ(counts, c.row_counts);
        // Every support row of a side carries Dz; every element has a material row.
        for (int r = 1; r <= Form5->GridCContorno->RowCount() - 2; ++r)
            EXPECT_EQ(Form5->GridCContorno->Cells(1, r), "1") << "support row " << r;
        std::vector<bool> has_material(size_t(Form1->model.NELEM), false);
        for (int r = 1; r <= Form4->GridMateriais->RowCount() - 2; ++r) {
            const int e = StrToInt(Form4->GridMateriais->Cells(0, r));
            if (e >= 0 && e < Form1->model.NELEM) has_material[size_t(e)] = true;
        }
        EXPECT_EQ(std::count(has_material.begin(), has_material.end(), false), 0);
    }
}

} // namespace
