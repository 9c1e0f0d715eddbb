// The colour map of a nodal field and its legend.
#include "view/colormap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fem/kernel/element.h"
#include "platform/gl/gl_api.h"
#include "platform/rtl.h"
#include "view/gl_lists.h"
#include "view/main.h"

const ClassColour class_colours[legend_classes] = {
    {0.6, 0, 0},        // dark red: the lowest class
    {0.93, 0, 0},       //
    {1, 0.27, 0},       //
    {1, 0.62, 0},       //
    {1, 0.97, 0},       // yellow
    {0.76, 0.91, 0.07}, //
    {0.51, 0.8, 0.15},  //
    {0.26, 0.6, 0.22},  // green
    {0.01, 0.6, 0.29},  //
    {0.1, 0.46, 0.54},  //
    {0.21, 0.31, 0.8},  // blue
    {0.38, 0.16, 1},    //
    {0.8, 0, 1},        // violet: the highest class
};

TVetorE legend_from_range(double min, double max) {
    TVetorE LEG(legend_bounds);
    LEG[0] = min;
    LEG[legend_bounds - 1] = max;
    for (int i = 1; i < legend_bounds - 1; ++i)
        LEG[i] = i * (max - min) / 13 + min;
    return LEG;
}

int colour_class(double v, const TVetorE& LEG) {
    if (LEG.size() < size_t(legend_bounds)) return 0;
    int k = 0;
    // A later match replaces an earlier one: with a reversed or degenerate range the
    // intervals are empty and only the two ends decide.
    for (int i = 0; i < legend_classes; ++i)
        if (LEG[i] < v && v <= LEG[i + 1]) k = i;
    if (v > LEG[legend_bounds - 1]) k = legend_classes - 1;
    return k;
}

int element_subdivision(const double corner_values[4], double class_width, int resolution) {
    double spans = 0;
    for (int a = 0; a < 4; ++a) {
        const int b = (a + 1) % 4;
        const double q = std::ceil(std::fabs(corner_values[b] - corner_values[a]) / class_width);
        if (std::isfinite(q)) spans = std::max(spans, q);
    }
    if (spans == 0) spans = 1;
    // In double: a narrow typed range can make the count exceed any integer.
    const double divisions = spans * std::max(resolution, 1);
    return int(std::min(divisions, double(max_subdivision)));
}

// ---------------------------------------------------------------- TForm1: legend and map

namespace {

const char* const legend_format = "0.000E+00";

// The element polynomial with coefficients c at (xi, eta): over 1, xi, eta, xi eta
// (4 nodes) and then xi^2, eta^2, xi^2 eta, xi eta^2 (8 nodes), the monomials of
// element_maa.
double polynomial(const double* c, int n, double xi, double eta) {
    double v = c[0] + c[1] * xi + c[2] * eta + c[3] * xi * eta;
    if (n == quadratic_nodes)
        v += c[4] * xi * xi + c[5] * eta * eta + c[6] * xi * xi * eta + c[7] * xi * eta * eta;
    return v;
}

// One vertex of the map: its position, its class and the class colour.
struct MapVertex {
    double x, y;
    int k;
    float r, g, b;
};

// The element's map from the parameter square is affine and keeps the axes (xi along x
// and eta along y, or the other way round): every term of the geometry polynomial but
// the constant and one linear term of each coordinate vanishes, up to rounding (1e-12
// of the element's size). Then the grid points of one parameter line share one
// coordinate to the last bit that GL keeps, and a rectangle of small squares draws
// exactly the pixels of the squares it stands for.
bool axis_parallel_affine(const double* COEFX, const double* COEFY, int n) {
    const double size = std::max(
        {std::fabs(COEFX[1]), std::fabs(COEFX[2]), std::fabs(COEFY[1]), std::fabs(COEFY[2])});
    auto zero = [&](double c) { return std::fabs(c) <= 1e-12 * size; };
    for (int t = 3; t < n; ++t)
        if (!zero(COEFX[t]) || !zero(COEFY[t])) return false;
    return (zero(COEFX[2]) && zero(COEFY[1])) || (zero(COEFX[1]) && zero(COEFY[2]));
}

} // namespace

void TForm1::RetornaCor(double VALOR, double& R, double& G, double& B) {
    const ClassColour& c = class_colours[colour_class(VALOR, LEG)];
    R = c.r;
    G = c.g;
    B = c.b;
}

