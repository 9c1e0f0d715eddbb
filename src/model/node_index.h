// The node search of the mesh generator: the lowest-numbered node within a
// tolerance box, as a scan from node 0 upward finds it, in time that does not
// grow with the number of nodes for any finite coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "numerics/Funcoes.h"

// Buckets the rows of a node table (x, y) by cell. Queries of one size of
// tolerance box share a grid of cells whose sides are powers of two, two to
// eight times the tolerances, so that a box overlaps at most two cells along
// each axis and a cell holds a few nodes however the slabs' sizes mix. A grid
// takes the nodes appended to the table since its last query when it is
// queried again.
//
// A coordinate too large for its cell number to be exact (or whose cell number
// overflows) is its own cell: doubles that far out lie further apart than any
// tolerance, so only an equal coordinate can match it. Non-finite coordinates
// match nothing and are kept out of the cells.
class NodeIndex {
  public:
    // `expected`: about how many nodes the table will hold (sizes the grids).
    explicit NodeIndex(const TMatriz& nodes, size_t expected = 0)
        : nodes_(nodes), expected_(expected) {}

    // The lowest-numbered node z with |x - x_z| < tx and |y - y_z| < ty, or -1.
    int32_t Find(double x, double y, double tx, double ty);

    // Nodes compared with a query so far (for the tests of the search's cost).
    uint64_t Visits() const { return visits_; }

  private:
    // A cell number along one axis: floor(v / side), or v itself (exact).
    struct Key {
        double v;
        bool exact;
        bool operator==(const Key&) const = default;
    };
    // A cell is known by a 64-bit hash of its key: two cells of one hash
    // would only share a list, which the exact comparison sorts out.
    struct Slot {
        uint64_t hash = 0;
        int32_t head = -1, tail = -1; // head < 0: free
    };
    struct Grid {
        int ex = 0, ey = 0; // cell sides 2^ex, 2^ey
        double side_x = 0, side_y = 0;
        uint64_t used_at = 0;    // when it last served a new tolerance
        std::vector<Slot> table; // a power of two in size, at most half used
        size_t used = 0;
        std::vector<int32_t> next; // next node of the same cell, -1 at the end
    };

    // Cells along one axis that a box can overlap: its own exact cell, and the
    // numbered cells between its ends (two, a few more where rounding of cell
    // numbers near 2^54 widens the span).
    static constexpr int kMaxSpan = 16;
    // Grids kept at once.
    static constexpr size_t kMaxGrids = 3;

    Grid& GridFor(double tx, double ty);
    void Sync(Grid& g);
    void Insert(Grid& g, int32_t n);
    static Key KeyOf(double v, double side);
    // The cells along one axis that a box of half-width t about v overlaps.
    static int Span(double v, double t, double side, Key out[kMaxSpan]);
    static uint64_t Hash(const Key& x, const Key& y);
    static Slot* Probe(std::vector<Slot>& table, uint64_t hash, bool take);
    static void Grow(Grid& g);

    const TMatriz& nodes_;
    size_t expected_;
    std::vector<Grid> grids_;
    // The grids of the last few tolerances queried.
    struct Recent {
        double tx = 0, ty = 0;
        size_t grid = kMaxGrids; // none
    };
    static constexpr size_t kRecent = 4;
    Recent recent_[kRecent];
    uint64_t clock_ = 0;
    uint64_t visits_ = 0;
};
