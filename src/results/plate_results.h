// The results of a plate analysis: the solution, the nodal unknowns and the
// nodal averages of the internal forces, with the lists of the nodes where the
// shear force changes sign. The main window owns one; every array is sized by
// the step that fills it and replaced by the next run.
#pragma once

#include <cstdint>

#include "numerics/Funcoes.h"

struct PlateResults {
    // The solution, 3 NNOS (3n w, 3n+1 rotation about x, 3n+2 rotation about y).
    // Empty after a plate analysis; an influence-surface run leaves its surface in
    // the w entries.
    TVetorE RES;

    TVetorE DZ, RX, RY;                 // per node
    TVetorE VKT, VMT;                   // 3 per node: xx, yy, xy
    TVetorE VGT, VQT, VQTD;             // 2 per node: xz, yz
    TVetorI VNO0, VELEM0, VNO1, VELEM1; // where the shear force changes sign
    int32_t VNDIS0 = 0, VNDIS1 = 0;     // entries of those lists

    // The MESHVERSION of the mesh these results were computed on (-1: none).
    int64_t PLATERESULTSVERSION = -1;
};

// Sizes and zeroes DZ, RX, RY (1 per node), VMT, VKT (3), VQT, VQTD, VGT (2) for
// NNOS nodes; the previous run's arrays are released first.
void size_nodal_results(PlateResults& r, int32_t NNOS);

// DZ, RX, RY of the NNOS nodes from the solution RES.
void nodal_unknowns(PlateResults& r, int32_t NNOS);
