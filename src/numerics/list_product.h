// Products of the coordinate-list matrix with vectors.
//
// The reference is the pass of MULTVS: Y := 0, then for every entry j in list
// order Y[MAL[j]] := MAV[j] * X[MAC[j]] + Y[MAL[j]]. Each row of Y is thus a
// sum of its own entries' products in list order, from +0; nothing else fixes
// its bits. The solver's product keeps exactly that order for every row, but
// reads each value once with no row and column numbers beside it, and splits
// the rows over threads.
//
// The plate stiffness list is made of element blocks: element e with n nodes
// owns the 9n^2 entries from e 9n^2 on, entry e 9n^2 + a 9n + b 9 + p 3 + q
// holding row R[a] + p and column R[b] + q, R[a] being 3 x (element node a).
// So slot s = e n + a, the 9n consecutive entries from s 9n on, holds rows
// R[a] .. R[a] + 2 of node R[a] / 3, each with its 3n columns in list order,
// and a node's rows get their entries slot by slot in ascending slot order.
// The grouped form keeps R[a] and one byte per slot and reads the values in
// place: no copy of the list, about 5 bytes a slot against the list's 144n.
//
// The elements are cut into one band of consecutive elements per thread. A
// node whose slots all lie in one band is summed by the thread that takes
// the band, streaming its elements in list order and carrying each row's
// sum slot after slot. A node with slots in several bands (the nodes where
// bands meet, a few per cent) is summed on its own, slot by slot in
// ascending order. Every row thus has one writer, and no band or part waits
// for another; on one thread the whole product is one pass in list order.
//
// Several vectors go through the list in groups of four, side by side in
// the processor's vector unit, each lane still summed as its vector alone;
// a band gathers an element's unknowns of the four vectors once, for all
// the element's slots, and keeps its rows' sums side by side in lanes until
// its last element, when each vector gets its own.
//
// A list of any other shape (checked entry by entry when the form is built)
// is multiplied by the reference pass, on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "numerics/lanes.h"
#include "numerics/thread_team.h"

// y := K x by the reference pass over the list (mal, mac, mav) of `lins`
// entries; y and x hold `lin` entries and must not overlap.
void coordinate_list_product(double* y, const int32_t* mal, const int32_t* mac, const double* mav,
                             const double* x, std::size_t lin, std::size_t lins);

// Threads a product may use (the OpenMP team size; 1 without OpenMP).
int32_t list_product_threads();

// The solver's product: y := K x for one or several vectors at once, bit for
// bit the reference pass for each of them.
class ListProduct {
  public:
    // Lists shorter than this many entries are multiplied on one thread: a
    // team costs more than it saves there.
    static constexpr std::size_t threaded_entries = 1u << 16;

    // Looks at the list once; keeps pointers to it, so the list must outlive
    // this object and must not change meanwhile. `threads`: the threads the
    // product is cut for (its bands); 0 takes list_product_threads() for a
    // list of threaded_entries or more, and 1 for a shorter one.
    ListProduct(const int32_t* mal, const int32_t* mac, const double* mav, std::size_t lin,
                std::size_t lins, int32_t threads = 0);

    // True when the list has the element-block form and is read by slots.
    bool grouped() const { return nodes_per_element_ > 0; }
    int32_t nodes_per_element() const { return nodes_per_element_; }
    // Bands of elements, one per thread (1 when not grouped).
    int32_t bands() const { return bands_; }
    // Bytes held besides the list.
    std::size_t extra_bytes() const;

    // y[r] := K x[r] for r < count, one vector after another in one pass over
    // the list; every y[r] and x[r] holds `lin` entries, and no y[r] overlaps
    // any x[s] or another y. On the threads of `team` (a team of bands()
    // threads held by the caller for many products), or of a team of its own.
    void apply(double* const* y, const double* const* x, std::size_t count,
               ThreadTeam* team = nullptr) const;
    void apply(double* y, const double* x, ThreadTeam* team = nullptr) const {
        apply(&y, &x, 1, team);
    }

    // The same for groups of `lanes` vectors, y[lanes g + l] := K x[lanes g +
    // l] for every group g < groups: the vectors of a group go through the
    // processor's vector unit side by side, each summed as alone.
    static constexpr std::size_t lanes = lane_count;
    void apply_lanes(double* const* y, const double* const* x, std::size_t groups,
                     ThreadTeam* team = nullptr) const;

    // The compiled copy of the lane kernels that apply_lanes runs: the
    // processor's (processor_lane_copy()) from construction on. Another copy
    // is taken only where the processor runs it (false, and no change,
    // elsewhere): tests run the portable copy that processors without AVX2
    // run.
    bool use_lane_copy(LaneCopy copy);
    LaneCopy lane_copy() const { return lane_copy_; }

  private:
    bool group(int32_t bands);                  // false when the list has another shape
    std::size_t band_first(int32_t band) const; // first element of a band (bands_: the end)
    template <class Acc>
    void dispatch(double* const* y, const double* const* x, std::size_t count,
                  ThreadTeam* team) const;
    template <int N, class Acc>
    void grouped_apply(double* const* y, const double* const* x, std::size_t count,
                       ThreadTeam& team) const;

    const int32_t* mal_;
    const int32_t* mac_;
    const double* mav_;
    std::size_t lin_, lins_;
    int32_t nodes_per_element_ = 0;
    int32_t bands_ = 1;
    std::size_t elements_ = 0;
    std::vector<int32_t> slot_dof_;     // slot s = e n + a: R[a] of element e
    std::vector<uint8_t> slot_kind_;    // slot_first, slot_next or slot_shared
    std::vector<int32_t> shared_node_;  // nodes summed on their own, ascending
    std::vector<int32_t> shared_begin_; // shared_node_[i]'s slots: shared_slot_[[i] .. [i + 1])
    std::vector<int32_t> shared_slot_;  // ascending within each node
    // A band's own nodes (not summed on their own) lie in [lo, hi); its sums
    // in lanes, a node's three rows of `lanes` doubles each, from
    // lane_sums_[offset] on.
    struct BandNodes {
        int32_t lo = 0, hi = 0;
        std::size_t offset = 0;
    };
    std::vector<BandNodes> band_nodes_;
    std::vector<int32_t> node_band_; // the band that sums each node, or -1
    std::size_t lane_sums_size_ = 0; // 0: the lanes go straight to the vectors
    mutable std::vector<double> lane_sums_;
    LaneCopy lane_copy_;
};
