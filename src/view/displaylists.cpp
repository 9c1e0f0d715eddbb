// The display lists of the model layers and their labels. Each builder reads the
// input tables (cell texts, converted when used) or the mesh arrays and replaces
// its list; Desenho decides which lists are shown. Every vertex lies at z = 0 and
// only the four corners of an element are used, so quadratic elements are drawn
// with straight sides.
#include <cmath>
#include <string>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/veiculotipo.h"
#include "platform/gl/gl_api.h"
#include "platform/rtl.h"
#include "view/gl_lists.h"
#include "view/main.h"

using namespace tgl;

namespace {

// Node N of the current mesh, with its coordinates. Tables may hold numbers typed
// for another mesh, or negative ones: such rows are skipped.
bool node_in_mesh(const PlateModel& m, int N) {
    return N >= 0 && N < m.NNOS && size_t(N) < m.NOS.size() && m.NOS[N].size() >= 2;
}

// Element E of the current mesh with four corners that are rows of NOS.
bool element_in_mesh(const PlateModel& m, int E) {
    if (E < 0 || E >= m.NELEM || size_t(E) >= m.ELEM.size() || m.ELEM[E].size() < 4) return false;
    for (int a = 0; a < 4; ++a) {
        const int32_t n = m.ELEM[E][a];
        if (n < 0 || size_t(n) >= m.NOS.size() || m.NOS[n].size() < 2) return false;
    }
    return true;
}

const std::vector<double>& corner(const PlateModel& m, int E, int a) {
    return m.NOS[m.ELEM[E][a]];
}

void element_centre(const PlateModel& m, int E, double& x, double& y) {
    x = (corner(m, E, 0)[0] + corner(m, E, 1)[0] + corner(m, E, 2)[0] + corner(m, E, 3)[0]) / 4;
    y = (corner(m, E, 0)[1] + corner(m, E, 1)[1] + corner(m, E, 2)[1] + corner(m, E, 3)[1]) / 4;
}

// Half-size of the support and load symbols: 1 % of the diagonal of the view window
// at the time of the build, in model units.
double symbol_size(const ViewWindow& w) {
    return 0.01 *
           std::sqrt((w.xmax - w.xmin) * (w.xmax - w.xmin) + (w.ymax - w.ymin) * (w.ymax - w.ymin));
}

void square(double x, double y, double a) {
    Primitive strip(GL_LINE_STRIP);
    glVertex2d(x - a, y - a);
    glVertex2d(x + a, y - a);
    glVertex2d(x + a, y + a);
    glVertex2d(x - a, y + a);
    glVertex2d(x - a, y - a);
}

void plus(double x, double y, double a) {
    Primitive lines(GL_LINES);
    glVertex2d(x, y - a);
    glVertex2d(x, y + a);
    glVertex2d(x - a, y);
    glVertex2d(x + a, y);
}

void cross(double x, double y, double a) {
    Primitive lines(GL_LINES);
    glVertex2d(x - a, y - a);
    glVertex2d(x + a, y + a);
    glVertex2d(x - a, y + a);
    glVertex2d(x + a, y - a);
}

// The four absolute corners of a slab row (columns 1 to 8: P1X, P1Y ... P4Y).
struct SlabCorners {
    double x[4], y[4];
};
SlabCorners slab_corners(const TStringGrid* grid, int row) {
    SlabCorners c;
    for (int k = 0; k < 4; ++k) {
        c.x[k] = StrToFloat(grid->Cells(1 + 2 * k, row));
        c.y[k] = StrToFloat(grid->Cells(2 + 2 * k, row));
    }
    return c;
}

// Data rows of an input table: 1 to RowCount - 2 (row 0 is the header, the last
// row the trailing blank one).
int last_data_row(const TStringGrid* grid) {
    return grid->RowCount() - 2;
}

} // namespace

tgl::GLuint LabelCompilation::with_glyphs(tgl::GLuint list) {
    if (!GlyphListsCompiled(lists::glyphs)) CompileGlyphLists(lists::glyphs);
    return list;
}

LabelCompilation::LabelCompilation(tgl::GLuint list) : list_(with_glyphs(list)) {
    glColor3f(0, 0, 0);
    glListBase(lists::glyphs);
}

void TForm1::delete_project_lists() {
    GLArea1->MakeCurrent();
    glDeleteLists(lists::first_project_list, lists::project_list_range);
}

