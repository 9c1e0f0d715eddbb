// The mesh generator: GridLajes -> the main window's model NOS, ELEM, H, NNOS, NELEM.
//
// Each slab is the image of the square -1 <= xi, eta <= 1 under the bilinear
// map P1 (-1,-1), P2 (1,-1), P3 (1,1), P4 (-1,1), meshed as a regular grid in
// (xi, eta): DivX divisions along P1P2, DivY along P2P3. Nodes are numbered in
// the order of creation, slab by slab, row by row from P1P2 to P4P3, each row
// from the P1 end; a point that matches an existing node (|dx| < tx and
// |dy| < ty, both strict) takes that node's number, which is how adjacent
// slabs share their common side. Element connectivity takes, for every
// element node, the lowest-numbered node that matches. Supports, loads and
// saved projects refer to these numbers, so the order here is fixed.
//
// Element node order: corners counter-clockwise at (-1,-1), (1,-1), (1,1),
// (-1,1) of the element, then (8-node element) the mid-sides of 0-1, 1-2,
// 2-3, 3-0. Corners typed clockwise give clockwise elements.
//
// The matching goes through a node index (model/node_index.h) that returns
// the same node a scan from node 0 upward would.
//
// A table whose mesh would not fit in memory is refused with a warning box
// before anything is allocated: the mesh is then empty, and every later run
// says so again until the row is removed or made smaller.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fem/kernel/element.h"
#include "model/geometria.h"
#include "model/node_index.h"
#include "numerics/Funcoes.h"
#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

struct Slab {
    TVetorE x, y; // corners P1..P4
    int32_t div_x = 0, div_y = 0;
    double h = 0;
};

constexpr const char* kTooLarge = "Malha grande demais: a malha não cabe na memória!!!";
constexpr const char* kNotFinite =
    "Coordenadas grandes demais: um ponto da laje não é um número finito!!!";

struct Tol {
    double x, y;
};

Tol ToleranceCap(const Slab& s, int nodes_per_side);

// Slab map: coefficients (a0, a1, a2, a3) = MAA * corner values, evaluated as
// a1*xi + a0*1 + a2*eta + a3*xi*eta.
//
// That sum loses what cancels between its terms. When its rounding could
// reach the matching tolerances (corners of very different size, such as a
// corner at 1E308 beside corners at 150, where distinct grid points come out
// equal), the slab is interpolated instead, at the grid fractions u along
// P1P2 and v along P2P3, between the sides P1P2 and P4P3: exact at the
// corners, on every side and wherever corners coincide, and never beyond the
// corners' range, so no position of finite corners overflows. No slab of
// everyday size comes near that bound.
struct SlabMap {
    TVetorE cx = TVetorE(4), cy = TVetorE(4);
    double x[4], y[4];
    bool interpolated = false;
    explicit SlabMap(const Slab& s) {
        static const TMatriz MAA = {{0.25, 0.25, 0.25, 0.25},
                                    {-0.25, 0.25, 0.25, -0.25},
                                    {-0.25, -0.25, 0.25, 0.25},
                                    {0.25, -0.25, 0.25, -0.25}};
        MULTV(cx, MAA, s.x, 4, 4);
        MULTV(cy, MAA, s.y, 4, 4);
        for (int k = 0; k < 4; ++k) {
            x[k] = s.x[size_t(k)];
            y[k] = s.y[size_t(k)];
        }
        // The smallest tolerance the slab is matched with, and a bound of the
        // sum's rounding (a few roundings of terms up to the coefficients).
        const Tol cap = ToleranceCap(s, 2);
        const double tol =
            std::fmin(std::fmin(0.5 / s.div_x, 0.5 / s.div_y), std::fmin(cap.x, cap.y));
        const auto rounding = [](const TVetorE& c) {
            return 16 * DBL_EPSILON *
                   (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]));
        };
        interpolated = !(rounding(cx) <= tol / 4 && rounding(cy) <= tol / 4);
    }
    double X(double xi, double eta) const {
        return cx[1] * xi + cx[0] * 1 + cx[2] * eta + cx[3] * xi * eta;
    }
    double Y(double xi, double eta) const {
        return cy[1] * xi + cy[0] * 1 + cy[2] * eta + cy[3] * xi * eta;
    }
    // The grid point at natural (xi, eta), the fractions (u, v) of the sides.
    void At(double xi, double eta, double u, double v, double& px, double& py) const {
        if (!interpolated) {
            px = X(xi, eta);
            py = Y(xi, eta);
            return;
        }
        px = std::lerp(std::lerp(x[0], x[1], u), std::lerp(x[3], x[2], u), v);
        py = std::lerp(std::lerp(y[0], y[1], u), std::lerp(y[3], y[2], u), v);
    }
};

