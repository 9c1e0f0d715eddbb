// Influence surfaces: the adjoint rows and solves of a run, the surface file,
// the point lookup and the vehicle effort. Numbers in, numbers and texts out:
// nothing here reads a control or shows a box.
//
// An influence surface of an internal force at node N of element I is the
// deflection field w of the plate loaded by that element's adjoint row: the
// row over the global DOFs (3n deflection w, 3n+1 rotation about x, 3n+2
// rotation about y of node n) whose dot product with a nodal vector gives the
// element's force at N. By reciprocity w at node p is the force at N caused by
// a unit load at p.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fem/plate_model.h"
#include "numerics/Funcoes.h"

class EventPacer;

// The adjoint rows of one run and the stamp of the surface it leaves in RES.
struct InfluenceSurface {
    TMatriz PZADJOINT;        // adjoint rows over the 3 NNOS DOFs, later their solutions
    int32_t NRESADJOINT = 0;  // rows in use
    TVetorI adjoint_elements; // the element of each row, in row order (the file's titles)
    // RES holds a surface while it is stamped with the current MESHVERSION, covers
    // 3 NNOS entries and has its rotation entries at 0 (as only a surface run
    // leaves them). -1: no surface.
    int64_t surface_mesh_version = -1;
};

// The forces that a surface can be asked for, in the order of cmbVariavelM.
constexpr int influence_variables = 4;
extern const char* const influence_variable_texts[influence_variables];

// Adjoint rows provided at least: 4 for the 4-node mesh, 5 for the 8-node mesh
// (more when more elements hold the node, where several slabs meet).
int adjoint_row_minimum(int n);

// The elements 0 .. NELEM - 1 whose n nodes include N, ascending, each once.
// The element list of cmbElemento and the adjoint rows both come from here, so
// item k of the list always names row k - 1.
TVetorI holding_elements(const TMatrizI& ELEM, int32_t NELEM, int n, int32_t N);

// "Superficie de influência - " + the force's text + ".txt"; empty for a
// variable that is not one of the four (no typed text ever names a file).
std::string influence_file_name(int variable);
// "Nó", 12 blanks, each row's element number followed by 21 blanks, "média".
std::string influence_file_header(const TVetorI& elements);
// Node n, 2 blanks, the w entry of each of the first `rows` rows followed by 2
// blanks, then their mean (sum in row order, divided by the count); numbers in
// the 24-character form of FloatToStr24.
std::string influence_file_line(int32_t n, const TMatriz& rows, int32_t count);

// True when the point lies in the quadrilateral of the element's corners 0 to
// 3 (its sides are straight for both element orders), either orientation,
// sides and corners included. A point within rounding of a side counts as on
// it, so a point on a side shared by two skew elements is found by at least
// one of them. NaN coordinates are never inside.
bool point_in_element(const TMatriz& NOS, const TVetorI& nodes, double x, double y);

// The natural coordinates (xi, eta) of the point (x, y) in the element map of
// n nodes (Newton's method from the centre, kept in [-1, 1]); the centre when
// the map is degenerate there.
void natural_coordinates(double& CSI, double& ETA, const TVetorE& COORDX, const TVetorE& COORDY,
                         int n, double x, double y);

// -1, 0 or +1; 0 for 0 and for NaN.
int sign_of(double v);

// ------------------------------------------------------------------ the run

// PZ (3 NNOS zeros) and the adjoint rows emptied: at least adjoint_row_minimum(n)
// zero rows, none in use.
void prepare_adjoint_rows(InfluenceSurface& s, TVetorE& PZ, int32_t NNOS, int n);

// One row per element holding node N, in ascending element order, whose dot product
// with a nodal vector is that element's force `variable` (0 Mx, 1 My, 2 Qxz, 3 Qyz)
// at N: Mx, My rows 0, 1 of -(h^3/12) C B1, Qxz, Qyz rows 0, 1 of KAPPA h CS B2 at N's
// natural point, scattered from the element DOFs (3a + c) to the global DOFs
// 3 ELEM[I][a] + c. Another variable leaves the rows zero. Reads E, NI, H, KAPPA.
void fill_adjoint_rows(InfluenceSurface& s, const PlateModel& m, int n, int32_t N, int variable);

