// The plate results view: the variables, the split nodes of the shear maps, the
// read-out, the mesh regeneration and the mesh version of the results.
#include "model/Arquivo.h"
#include "model/opcoes.h"
#include "support/app_fixture.h"
#include "view/gl_lists.h"
#include "view/resultsview.h"
#include "view_support.h"

using namespace builders;

namespace {

// Results as an analysis of the current mesh leaves them: every variable distinct,
// the shear forces Qxz = n + 1 and Qyz = 100 + n agreeing everywhere.
void FillResults() {
    const size_t n = size_t(Form1->model.NNOS);
    Form1->results.DZ.assign(n, 0);
    Form1->results.RX.assign(n, 0);
    Form1->results.RY.assign(n, 0);
    Form1->results.VKT.assign(3 * n, 0);
    Form1->results.VMT.assign(3 * n, 0);
    Form1->results.VGT.assign(2 * n, 0);
    Form1->results.VQT.assign(2 * n, 0);
    Form1->results.VQTD.assign(2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        Form1->results.DZ[i] = -double(i);
        Form1->results.RX[i] = 10 + double(i);
        Form1->results.RY[i] = 20 + double(i);
        for (int c = 0; c < 3; ++c) {
            Form1->results.VKT[3 * i + c] = 30 + 10 * c + double(i);
            Form1->results.VMT[3 * i + c] = 80 + 10 * c + double(i);
        }
        for (int c = 0; c < 2; ++c)
            Form1->results.VGT[2 * i + c] = 60 + 10 * c + double(i);
        Form1->results.VQT[2 * i] = 1 + double(i);
        Form1->results.VQT[2 * i + 1] = 100 + double(i);
    }
    Form1->results.VNO0.clear();
    Form1->results.VELEM0.clear();
    Form1->results.VNO1.clear();
    Form1->results.VELEM1.clear();
    Form1->results.VNDIS0 = Form1->results.VNDIS1 = 0;
    Form1->results.PLATERESULTSVERSION = Form1->model.MESHVERSION;
}

// ---------------------------------------------------------------- split-node bookkeeping

class SplitNodesTest : public AppFixture {};

TEST_F(SplitNodesTest, LinearElementsNamedByTheSignChangeList) {
    InsertRectangle(0, 0, 2, 1, 2, 1); // nodes 0 1 2 / 3 4 5, elements (0 1 4 3), (1 2 5 4)
    ASSERT_EQ(Form1->model.ELEM, (TMatrizI{{0, 1, 4, 3}, {1, 2, 5, 4}}));
    TVetorE LISTA = {1, 2, 3, 4, 5, 6};
    // Node 1: opposite sign from element 1; node 4 at the threshold, node 5 just beyond
    // it, node 3 at minus the threshold.
    const TVetorE LISTAD = {0, -3, 0, -1e-15, 1e-15, 2e-15};
    const TVetorI VNO = {1, 5, 1}, VELEM = {1, 1, 0}; // the third entry lies beyond VNDIS
    const int32_t CONT1 =
        append_split_nodes(LISTA, Form1->model.NOS, Form1->model.ELEM, LISTAD, Form1->model.NNOS,
                           Form1->model.NELEM, false, 0, VNO, VELEM, 2);
    EXPECT_EQ(CONT1, 2);
    EXPECT_EQ(LISTA, (TVetorE{1, 2, 3, 4, 5, 6, -3, 2e-15}));
    ASSERT_EQ(Form1->model.NOS.size(), 8u);
    EXPECT_EQ(Form1->model.NOS[6], Form1->model.NOS[1]);
    EXPECT_EQ(Form1->model.NOS[7], Form1->model.NOS[5]);
    EXPECT_EQ(Form1->model.ELEM, (TMatrizI{{0, 1, 4, 3}, {6, 2, 7, 4}}));
    EXPECT_EQ(Form1->model.NNOS, 6); // the counts stay
}

TEST_F(SplitNodesTest, QuadraticElementsRightOfOrAboveTheNode) {
    Form3->rbtQIF->SetChecked(true);
    InsertRectangle(0, 0, 2, 1, 2, 1);
    // Rows: 0..4 along y = 0, 5..7 at y = 0.5, 8..12 along y = 1.
    const TMatrizI mesh = {{0, 2, 10, 8, 1, 6, 9, 5}, {2, 4, 12, 10, 3, 7, 11, 6}};
    ASSERT_EQ(Form1->model.ELEM, mesh);
    const TMatriz nodes = Form1->model.NOS;
    TVetorE LISTAD(13, 0.0);
    LISTAD[1] = 5; // mid-side of a horizontal edge: on no element's left side
    LISTAD[2] = -1;
    LISTAD[6] = -2;
    LISTAD[10] = -4;

    // Qxz: the side xi = -1 (positions 0, 3, 7): element 1 takes the split values.
    TVetorE LISTA(13, 0.0);
    EXPECT_EQ(append_split_nodes(LISTA, Form1->model.NOS, Form1->model.ELEM, LISTAD,
                                 Form1->model.NNOS, Form1->model.NELEM, true, 0, {}, {}, 0),
              4);
    EXPECT_EQ(Form1->model.ELEM[0], mesh[0]);
    EXPECT_EQ(Form1->model.ELEM[1], (TVetorI{14, 4, 12, 16, 3, 7, 11, 15}));
    EXPECT_EQ(LISTA[13], 5); // split of node 1, used by no element
    EXPECT_EQ(Form1->model.NOS[13], nodes[1]);
    EXPECT_EQ(LISTA[16], -4);

    // Qyz: the side eta = -1 (positions 0, 1, 4): both elements lie above node 2, none
    // above nodes 6 and 10.
    Form1->model.NOS = nodes;
    Form1->model.ELEM = mesh;
    LISTA.assign(13, 0.0);
    EXPECT_EQ(append_split_nodes(LISTA, Form1->model.NOS, Form1->model.ELEM, LISTAD,
                                 Form1->model.NNOS, Form1->model.NELEM, true, 1, {}, {}, 0),
              4);
    EXPECT_EQ(Form1->model.ELEM[0], (TVetorI{0, 14, 10, 8, 13, 6, 9, 5}));
    EXPECT_EQ(Form1->model.ELEM[1], (TVetorI{14, 4, 12, 10, 3, 7, 11, 6}));
}

// ---------------------------------------------------------------- the display

class ResultsViewTest : public AppFixture {
  protected:
    tgl::GlRecorder rec;
    TMatriz mesh_nodes;
    TMatrizI mesh_elements;

