#include "model/node_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Cell numbers below 2^54 in magnitude are kept as numbers; from there on the
// doubles of a coordinate lie at least a cell side apart (a cell is at least
// twice a tolerance), so a coordinate that far out is its own cell. The
// largest cell number kept is the largest double below 2^54.
constexpr double kExactFrom = 18014398509481984.0; // 2^54
constexpr double kLargestCell = 18014398509481982.0;

uint64_t Mix(uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

} // namespace

NodeIndex::Key NodeIndex::KeyOf(double v, double side) {
    const double c = std::floor(v / side);
    // +0 for -0, so that equal keys hash alike.
    if (std::isfinite(c) && std::fabs(c) < kExactFrom) return Key{c + 0.0, false};
    return Key{v + 0.0, true};
}

int NodeIndex::Span(double v, double t, double side, Key out[kMaxSpan]) {
    int n = 0;
    if (!(std::fabs(v) < 0.5 * kExactFrom * side)) {
        const Key own = KeyOf(v, side);
        if (own.exact) out[n++] = own;
    }
    // Every node within t of v lies between the rounded ends of the box, and
    // rounding and floor keep that order, so its cell number lies between the
    // ends' cell numbers. Past 2^53 cell numbers are even: step to the next
    // double.
    const double lo = std::fmax(std::floor((v - t) / side), -kLargestCell);
    const double hi = std::fmin(std::floor((v + t) / side), kLargestCell);
    for (double c = lo; c <= hi && n < kMaxSpan;) {
        out[n++] = Key{c + 0.0, false};
        const double up = c + 1;
        c = up > c ? up : std::nextafter(c, std::numeric_limits<double>::infinity());
    }
    return n;
}

uint64_t NodeIndex::Hash(const Key& x, const Key& y) {
    return Mix(std::bit_cast<uint64_t>(x.v) * 0x9E3779B97F4A7C15ull + std::bit_cast<uint64_t>(y.v) +
               (x.exact ? 1 : 0) + (y.exact ? 2 : 0));
}

NodeIndex::Slot* NodeIndex::Probe(std::vector<Slot>& table, uint64_t hash, bool take) {
    if (table.empty()) return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot& s = table[i];
        if (s.head < 0) {
            if (!take) return nullptr;
            s.hash = hash;
            return &s;
        }
        if (s.hash == hash) return &s;
    }
}

void NodeIndex::Grow(Grid& g) {
    std::vector<Slot> old(std::max<size_t>(16, g.table.size() * 2));
    old.swap(g.table);
    for (const Slot& s : old)
        if (s.head >= 0) *Probe(g.table, s.hash, true) = s;
}

void NodeIndex::Insert(Grid& g, int32_t n) {
    g.next.push_back(-1);
    const double x = nodes_[size_t(n)][0], y = nodes_[size_t(n)][1];
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (2 * (g.used + 1) > g.table.size()) Grow(g);
    const uint64_t hash = Hash(KeyOf(x, g.side_x), KeyOf(y, g.side_y));
    Slot* slot = Probe(g.table, hash, true);
    if (slot->head < 0) {
        slot->head = n;
        ++g.used;
    } else {
        g.next[size_t(slot->tail)] = n;
    }
    slot->tail = n;
}

void NodeIndex::Sync(Grid& g) {
    for (size_t n = g.next.size(); n < nodes_.size(); ++n)
        Insert(g, int32_t(n));
}

NodeIndex::Grid& NodeIndex::GridFor(double tx, double ty) {
    // Queries come in runs of a few tolerances (a slab's rows).
    for (const Recent& r : recent_)
        if (r.grid < grids_.size() && r.tx == tx && r.ty == ty) return grids_[r.grid];
    // The smallest power of two above twice the tolerance: 2t = m 2^e, m < 1.
    int ex = 0, ey = 0;
    std::frexp(2 * tx, &ex);
    std::frexp(2 * ty, &ey);
    // A grid serves the queries whose cells it holds at their size or twice
    // it, so that the few tolerances of a slab (and of slabs alike) share one.
    size_t g = 0;
    while (g < grids_.size() && !(grids_[g].ex >= ex && grids_[g].ex <= ex + 1 &&
                                  grids_[g].ey >= ey && grids_[g].ey <= ey + 1))
        ++g;
    if (g == grids_.size()) {
        // Each grid holds every node: a few at most, the one used longest ago
        // makes room.
        if (grids_.size() < kMaxGrids) {
            grids_.emplace_back();
        } else {
            g = size_t(std::min_element(
                           grids_.begin(), grids_.end(),
                           [](const Grid& a, const Grid& b) { return a.used_at < b.used_at; }) -
                       grids_.begin());
            grids_[g] = Grid();
            for (Recent& r : recent_)
                r.grid = kMaxGrids;
        }
        Grid& n = grids_[g];
        n.ex = ex + 1;
        n.ey = ey + 1;
        n.side_x = std::ldexp(1.0, n.ex);
        n.side_y = std::ldexp(1.0, n.ey);
        size_t slots = 16;
        while (slots < 2 * expected_)
            slots *= 2;
        n.table.resize(slots);
        n.next.reserve(expected_);
    }
    grids_[g].used_at = ++clock_;
    recent_[clock_ % kRecent] = Recent{tx, ty, g};
    return grids_[g];
}

int32_t NodeIndex::Find(double x, double y, double tx, double ty) {
    // A box that is empty (or NaN) holds nothing; a point off the number line
    // is nowhere near a node.
    if (!(tx > 0) || !(ty > 0) || !std::isfinite(x) || !std::isfinite(y)) return -1;
    if (!std::isfinite(2 * tx) || !std::isfinite(2 * ty)) {
        // No cell is that wide: the plain scan.
        for (size_t z = 0; z < nodes_.size(); ++z) {
            ++visits_;
            if (std::fabs(x - nodes_[z][0]) < tx && std::fabs(y - nodes_[z][1]) < ty)
                return int32_t(z);
        }
        return -1;
    }
    Grid& g = GridFor(tx, ty);
    Sync(g);
    Key kx[kMaxSpan], ky[kMaxSpan];
    const int nx = Span(x, tx, g.side_x, kx), ny = Span(y, ty, g.side_y, ky);
    int32_t best = -1;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const uint64_t hash = Hash(kx[i], ky[j]);
            const Slot* slot = Probe(g.table, hash, false);
            if (!slot) continue;
            // Each cell lists its nodes in ascending order: its first match is
            // its lowest, and nodes above the best so far cannot win.
            for (int32_t z = slot->head; z >= 0 && (best < 0 || z < best); z = g.next[size_t(z)]) {
                ++visits_;
                if (std::fabs(x - nodes_[size_t(z)][0]) < tx &&
                    std::fabs(y - nodes_[size_t(z)][1]) < ty) {
                    best = z;
                    break;
                }
            }
        }
    return best;
}
