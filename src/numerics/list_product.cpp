#include "numerics/list_product.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// The largest element the grouped form looks for (nodes per element).
constexpr int max_nodes_per_element = 16;

// Kinds of slot: the first slot of a node summed by its band (its rows start
// from +0), a later one (its rows go on from what the band left), or a slot
// of a node summed on its own (the band skips it).
constexpr uint8_t slot_first = 1;
constexpr uint8_t slot_next = 2;
constexpr uint8_t slot_shared = 0;

// Part t of `team` parts of `count` items of work whose cumulative weight
// before item k is begin[k] (non-decreasing, begin[count] the total):
// [first, last), contiguous, about equal in weight.
void share(const int32_t* begin, std::size_t count, int32_t t, int32_t team, std::size_t& first,
           std::size_t& last) {
    const int64_t total = begin[count];
    auto start_of = [&](int32_t part) -> std::size_t {
        if (part >= team) return count;
        const int64_t target = total * part / team;
        return static_cast<std::size_t>(
            std::lower_bound(begin, begin + count, target,
                             [](int32_t b, int64_t v) { return b < v; }) -
            begin);
    };
    first = start_of(t);
    last = start_of(t + 1);
}

} // namespace

void coordinate_list_product(double* __restrict y, const int32_t* __restrict mal,
                             const int32_t* __restrict mac, const double* __restrict mav,
                             const double* __restrict x, std::size_t lin, std::size_t lins) {
    std::fill(y, y + lin, 0.0);
    if (lin == 0) return; // no entry can lie in an empty matrix
    for (std::size_t j = 0; j < lins; ++j) {
        assert(mal[j] >= 0 && static_cast<std::size_t>(mal[j]) < lin);
        assert(mac[j] >= 0 && static_cast<std::size_t>(mac[j]) < lin);
        y[mal[j]] = mav[j] * x[mac[j]] + y[mal[j]];
    }
}

int32_t list_product_threads() {
#ifdef _OPENMP
    return static_cast<int32_t>(omp_get_max_threads());
#else
    return 1;
#endif
}

ListProduct::ListProduct(const int32_t* mal, const int32_t* mac, const double* mav, std::size_t lin,
                         std::size_t lins, int32_t threads)
    : mal_(mal), mac_(mac), mav_(mav), lin_(lin), lins_(lins), lane_copy_(processor_lane_copy()) {
    if (threads <= 0) threads = lins >= threaded_entries ? list_product_threads() : 1;
    group(std::max(1, threads));
}

bool ListProduct::use_lane_copy(LaneCopy copy) {
    if (!lane_copy_runs(copy)) return false;
    lane_copy_ = copy;
    return true;
}

std::size_t ListProduct::extra_bytes() const {
    return sizeof(int32_t) *
               (slot_dof_.capacity() + shared_node_.capacity() + shared_begin_.capacity() +
                shared_slot_.capacity() + node_band_.capacity()) +
           slot_kind_.capacity() + sizeof(BandNodes) * band_nodes_.capacity() +
           sizeof(double) * lane_sums_.capacity();
}

