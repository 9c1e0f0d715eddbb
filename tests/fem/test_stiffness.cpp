// The stiffness coordinate list built by MatrizDeRigidez: its size, the
// layout of each element block, the values it stores and what the solver's
// product makes of it.
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fem/kernel/element.h"
#include "support/app_fixture.h"
#include "support/fixture_projects.h"
#include "support/mesh_fixture.h"

using namespace builders;

namespace {

// Index of (a, b, p, q) in element I's block of an element with n nodes.
std::size_t list_index(int I, int n, int a, int b, int p, int q) {
    return static_cast<std::size_t>(I) * 9 * n * n + a * 9 * n + b * 9 + p * 3 + q;
}

// KE[r][c] as stored in element 0's block.
double stored_ke(int n, int r, int c) {
    return Form1->model.KTV[list_index(0, n, r / 3, c / 3, r % 3, c % 3)];
}

} // namespace

class StiffnessList : public AppFixture {};

// The unit square, E = 12, nu = 0, h = 1: KAPPA h G = 5 and E h^3/12 = 1.
TEST_F(StiffnessList, UnitSquareEntriesOfBothOrders) {
    struct Entry {
        int r, c;
        double value;
    };
    struct Case {
        int n;
        int32_t entries;
        std::vector<Entry> ke;
    };
    const Case cases[] = {
        {4,
         144,
         {{0, 0, 10.0 / 3},
          {1, 1, 13.0 / 6},
          {2, 2, 13.0 / 6},
          {0, 1, 5.0 / 3},
          {0, 2, -5.0 / 3},
          {1, 2, -1.0 / 8},
          {0, 3, -5.0 / 6}}},
        {8,
         576,
         {{0, 0, 52.0 / 9},
          {1, 1, 187.0 / 135},
          {2, 2, 187.0 / 135},
          {12, 12, 104.0 / 9},
          {13, 13, 224.0 / 45},
          {0, 1, 2.0 / 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        UnitSquare(c.n);
        Form1->MatrizDeRigidez(nullptr);
        EXPECT_EQ(Form1->model.NNULL, c.entries);
        EXPECT_EQ(Form1->model.KTL.size(), std::size_t(c.entries));
        EXPECT_EQ(Form1->model.KTC.size(), std::size_t(c.entries));
        EXPECT_EQ(Form1->model.KTV.size(), std::size_t(c.entries));
        EXPECT_EQ(Form1->model.NGAUSS1, c.n == 4 ? 2 : 3);
        EXPECT_EQ(Form1->model.GAUSS1.size(), std::size_t(Form1->model.NGAUSS1));
        EXPECT_EQ(Form1->model.GAUSS2.size(), std::size_t(Form1->model.NGAUSS2));
        for (const Entry& e : c.ke) {
            EXPECT_NEAR(stored_ke(c.n, e.r, e.c), e.value, 1e-12) << e.r << "," << e.c;
            EXPECT_NEAR(stored_ke(c.n, e.c, e.r), e.value, 1e-12) << e.c << "," << e.r;
        }
    }
}

TEST_F(StiffnessList, FirstEntriesRunOverComponentsOfOneNodePair) {
    UnitSquare(4);
    Form1->MatrizDeRigidez(nullptr);
    const std::vector<int32_t> rows = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0};
    const std::vector<int32_t> cols = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::vector<int32_t>(Form1->model.KTL.begin(), Form1->model.KTL.begin() + 12), rows);
    EXPECT_EQ(std::vector<int32_t>(Form1->model.KTC.begin(), Form1->model.KTC.begin() + 12), cols);
}

// Two elements of each order on a skew, partly curved patch: every entry of
// every block holds the kernel's KE value at its (a, b, p, q) with the global
// DOFs of its nodes, and the mirrored entry (b, a, q, p) holds the same value.
TEST_F(StiffnessList, EveryBlockFollowsTheLayout) {
    const std::vector<std::vector<double>> linear_nodes_xy = {{0, 0},   {2, 0.2}, {4.1, 0},
                                                              {0, 1.9}, {2.2, 2}, {4, 2.3}};
    const std::vector<std::vector<double>> quadratic_nodes_xy = {
        {0, 0},   {2, 0.2}, {4.1, 0},   {0, 1.9},   {2.2, 2},   {4, 2.3}, {1, 0.3},
        {3, 0.1}, {2.1, 1}, {4.2, 1.1}, {1.1, 2.1}, {3.1, 2.2}, {0.1, 1}};
    struct Case {
        std::vector<std::vector<double>> nodes;
        std::vector<std::vector<int32_t>> elements;
    };
    const Case cases[] = {
        {linear_nodes_xy, {{0, 1, 4, 3}, {1, 2, 5, 4}}},
        {quadratic_nodes_xy, {{0, 1, 4, 3, 6, 8, 10, 12}, {1, 2, 5, 4, 7, 9, 11, 8}}},
    };
    for (const Case& c : cases) {
        SetMesh(c.nodes, c.elements, 0.3, 2.1e5, 0.25);
        Form1->model.E[1] = 3e4; // a second material
        const int n = static_cast<int>(c.elements[0].size());
        SCOPED_TRACE(n);
        Form1->MatrizDeRigidez(nullptr);
        ASSERT_EQ(Form1->model.NNULL, 2 * 9 * n * n);
        for (int I = 0; I < Form1->model.NELEM; ++I) {
            TVetorE COORDX, COORDY;
            TMatriz KE;
            element_coordinates(COORDX, COORDY, Form1->model.NOS, Form1->model.ELEM[I], n);
            element_stiffness(KE, COORDX, COORDY, n, Form1->model.E[I], Form1->model.NI[I],
                              Form1->model.H[I], Form1->model.KAPPA, Form1->model.GAUSS1,
                              Form1->model.WGAUSS1, Form1->model.NGAUSS1, Form1->model.GAUSS2,
                              Form1->model.WGAUSS2, Form1->model.NGAUSS2);
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) {
                            const std::size_t i = list_index(I, n, a, b, p, q);
                            ASSERT_EQ(Form1->model.KTL[i], 3 * Form1->model.ELEM[I][a] + p);
                            ASSERT_EQ(Form1->model.KTC[i], 3 * Form1->model.ELEM[I][b] + q);
                            ASSERT_EQ(Form1->model.KTV[i], KE[3 * a + p][3 * b + q]);
                            const double mirrored = Form1->model.KTV[list_index(I, n, b, a, q, p)];
                            ASSERT_NEAR(Form1->model.KTV[i], mirrored,
                                        1e-9 * (std::fabs(Form1->model.KTV[i]) + 1));
                        }
        }
    }
}