// The fraction i/n of a side, exact at both ends.
double Frac(int64_t i, int64_t n) {
    return double(i) / double(n);
}

// Reads a data row of the slab table; false when a cell is no number.
bool TryReadSlab(const TStringGrid& grid, int r, Slab& s) {
    const auto real = [&](int c, double& v) { return TryStrToFloat(grid.Cells(c, r), v); };
    const auto whole = [&](int c, int32_t& v) {
        int n = 0;
        const bool ok = TryStrToInt(grid.Cells(c, r), n);
        v = n;
        return ok;
    };
    s.x.resize(4);
    s.y.resize(4);
    bool ok = true;
    for (int k = 0; k < 4; ++k)
        ok = real(1 + 2 * k, s.x[size_t(k)]) && real(2 + 2 * k, s.y[size_t(k)]) && ok;
    return whole(9, s.div_x) && whole(10, s.div_y) && real(11, s.h) && ok;
}

// The conversion error of a row that TryReadSlab refused: its cells are
// converted in their order, and the first that is no number raises it.
void RaiseSlabError(const TStringGrid& grid, int r) {
    for (int c = 1; c <= 8; ++c)
        StrToFloat(grid.Cells(c, r));
    StrToInt(grid.Cells(9, r));
    StrToInt(grid.Cells(10, r));
    StrToFloat(grid.Cells(11, r));
}

// Reads the data rows of the table in order. A row with a cell that is no
// number is left out; strict, the reading stops there and `bad` is its
// number (0 when every row converts).
std::vector<Slab> ReadSlabs(const TStringGrid& grid, bool strict, int* bad = nullptr) {
    std::vector<Slab> slabs;
    if (bad) *bad = 0;
    for (int r = 1; r <= grid.RowCount() - 2; ++r) {
        Slab s;
        if (TryReadSlab(grid, r, s)) {
            slabs.push_back(s);
        } else if (strict) {
            if (bad) *bad = r;
            break;
        }
    }
    return slabs;
}

