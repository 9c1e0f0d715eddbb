// The plate model of one project: the mesh that the mesh generator makes of
// the slabs table, the data of every element, and the pieces of the linear
// system that the analysis steps fill in turn. The main window owns one and
// hands it to each step; every array is sized by the step that fills it and
// replaced by the next run. Units are the model's own consistent units.
#pragma once

#include <cstdint>

#include "fem/kernel/element.h"
#include "numerics/Funcoes.h"

struct PlateModel {
    // ------------------------------------------------ the mesh
    TMatriz NOS;   // NNOS rows of (x, y)
    TMatrizI ELEM; // NELEM rows of 4 or 8 node numbers, element node order
    TVetorE H;     // thickness per element
    int32_t NNOS = 0;
    int32_t NELEM = 0;
    // Results belong to the mesh they were computed on. MESHVERSION advances with
    // every generation of the mesh from a changed slab table, element order, "Novo"
    // or "Abrir" (the regeneration that ends a result display puts it back); it
    // never goes back to an earlier value, so a stamp of an old mesh never matches.
    int64_t MESHVERSION = 0;

    // ------------------------------------------------ per element
    TVetorE E;  // Young's modulus
    TVetorE NI; // Poisson's ratio

    // ------------------------------------------------ element set-up of the run
    double KAPPA = shear_correction_factor;
    double PRECISAO = 0; // conjugate-gradient tolerance
    int32_t NGAUSS1 = 0, NGAUSS2 = 0;
    TVetorE GAUSS1, GAUSS2, WGAUSS1, WGAUSS2;

    // ------------------------------------------------ the linear system
    // The stiffness coordinate list: one (row, column, value) per entry of every
    // element matrix, unassembled (layout in fem/analysis.h).
    CoordIndices KTL;
    CoordIndices KTC;
    CoordValues KTV;
    int32_t NNULL = 0;
    TVetorE PZ; // right-hand side, 3 NNOS: per node n, 3n w, 3n+1 rotation x, 3n+2 rotation y
};