bool ListProduct::group(int32_t bands) {
    if (lin_ < 3 || lins_ == 0) return false;
    for (int n = 1; n <= max_nodes_per_element; ++n) {
        const std::size_t chunk = 9 * static_cast<std::size_t>(n); // one slot's entries
        const std::size_t block = chunk * n;                       // one element's entries
        if (lins_ % block != 0) continue;
        const std::size_t elements = lins_ / block;
        // Whether element e's block has the shape of the header: first
        // unknowns R[a] of whole nodes inside the matrix, rows R[a] + p,
        // columns R[b] + q.
        auto block_fits = [&](std::size_t e) {
            const std::size_t base = e * block;
            int32_t R[max_nodes_per_element];
            for (int a = 0; a < n; ++a) {
                R[a] = mal_[base + a * chunk];
                if (R[a] < 0 || R[a] % 3 != 0 || static_cast<std::size_t>(R[a]) + 2 >= lin_)
                    return false;
            }
            std::size_t j = base;
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q, ++j)
                            if (mal_[j] != R[a] + p || mac_[j] != R[b] + q) return false;
            return true;
        };
        if (!block_fits(0)) continue;
        int fits = 1;
        const int64_t count = static_cast<int64_t>(elements);
#pragma omp parallel for reduction(min : fits) if (bands > 1)
        for (int64_t e = 1; e < count; ++e)
            if (fits && !block_fits(static_cast<std::size_t>(e))) fits = 0;
        if (!fits) continue;

        nodes_per_element_ = n;
        elements_ = elements;
        bands_ =
            static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(bands), elements));
        const std::size_t slots = elements * n;
        const std::size_t nodes = lin_ / 3;
        slot_dof_.resize(slots);
        for (std::size_t s = 0; s < slots; ++s)
            slot_dof_[s] = mal_[s * chunk];

        // The bands each node's slots lie in; a node in none or in more
        // than one is summed on its own.
        std::vector<int32_t> first_band(nodes, -1), last_band(nodes, -1), slot_count(nodes, 0);
        for (int32_t band = 0; band < bands_; ++band)
            for (std::size_t s = band_first(band) * n; s < band_first(band + 1) * n; ++s) {
                const std::size_t k = static_cast<std::size_t>(slot_dof_[s]) / 3;
                if (first_band[k] < 0) first_band[k] = band;
                last_band[k] = band;
                ++slot_count[k];
            }
        std::vector<int32_t> shared_index(nodes, -1);
        shared_begin_.assign(1, 0);
        for (std::size_t k = 0; k < nodes; ++k)
            if (first_band[k] < 0 || first_band[k] != last_band[k]) {
                shared_index[k] = static_cast<int32_t>(shared_node_.size());
                shared_node_.push_back(static_cast<int32_t>(k));
                shared_begin_.push_back(shared_begin_.back() + slot_count[k]);
            }
        // The span of each band's own nodes, and where its lanes' sums go.
        band_nodes_.assign(static_cast<std::size_t>(bands_), BandNodes{});
        node_band_.assign(nodes, -1);
        std::size_t spans = 0;
        for (int32_t band = 0; band < bands_; ++band) {
            BandNodes& b = band_nodes_[static_cast<std::size_t>(band)];
            int32_t lo = INT32_MAX, hi = 0;
            for (std::size_t s = band_first(band) * n; s < band_first(band + 1) * n; ++s) {
                const int32_t k = slot_dof_[s] / 3;
                if (shared_index[static_cast<std::size_t>(k)] >= 0) continue;
                node_band_[static_cast<std::size_t>(k)] = band;
                lo = std::min(lo, k);
                hi = std::max(hi, k + 1);
            }
            b.offset = 3 * lanes * spans;
            if (lo < hi) {
                b.lo = lo;
                b.hi = hi;
                spans += static_cast<std::size_t>(hi - lo);
            }
        }
        // With a band's own nodes scattered over the numbering, the bands'
        // sums would take more room than the vectors: the lanes then go
        // straight to the vectors.
        lane_sums_size_ = spans <= 2 * nodes ? 3 * lanes * spans : 0;

        slot_kind_.resize(slots);
        shared_slot_.resize(static_cast<std::size_t>(shared_begin_.back()));
        std::vector<int32_t> next(shared_begin_.begin(), shared_begin_.end() - 1);
        std::vector<char> seen(nodes, 0);
        for (std::size_t s = 0; s < slots; ++s) { // ascending: list order within each node
            const std::size_t k = static_cast<std::size_t>(slot_dof_[s]) / 3;
            if (shared_index[k] >= 0) {
                slot_kind_[s] = slot_shared;
                shared_slot_[static_cast<std::size_t>(
                    next[static_cast<std::size_t>(shared_index[k])]++)] = static_cast<int32_t>(s);
            } else {
                slot_kind_[s] = seen[k] ? slot_next : slot_first;
                seen[k] = 1;
            }
        }
        return true;
    }
    return false;
}

std::size_t ListProduct::band_first(int32_t band) const {
    return elements_ * static_cast<std::size_t>(band) / static_cast<std::size_t>(bands_);
}

