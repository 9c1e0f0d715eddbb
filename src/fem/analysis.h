// The steps of a plate analysis on a PlateModel, and the plain inputs they take.
// Numbers in, numbers out: the windows read their tables into these inputs, the
// main window calls the steps in order and shows what they leave.
//
// DOF numbering everywhere: node n owns 3n (deflection w), 3n+1 (rotation about
// x) and 3n+2 (rotation about y).
#pragma once

#include <cstdint>
#include <vector>

#include "fem/plate_model.h"
#include "numerics/Funcoes.h"

// ------------------------------------------------------------------ inputs
// The windows hand their rows over one at a time, as each is read: an error that
// ends the step keeps what the rows before it did.

// One row of the concentrated-loads table: force on w, moment Mx (acting on the
// rotation about y) and moment My (on the rotation about x).
struct NodalLoad {
    int32_t node = 0;
    double F = 0, Mx = 0, My = 0;
};

// One row of the distributed-loads table: a uniform load g over one element.
struct ElementLoad {
    int32_t element = 0;
    double g = 0;
};

// ------------------------------------------------------------------ steps

// Element set-up of an element order with n nodes (0: none ticked, the Gauss
// rules stay as they were): the solver tolerance, KAPPA, and 2 x 2 Gauss points
// for the 4-node element, 3 x 3 for the 8-node element, bending and shear alike.
void element_setup(PlateModel& m, double precision, int n);

// The coordinate list of NELEM elements of n nodes, NELEM 9 n^2 entries,
// fits in NNULL (32-bit).
bool stiffness_list_fits(int32_t NELEM, int n);
// Bytes that a run sizes for a model of NELEM elements of n nodes and NNOS
// nodes: the coordinate list (16 bytes an entry), the arrays per element and
// those per unknown of the load vector and the solve. The results come on top.
double run_bytes(int32_t NELEM, int32_t NNOS, int n);

// Empties KTL, KTC, KTV (their memory included) and sets NNULL to 0.
void release_stiffness_list(PlateModel& m);

// The plate stiffness as an unassembled coordinate list: every entry of every
// element matrix, zero values and both triangles included, one contiguous block
// of 9 n^2 entries per element in element order. Inside element I's block, entry
// I 9n^2 + a 9n + b 9 + p 3 + q (row node a, column node b, components p, q:
// 0 = w, 1 = theta_x, 2 = theta_y) holds KTL = 3 ELEM[I][a] + p,
// KTC = 3 ELEM[I][b] + q, KTV = KE[3a+p][3b+q]. The solver's diagonal
// preconditioner scans the list in this order. Fills the Gauss rules from
// NGAUSS1, NGAUSS2 (element_setup) and reads E, NI, H and KAPPA.
void build_stiffness_list(PlateModel& m, int n);

// The right-hand side PZ (3 NNOS): sized and zeroed by start_load_vector, then
// the concentrated loads are assigned, a later row for the same node replacing
// all three values of an earlier one; the consistent shares of the distributed
// loads are added to the w entries after them (start_distributed_loads sets up
// the Gauss rule of the order with n nodes). Rows naming no node or element of
// the mesh are skipped.
void start_load_vector(PlateModel& m);
void apply_point_load(PlateModel& m, const NodalLoad& load);
void start_distributed_loads(PlateModel& m, int n);
void apply_distributed_load(PlateModel& m, const ElementLoad& load, int n);

// Supports. One flag per unknown (3 NNOS), none set.
std::vector<char> free_unknowns(int32_t NNOS);
// Restrains unknown `component` (0 Dz, 1 Rx, 2 Ry) of node: its flag is set and its
// load, where PZ holds it, becomes 0. A node outside the mesh is skipped.
void restrain_unknown(PlateModel& m, std::vector<char>& restrained, int32_t node, int component);
// Every entry of a restrained unknown's row and column in the coordinate list, its
// diagonal entries included, becomes 0. No 1 goes on the diagonal: the solver
// leaves such an unknown at its start value 1e-20.
void impose_supports(PlateModel& m, const std::vector<char>& restrained);

// The lowest node of a part of the plate that the restrained unknowns leave
// free to move as a rigid body, or -1 when they hold every part. A part is a
// set of nodes joined by elements with stiffness (modulus and thickness not
// 0); a node carries w and both rotations, so two elements that share one
// node already bend together. A part moves as a body in w = a + b x + c y,
// theta_x = c, theta_y = -b (no curvature and no shear: no element's strain
// energy changes), and it is held when no such motion but a = b = c = 0
// leaves every restrained unknown of its nodes at 0. A part left free makes
// the system singular: under a load that moves it there is no solution, and
// under one that does not, none that says where the plate is. With no
// element with stiffness there is no part (the solve meets that).
int32_t node_of_part_free_to_move(const PlateModel& m, const std::vector<char>& restrained, int n);

// The number of parts (see above) of the plate's elements with stiffness.
int32_t plate_parts(const PlateModel& m, int n);

// The first unknown that PZ loads while no entry of the list gives it any
// stiffness (a node that only elements without stiffness hold), or -1. Its
// equation reads 0 = load: the system has no solution.
int64_t loaded_unknown_without_stiffness(const PlateModel& m);
