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
// The matching uses a uniform grid of cells over the nodes created so far;
// a query visits only the cells its tolerance box overlaps and returns the
// same node a scan from node 0 upward would.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fem/kernel/element.h"
#include "model/geometria.h"
#include "numerics/Funcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

struct Slab {
    TVetorE x, y; // corners P1..P4
    int32_t div_x = 0, div_y = 0;
    double h = 0;
};

// Slab map: coefficients (a0, a1, a2, a3) = MAA * corner values, evaluated as
// a1*xi + a0*1 + a2*eta + a3*xi*eta.
struct SlabMap {
    TVetorE cx = TVetorE(4), cy = TVetorE(4);
    explicit SlabMap(const Slab& s) {
        static const TMatriz MAA = {{0.25, 0.25, 0.25, 0.25},
                                    {-0.25, 0.25, 0.25, -0.25},
                                    {-0.25, -0.25, 0.25, 0.25},
                                    {0.25, -0.25, 0.25, -0.25}};
        MULTV(cx, MAA, s.x, 4, 4);
        MULTV(cy, MAA, s.y, 4, 4);
    }
    double X(double xi, double eta) const {
        return cx[1] * xi + cx[0] * 1 + cx[2] * eta + cx[3] * xi * eta;
    }
    double Y(double xi, double eta) const {
        return cy[1] * xi + cy[0] * 1 + cy[2] * eta + cy[3] * xi * eta;
    }
};

// The nodes created so far, bucketed by cell. A cell is at least twice as
// wide as the largest tolerance of the run, so a tolerance box overlaps at
// most 2 x 2 cells. Each cell lists its nodes in ascending order (a chain
// through `next_`), found through an open-addressing table. Points with a
// non-finite coordinate never match anything (every difference with them is
// NaN or infinite) and are kept out of the cells.
class NodeIndex {
  public:
    NodeIndex(const TMatriz& nodes, double cell_x, double cell_y)
        : nodes_(nodes), cell_x_(cell_x), cell_y_(cell_y), table_(1024) {}

    // Node n is the newest one.
    void Add(int32_t n) {
        next_.resize(size_t(n) + 1, -1);
        const double x = nodes_[size_t(n)][0], y = nodes_[size_t(n)][1];
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (2 * (used_ + 1) > table_.size()) Grow();
        Slot& slot = Probe(Cell(x, cell_x_), Cell(y, cell_y_));
        if (slot.head < 0) {
            slot.head = n;
            ++used_;
        } else {
            next_[size_t(slot.tail)] = n;
        }
        slot.tail = n;
    }

    // The lowest-numbered node z with |x - x_z| < tx and |y - y_z| < ty, or -1.
    int32_t Find(double x, double y, double tx, double ty) const {
        if (!std::isfinite(x) || !std::isfinite(y)) return -1;
        const int64_t ix0 = Cell(x - tx, cell_x_), ix1 = Cell(x + tx, cell_x_);
        const int64_t iy0 = Cell(y - ty, cell_y_), iy1 = Cell(y + ty, cell_y_);
        int32_t best = -1;
        for (int64_t ix = ix0; ix <= ix1; ++ix) {
            for (int64_t iy = iy0; iy <= iy1; ++iy) {
                const Slot* slot = Lookup(ix, iy);
                if (!slot) continue;
                for (int32_t z = slot->head; z >= 0 && (best < 0 || z < best);
                     z = next_[size_t(z)]) {
                    if (std::fabs(x - nodes_[size_t(z)][0]) < tx &&
                        std::fabs(y - nodes_[size_t(z)][1]) < ty) {
                        best = z;
                        break;
                    }
                }
            }
        }
        return best;
    }

  private:
    struct Slot {
        int64_t ix = 0, iy = 0;
        int32_t head = -1, tail = -1; // head < 0: free
    };

