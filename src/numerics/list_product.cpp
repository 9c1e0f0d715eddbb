#include "numerics/list_product.h"

#include <algorithm>
#include <cassert>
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
    : mal_(mal), mac_(mac), mav_(mav), lin_(lin), lins_(lins) {
    if (threads <= 0) threads = lins >= threaded_entries ? list_product_threads() : 1;
    group(std::max(1, threads));
}

std::size_t ListProduct::extra_bytes() const {
    return sizeof(int32_t) * (slot_dof_.capacity() + shared_node_.capacity() +
                              shared_begin_.capacity() + shared_slot_.capacity()) +
           slot_kind_.capacity();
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

// The three rows of slot s for R vectors at once: the products of each row
// of each vector added in list order to its running sum, acc[3 r + p] for
// row p of vector r. R vectors side by side give the processor 3 R
// independent sums to overlap; each sum's own order is that of one vector.
template <int N, int R>
inline void add_slot(const int32_t* slot_dof, const double* values, std::size_t n_rt, std::size_t s,
                     const double* const* x, double* acc) {
    const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : n_rt;
    const int32_t* dof = slot_dof + s / n * n; // the element's R[0 .. n)
    const double* v = values + s * 9 * n;
    for (std::size_t b = 0; b < n; ++b, v += 9) {
        const std::size_t col = static_cast<std::size_t>(dof[b]);
        for (int q = 0; q < 3; ++q)
            for (int r = 0; r < R; ++r) {
                const double xv = x[r][col + q];
                acc[3 * r] = v[q] * xv + acc[3 * r];
                acc[3 * r + 1] = v[3 + q] * xv + acc[3 * r + 1];
                acc[3 * r + 2] = v[6 + q] * xv + acc[3 * r + 2];
            }
    }
}

// Rows row .. row + 2 of R vectors from slot s: from +0 (as the reference
// starts) for a node's first slot, else from the sums left in y.
template <int N, int R>
inline void band_slot(const int32_t* slot_dof, const double* values, std::size_t n, std::size_t s,
                      bool first, std::size_t row, double* const* y, const double* const* x) {
    double acc[3 * R];
    for (int r = 0; r < R; ++r)
        for (int p = 0; p < 3; ++p)
            acc[3 * r + p] = first ? 0.0 : y[r][row + p];
    add_slot<N, R>(slot_dof, values, n, s, x, acc);
    for (int r = 0; r < R; ++r)
        for (int p = 0; p < 3; ++p)
            y[r][row + p] = acc[3 * r + p];
}

// Rows row .. row + 2 of R vectors summed over `count` slots.
template <int N, int R>
inline void node_slots(const int32_t* slot_dof, const double* values, std::size_t n,
                       const int32_t* slots, int32_t count, std::size_t row, double* const* y,
                       const double* const* x) {
    double acc[3 * R] = {};
    for (int32_t j = 0; j < count; ++j)
        add_slot<N, R>(slot_dof, values, n, static_cast<std::size_t>(slots[j]), x, acc);
    for (int r = 0; r < R; ++r)
        for (int p = 0; p < 3; ++p)
            y[r][row + p] = acc[3 * r + p];
}

// The vectors go through the kernels four at a time (12 sums in registers):
// calls f(std::integral_constant<int, R>) for the R = min(4, left) next ones.
constexpr std::size_t vectors_at_once = 4;
template <class F> void next_vectors(std::size_t left, F&& f) {
    switch (std::min(vectors_at_once, left)) {
    case 1:
        f(std::integral_constant<int, 1>{});
        break;
    case 2:
        f(std::integral_constant<int, 2>{});
        break;
    case 3:
        f(std::integral_constant<int, 3>{});
        break;
    default:
        f(std::integral_constant<int, 4>{});
        break;
    }
}

} // namespace

template <int N>
void ListProduct::grouped_apply(double* const* y, const double* const* x, std::size_t count,
                                ThreadTeam& team) const {
    const std::size_t n =
        N > 0 ? static_cast<std::size_t>(N) : static_cast<std::size_t>(nodes_per_element_);
    const int32_t* slot_dof = slot_dof_.data();
    const uint8_t* kind = slot_kind_.data();
    const double* values = mav_;

    // Units 0 .. bands_ - 1: the bands, elements in list order, a row's sum
    // carried in y from slot to slot (the node's slots all lie in the band).
    auto band_rows = [&](int32_t band) {
        for (std::size_t s = band_first(band) * n; s < band_first(band + 1) * n; ++s) {
            if (kind[s] == slot_shared) continue;
            const std::size_t row = static_cast<std::size_t>(slot_dof[s]);
            const bool first = kind[s] == slot_first;
            for (std::size_t r = 0; r < count; r += vectors_at_once)
                next_vectors(count - r, [&](auto R) {
                    band_slot<N, R()>(slot_dof, values, n, s, first, row, y + r, x + r);
                });
        }
    };
    // Units bands_ .. 2 bands_ - 1: as many parts of the nodes where bands
    // meet (and of the nodes of no slot, rows of 0), each summed slot by slot.
    auto shared_rows = [&](int32_t part) {
        std::size_t first = 0, last = 0;
        share(shared_begin_.data(), shared_node_.size(), part, bands_, first, last);
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t row = 3 * static_cast<std::size_t>(shared_node_[i]);
            const int32_t* slots = shared_slot_.data() + shared_begin_[i];
            const int32_t slot_count = shared_begin_[i + 1] - shared_begin_[i];
            for (std::size_t r = 0; r < count; r += vectors_at_once)
                next_vectors(count - r, [&](auto R) {
                    node_slots<N, R()>(slot_dof, values, n, slots, slot_count, row, y + r, x + r);
                });
        }
    };
    team.each(2 * bands_, [&](int32_t unit) {
        if (unit < bands_)
            band_rows(unit);
        else
            shared_rows(unit - bands_);
    });
    // Unknowns past the last whole node lie in no slot.
    for (std::size_t r = 0; r < count; ++r)
        std::fill(y[r] + 3 * (lin_ / 3), y[r] + lin_, 0.0);
}

void ListProduct::apply(double* const* y, const double* const* x, std::size_t count,
                        ThreadTeam* team) const {
    if (nodes_per_element_ == 0) {
        for (std::size_t r = 0; r < count; ++r)
            coordinate_list_product(y[r], mal_, mac_, mav_, x[r], lin_, lins_);
        return;
    }
    if (!team) {
        ThreadTeam::run(bands_, [&](ThreadTeam& own) { apply(y, x, count, &own); });
        return;
    }
    switch (nodes_per_element_) {
    case 4:
        grouped_apply<4>(y, x, count, *team);
        break;
    case 8:
        grouped_apply<8>(y, x, count, *team);
        break;
    default:
        grouped_apply<0>(y, x, count, *team);
        break;
    }
}