namespace {

// The three rows of slot s for one vector: the products of each row added in
// list order to its running sum acc[p].
template <int N>
inline void add_slot(const int32_t* slot_dof, const double* values, std::size_t n_rt, std::size_t s,
                     const double* x, double* acc) {
    const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : n_rt;
    const int32_t* dof = slot_dof + s / n * n; // the element's R[0 .. n)
    const double* v = values + s * 9 * n;
    for (std::size_t b = 0; b < n; ++b, v += 9) {
        const double* xc = x + static_cast<std::size_t>(dof[b]);
        for (int q = 0; q < 3; ++q) {
            acc[0] = v[q] * xc[q] + acc[0];
            acc[1] = v[3 + q] * xc[q] + acc[1];
            acc[2] = v[6 + q] * xc[q] + acc[2];
        }
    }
}

// The same for ListProduct::lanes vectors at once, lane l holding vector
// x[l]: each lane summed on its own in the same order as one vector alone.
static_assert(lane_count == 4, "the lanes are gathered four at a time");

template <int N>
inline void add_slot(const int32_t* slot_dof, const double* values, std::size_t n_rt, std::size_t s,
                     const double* const* x, Lanes& a0, Lanes& a1, Lanes& a2) {
    const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : n_rt;
    const int32_t* dof = slot_dof + s / n * n;
    const double* v = values + s * 9 * n;
    const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
    for (std::size_t b = 0; b < n; ++b, v += 9) {
        const std::size_t col = static_cast<std::size_t>(dof[b]);
        for (std::size_t q = 0; q < 3; ++q) {
            const Lanes xv = {x0[col + q], x1[col + q], x2[col + q], x3[col + q]};
            a0 = v[q] * xv + a0;
            a1 = v[3 + q] * xv + a1;
            a2 = v[6 + q] * xv + a2;
        }
    }
}

inline void store_rows(double* const* y, std::size_t row, const Lanes& a0, const Lanes& a1,
                       const Lanes& a2) {
    for (std::size_t l = 0; l < lane_count; ++l) {
        y[l][row] = a0[l];
        y[l][row + 1] = a1[l];
        y[l][row + 2] = a2[l];
    }
}

// Doubles of each vector that one Acc covers: 1 (Acc = double, one vector)
// or lanes (Acc = Lanes, one vector per lane).
template <class Acc> constexpr std::size_t width = sizeof(Acc) / sizeof(double);

// Rows row .. row + 2 of one vector from slot s: from +0 (as the reference
// starts) for a node's first slot, else from the sums left in y.
template <int N>
inline void band_slot(const int32_t* slot_dof, const double* values, std::size_t n, std::size_t s,
                      bool first, std::size_t row, double* y, const double* x) {
    double acc[3] = {};
    double* at = y + row;
    if (!first)
        for (int p = 0; p < 3; ++p)
            acc[p] = at[p];
    add_slot<N>(slot_dof, values, n, s, x, acc);
    for (int p = 0; p < 3; ++p)
        at[p] = acc[p];
}

// Rows row .. row + 2 summed over `count` slots.
template <int N, class Acc>
inline void node_slots(const int32_t* slot_dof, const double* values, std::size_t n,
                       const int32_t* slots, int32_t count, std::size_t row, double* const* y,
                       const double* const* x) {
    if constexpr (std::is_same_v<Acc, Lanes>) {
        Lanes a0 = {}, a1 = {}, a2 = {};
        for (int32_t j = 0; j < count; ++j)
            add_slot<N>(slot_dof, values, n, static_cast<std::size_t>(slots[j]), x, a0, a1, a2);
        store_rows(y, row, a0, a1, a2);
    } else {
        double acc[3] = {};
        for (int32_t j = 0; j < count; ++j)
            add_slot<N>(slot_dof, values, n, static_cast<std::size_t>(slots[j]), x[0], acc);
        for (int p = 0; p < 3; ++p)
            y[0][row + p] = acc[p];
    }
}

// What the units of one product read and write.
struct Pass {
    const int32_t* slot_dof;
    const uint8_t* kind;
    const double* values;
    std::size_t n; // nodes per element
    double* const* y;
    const double* const* x;
    std::size_t count;
    LaneCopy copy; // the copy of the lane kernels that runs
};

// A unit: the slots [first, last) of a band, or the nodes [first, last) of
// the shared ones (shared: their slots and where each node's begin).
struct Unit {
    bool band;
    std::size_t first, last;
    const int32_t* shared_node;
    const int32_t* shared_begin;
    const int32_t* shared_slot;
    // A band of lanes: its number, the span of its own nodes, the band of
    // each node, and room for its sums (or none: straight to the vectors).
    int32_t band_index = 0;
    int32_t node_lo = 0, node_hi = 0;
    const int32_t* node_band = nullptr;
    double* sums = nullptr;
};

// The slots of element e that its band sums, for the lanes' vectors x[0 ..
// lanes): the element's unknowns gathered into lanes once, for all its
// slots. Each row goes on from +0 for a node's first slot, else from its sum
// so far: in y (InLanes false), or in the band's sums in lanes, row
// `first_row` + i at sums[lanes i .. lanes i + lanes), a lane per vector.
template <int N, bool InLanes>
__attribute__((always_inline)) inline void
band_element(const Pass& p, std::size_t n_rt, std::size_t e, double* const* y, double* sums,
             std::size_t first_row, const double* const* x) {
    const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : n_rt;
    const int32_t* dof = p.slot_dof + e * n;
    Lanes xv[3 * (N > 0 ? N : max_nodes_per_element)] = {};
    const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
    for (std::size_t b = 0; b < n; ++b) {
        const std::size_t col = static_cast<std::size_t>(dof[b]);
        for (std::size_t q = 0; q < 3; ++q)
            xv[3 * b + q] = Lanes{x0[col + q], x1[col + q], x2[col + q], x3[col + q]};
    }
    for (std::size_t a = 0; a < n; ++a) {
        const std::size_t s = e * n + a;
        if (p.kind[s] == slot_shared) continue;
        const std::size_t row = static_cast<std::size_t>(dof[a]);
        LanesAt* at = nullptr;
        if constexpr (InLanes)
            at = reinterpret_cast<LanesAt*>(sums + lane_count * (row - first_row));
        Lanes a0 = {}, a1 = {}, a2 = {};
        if (p.kind[s] != slot_first) {
            if constexpr (InLanes) {
                a0 = at[0];
                a1 = at[1];
                a2 = at[2];
            } else {
                a0 = Lanes{y[0][row], y[1][row], y[2][row], y[3][row]};
                a1 = Lanes{y[0][row + 1], y[1][row + 1], y[2][row + 1], y[3][row + 1]};
                a2 = Lanes{y[0][row + 2], y[1][row + 2], y[2][row + 2], y[3][row + 2]};
            }
        }
        const double* v = p.values + s * 9 * n;
        for (std::size_t b = 0; b < n; ++b, v += 9)
            for (std::size_t q = 0; q < 3; ++q) {
                const Lanes xq = xv[3 * b + q];
                a0 = v[q] * xq + a0;
                a1 = v[3 + q] * xq + a1;
                a2 = v[6 + q] * xq + a2;
            }
        if constexpr (InLanes) {
            at[0] = a0;
            at[1] = a1;
            at[2] = a2;
        } else {
            store_rows(y, row, a0, a1, a2);
        }
    }
}

template <int N, class Acc>
__attribute__((always_inline)) inline void unit_pass(const Pass& p, const Unit& u) {
    const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : p.n;
    if (u.band) {
        // Elements in list order, a row's sum carried in y from slot to slot
        // (the node's slots all lie in the band).
        if constexpr (std::is_same_v<Acc, Lanes>) {
            if (!u.sums) {
                for (std::size_t e = u.first / n; e < u.last / n; ++e)
                    for (std::size_t r = 0; r < p.count; r += lane_count)
                        band_element<N, false>(p, n, e, p.y + r, nullptr, 0, p.x + r);
                return;
            }
            // The sums in lanes, side by side, then each vector's own rows
            // out of them.
            const std::size_t first_row = 3 * static_cast<std::size_t>(u.node_lo);
            for (std::size_t r = 0; r < p.count; r += lane_count) {
                for (std::size_t e = u.first / n; e < u.last / n; ++e)
                    band_element<N, true>(p, n, e, nullptr, u.sums, first_row, p.x + r);
                for (int32_t k = u.node_lo; k < u.node_hi; ++k) {
                    if (u.node_band[k] != u.band_index) continue;
                    const std::size_t row = 3 * static_cast<std::size_t>(k);
                    const double* from = u.sums + lane_count * (row - first_row);
                    for (std::size_t q = 0; q < 3; ++q)
                        for (std::size_t l = 0; l < lane_count; ++l)
                            p.y[r + l][row + q] = from[lane_count * q + l];
                }
            }
        } else {
            for (std::size_t s = u.first; s < u.last; ++s) {
                if (p.kind[s] == slot_shared) continue;
                const std::size_t row = static_cast<std::size_t>(p.slot_dof[s]);
                const bool first = p.kind[s] == slot_first;
                for (std::size_t r = 0; r < p.count; ++r)
                    band_slot<N>(p.slot_dof, p.values, n, s, first, row, p.y[r], p.x[r]);
            }
        }
        return;
    }
    for (std::size_t i = u.first; i < u.last; ++i) {
        const std::size_t row = 3 * static_cast<std::size_t>(u.shared_node[i]);
        const int32_t* slots = u.shared_slot + u.shared_begin[i];
        const int32_t slot_count = u.shared_begin[i + 1] - u.shared_begin[i];
        for (std::size_t r = 0; r < p.count; r += width<Acc>)
            node_slots<N, Acc>(p.slot_dof, p.values, n, slots, slot_count, row, p.y + r, p.x + r);
    }
}

// Groups of lanes go through the copy of the product's choice: the widest
// vector unit the processor has, unless a test asked for the portable copy
// (numerics/lanes.h).
template <int N> void portable_lane_unit(const Pass& p, const Unit& u) {
    unit_pass<N, Lanes>(p, u);
}
#ifdef LANE_AVX2
template <int N> LANE_AVX2 void avx2_lane_unit(const Pass& p, const Unit& u) {
    unit_pass<N, Lanes>(p, u);
}
#endif

template <int N, class Acc> void run_unit(const Pass& p, const Unit& u) {
    if constexpr (std::is_same_v<Acc, Lanes>) {
#ifdef LANE_AVX2
        if (p.copy == LaneCopy::avx2) {
            avx2_lane_unit<N>(p, u);
            return;
        }
#endif
        portable_lane_unit<N>(p, u);
    } else {
        unit_pass<N, Acc>(p, u);
    }
}

} // namespace