// The matching tolerances are lengths derived from the division counts alone
// (1/DivX, 1/DivY, half that on the 8-node creation rows). On a slab whose
// grid is finer than that (a slab typed in metres) they would merge distinct
// nodes of the slab, so each is capped at a quarter of the spacing of the
// slab's grid nodes along its own axis. The offsets from a grid node to its
// neighbours (one step along xi or eta, or one along each) each run mostly
// along x or along y and cap that axis at a quarter of their extent there,
// which keeps the neighbours apart in that coordinate; the steps are taken at
// the four corners, since the slab map is bilinear. The other axis keeps its
// tolerance, so a slab that is coarse along x and fine along y still merges
// its nodes along x with a neighbour's within 1/DivX. An axis whose spacing is
// at least four times its plain tolerance keeps it unchanged.
Tol ToleranceCap(const Slab& s, int nodes_per_side) {
    struct Step {
        double x, y;
    };
    auto step = [&s](int from, int to, double steps) {
        return Step{(s.x[size_t(to)] - s.x[size_t(from)]) / steps,
                    (s.y[size_t(to)] - s.y[size_t(from)]) / steps};
    };
    const double along_xi = double(nodes_per_side) * s.div_x;
    const double along_eta = double(nodes_per_side) * s.div_y;
    const Step xi_p1p2 = step(0, 1, along_xi), xi_p4p3 = step(3, 2, along_xi);
    const Step eta_p1p4 = step(0, 3, along_eta), eta_p2p3 = step(1, 2, along_eta);
    const Step at_corner[4][2] = {
        {xi_p1p2, eta_p1p4}, {xi_p1p2, eta_p2p3}, {xi_p4p3, eta_p2p3}, {xi_p4p3, eta_p1p4}};

    Tol cap{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    auto keep_apart = [&cap](double dx, double dy) {
        dx = std::fabs(dx);
        dy = std::fabs(dy);
        if (!(dx > 0 || dy > 0)) return; // a collapsed side caps nothing
        if (dx >= dy)
            cap.x = std::fmin(cap.x, 0.25 * dx);
        else
            cap.y = std::fmin(cap.y, 0.25 * dy);
    };
    for (const auto& [a, b] : at_corner) {
        keep_apart(a.x, a.y);
        keep_apart(b.x, b.y);
        keep_apart(a.x + b.x, a.y + b.y);
        keep_apart(a.x - b.x, a.y - b.y);
    }
    return cap;
}

Tol Capped(double tx, double ty, Tol cap) {
    return Tol{std::fmin(tx, cap.x), std::fmin(ty, cap.y)};
}

bool Meshed(const Slab& s) {
    return slab_elements(s.div_x, s.div_y) > 0;
}

// The node of a grid point: the lowest earlier node that matches it, or the
// point appended as a new node.
int32_t AddNodeIfNew(TMatriz& nos, NodeIndex& index, double x, double y, Tol t) {
    const int32_t z = index.Find(x, y, t.x, t.y);
    if (z >= 0) return z;
    nos.push_back({x, y});
    return int32_t(nos.size() - 1);
}

int32_t Lookup(NodeIndex& index, double x, double y, Tol t) {
    const int32_t z = index.Find(x, y, t.x, t.y);
    return z < 0 ? 0 : z;
}

// Where an element node lies along one natural direction of its element, as the
// generator has always computed it (the arithmetic decides which node matches):
// the element's low side, its high side, or the midpoint from the low side.
enum Place { low, high, mid };

// Element connectivity of every meshed slab, element by element in the order of
// the nodes: each element node, at the places `at` (xi, eta) of the element
// square, takes the lowest-numbered node that matches.
template <int N>
void ConnectElements(const std::vector<Slab>& slabs, NodeIndex& index, int order,
                     const Place (&at)[N][2], TMatrizI& elem, TVetorE& h) {
    double x, y;
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / s.div_y;
        const Tol t = Capped(DIVA / 2, DIVB / 2, ToleranceCap(s, order));
        // The same places as fractions of the sides, in half elements.
        const int64_t nx = 2 * int64_t(s.div_x), ny = 2 * int64_t(s.div_y);
        for (int32_t j = 1; j <= s.div_y; ++j)
            for (int32_t k = 1; k <= s.div_x; ++k) {
                const double xi0 = (k - 1) * DIVA - 1, eta0 = (j - 1) * DIVB - 1;
                const double xi[3] = {xi0, k * DIVA - 1, xi0 + DIVA / 2};
                const double eta[3] = {eta0, j * DIVB - 1, eta0 + DIVB / 2};
                const double u[3] = {Frac(2 * (k - 1), nx), Frac(2 * k, nx), Frac(2 * k - 1, nx)};
                const double v[3] = {Frac(2 * (j - 1), ny), Frac(2 * j, ny), Frac(2 * j - 1, ny)};
                TVetorI e(N);
                for (int c = 0; c < N; ++c) {
                    const Place a = at[c][0], b = at[c][1];
                    map.At(xi[a], eta[b], u[a], v[b], x, y);
                    e[size_t(c)] = Lookup(index, x, y, t);
                }
                elem.push_back(std::move(e));
                h.push_back(s.h);
            }
    }
}