void TForm1::set_legend(const TVetorE& LISTA, int n) {
    double MAX, MIN;
    if (!txtMaxLeg->Text().empty() && !txtMinLeg->Text().empty()) {
        // The typed range, as typed: a maximum below the minimum gives falling bounds.
        MAX = StrToFloat(txtMaxLeg->Text());
        MIN = StrToFloat(txtMinLeg->Text());
    } else {
        n = std::min(n, int(LISTA.size()));
        MAX = MIN = n > 0 ? LISTA[0] : 0;
        for (int i = 0; i < n; ++i) {
            if (LISTA[i] > MAX) MAX = LISTA[i];
            if (LISTA[i] < MIN) MIN = LISTA[i];
        }
    }
    LEG = legend_from_range(MIN, MAX);
    const std::array<TLabel*, legend_bounds> labels = legend_labels();
    labels[0]->SetCaption(FormatFloat(legend_format, MIN));
    for (int k = 1; k <= 12; ++k)
        labels[k]->SetCaption(FormatFloat(legend_format, (MAX - MIN) * k / 13 + MIN));
    labels[legend_bounds - 1]->SetCaption(FormatFloat(legend_format, MAX));
}

void TForm1::clear_legend() {
    LEG.clear();
    for (TLabel* label : legend_labels())
        label->SetCaption("");
}

std::array<TLabel*, legend_bounds> TForm1::legend_labels() const {
    return {lblLegMin, lblLeg1, lblLeg2, lblLeg3,  lblLeg4,  lblLeg5,  lblLeg6,
            lblLeg7,   lblLeg8, lblLeg9, lblLeg10, lblLeg11, lblLeg12, lblLegMax};
}

