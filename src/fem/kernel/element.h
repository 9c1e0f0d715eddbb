// Plate element kernels: the Reissner-Mindlin 4-node element (MITC4 assumed
// shear) and the 8-node serendipity element (assumed shear tied at 2 x 3
// points per strain component). Numbers in, matrices out: nothing here reads
// a window, a table or a module-level array.
//
// Conventions shared by every routine below:
// - n is the number of element nodes, 4 or 8; m = 3n the element DOFs.
// - Local nodes: corners 0..3 counter-clockwise at (xi, eta) = (-1,-1), (1,-1),
//   (1,1), (-1,1); for n = 8 then the mid-side nodes 4 (side 0-1), 5 (1-2),
//   6 (2-3), 7 (3-0).
// - Element DOF 3a is the deflection w of local node a, 3a+1 its rotation
//   theta_x ("Rx"), 3a+2 its rotation theta_y ("Ry"); global DOF 3N+c belongs
//   to global node N.
// - Strains: kx = -d(theta_y)/dx, ky = d(theta_x)/dy,
//   kxy = d(theta_x)/dx - d(theta_y)/dy; gxz = dw/dx + theta_y,
//   gyz = dw/dy - theta_x. In the thin limit theta_x = dw/dy and
//   theta_y = -dw/dx, so kx = d2w/dx2, ky = d2w/dy2, kxy = 2 d2w/dxdy.
// - Forces: (Mx, My, Mxy) = -(h^3/12) C (kx, ky, kxy), that is
//   Mx = -D (kx + nu ky); (Qxz, Qyz) = KAPPA h G (gxz, gyz).
// - Units are the model's own consistent units (length, force, modulus).
// - Areas are integrated with |DETJ|, so an element numbered clockwise has
//   the stiffness and load shares of its counter-clockwise twin; DETJ,
//   INVJACOB, B1 and B2 themselves keep their sign.
// - Results are sized by the routine itself, except that append_stiffness and
//   add_distributed_load add to the caller's list and vector. Inputs are read
//   only; coordinate and nodal vectors hold at least n (or 3n) entries.
#pragma once

#include "numerics/Funcoes.h"

#include <cstdint>

constexpr int linear_nodes = 4;    // " Aproximação Linear"
constexpr int quadratic_nodes = 8; // " Aproximação Quadrática"

// Array sizes of the fixed-size forms below: the 8-node element, 24 DOFs.
constexpr int max_element_nodes = 8;
constexpr int max_element_dofs = 3 * max_element_nodes;

// Transverse-shear correction factor of a homogeneous plate (the value of KAPPA).
constexpr double shear_correction_factor = 5.0 / 6.0;

// Gauss points per direction of an element order, for bending, shear and
// distributed loads alike (NGAUSS1 = NGAUSS2): 2 for n = 4, 3 for n = 8.
int gauss_points(int n);

// One-dimensional Gauss-Legendre rule on [-1, 1] with NGAUSS = 2 or 3 points:
// abscissae -1/3^0.5, 1/3^0.5 with weights 1, 1; or -0.6^0.5, 0, 0.6^0.5 with
// 5/9, 8/9, 5/9. GAUSS and WGAUSS get NGAUSS entries. The product point (J, K)
// is eta = GAUSS[J], xi = GAUSS[K] with weight WGAUSS[J]*WGAUSS[K].
void gauss_rule(TVetorE& GAUSS, TVetorE& WGAUSS, int NGAUSS);

// Natural coordinates of local node a (0..7).
void node_natural(int a, double& CSI, double& ETA);

// MAA (n x n): coefficients c = MAA v of the element polynomial through the
// nodal values v, over the monomials 1, xi, eta, xi eta (n = 4) or 1, xi, eta,
// xi eta, xi^2, eta^2, xi^2 eta, xi eta^2 (n = 8). Rows monomials, columns
// local nodes; column a holds the coefficients of the shape function N_a.
void element_maa(TMatriz& MAA, int n);