// 4-node elements.
//
// An element corner is a grid point of the node pass, at the same position
// and with the same tolerance, so its lookup finds what the node pass found:
// the earlier node it matched (no node is lower: the pass compared them all,
// and later ones are higher), or the node it became (which matches itself
// when the tolerance is above 0; with none, nothing matches and the entry is
// 0). The node pass keeps that number per grid point.
void MeshLinear(const std::vector<Slab>& slabs, TMatriz& nos, TMatrizI& elem, TVetorE& h) {
    NodeIndex index(nos, nos.capacity());
    std::vector<std::vector<int32_t>> grid_nodes(slabs.size());
    double x, y;
    for (size_t i = 0; i < slabs.size(); ++i) {
        const Slab& s = slabs[i];
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / s.div_y;
        const Tol t = Capped(DIVA / 2, DIVB / 2, ToleranceCap(s, 1));
        std::vector<int32_t>& ids = grid_nodes[i];
        ids.reserve((size_t(s.div_x) + 1) * (size_t(s.div_y) + 1));
        for (int32_t j = 1; j <= s.div_y + 1; ++j)
            for (int32_t k = 1; k <= s.div_x + 1; ++k) {
                const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                map.At(xi, eta, Frac(k - 1, s.div_x), Frac(j - 1, s.div_y), x, y);
                const int32_t z = AddNodeIfNew(nos, index, x, y, t);
                ids.push_back(t.x > 0 && t.y > 0 ? z : 0);
            }
    }
    for (size_t i = 0; i < slabs.size(); ++i) {
        const Slab& s = slabs[i];
        if (!Meshed(s)) continue;
        const std::vector<int32_t>& ids = grid_nodes[i];
        const size_t row = size_t(s.div_x) + 1;
        for (int32_t j = 1; j <= s.div_y; ++j)
            for (int32_t k = 1; k <= s.div_x; ++k) {
                // Corners (k, j), (k + 1, j), (k + 1, j + 1), (k, j + 1) of the grid.
                const size_t a = size_t(j - 1) * row + size_t(k - 1);
                elem.push_back(TVetorI{ids[a], ids[a + 1], ids[a + row + 1], ids[a + row]});
                h.push_back(s.h);
            }
    }
}

// 8-node serendipity elements (no centre node).
void MeshQuadratic(const std::vector<Slab>& slabs, TMatriz& nos, TMatrizI& elem, TVetorE& h) {
    NodeIndex index(nos, nos.capacity());
    double x, y;
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const Tol cap = ToleranceCap(s, 2);
        for (int32_t j = 1; j <= 2 * s.div_y + 1; ++j) {
            const double v = Frac(j - 1, 2 * int64_t(s.div_y));
            if (j % 2 == 1) {
                // Corner nodes and the mid-sides of the element sides along xi.
                const double DIVA = 2.0 / (2.0 * s.div_x), DIVB = 2.0 / (2.0 * s.div_y);
                const Tol t = Capped(DIVA / 2, DIVB / 2, cap);
                for (int32_t k = 1; k <= 2 * s.div_x + 1; ++k) {
                    const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                    map.At(xi, eta, Frac(k - 1, 2 * int64_t(s.div_x)), v, x, y);
                    AddNodeIfNew(nos, index, x, y, t);
                }
            } else {
                // Mid-sides of the element sides along eta.
                const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / (2.0 * s.div_y);
                const Tol t = Capped(DIVA / 2, DIVB / 2, cap);
                for (int32_t k = 1; k <= s.div_x + 1; ++k) {
                    const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                    map.At(xi, eta, Frac(k - 1, s.div_x), v, x, y);
                    AddNodeIfNew(nos, index, x, y, t);
                }
            }
        }
    }
    static const Place nodes[8][2] = {{low, low}, {high, low}, {high, high}, {low, high},
                                      {mid, low}, {high, mid}, {mid, high},  {low, mid}};
    ConnectElements(slabs, index, 2, nodes, elem, h);
}

// Upper bounds of the mesh of a table: nodes before merging, and elements.
struct MeshCounts {
    double nodes = 0, elements = 0;
};

MeshCounts Counts(const std::vector<Slab>& slabs, bool quadratic) {
    MeshCounts c;
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const double dx = s.div_x, dy = s.div_y;
        c.elements += dx * dy;
        c.nodes += quadratic ? (2 * dx + 1) * (2 * dy + 1) - dx * dy : (dx + 1) * (dy + 1);
    }
    return c;
}

// Bytes that a mesh takes while it is built: per node its row of NOS and its
// entries in the node index, per element its row of ELEM and H (measured,
// with some room); then the plate view's lists of it.
double Bytes(MeshCounts c) {
    constexpr double kNodeBytes = 160, kElementBytes = 100;
    return c.nodes * kNodeBytes + c.elements * kElementBytes +
           Form1->mesh_list_bytes(c.nodes, c.elements);
}

// What the mesh in place takes, freed before the next one is built.
double CurrentBytes() {
    return Bytes(MeshCounts{double(Form1->model.NOS.size()), double(Form1->model.ELEM.size())});
}