// A node shared by two elements holds, for each of its DOFs, one diagonal
// entry in each element's block; the product adds them.
TEST_F(StiffnessList, SharedNodeHasOneDiagonalEntryPerElement) {
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    Form1->MatrizDeRigidez(nullptr);
    for (int32_t dof = 3; dof < 6; ++dof) { // node 1
        std::vector<double> diagonal;
        for (int32_t i = 0; i < Form1->model.NNULL; ++i)
            if (Form1->model.KTL[i] == dof && Form1->model.KTC[i] == dof)
                diagonal.push_back(Form1->model.KTV[i]);
        ASSERT_EQ(diagonal.size(), 2u);
        TVetorE unit(3 * Form1->model.NNOS, 0.0), product(3 * Form1->model.NNOS, 0.0);
        unit[dof] = 1;
        MULTVS(product, Form1->model.KTL, Form1->model.KTC, Form1->model.KTV, unit,
               3 * Form1->model.NNOS, Form1->model.NNULL);
        EXPECT_DOUBLE_EQ(product[dof], diagonal[0] + diagonal[1]);
    }
}

TEST_F(StiffnessList, ElementWithoutModulusStoresZerosOnItsDofs) {
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    Form1->model.E[1] = 0;
    Form1->MatrizDeRigidez(nullptr);
    for (int32_t i = 144; i < 288; ++i) {
        ASSERT_EQ(Form1->model.KTV[i], 0.0);
        const int k = i - 144;
        ASSERT_EQ(Form1->model.KTL[i], 3 * Form1->model.ELEM[1][k / 36] + (k % 9) / 3);
        ASSERT_EQ(Form1->model.KTC[i], 3 * Form1->model.ELEM[1][(k % 36) / 9] + k % 3);
    }
}