// Shape functions N_a(xi, eta), a = 0..n-1 (bilinear or serendipity).
void shape_functions(TVetorE& N, int n, double CSI, double ETA);

// x and y of the element's nodes, in local node order, from the node table
// NOS (rows x, y) and the element's global node numbers.
void element_coordinates(TVetorE& COORDX, TVetorE& COORDY, const TMatriz& NOS, const TVetorI& nodes,
                         int n);

// Geometry coefficients COEFX = MAA COORDX, COEFY = MAA COORDY (n each), the
// map x(xi, eta) = sum COEFX[k] m_k(xi, eta), likewise y.
void element_coefficients(TVetorE& COEFX, TVetorE& COEFY, const TVetorE& COORDX,
                          const TVetorE& COORDY, int n);

// Constitutive matrices without thickness: C (3 x 3) = E/(1 - nu^2)
// [[1, nu, 0], [nu, 1, 0], [0, 0, (1 - nu)/2]] acting on (kx, ky, kxy), and
// CS (2 x 2) = diag(G, G), G = E/((1 + nu) 2), acting on (gxz, gyz).
// nu = 1 gives infinite or NaN entries; nothing checks it.
void element_material(TMatriz& C, TMatriz& CS, double E, double NI);

// Jacobian determinant x_xi y_eta - x_eta y_xi of the map at (CSI, ETA),
// signed: negative for a clockwise element.
double element_detj(const TVetorE& COEFX, const TVetorE& COEFY, int n, double CSI, double ETA);

// Kinematics at the natural point (CSI, ETA) from the geometry coefficients:
// DETJ = x_xi y_eta - x_eta y_xi, signed (negative for a clockwise element);
// INVJACOB (2 x 2) the inverse of [[x_xi, y_xi], [x_eta, y_eta]], signed, so
// [d/dx, d/dy] = INVJACOB [d/dxi, d/deta] also on a clockwise element;
// B1 (3 x m) rows kx, ky, kxy; B2 (2 x m) rows gxz, gyz of the assumed
// transverse shear (covariant strains tied at the MITC4 mid-side points, or
// at 2 x 3 points for n = 8, turned to Cartesian with INVJACOB at the point).
// A degenerate point (DETJ = 0) gives infinite or NaN entries.
void element_point(double& DETJ, TMatriz& INVJACOB, TMatriz& B1, TMatriz& B2, const TVetorE& COEFX,
                   const TVetorE& COEFY, int n, double CSI, double ETA);

// The whole kinematics of one element at one point: element_coefficients,
// element_material and element_point in one call.
void element_kinematics(double& DETJ, TMatriz& INVJACOB, TMatriz& B1, TMatriz& B2, TMatriz& C,
                        TMatriz& CS, const TVetorE& COORDX, const TVetorE& COORDY, int n, double E,
                        double NI, double CSI, double ETA);

// Element stiffness KE (m x m, element DOF order):
//   KE = (h^3/12) sum w_J w_K |DETJ| B1^T C B1   over rule 1 (bending)
//      + KAPPA h  sum w_J w_K |DETJ| B2^T CS B2  over rule 2 (shear),
// points visited with J (eta) outside and K (xi) inside and summed in that
// order. Units: force x length for rotation-rotation entries, force/length
// for w-w entries.
void element_stiffness(TMatriz& KE, const TVetorE& COORDX, const TVetorE& COORDY, int n, double E,
                       double NI, double h, double KAPPA, const TVetorE& GAUSS1,
                       const TVetorE& WGAUSS1, int NGAUSS1, const TVetorE& GAUSS2,
                       const TVetorE& WGAUSS2, int NGAUSS2);