void TForm1::DesenhoMalhaCor(const TVetorE& LISTA) {
    using namespace tgl;
    Escala();
    const int m = element_nodes() == quadratic_nodes ? quadratic_nodes : linear_nodes;
    const TMatriz& NOS = model.NOS;
    const TMatrizI& ELEM = model.ELEM;
    TMatriz MAA;
    element_maa(MAA, m);
    // Width of one class: the subdivision follows how many classes an element spans.
    const double w = LEG.size() >= 2 ? std::fabs(LEG[1] - LEG[0]) : 0;
    const int resolution = TBResolucao->Position();
    const bool outline = chkGridCalcPlaca->Checked();

    GLArea1->MakeCurrent();
    ListCompilation list(lists::colour_map);
    double VAA[8], COORDX[8], COORDY[8], VXX[8], COEFX[8], COEFY[8];
    std::vector<MapVertex> grid;
    std::vector<char> drawn; // squares already drawn inside a rectangle
    for (int e = 0; e < model.NELEM && size_t(e) < ELEM.size(); ++e) {
        const TVetorI& nodes = ELEM[e];
        if (nodes.size() < size_t(m)) continue;
        bool inside = true;
        for (int a = 0; a < m && inside; ++a)
            inside = nodes[a] >= 0 && size_t(nodes[a]) < NOS.size() &&
                     size_t(nodes[a]) < LISTA.size() && NOS[nodes[a]].size() >= 2;
        if (!inside) continue;

        for (int a = 0; a < m; ++a) {
            VAA[a] = LISTA[nodes[a]];
            COORDX[a] = NOS[nodes[a]][0];
            COORDY[a] = NOS[nodes[a]][1];
        }
        for (int i = 0; i < m; ++i) {
            VXX[i] = COEFX[i] = COEFY[i] = 0;
            for (int a = 0; a < m; ++a) {
                VXX[i] += MAA[i][a] * VAA[a];
                COEFX[i] += MAA[i][a] * COORDX[a];
                COEFY[i] += MAA[i][a] * COORDY[a];
            }
        }
        // Corners 0 to 3 decide the subdivision, also for the 8-node element.
        const double corner_values[4] = {VAA[0], VAA[1], VAA[2], VAA[3]};
        const int DIVXY = element_subdivision(corner_values, w, resolution);

        // The (DIVXY + 1)^2 grid points of the parameter square, i along xi.
        grid.resize(size_t(DIVXY + 1) * size_t(DIVXY + 1));
        for (int j = 0; j <= DIVXY; ++j) {
            const double eta = 2.0 * j / DIVXY - 1;
            for (int i = 0; i <= DIVXY; ++i) {
                const double xi = 2.0 * i / DIVXY - 1;
                // The class and its colour, as RetornaCor gives them.
                const int k = colour_class(polynomial(VXX, m, xi, eta), LEG);
                const ClassColour& c = class_colours[k];
                grid[size_t(j) * (DIVXY + 1) + i] = {polynomial(COEFX, m, xi, eta),
                                                     polynomial(COEFY, m, xi, eta),
                                                     k,
                                                     float(c.r),
                                                     float(c.g),
                                                     float(c.b)};
            }
        }
        auto vertex = [&](int i, int j) {
            const MapVertex& v = grid[size_t(j) * (DIVXY + 1) + i];
            glColor3f(v.r, v.g, v.b);
            glVertex2d(v.x, v.y);
        };
        auto class_at = [&](int i, int j) { return grid[size_t(j) * (DIVXY + 1) + i].k; };
        // Square (i, j) with its four corners in one class, or -1.
        auto uniform = [&](int i, int j) {
            const int k = class_at(i, j);
            return class_at(i + 1, j) == k && class_at(i, j + 1) == k && class_at(i + 1, j + 1) == k
                       ? k
                       : -1;
        };
        // A square's corners in the order of the element, the cell (i0, j0) to (i1, j1)
        // being one square or a rectangle of them.
        auto quad = [&](int i0, int j0, int i1, int j1) {
            if (m == linear_nodes) {
                vertex(i0, j0);
                vertex(i0, j1);
                vertex(i1, j1);
                vertex(i1, j0);
            } else {
                vertex(i0, j0);
                vertex(i1, j0);
                vertex(i1, j1);
                vertex(i0, j1);
            }
        };
        // Squares of one class (four equal corner colours: the same colour on every
        // pixel) draw as one rectangle when the element keeps its axes; the others
        // as before, in the same order. Nothing overlaps, so the order of the
        // rectangles among the squares changes no pixel. The outer index runs as
        // the element's squares run: i for the linear element, j for the quadratic.
        const bool merge = axis_parallel_affine(COEFX, COEFY, m);
        if (merge) drawn.assign(size_t(DIVXY) * size_t(DIVXY), 0);
        auto at = [&](int outer, int inner) -> int {
            return m == linear_nodes ? uniform(outer, inner) : uniform(inner, outer);
        };
        auto done = [&](int outer, int inner) -> char& {
            return drawn[size_t(outer) * DIVXY + inner];
        };
        // The cell from (outer a0, inner b0) to (a1, b1).
        auto cell = [&](int a0, int b0, int a1, int b1) {
            if (m == linear_nodes)
                quad(a0, b0, a1, b1);
            else
                quad(b0, a0, b1, a1);
        };
        {
            // Smooth shading blends the four corner colours across each small square.
            Primitive quads(GL_QUADS);
            for (int a = 0; a < DIVXY; ++a)
                for (int b = 0; b < DIVXY; ++b) {
                    const int k = merge ? at(a, b) : -1;
                    if (k < 0) {
                        cell(a, b, a + 1, b + 1);
                        continue;
                    }
                    if (done(a, b)) continue;
                    // The longest run of such squares along the inner index, then as
                    // many rows of that run as hold it whole.
                    int b1 = b + 1;
                    while (b1 < DIVXY && !done(a, b1) && at(a, b1) == k)
                        ++b1;
                    int a1 = a + 1;
                    for (bool whole = true; a1 < DIVXY && whole; a1 += whole) {
                        for (int c = b; c < b1 && whole; ++c)
                            whole = !done(a1, c) && at(a1, c) == k;
                    }
                    for (int r = a; r < a1; ++r)
                        for (int c = b; c < b1; ++c)
                            done(r, c) = 1;
                    cell(a, b, a1, b1);
                }
        }
        if (outline) {
            // The colour inside the loop, as an attribute of its vertices: set between
            // two primitives it would end Mesa's run of vertices in the list, and cost
            // a new one for every element.
            Primitive loop(GL_LINE_LOOP);
            glColor3f(0, 0, 0);
            for (int a = 0; a < 4; ++a)
                glVertex2d(COORDX[a], COORDY[a]);
        }
    }
}