// Rigid-body states of a plate (w = 1; w = x with theta_y = -1; w = y with
// theta_x = 1) give no nodal forces through the whole list, on a distorted
// patch of each order, one side of the quadratic patch curved.
TEST_F(StiffnessList, RigidBodyStatesGiveNoForces) {
    const std::vector<std::vector<double>> linear_xy = {{0, 0},   {2, 0.2}, {4.1, 0},
                                                        {0, 1.9}, {2.2, 2}, {4, 2.3}};
    const std::vector<std::vector<double>> quadratic_xy = {
        {0, 0},   {2, 0.2}, {4.1, 0},   {0, 1.9},   {2.2, 2},   {4, 2.3}, {1, -0.2},
        {3, 0.1}, {2.1, 1}, {4.2, 1.1}, {1.1, 2.1}, {3.1, 2.2}, {0.1, 1}};
    struct Case {
        std::vector<std::vector<double>> nodes;
        std::vector<std::vector<int32_t>> elements;
    };
    const Case cases[] = {
        {linear_xy, {{0, 1, 4, 3}, {1, 2, 5, 4}}},
        {quadratic_xy, {{0, 1, 4, 3, 6, 8, 10, 12}, {1, 2, 5, 4, 7, 9, 11, 8}}},
    };
    for (const Case& c : cases) {
        SetMesh(c.nodes, c.elements, 0.2, 3e4, 0.2);
        Form1->MatrizDeRigidez(nullptr);
        for (int state = 0; state < 3; ++state) {
            SCOPED_TRACE(state);
            TVetorE v(3 * Form1->model.NNOS, 0.0), f(3 * Form1->model.NNOS, 0.0);
            for (int32_t m = 0; m < Form1->model.NNOS; ++m) {
                if (state == 0) v[3 * m] = 1;
                if (state == 1) v[3 * m] = Form1->model.NOS[m][0], v[3 * m + 2] = -1;
                if (state == 2) v[3 * m] = Form1->model.NOS[m][1], v[3 * m + 1] = 1;
            }
            MULTVS(f, Form1->model.KTL, Form1->model.KTC, Form1->model.KTV, v,
                   3 * Form1->model.NNOS, Form1->model.NNULL);
            for (double x : f)
                ASSERT_NEAR(x, 0, 1e-9);
        }
    }
}

// An element whose nodes run clockwise stores the stiffness of the same
// element numbered counter-clockwise (integration with |DETJ|): the matrix
// that the list stands for is the same and stays positive.
TEST_F(StiffnessList, ClockwiseElementStoresTheSameMatrix) {
    const std::vector<std::vector<double>> xy = {{0, 0}, {2, 0.2}, {2.3, 1.9}, {-0.1, 1.5}};
    SetMesh(xy, {{0, 1, 2, 3}}, 0.2, 3e4, 0.3);
    Form1->MatrizDeRigidez(nullptr);
    const auto ccw = Assembled();
    SetMesh(xy, {{0, 3, 2, 1}}, 0.2, 3e4, 0.3);
    Form1->MatrizDeRigidez(nullptr);
    const auto cw = Assembled();
    for (std::size_t r = 0; r < ccw.size(); ++r) {
        EXPECT_GT(cw[r][r], 0);
        for (std::size_t c = 0; c < ccw.size(); ++c)
            ASSERT_NEAR(cw[r][c], ccw[r][c], 1e-9 * (std::fabs(ccw[r][c]) + 1)) << r << "," << c;
    }
}

TEST_F(StiffnessList, EmptyMeshGivesEmptyList) {
    UnitSquare(4);
    Form1->MatrizDeRigidez(nullptr);
    SetMesh({}, {});
    Form1->MatrizDeRigidez(nullptr);
    EXPECT_EQ(Form1->model.NNULL, 0);
    EXPECT_TRUE(Form1->model.KTL.empty() && Form1->model.KTC.empty() && Form1->model.KTV.empty());
}

