/*
 * Sizes and zeroes the per-node result arrays of a PlateResults, then splits the solution RES into
 * them. nodal_unknowns writes DZ, RX and RY by index, so size_nodal_results must run first with
 * the same NNOS.
 */
#include "results/plate_results.h"

#include <cstddef>

void size_nodal_results(PlateResults& r, int32_t NNOS) {
    // A negative NNOS sizes every array empty.
    const int32_t nodes = NNOS > 0 ? NNOS : 0;
    struct Sized {
        TVetorE* array;
        int32_t per_node;
    };
    for (Sized s : {Sized{&r.DZ, 1}, Sized{&r.RX, 1}, Sized{&r.RY, 1}, Sized{&r.VMT, 3},
                    Sized{&r.VQT, 2}, Sized{&r.VQTD, 2}, Sized{&r.VKT, 3}, Sized{&r.VGT, 2}}) {
        TVetorE().swap(*s.array); // the previous run's arrays go first
        s.array->resize(static_cast<std::size_t>(s.per_node) * nodes);
        ZERAVETORE(*s.array, s.per_node * nodes);
    }
}

void nodal_unknowns(PlateResults& r, int32_t NNOS) {
    for (int32_t n = 0; n < NNOS; ++n) {
        // RES must hold at least 3 NNOS entries.
        r.DZ[n] = r.RES[3 * static_cast<std::size_t>(n)];
        r.RX[n] = r.RES[3 * static_cast<std::size_t>(n) + 1];
        r.RY[n] = r.RES[3 * static_cast<std::size_t>(n) + 2];
    }
}