// Solves every row in use as SOLVEGRADCONJ would on its own, from the solver's
// start value, with the restrained DOFs of the supports (flags from
// restrained_unknowns) given a zero load. The rows are solved together, reading
// the list once per iteration for all of them, and each comes out bit for bit
// as its own solve would. The solver report file ends holding the last row's
// solve, as if each had written it in turn. The list must already have the
// supports imposed. Each row is replaced by its solution; RES holds the last
// and PZ the last row's load. `events` is ticked after every iteration;
// `notice` gets the line that says a solve goes on past its step test, once,
// when the first row does.
struct AdjointSolves {
    // The solver's iteration-cap line of every solve that the cap ended, in
    // row order, for the run's report.
    std::vector<std::string> capped;
    // What each row's solve went through, in row order (check_solved).
    std::vector<SolveLog> logs;
};
AdjointSolves solve_adjoint_rows(InfluenceSurface& s, PlateModel& m, TVetorE& RES,
                                 const std::vector<char>& restrained, EventPacer* events = nullptr,
                                 const std::function<void(const std::string&)>& notice = {});

// Raises EMathError when a load row in use, before the supports, holds a value
// that is not finite: the element's force at node N cannot be computed there
// (its Jacobian vanishes at the node, as on a slab of no area), so there is
// no surface, even where the supports would zero the values out.
void check_finite_load_rows(const InfluenceSurface& s, int32_t N);

// Raises EMathError when a solved row in use holds a value that is not finite
// (check_finite_solution): such a row is no surface, and its file gets no line.
void check_finite_rows(const InfluenceSurface& s, const PlateModel& m);

// The chosen surface in the w entries of RES (3 NNOS, rotations 0): item k >= 1 of
// the element list is row k - 1, item 0 the mean of the rows; another k empties RES
// (no surface).
void choose_surface(TVetorE& RES, const InfluenceSurface& s, int k, int32_t NNOS);

// True when RES holds a surface of the current mesh (see surface_mesh_version).
bool surface_current(const TVetorE& RES, const InfluenceSurface& s, const PlateModel& m);

// ------------------------------------------------------------------ point lookup

// The element whose quadrilateral holds the point (sides included; the highest
// number wins), or -1.
int32_t element_at(const PlateModel& m, double x, double y);

// The nodal field LISTAGEM at a point of element e, by the polynomial in x, y fitted
// through the element's n nodal values (n = 4 or 8); 0 for another n or an element
// that is not whole. A singular fit (a square element turned by 45 degrees, for one)
// takes the element's own shape functions at the point's natural coordinates
// instead and sets `singular`.
double field_value(const PlateModel& m, int n, int32_t e, double x, double y,
                   const TVetorE& LISTAGEM, bool& singular);

// ------------------------------------------------------------------ vehicle effort

// A wheel of the design vehicle: its centre relative to the vehicle's lower-left
// corner, and its load.
struct Wheel {
    double X = 0, Y = 0, P = 0;
};

// The design vehicle at its place, as read from the windows.
struct VehicleInput {
    std::vector<Wheel> wheels;
    double contact_area = 0; // per wheel, a square of side its square root
    double A = 0, B = 0;     // the vehicle rectangle along x and y
    double VTX = 0, VTY = 0; // the rectangle's lower-left corner
    // The distributed load around the vehicle; empty when its text is no number
    // (it is needed only when some element or cell has the effort's sign).
    std::optional<double> q;
};

// The internal force at the surface's node that the vehicle causes:
//
//   effort = T(sum over wheels of P x mean of the surface over 12 points of
//              the wheel's square footprint)
//          + q x sum over elements whose nodal sum has the sign of T of
//              (mean nodal value) x |element area|
//          - q x sum over the 10 x 5 cells of the vehicle rectangle whose
//              corner sum has that sign of (mean corner value) x cell area,
//
// where T sets a wheel term below `tolerance` to 0: the distributed load acts on
// the deck where it increases the effort, but not under the vehicle. LISTA holds
// the surface at the nodes; n is the element order (0: every point reads 0, the
// element sums take 4 corners). `singular_fit` is called at every singular fit of
// the point lookup. Empty when q is needed but not given.
std::optional<double> vehicle_effort(const PlateModel& m, int n, const TVetorE& LISTA,
                                     const VehicleInput& vehicle, double tolerance,
                                     const std::function<void()>& singular_fit);
