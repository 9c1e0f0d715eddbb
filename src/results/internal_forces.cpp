/*
 * Averages plate element results at the nodes. element_internal_forces takes each element's nodal
 * displacements, has the kernel compute five strains and five forces per element node, optionally
 * writes them and passes each node's row to add_node_contribution. That adds them to per-node sums
 * (three curvature and moment terms, two shear-strain and shear terms) and counts the visits in
 * NodalCounts; a transverse shear whose sign disagrees with the node's running sum goes to
 * separate sums and to a (node, element) list. prepare_sign_lists sets up the lists and counts
 * before the loop; average_nodal_results, check_finite_efforts and cut_sign_lists finish after it.
 */
#include "results/internal_forces.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fem/kernel/element.h"
#include "fem/solve.h"
#include "platform/rtl.h"
#include "results/result_files.h"

namespace {

// Appends (node, element) to a sign-change list, growing it when full.
void list_append(TVetorI& nodes, TVetorI& elements, int32_t& count, int32_t m, int32_t I) {
    // count is the next free slot. Both vectors grow together to 2 * size + 16, so an empty list
    // grows to 16 entries and one of 16 grows to 48.
    const std::size_t at = static_cast<std::size_t>(count);
    if (at >= nodes.size()) {
        const std::size_t grown = 2 * nodes.size() + 16;
        nodes.resize(grown, 0);
        elements.resize(grown, 0);
    }
    nodes[at] = m;
    elements[at] = I;
    ++count;
}

} // namespace

void prepare_sign_lists(PlateResults& r, NodalCounts& counts, int32_t NNOS) {
    // Each list starts with NNOS zero entries, room for that many sign changes before list_append
    // grows it; a negative NNOS gives empty vectors.
    const std::size_t n = static_cast<std::size_t>(NNOS > 0 ? NNOS : 0);
    for (TVetorI* list : {&r.VNO0, &r.VELEM0, &r.VNO1, &r.VELEM1}) {
        list->clear();
        list->resize(n, 0);
    }
    for (TVetorI* count : {&counts.VMQKG, &counts.VQ0, &counts.VQ1, &counts.VQ0D, &counts.VQ1D})
        count->assign(n, 0);
    counts.W = 0;
    counts.Q = 0;
}

void add_node_contribution(PlateResults& r, NodalCounts& counts, int32_t m, int32_t I,
                           const double STRAINS[5], const double FORCES[5]) {
    const std::size_t m3 = 3 * static_cast<std::size_t>(m);
    const std::size_t m2 = 2 * static_cast<std::size_t>(m);
    for (int k = 0; k < 3; ++k)
        r.VKT[m3 + k] += STRAINS[k];
    for (int k = 0; k < 2; ++k)
        r.VGT[m2 + k] += STRAINS[3 + k];
    for (int k = 0; k < 3; ++k)
        r.VMT[m3 + k] += FORCES[k];
    counts.VMQKG[m] += 1;

    const double Qxz = FORCES[3], Qyz = FORCES[4];
    // Both counts are zero only before a node's first visit, because that visit raises both.
    if (counts.VQ0[m] == 0 && counts.VQ1[m] == 0) {
        // First visit: its signs are the node's reference.
        r.VQT[m2] += Qxz;
        r.VQT[m2 + 1] += Qyz;
        counts.VQ0[m] += 1;
        counts.VQ1[m] += 1;
        return;
    }
    // Both quotients before either sum changes. IEEE arithmetic: a zero
    // value gives a signed infinity, 0/0 a NaN (which counts as agreeing).
    const double AUX0VQT = r.VQT[m2] / Qxz;
    const double AUX1VQT = r.VQT[m2 + 1] / Qyz;
    // Example: a running sum of 2.0 and a Qxz of -1.0 give -2, so the value goes to VQTD and the
    // list. If the first value was 0, the sum stays 0 and 0/Qxz is ±0, never below 0, so every
    // later value agrees.
    if (AUX0VQT < 0) {
        r.VQTD[m2] += Qxz;
        counts.VQ0D[m] += 1;
        list_append(r.VNO0, r.VELEM0, counts.W, m, I);
    } else {
        r.VQT[m2] += Qxz;
        counts.VQ0[m] += 1;
    }
    if (AUX1VQT < 0) {
        r.VQTD[m2 + 1] += Qyz;
        counts.VQ1D[m] += 1;
        list_append(r.VNO1, r.VELEM1, counts.Q, m, I);
    } else {
        r.VQT[m2 + 1] += Qyz;
        counts.VQ1[m] += 1;
    }
}