template <int N, class Acc>
void ListProduct::grouped_apply(double* const* y, const double* const* x, std::size_t count,
                                ThreadTeam& team) const {
    const Pass pass{slot_dof_.data(),
                    slot_kind_.data(),
                    mav_,
                    static_cast<std::size_t>(nodes_per_element_),
                    y,
                    x,
                    count,
                    lane_copy_};
    const std::size_t n = pass.n;
    // Units 0 .. bands_ - 1: the bands. Units bands_ .. 2 bands_ - 1: as many
    // parts of the nodes where bands meet (and of the nodes of no slot, rows
    // of 0), each summed slot by slot.
    team.each(2 * bands_, [&](int32_t unit) {
        Unit u{unit < bands_, 0, 0, shared_node_.data(), shared_begin_.data(), shared_slot_.data()};
        if (u.band) {
            u.first = band_first(unit) * n;
            u.last = band_first(unit + 1) * n;
            if (std::is_same_v<Acc, Lanes> && !lane_sums_.empty()) {
                const BandNodes& b = band_nodes_[static_cast<std::size_t>(unit)];
                u.band_index = unit;
                u.node_lo = b.lo;
                u.node_hi = b.hi;
                u.node_band = node_band_.data();
                u.sums = lane_sums_.data() + b.offset;
            }
        } else {
            share(shared_begin_.data(), shared_node_.size(), unit - bands_, bands_, u.first,
                  u.last);
        }
        run_unit<N, Acc>(pass, u);
    });
    // Unknowns past the last whole node lie in no slot.
    for (std::size_t r = 0; r < count; ++r)
        std::fill(y[r] + 3 * (lin_ / 3), y[r] + lin_, 0.0);
}