    static uint64_t Hash(int64_t ix, int64_t iy) {
        uint64_t h = uint64_t(ix) * 0x9E3779B97F4A7C15ull + uint64_t(iy);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }
    const Slot* Lookup(int64_t ix, int64_t iy) const {
        const size_t mask = table_.size() - 1;
        for (size_t i = size_t(Hash(ix, iy)) & mask;; i = (i + 1) & mask) {
            const Slot& s = table_[i];
            if (s.head < 0) return nullptr;
            if (s.ix == ix && s.iy == iy) return &s;
        }
    }
    // The slot of cell (ix, iy), taking a free one for a new cell.
    Slot& Probe(int64_t ix, int64_t iy) {
        const size_t mask = table_.size() - 1;
        for (size_t i = size_t(Hash(ix, iy)) & mask;; i = (i + 1) & mask) {
            Slot& s = table_[i];
            if (s.head < 0) {
                s.ix = ix;
                s.iy = iy;
                return s;
            }
            if (s.ix == ix && s.iy == iy) return s;
        }
    }
    void Grow() {
        std::vector<Slot> old(table_.size() * 2);
        old.swap(table_);
        for (const Slot& s : old)
            if (s.head >= 0) Probe(s.ix, s.iy) = s;
    }
    static int64_t Cell(double v, double side) {
        // Far-away coordinates share the outermost cells; the exact test
        // decides, so clamping costs only time.
        const double c = std::floor(v / side);
        constexpr double kLimit = 4.0e18;
        if (!(c > -kLimit)) return -int64_t(kLimit);
        if (!(c < kLimit)) return int64_t(kLimit);
        return int64_t(c);
    }

    const TMatriz& nodes_;
    double cell_x_, cell_y_;
    std::vector<Slot> table_; // size a power of two, at most half used
    size_t used_ = 0;
    std::vector<int32_t> next_; // next node of the same cell, -1 at the end
};

// Reads every data row of the table; a cell that is no number raises the
// conversion error before anything of the mesh is built.
std::vector<Slab> ReadSlabs(const TStringGrid& grid) {
    std::vector<Slab> slabs;
    for (int r = 1; r <= grid.RowCount() - 2; ++r) {
        Slab s;
        s.x.resize(4);
        s.y.resize(4);
        for (int k = 0; k < 4; ++k) {
            s.x[size_t(k)] = StrToFloat(grid.Cells(1 + 2 * k, r));
            s.y[size_t(k)] = StrToFloat(grid.Cells(2 + 2 * k, r));
        }
        s.div_x = StrToInt(grid.Cells(9, r));
        s.div_y = StrToInt(grid.Cells(10, r));
        s.h = StrToFloat(grid.Cells(11, r));
        slabs.push_back(s);
    }
    return slabs;
}

struct Tol {
    double x, y;
};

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

// Cell sides of the node index: at least twice the largest x and y
// tolerance of the run, and no smaller than the finest grid spacing along the
// same axis, so that a cell holds about one node.
void CellSides(const std::vector<Slab>& slabs, int order, double& cx, double& cy) {
    double tx = 0, ty = 0;
    double spacing_x = std::numeric_limits<double>::infinity(), spacing_y = spacing_x;
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const Tol cap = ToleranceCap(s, order);
        const Tol t = Capped(1.0 / s.div_x, 1.0 / s.div_y, cap);
        tx = std::fmax(tx, t.x);
        ty = std::fmax(ty, t.y);
        spacing_x = std::fmin(spacing_x, 4 * cap.x);
        spacing_y = std::fmin(spacing_y, 4 * cap.y);
    }
    const auto side = [](double t, double spacing) {
        const double c = std::isfinite(spacing) ? std::fmax(2 * t, spacing) : 2 * t;
        return (c > 0 && std::isfinite(c)) ? c : 1.0;
    };
    cx = side(tx, spacing_x);
    cy = side(ty, spacing_y);
}

void AddNodeIfNew(TMatriz& nos, NodeIndex& index, double x, double y, Tol t) {
    if (index.Find(x, y, t.x, t.y) >= 0) return;
    nos.push_back({x, y});
    index.Add(int32_t(nos.size() - 1));
}

int32_t Lookup(const NodeIndex& index, double x, double y, Tol t) {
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
void ConnectElements(const std::vector<Slab>& slabs, const NodeIndex& index, int order,
                     const Place (&at)[N][2], TMatrizI& elem, TVetorE& h) {
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / s.div_y;
        const Tol t = Capped(DIVA / 2, DIVB / 2, ToleranceCap(s, order));
        for (int32_t j = 1; j <= s.div_y; ++j)
            for (int32_t k = 1; k <= s.div_x; ++k) {
                const double xi0 = (k - 1) * DIVA - 1, eta0 = (j - 1) * DIVB - 1;
                const double xi[3] = {xi0, k * DIVA - 1, xi0 + DIVA / 2};
                const double eta[3] = {eta0, j * DIVB - 1, eta0 + DIVB / 2};
                TVetorI e(N);
                for (int c = 0; c < N; ++c) {
                    const double x = xi[at[c][0]], y = eta[at[c][1]];
                    e[size_t(c)] = Lookup(index, map.X(x, y), map.Y(x, y), t);
                }
                elem.push_back(std::move(e));
                h.push_back(s.h);
            }
    }
}