// The counts stay within the 32-bit numbers of nodes, elements and unknowns
// (3 per node), and the mesh within the memory left (plus what the mesh it
// replaces frees).
bool Fits(MeshCounts c, double released) {
    return c.nodes <= INT32_MAX / 3 && c.elements <= INT32_MAX && FitsInMemory(Bytes(c), released);
}

} // namespace

bool TForm2::slab_can_be_meshed(const std::string corners[8], int div_x, int div_y) {
    Slab added;
    added.x.resize(4);
    added.y.resize(4);
    added.div_x = div_x;
    added.div_y = div_y;
    // A corner text that does not read back lies beyond the range of doubles
    // (a corner relative to P1 can add up to more). Finite corners give finite
    // node positions.
    bool read = true;
    for (int k = 0; k < 4; ++k)
        read = TryStrToFloat(corners[2 * k], added.x[size_t(k)]) &&
               TryStrToFloat(corners[2 * k + 1], added.y[size_t(k)]) && read;
    if (!read) {
        MessageDlg(kNotFinite, mtWarning, mbOK | mbCancel, 0);
        return false;
    }
    // The table as the next mesh run reads it; rows it could not read count
    // for nothing here (that run stops at them anyway).
    std::vector<Slab> slabs = ReadSlabs(*GridLajes, false);
    slabs.push_back(added);
    if (!Fits(Counts(slabs, Form1->element_nodes() == quadratic_nodes), CurrentBytes())) {
        MessageDlg(kTooLarge, mtWarning, mbOK | mbCancel, 0);
        return false;
    }
    return true;
}

std::string TForm2::impossible_thickness() const {
    for (int r = 1; r <= GridLajes->RowCount() - 2; ++r) {
        Slab s;
        if (!TryReadSlab(*GridLajes, r, s)) break; // the mesh ends there
        if (!(s.h > 0))
            return "A espessura da laje " + GridLajes->Cells(0, r) + " é " +
                   GridLajes->Cells(11, r) + ": a espessura deve ser maior que zero!!!";
    }
    return {};
}

void TForm2::GeradorMalha(TObject* Sender) {
    // The slabs are read up to the first row that does not convert, and the
    // slab-name lists name the rows read, that one included: a table read
    // from a file may hold millions of rows that are no slabs.
    int bad = 0;
    const std::vector<Slab> slabs = ReadSlabs(*GridLajes, true, &bad);
    Form1->CarregacmbLajes(Sender, bad > 0 ? bad : GridLajes->RowCount() - 2);
    PlateModel& model = Form1->model;
    // A new mesh: results computed on the old one are no longer shown.
    ++model.MESHVERSION;

    // Start from an empty, consistent mesh: if a cell does not convert, the
    // run ends here and no half-built mesh is left behind. The old mesh's
    // memory goes first, and counts as free for the new one.
    const double released = CurrentBytes();
    TMatrizI().swap(model.ELEM);
    TVetorE().swap(model.H);
    TMatriz().swap(model.NOS);
    model.NNOS = 0;
    model.NELEM = 0;
    if (bad > 0) RaiseSlabError(*GridLajes, bad);
    const int order = Form1->element_nodes();

    const MeshCounts counts = Counts(slabs, order == quadratic_nodes);
    if (Fits(counts, released)) {
        TMatriz nos;
        TMatrizI elem;
        TVetorE h;
        nos.reserve(size_t(counts.nodes));
        elem.reserve(size_t(counts.elements));
        h.reserve(size_t(counts.elements));
        if (order == linear_nodes) MeshLinear(slabs, nos, elem, h);
        if (order == quadratic_nodes) MeshQuadratic(slabs, nos, elem, h);
        model.NOS = std::move(nos);
        model.ELEM = std::move(elem);
        model.H = std::move(h);
        model.NNOS = int32_t(model.NOS.size());
        model.NELEM = int32_t(model.ELEM.size());
    } else {
        MessageDlg(kTooLarge, mtWarning, mbOK | mbCancel, 0);
    }
    // The elements at the typed node of the influence surface are those of this mesh.
    Form1->fill_element_list(true);

    Form1->DesenhoMalha(Sender);
    Form1->DesenhoLajes(Sender);
    Form1->Desenho(Sender);
}