    void SetUp() override {
        AppFixture::SetUp();
        InsertRectangle(0, 0, 2, 1, 2, 1);
        mesh_nodes = Form1->model.NOS;
        mesh_elements = Form1->model.ELEM;
        Form1->TBResolucao->SetPosition(1);
        FillResults();
    }
    size_t MapBuilds() {
        size_t n = 0;
        for (const auto& c : CallsNamed(rec.calls, "glNewList"))
            n += c.args[0] == lists::colour_map;
        return n;
    }
    void ExpectMeshRegenerated() {
        EXPECT_EQ(Form1->model.NOS, mesh_nodes);
        EXPECT_EQ(Form1->model.ELEM, mesh_elements);
        EXPECT_TRUE(Form1->LEG.empty());
    }
};

TEST_F(ResultsViewTest, ShearMapShowsBothValuesAndTheReadOutSumsThem) {
    Form1->results.VQTD[2 * 1] = -3; // node 1: element 1 gave -3 against 2
    Form1->results.VNO0 = {1};
    Form1->results.VELEM0 = {1};
    Form1->results.VNDIS0 = 1;
    Form1->cmbVariavel->SetItemIndex(11);
    Form1->txtNoRes->SetText("1"); // the change runs the display
    EXPECT_EQ(Form1->txtValor->Text(), "-1");
    // The automatic range spans node and split values.
    EXPECT_EQ(Form1->lblLegMin->Caption(), "-3.000E+00");
    EXPECT_EQ(Form1->lblLegMax->Caption(), "6.000E+00");
    // At (1, 0) element 0 shows 2 (class 7), element 1 the split value -3 (class 0).
    std::vector<RecordedVertex> at_node;
    for (const auto& v : Vertices(rec.lists.at(lists::colour_map)))
        if (v.x == 1 && v.y == 0) at_node.push_back(v);
    ASSERT_EQ(at_node.size(), 2u);
    EXPECT_EQ(at_node[0].r, double(0.26f));
    EXPECT_EQ(at_node[1].r, double(0.6f));
    ExpectMeshRegenerated();

    Form1->txtNoRes->SetText("2"); // no split node: the value itself
    EXPECT_EQ(Form1->txtValor->Text(), "3");
}

TEST_F(ResultsViewTest, EveryVariableShowsItsNodalValue) {
    const char* expected[plate_variables] = {"-4", "14", "24", "34",  "44", "54", "64",
                                             "74", "84", "94", "104", "5",  "104"};
    Form1->txtNoRes->SetText("4");
    for (int item = 0; item < plate_variables; ++item) {
        Form1->cmbVariavel->UserSelect(item);
        EXPECT_EQ(Form1->txtValor->Text(), expected[item]) << item;
    }
    // No item (the user typed into the box): zeros everywhere.
    Form1->cmbVariavel->UserType("Momento");
    EXPECT_EQ(Form1->txtValor->Text(), "0");
    EXPECT_EQ(Form1->lblLegMax->Caption(), "0.000E+00");
    EXPECT_EQ(MapBuilds(), size_t(plate_variables) + 2);
    ExpectMeshRegenerated();
}

TEST_F(ResultsViewTest, TypedRangeStaysWhateverTheVariable) {
    Form1->txtMaxLeg->SetText("10");
    Form1->txtMinLeg->SetText("-10");
    for (int item : {0, 8, 12}) {
        Form1->cmbVariavel->UserSelect(item);
        EXPECT_EQ(Form1->lblLegMin->Caption(), "-1.000E+01");
        EXPECT_EQ(Form1->lblLegMax->Caption(), "1.000E+01");
    }
}

TEST_F(ResultsViewTest, ResolutionAndGridRedrawTheMap) {
    Form1->txtMaxLeg->SetText("100"); // every element within one class
    Form1->txtMinLeg->SetText("-100");
    Form1->TBResolucao->SetPosition(3);
    EXPECT_EQ(MapBuilds(), 1u);
    // 3 x 3 squares of one class in each element: one rectangle each.
    EXPECT_EQ(Vertices(rec.lists.at(lists::colour_map)).size(), size_t(2 * 4));
    Form1->chkGridCalcPlaca->Click();
    EXPECT_EQ(MapBuilds(), 2u);
    EXPECT_EQ(Primitives(rec.lists.at(lists::colour_map)).size(), 4u); // quads + outline x 2
}

TEST_F(ResultsViewTest, ResultsOfAnotherMeshAreNotShown) {
    Form1->txtNoRes->SetText("1");
    EXPECT_EQ(MapBuilds(), 1u);
    EXPECT_EQ(Form1->txtValor->Text(), "-1");
    // The display's own regeneration keeps the results current.
    Form1->cmbVariavel->UserSelect(1);
    EXPECT_EQ(MapBuilds(), 2u);

    // A new mesh of the same size: the lengths still fit, the results do not.
    Form2->btLimpar->Click();
    InsertRectangle(10, 10, 12, 11, 2, 1);
    ASSERT_EQ(Form1->model.NNOS, 6);
    Form1->txtValor->SetText("old");
    Form1->btAlterar->Click();
    EXPECT_EQ(MapBuilds(), 2u);
    EXPECT_EQ(Form1->txtValor->Text(), "");
    EXPECT_TRUE(Form1->LEG.empty());

    // So does a change of element order, even back to the same mesh.
    FillResults();
    Form1->btAlterar->Click();
    EXPECT_EQ(MapBuilds(), 3u);
    Form3->rbtQIF->SetChecked(true);
    Form3->rbtLIF->SetChecked(true);
    ASSERT_EQ(Form1->model.NNOS, 6);
    Form1->btAlterar->Click();
    EXPECT_EQ(MapBuilds(), 3u);
}

TEST_F(ResultsViewTest, NoResultsLeaveTheReadOutEmptyAndStillRegenerate) {
    NOVO(nullptr);
    EXPECT_TRUE(Form1->results.DZ.empty());
    InsertRectangle(0, 0, 2, 1, 2, 1);
    Form1->txtNoRes->SetText("3"); // no results: typing starts nothing
    Form1->txtValor->SetText("old");
    EXPECT_EQ(Form1->txtValor->Text(), "old");
    const int64_t version = Form1->model.MESHVERSION;
    rec.calls.clear();
    Form1->btAlterar->Click(); // runs the display without asking
    EXPECT_EQ(Form1->txtValor->Text(), "");
    EXPECT_EQ(MapBuilds(), 0u);
    EXPECT_EQ(Form1->model.MESHVERSION, version);
    EXPECT_FALSE(CallsNamed(rec.calls, "glNewList").empty()); // the mesh lists again
    ExpectMeshRegenerated();
}

TEST_F(ResultsViewTest, ReadOutOutsideTheMeshIsEmpty) {
    for (const char* node : {"6", "-1", "1000000"}) {
        Form1->txtValor->SetText("old");
        Form1->txtNoRes->SetText(node);
        EXPECT_EQ(Form1->txtValor->Text(), "") << node;
    }
}

TEST_F(ResultsViewTest, BadTextsEndTheDisplayAfterTheRegeneration) {
    Form1->results.VQTD[2 * 1] = -3;
    Form1->results.VNO0 = {1};
    Form1->results.VELEM0 = {1};
    Form1->results.VNDIS0 = 1;
    Form1->cmbVariavel->SetItemIndex(11);

    // The node: the map is built, the read-out fails, the split node is gone.
    Form1->txtValor->SetText("old");
    Form1->txtNoRes->SetText("1a");
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(MapBuilds(), 1u);
    EXPECT_EQ(Form1->txtValor->Text(), "old");
    ExpectMeshRegenerated();

    // A legend bound: no map and no read-out, the mesh regenerated all the same.
    Form1->txtNoRes->SetText("");
    const size_t builds = MapBuilds();
    Form1->txtMaxLeg->SetText("x");
    Form1->txtMinLeg->SetText("0");
    Form1->btAlterar->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::Error);
    EXPECT_EQ(MapBuilds(), builds);
    ExpectMeshRegenerated();
}

TEST_F(ResultsViewTest, InfluenceTabRefreshesOnlyAnExistingSurface) {
    Form1->PCTipoProcessamento->SetActivePageIndex(1);
    rec.calls.clear();
    Form1->TBResolucao->SetPosition(4); // no surface: nothing
    EXPECT_TRUE(rec.calls.empty());
    Form1->results.RES.assign(3 * size_t(Form1->model.NNOS), 0.0);
    Form1->TBResolucao->SetPosition(5);
    EXPECT_EQ(CallsNamed(rec.calls, "glClear").size(), 1u);
    EXPECT_EQ(MapBuilds(), 0u); // RES of no run of this mesh: no map, the plate results neither
    rec.calls.clear();
    Form1->results.RES.clear();
    Form1->btAlterar->Click(); // always repaints
    EXPECT_EQ(CallsNamed(rec.calls, "glClear").size(), 1u);
}

} // namespace
