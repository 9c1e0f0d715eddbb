// The plate results view's bookkeeping: which nodal value each result variable
// shows, and the split nodes of the two shear-force maps.
#pragma once

#include "numerics/Funcoes.h"

#include <cstdint>

// Items of cmbVariavel, in order.
enum PlateVariable {
    var_deslocamento, // DZ, deflection w
    var_rotacao_x,    // RX
    var_rotacao_y,    // RY
    var_curvatura_xx, // VKT[3n]
    var_curvatura_yy, // VKT[3n + 1]
    var_distorcao_xy, // VKT[3n + 2], twist curvature
    var_distorcao_xz, // VGT[2n]
    var_distorcao_yz, // VGT[2n + 1]
    var_momento_x,    // VMT[3n]
    var_momento_y,    // VMT[3n + 1]
    var_momento_xy,   // VMT[3n + 2]
    var_cortante_xz,  // VQT[2n], split values VQTD[2n]
    var_cortante_yz,  // VQT[2n + 1], split values VQTD[2n + 1]
    plate_variables
};

// Opposite-sign values smaller than this in magnitude make no split node.
constexpr double split_threshold = 1e-15;

// The split nodes of a shear map. For each node I = 0 .. NNOS - 1 in order whose
// LISTAD[I] lies outside [-1e-15, 1e-15], a copy s = NNOS + k (k counting from 0) is
// appended: NOS gets a row with node I's coordinates and LISTA[s] := LISTAD[I].
// Elements are re-pointed from I to s:
//   - 4-node elements: the corners 0..3 holding I in the elements that the
//     sign-change list (VNO, VELEM, VNDIS entries) names for node I, that is the
//     elements that gave the opposite-sign contributions;
//   - 8-node elements: in every element, the local positions on the side xi = -1
//     (0, 3, 7) for Qxz (component 0) or on the side eta = -1 (0, 1, 4) for Qyz
//     (component 1) that hold I: the elements right of / above the node.
// LISTA must hold NNOS values on entry; it and NOS grow by the split nodes, NNOS and
// NELEM stay. List entries and elements outside the mesh are ignored. Returns the
// number of split nodes (CONT1).
int32_t append_split_nodes(TVetorE& LISTA, TMatriz& NOS, TMatrizI& ELEM, const TVetorE& LISTAD,
                           int32_t NNOS, int32_t NELEM, bool quadratic, int component,
                           const TVetorI& VNO, const TVetorI& VELEM, int32_t VNDIS);