void TForm1::DesenhoMalha(TObject* Sender) {
    GLArea1->MakeCurrent();
    {
        ListCompilation list(lists::mesh);
        // The colours inside the primitives, as attributes of their vertices: set
        // between two primitives they would end Mesa's run of vertices in the list,
        // and cost two new ones for every element.
        for (int e = 0; e < model.NELEM; ++e) {
            if (!element_in_mesh(model, e)) continue;
            {
                Primitive face(GL_QUADS);
                glColor3f(0.41f, 0.41f, 0.41f);
                for (int a = 0; a < 4; ++a)
                    glVertex2d(corner(model, e, a)[0], corner(model, e, a)[1]);
            }
            Primitive outline(GL_LINE_LOOP);
            glColor3f(0, 0, 0);
            for (int a = 0; a < 4; ++a)
                glVertex2d(corner(model, e, a)[0], corner(model, e, a)[1]);
        }
    }
    TextoNos(Sender);
    TextoElementos(Sender);
    Escala();
}

void TForm1::DesenhoLajes(TObject* Sender) {
    GLArea1->MakeCurrent();
    const TStringGrid* grid = Form2->GridLajes;
    {
        ListCompilation list(lists::slabs);
        for (int r = 1; r <= last_data_row(grid); ++r) {
            const SlabCorners c = slab_corners(grid, r);
            glColor3f(0.41f, 0.41f, 0.41f);
            {
                Primitive face(GL_QUADS);
                for (int k = 0; k < 4; ++k)
                    glVertex2d(c.x[k], c.y[k]);
            }
            glColor3f(0, 0, 0);
            Primitive outline(GL_LINE_LOOP);
            for (int k = 0; k < 4; ++k)
                glVertex2d(c.x[k], c.y[k]);
        }
    }
    TextoLajes(Sender);
}

void TForm1::DesenhoCContorno(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    const double AUX = symbol_size(current_window());
    const TStringGrid* grid = Form5->GridCContorno;
    ListCompilation list(lists::supports);
    for (int r = 1; r <= last_data_row(grid); ++r) {
        const int N = StrToInt(grid->Cells(0, r));
        if (!node_in_mesh(model, N)) continue;
        const double x = model.NOS[N][0], y = model.NOS[N][1];
        glColor3f(1, 0, 1);
        if (grid->Cells(1, r) == "1") square(x, y, AUX); // Dz
        glLineWidth(3);
        if (grid->Cells(2, r) == "1") plus(x, y, AUX);  // Rx
        if (grid->Cells(3, r) == "1") cross(x, y, AUX); // Ry
        glLineWidth(1);
    }
}

void TForm1::DesenhoCarregamento(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    const double AUX = symbol_size(current_window());
    const TStringGrid* point = Form6->GridConcentrada;
    const TStringGrid* spread = Form6->GridDistribuida;
    ListCompilation list(lists::loads);
    // Concentrated loads: the texts are compared, so only the text "0" draws no symbol.
    for (int r = 1; r <= last_data_row(point); ++r) {
        const int N = StrToInt(point->Cells(0, r));
        if (!node_in_mesh(model, N)) continue;
        const double x = model.NOS[N][0], y = model.NOS[N][1];
        glColor3f(0, 1, 1);
        if (point->Cells(1, r) != "0") square(x, y, AUX); // F
        glLineWidth(3);
        if (point->Cells(2, r) != "0") plus(x, y, AUX);  // Mx
        if (point->Cells(3, r) != "0") cross(x, y, AUX); // My
        glLineWidth(1);
    }
    // Distributed loads: the diagonal from corner 0 to corner 2 and four parallels
    // through the thirds of the sides.
    for (int r = 1; r <= last_data_row(spread); ++r) {
        const int E = StrToInt(spread->Cells(0, r));
        if (!element_in_mesh(model, E)) continue;
        const auto& N0 = corner(model, E, 0);
        const auto& N1 = corner(model, E, 1);
        const auto& N2 = corner(model, E, 2);
        const double PASSOX = (N1[0] - N0[0]) / 3;
        const double PASSOY = (N2[1] - N1[1]) / 3;
        // The colour inside the primitive, as in the mesh list: one run of vertices
        // for all the hatches.
        Primitive lines(GL_LINES);
        glColor3f(0, 1, 1);
        glVertex2d(N0[0], N0[1] + 2 * PASSOY);
        glVertex2d(N2[0] - 2 * PASSOX, N2[1]);
        glVertex2d(N0[0], N0[1] + PASSOY);
        glVertex2d(N2[0] - PASSOX, N2[1]);
        glVertex2d(N0[0], N0[1]);
        glVertex2d(N2[0], N2[1]);
        glVertex2d(N0[0] + PASSOX, N0[1]);
        glVertex2d(N2[0], N2[1] - PASSOY);
        glVertex2d(N0[0] + 2 * PASSOX, N0[1]);
        glVertex2d(N2[0], N2[1] - 2 * PASSOY);
    }
}