// A tolerance that is no number ends the call in TipoDePlaca, before the list
// changes.
TEST_F(StiffnessList, BadToleranceKeepsThePreviousList) {
    UnitSquare(4);
    Form1->MatrizDeRigidez(nullptr);
    const CoordValues before = Form1->model.KTV;
    SetMesh({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    Form3->txtPrecisao->SetText("1,0E-06");
    EXPECT_THROW(Form1->MatrizDeRigidez(nullptr), EConvertError);
    EXPECT_EQ(Form1->model.NNULL, 144);
    EXPECT_EQ(Form1->model.KTV, before);
}

// NELEM 9n^2 above the 32-bit range: refused with a box before anything is
// allocated.
TEST_F(StiffnessList, ListBeyondTheIntegerRangeIsRefused) {
    struct Case {
        int n;
        int32_t elements;
        bool fits;
    };
    const Case cases[] = {
        {4, 1000, true},
        {4, 14913081, false}, // 144 entries each: 2147483664
        {8, 3728271, false},  // 576 entries each: 2147484096
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        UnitSquare(c.n);
        Form1->model.NELEM = c.elements; // only the count is read before the allocation
        EXPECT_EQ(Form1->stiffness_list_fits(), c.fits);
        if (!c.fits) {
            BoxRecord box = Headless().Take();
            EXPECT_EQ(box.text, "Malha grande demais: a matriz de rigidez não cabe na memória!!!");
            EXPECT_EQ(box.type, mtWarning);
            EXPECT_EQ(box.buttons, unsigned(mbOK | mbCancel));
            Form1->MatrizDeRigidez(nullptr);
            Headless().Take();
            EXPECT_EQ(Form1->model.NNULL, 0);
            EXPECT_TRUE(Form1->model.KTL.empty() && Form1->model.KTC.empty() &&
                        Form1->model.KTV.empty());
        }
    }
}

// The list is built over threads, each element writing its own block: one
// thread and several (also a count that splits the elements unevenly) give
// the same list bit for bit, on a plate of each element order (the second
// with two materials).
TEST_F(StiffnessList, SameBitsWhateverTheThreadCount) {
    const int saved = omp_get_max_threads();
    for (const FixtureProject& project : FixtureProjects()) {
        const std::string file = project.file;
        if (file != "laje_500x150_linear.txt" && file != "duas_lajes_quadratica.txt") continue;
        SCOPED_TRACE(file);
        Form1->Novo1->Click();
        project.build();
        Form1->AplicaMaterial(nullptr);
        omp_set_num_threads(1);
        Form1->MatrizDeRigidez(nullptr);
        const CoordIndices rows = Form1->model.KTL, cols = Form1->model.KTC;
        const CoordValues values = Form1->model.KTV;
        ASSERT_GT(values.size(), 0u);
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            // A list of another size first, so the next one is built afresh.
            const int32_t elements = Form1->model.NELEM;
            Form1->model.NELEM = 1;
            Form1->MatrizDeRigidez(nullptr);
            Form1->model.NELEM = elements;
            Form1->MatrizDeRigidez(nullptr);
            EXPECT_EQ(Form1->model.NNULL, static_cast<int32_t>(values.size()));
            EXPECT_EQ(Form1->model.KTL, rows);
            EXPECT_EQ(Form1->model.KTC, cols);
            ASSERT_EQ(Form1->model.KTV.size(), values.size());
            EXPECT_EQ(
                std::memcmp(Form1->model.KTV.data(), values.data(), values.size() * sizeof(double)),
                0);
            // Built again over the list of the same size, in place.
            Form1->MatrizDeRigidez(nullptr);
            EXPECT_EQ(Form1->model.KTL, rows);
            EXPECT_EQ(
                std::memcmp(Form1->model.KTV.data(), values.data(), values.size() * sizeof(double)),
                0);
        }
    }
    omp_set_num_threads(saved);
}