void average_nodal_results(PlateResults& r, const NodalCounts& counts, int32_t NNOS) {
    for (int32_t m = 0; m < NNOS; ++m) {
        const std::size_t m3 = 3 * static_cast<std::size_t>(m);
        const std::size_t m2 = 2 * static_cast<std::size_t>(m);
        // A zero count divides the sums into NaN or an infinity, which check_finite_efforts then
        // reports.
        const double visits = counts.VMQKG[m];
        for (int k = 0; k < 3; ++k) {
            r.VKT[m3 + k] /= visits;
            r.VMT[m3 + k] /= visits;
        }
        for (int k = 0; k < 2; ++k)
            r.VGT[m2 + k] /= visits;
        r.VQT[m2] /= static_cast<double>(counts.VQ0[m]);
        r.VQT[m2 + 1] /= static_cast<double>(counts.VQ1[m]);
        // VQTD is divided only where some value disagreed; otherwise it keeps what was summed.
        if (counts.VQ0D[m] != 0) r.VQTD[m2] /= static_cast<double>(counts.VQ0D[m]);
        if (counts.VQ1D[m] != 0) r.VQTD[m2 + 1] /= static_cast<double>(counts.VQ1D[m]);
    }
}

void check_finite_efforts(const PlateResults& r) {
    struct Field {
        const TVetorE* values;
        std::size_t per_node;
    };
    std::size_t node = SIZE_MAX;
    for (const Field f : {Field{&r.VKT, 3}, Field{&r.VGT, 2}, Field{&r.VMT, 3}, Field{&r.VQT, 2},
                          Field{&r.VQTD, 2}}) {
        // An index equal to the size means every value is finite. Example: a bad index 7 in VMT is
        // node 2 and a bad index 3 in VGT is node 1, so node 1 is named.
        const std::size_t at = first_not_finite(*f.values);
        if (at < f.values->size()) node = std::min(node, at / f.per_node);
    }
    if (node == SIZE_MAX) return;
    throw EMathError("Os esforços do nó " + IntToStr(static_cast<long long>(node)) +
                     " não são números finitos");
}

void cut_sign_lists(PlateResults& r, const NodalCounts& counts) {
    r.VNDIS0 = counts.W;
    r.VNDIS1 = counts.Q;
    // Drops the spare zero entries left by presizing and by growth.
    r.VNO0.resize(static_cast<std::size_t>(r.VNDIS0));
    r.VELEM0.resize(static_cast<std::size_t>(r.VNDIS0));
    r.VNO1.resize(static_cast<std::size_t>(r.VNDIS1));
    r.VELEM1.resize(static_cast<std::size_t>(r.VNDIS1));
}

void element_internal_forces(PlateResults& r, NodalCounts& counts, const PlateModel& m, int n,
                             TextFile* strains_file, TextFile* forces_file) {
    // Work arrays of the whole loop; the kernel sizes STRAINS and FORCES once.
    TVetorE VW(3 * static_cast<std::size_t>(n), 0.0), COORDX, COORDY;
    TMatriz STRAINS, FORCES;
    for (int32_t I = 0; I < m.NELEM; ++I) {
        // Each element's lines follow an empty line in each file given; a null file is skipped.
        if (strains_file) strains_file->WriteLn("");
        if (forces_file) forces_file->WriteLn("");
        const TVetorI& nodes = m.ELEM[I];
        for (int J = 0; J < n; ++J) {
            const int32_t node = nodes[J];
            // Three values per element node, in ELEM[I] order: deflection DZ, then rotations RX
            // and RY.
            VW[3 * J] = r.DZ[node];
            VW[3 * J + 1] = r.RX[node];
            VW[3 * J + 2] = r.RY[node];
        }
        element_coordinates(COORDX, COORDY, m.NOS, nodes, n);
        element_node_results(STRAINS, FORCES, VW, COORDX, COORDY, n, m.E[I], m.NI[I], m.H[I],
                             m.KAPPA);
        for (int J = 0; J < n; ++J) {
            const int32_t node = nodes[J];
            if (strains_file)
                strains_file->WriteLn(element_results_line(I, node, STRAINS[J].data()));
            if (forces_file) forces_file->WriteLn(element_results_line(I, node, FORCES[J].data()));
            add_node_contribution(r, counts, node, I, STRAINS[J].data(), FORCES[J].data());
        }
    }
}