template <class Acc>
void ListProduct::dispatch(double* const* y, const double* const* x, std::size_t count,
                           ThreadTeam* team) const {
    if (!team) {
        ThreadTeam::run(bands_, [&](ThreadTeam& own) { dispatch<Acc>(y, x, count, &own); });
        return;
    }
    switch (nodes_per_element_) {
    case 4:
        grouped_apply<4, Acc>(y, x, count, *team);
        break;
    case 8:
        grouped_apply<8, Acc>(y, x, count, *team);
        break;
    default:
        grouped_apply<0, Acc>(y, x, count, *team);
        break;
    }
}

void ListProduct::apply(double* const* y, const double* const* x, std::size_t count,
                        ThreadTeam* team) const {
    if (nodes_per_element_ == 0) {
        for (std::size_t r = 0; r < count; ++r)
            coordinate_list_product(y[r], mal_, mac_, mav_, x[r], lin_, lins_);
        return;
    }
    dispatch<double>(y, x, count, team);
}

void ListProduct::apply_lanes(double* const* y, const double* const* x, std::size_t groups,
                              ThreadTeam* team) const {
    if (nodes_per_element_ == 0) {
        apply(y, x, lanes * groups, team);
        return;
    }
    // Room for the bands' sums in lanes, made on the first product in lanes
    // (by the caller's thread, before any unit runs).
    if (lane_sums_.size() != lane_sums_size_) lane_sums_.assign(lane_sums_size_, 0.0);
    dispatch<Lanes>(y, x, lanes * groups, team);
}
