// Influence surfaces: the pure pieces of the run, the point lookup and the
// influence-surface file. Numbers in, numbers and texts out; nothing here
// reads a control.
//
// An influence surface of an internal force at node N of element I is the
// deflection field w of the plate loaded by that element's adjoint row: the
// row over the global DOFs (3n deflection w, 3n+1 rotation about x, 3n+2
// rotation about y of node n) whose dot product with a nodal vector gives the
// element's force at N. By reciprocity w at node p is the force at N caused by
// a unit load at p.
#pragma once

#include <cstdint>
#include <string>

#include "numerics/Funcoes.h"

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

// True when the Gauss-Jordan inversion of the LIN x LIN matrix (INVERSA) would
// find it singular: the same pivoting, the same zero tests, without the box.
bool inversion_singular(TMatriz MA, int32_t LIN);

// The natural coordinates (xi, eta) of the point (x, y) in the element map of
// n nodes (Newton's method from the centre, kept in [-1, 1]); the centre when
// the map is degenerate there.
void natural_coordinates(double& CSI, double& ETA, const TVetorE& COORDX, const TVetorE& COORDY,
                         int n, double x, double y);

// -1, 0 or +1; 0 for 0 and for NaN.
int sign_of(double v);