// 4-node elements.
void MeshLinear(const std::vector<Slab>& slabs, TMatriz& nos, TMatrizI& elem, TVetorE& h) {
    double cell_x, cell_y;
    CellSides(slabs, 1, cell_x, cell_y);
    NodeIndex index(nos, cell_x, cell_y);
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / s.div_y;
        const Tol t = Capped(DIVA / 2, DIVB / 2, ToleranceCap(s, 1));
        for (int32_t j = 1; j <= s.div_y + 1; ++j)
            for (int32_t k = 1; k <= s.div_x + 1; ++k) {
                const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                AddNodeIfNew(nos, index, map.X(xi, eta), map.Y(xi, eta), t);
            }
    }
    static const Place corners[4][2] = {{low, low}, {high, low}, {high, high}, {low, high}};
    ConnectElements(slabs, index, 1, corners, elem, h);
}

// 8-node serendipity elements (no centre node).
void MeshQuadratic(const std::vector<Slab>& slabs, TMatriz& nos, TMatrizI& elem, TVetorE& h) {
    double cell_x, cell_y;
    CellSides(slabs, 2, cell_x, cell_y);
    NodeIndex index(nos, cell_x, cell_y);
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const SlabMap map(s);
        const Tol cap = ToleranceCap(s, 2);
        for (int32_t j = 1; j <= 2 * s.div_y + 1; ++j) {
            if (j % 2 == 1) {
                // Corner nodes and the mid-sides of the element sides along xi.
                const double DIVA = 2.0 / (2.0 * s.div_x), DIVB = 2.0 / (2.0 * s.div_y);
                const Tol t = Capped(DIVA / 2, DIVB / 2, cap);
                for (int32_t k = 1; k <= 2 * s.div_x + 1; ++k) {
                    const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                    AddNodeIfNew(nos, index, map.X(xi, eta), map.Y(xi, eta), t);
                }
            } else {
                // Mid-sides of the element sides along eta.
                const double DIVA = 2.0 / s.div_x, DIVB = 2.0 / (2.0 * s.div_y);
                const Tol t = Capped(DIVA / 2, DIVB / 2, cap);
                for (int32_t k = 1; k <= s.div_x + 1; ++k) {
                    const double xi = (k - 1) * DIVA - 1, eta = (j - 1) * DIVB - 1;
                    AddNodeIfNew(nos, index, map.X(xi, eta), map.Y(xi, eta), t);
                }
            }
        }
    }
    static const Place nodes[8][2] = {{low, low}, {high, low}, {high, high}, {low, high},
                                      {mid, low}, {high, mid}, {mid, high},  {low, mid}};
    ConnectElements(slabs, index, 2, nodes, elem, h);
}

} // namespace

void TForm2::GeradorMalha(TObject* Sender) {
    Form1->CarregacmbLajes(Sender);
    PlateModel& model = Form1->model;
    // A new mesh: results computed on the old one are no longer shown.
    ++model.MESHVERSION;

    // Start from an empty, consistent mesh: if a cell does not convert, the
    // run ends here and no half-built mesh is left behind.
    model.ELEM.clear();
    model.H.clear();
    model.NOS.clear();
    model.NNOS = 0;
    model.NELEM = 0;
    const std::vector<Slab> slabs = ReadSlabs(*GridLajes);
    const int order = Form1->element_nodes();

    size_t elements = 0, nodes = 0; // upper bound of the node count
    for (const Slab& s : slabs) {
        if (!Meshed(s)) continue;
        const size_t dx = size_t(s.div_x), dy = size_t(s.div_y);
        elements += dx * dy;
        nodes +=
            order == quadratic_nodes ? (2 * dx + 1) * (2 * dy + 1) - dx * dy : (dx + 1) * (dy + 1);
    }
    TMatriz nos;
    TMatrizI elem;
    TVetorE h;
    nos.reserve(nodes);
    elem.reserve(elements);
    h.reserve(elements);
    if (order == linear_nodes) MeshLinear(slabs, nos, elem, h);
    if (order == quadratic_nodes) MeshQuadratic(slabs, nos, elem, h);
    model.NOS = std::move(nos);
    model.ELEM = std::move(elem);
    model.H = std::move(h);
    model.NNOS = int32_t(model.NOS.size());
    model.NELEM = int32_t(model.ELEM.size());
    // The elements at the typed node of the influence surface are those of this mesh.
    Form1->fill_element_list(true);

    Form1->DesenhoMalha(Sender);
    Form1->DesenhoLajes(Sender);
    Form1->Desenho(Sender);
}
