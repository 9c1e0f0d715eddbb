// Internal forces at the element nodes and their nodal averages.
//
// Every element is visited in ascending order and, at each of its own nodes
// in local order, its curvatures (kx, ky, kxy), shear distortions (gxz, gyz),
// moments (Mx, My, Mxy) and shear forces (Qxz, Qyz) are summed into the
// nodal arrays VKT, VGT, VMT (3, 2, 3 entries per node) and averaged over the
// elements at the node. Curvatures are means before the material law, moments
// means of each element's own moments (each with its own E, nu and h).
//
// Shear sign split: at a node the first contribution sets the reference sign;
// a later one whose quotient running-sum / value is below 0 goes to VQTD
// instead of VQT and is listed as (node, element) in VNO0/VELEM0 (Qxz) or
// VNO1/VELEM1 (Qyz). A quotient of 0, positive or NaN counts as agreeing.
// The lists grow as needed, so every opposite-sign contribution is kept.
#pragma once

#include <cstdint>

#include "fem/plate_model.h"
#include "numerics/Funcoes.h"
#include "results/plate_results.h"

class TextFile;

// Per-node counters of one run.
struct NodalCounts {
    TVetorI VMQKG;      // visits of the node: divisor of VKT, VGT, VMT
    TVetorI VQ0, VQ1;   // contributions summed into VQT[2m], VQT[2m + 1]
    TVetorI VQ0D, VQ1D; // contributions summed into VQTD[2m], VQTD[2m + 1]
    int32_t W = 0;      // entries in VNO0/VELEM0
    int32_t Q = 0;      // entries in VNO1/VELEM1
};

// Empties the four sign-change lists, gives each NNOS zero entries, and
// zeroes the counters for NNOS nodes.
void prepare_sign_lists(PlateResults& r, NodalCounts& counts, int32_t NNOS);

// Adds element I's values at node m: STRAINS = kx, ky, kxy, gxz, gyz and
// FORCES = Mx, My, Mxy, Qxz, Qyz. VKT, VGT, VMT, VQT and VQTD must be sized.
void add_node_contribution(PlateResults& r, NodalCounts& counts, int32_t m, int32_t I,
                           const double STRAINS[5], const double FORCES[5]);

// Divides the nodal sums by their counts. A node that no element holds gets
// 0/0 (NaN) in VKT, VGT, VMT and VQT; VQTD stays 0 where it has no entry.
void average_nodal_results(PlateResults& r, const NodalCounts& counts, int32_t NNOS);

// Raises EMathError when a nodal curvature, shear distortion, moment or shear
// force (VKT, VGT, VMT, VQT, VQTD) is not finite, as at a corner where an
// element's Jacobian vanishes; the text names the lowest such node.
void check_finite_efforts(const PlateResults& r);

// Sets VNDIS0, VNDIS1 and cuts the lists to them.
void cut_sign_lists(PlateResults& r, const NodalCounts& counts);

// The element loop of the element order with n nodes over the model's mesh,
// from DZ, RX, RY and the model's E, NI, H and KAPPA. When the files are given,
// each element writes an empty line to both, then per node its strains line and
// its forces line.
void element_internal_forces(PlateResults& r, NodalCounts& counts, const PlateModel& m, int n,
                             TextFile* strains_file, TextFile* forces_file);