// Appends the 9n^2 entries of one element stiffness to the coordinate list,
// unassembled, from position NNULL on; NNULL grows by 9n^2 and the arrays grow
// when shorter (pre-sized arrays are written in place). Inside the block the
// entries run over row node a, column node b, row component p, column
// component q (q fastest): entry NNULL + a 9n + b 9 + p 3 + q has
// KTL = 3 nodes[a] + p, KTC = 3 nodes[b] + q, KTV = KE[3a+p][3b+q].
// Called for elements 0, 1, ... in order from NNULL = 0, element I's block
// starts at I 9n^2. Zero values and both triangles are stored.
void append_stiffness(CoordIndices& KTL, CoordIndices& KTC, CoordValues& KTV, int32_t& NNULL,
                      const TMatriz& KE, const TVetorI& nodes, int n);

// ------------------------------------------------------ fixed-size forms
// The same computations on arrays of the caller's, for loops that must not
// allocate (the stiffness list is built element by element on every thread).
// Each form does the arithmetic of its TMatriz form above in the same order,
// so both give the same bits; those forms are copies of these results. Only
// the first n (3n) entries of a row count.

void element_coefficients(double COEFX[max_element_nodes], double COEFY[max_element_nodes],
                          const double* COORDX, const double* COORDY, int n);
void element_material(double C[3][3], double CS[2][2], double E, double NI);
void element_point(double& DETJ, double INVJACOB[2][2], double B1[3][max_element_dofs],
                   double B2[2][max_element_dofs], const double* COEFX, const double* COEFY, int n,
                   double CSI, double ETA);
void element_stiffness(double KE[max_element_dofs][max_element_dofs], const double* COORDX,
                       const double* COORDY, int n, double E, double NI, double h, double KAPPA,
                       const double* GAUSS1, const double* WGAUSS1, int NGAUSS1,
                       const double* GAUSS2, const double* WGAUSS2, int NGAUSS2);
// Writes element KE's 9n^2 entries, in the order of append_stiffness, to the
// block that starts at KTL, KTC, KTV.
void write_stiffness_block(int32_t* KTL, int32_t* KTC, double* KTV,
                           const double KE[max_element_dofs][max_element_dofs],
                           const int32_t* nodes, int n);

// Adds the consistent nodal forces of a uniform load g (force per area,
// positive along w) on one element to the deflection entries
// PZ[3 nodes[a]]: for each point of rule 1 (J outside, K inside) and each
// node a in order, PZ[3 nodes[a]] += w_J w_K N_a g |DETJ|.
void add_distributed_load(TVetorE& PZ, const TVetorI& nodes, const TVetorE& COORDX,
                          const TVetorE& COORDY, int n, double g, const TVetorE& GAUSS1,
                          const TVetorE& WGAUSS1, int NGAUSS1);

// Strains and internal forces of one element at its own nodes, from its nodal
// unknowns VW (m entries, element DOF order). Row J of each result belongs to
// local node J (n x 5):
//   STRAINS[J] = kx, ky, kxy (B1 VW), gxz, gyz (B2 VW);
//   FORCES[J]  = Mx, My, Mxy (C k times h^3/(-12)), Qxz, Qyz (CS g times h KAPPA).
// Moments and shear forces are per length of section.
void element_node_results(TMatriz& STRAINS, TMatriz& FORCES, const TVetorE& VW,
                          const TVetorE& COORDX, const TVetorE& COORDY, int n, double E, double NI,
                          double h, double KAPPA);

// The internal forces at the natural point (CSI, ETA) as rows over the element
// DOFs (m columns): AUXMATRIZ_M (3 x m) rows Mx, My, Mxy = C B1 times
// h^3/(-12); AUXMATRIZ_Q (2 x m) rows Qxz, Qyz = CS B2 times h KAPPA. Their
// product with VW gives the FORCES of element_node_results at a node.
void element_force_rows(TMatriz& AUXMATRIZ_M, TMatriz& AUXMATRIZ_Q, const TVetorE& COORDX,
                        const TVetorE& COORDY, int n, double E, double NI, double h, double KAPPA,
                        double CSI, double ETA);