void TForm1::DesenhoVeiculo(TObject* Sender) {
    (void)Sender;
    // Side of each wheel's square contact area; with no area the squares are too small
    // to see while the rectangle is still drawn.
    const std::string& area = Form8->txtAreaDeContato->Text();
    const double D = area.empty() ? 1e-11 : std::sqrt(StrToFloat(area));
    const std::string& tx = txtPosicaoVTX->Text();
    const std::string& ty = txtPosicaoVTY->Text();
    const std::string& ta = Form8->txtVeiculoA->Text();
    const std::string& tb = Form8->txtVeiculoB->Text();
    // A lone "-" is the start of a negative position being typed: the previous
    // drawing stays.
    if (tx.empty() || tx == "-" || ty.empty() || ty == "-" || ta.empty() || tb.empty()) return;
    const double VTX = StrToFloat(tx), VTY = StrToFloat(ty);
    const double A = StrToFloat(ta), B = StrToFloat(tb);
    GLArea1->MakeCurrent();
    const TStringGrid* wheels = Form8->GridVeiculo;
    ListCompilation list(lists::vehicle);
    // The vehicle rectangle, lower-left corner at (VTX, VTY), A along x, B along y.
    glColor3f(0, 0, 0);
    glLineWidth(3);
    {
        Primitive strip(GL_LINE_STRIP);
        glVertex2d(VTX, VTY);
        glVertex2d(VTX + A, VTY);
        glVertex2d(VTX + A, VTY + B);
        glVertex2d(VTX, VTY + B);
        glVertex2d(VTX, VTY);
    }
    glLineWidth(1);
    glColor3f(0, 1, 0);
    Primitive quads(GL_QUADS);
    for (int r = 1; r <= last_data_row(wheels); ++r) {
        // Wheel centre: offsets X, Y from the vehicle's lower-left corner.
        const double CENTROX = StrToFloat(wheels->Cells(1, r)) + VTX;
        const double CENTROY = StrToFloat(wheels->Cells(2, r)) + VTY;
        glVertex2d(CENTROX - D / 2, CENTROY - D / 2);
        glVertex2d(CENTROX + D / 2, CENTROY - D / 2);
        glVertex2d(CENTROX + D / 2, CENTROY + D / 2);
        glVertex2d(CENTROX - D / 2, CENTROY + D / 2);
    }
}

void TForm1::TextoLajes(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    const TStringGrid* grid = Form2->GridLajes;
    LabelCompilation list(lists::slab_names);
    for (int r = 1; r <= last_data_row(grid); ++r) {
        const SlabCorners c = slab_corners(grid, r);
        const double x = (c.x[0] + c.x[1] + c.x[2] + c.x[3]) / 4;
        const double y = (c.y[0] + c.y[1] + c.y[2] + c.y[3]) / 4;
        glWrite(float(x), float(y), grid->Cells(0, r));
    }
}

double TForm1::mesh_list_bytes(double nodes, double elements) {
    // Headless the lists cost nothing. In a real context each element keeps its
    // face and outline, and each label a raster position and one call of the glyph
    // lists with its characters' names; the glyphs themselves are compiled once. In
    // Mesa the process grows by some 15 MB for the lists of 30,000 more 8-node
    // elements (90,000 nodes) when a deck is opened (tests/bench/bench_display);
    // the figures below hold that with room. The labels are the node and element
    // numbers and, as the materials window gives every element its row, one
    // material label per element.
    if (!GLArea1->MakeCurrent()) return 0;
    constexpr double kElementBytes = 300, kLabelBytes = 100;
    return elements * kElementBytes + (nodes + 2 * elements) * kLabelBytes;
}

void TForm1::TextoNos(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    LabelCompilation list(lists::node_numbers);
    for (int32_t n = 0; n < model.NNOS; ++n) {
        if (!node_in_mesh(model, n)) continue;
        glWrite(float(model.NOS[n][0]), float(model.NOS[n][1]), IntToStr(n));
    }
}

void TForm1::TextoElementos(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    LabelCompilation list(lists::element_numbers);
    for (int32_t e = 0; e < model.NELEM; ++e) {
        if (!element_in_mesh(model, e)) continue;
        double x, y;
        element_centre(model, e, x, y);
        glWrite(float(x), float(y), IntToStr(e));
    }
}

void TForm1::TextoMateriais(TObject* Sender) {
    (void)Sender;
    GLArea1->MakeCurrent();
    const TStringGrid* grid = Form4->GridMateriais;
    LabelCompilation list(lists::material_labels);
    // Every row draws its label: an element listed twice gets two labels, one over
    // the other.
    for (int r = 1; r <= last_data_row(grid); ++r) {
        const int E = StrToInt(grid->Cells(0, r));
        if (!element_in_mesh(model, E)) continue;
        double x, y;
        element_centre(model, E, x, y);
        glWrite(float(x), float(y), grid->Cells(1, r) + ", " + grid->Cells(2, r));
    }
}
