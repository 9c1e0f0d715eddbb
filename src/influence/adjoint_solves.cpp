// The adjoint solves of an influence-surface run and the influence-surface
// file. Each adjoint row is solved on its own, from the solver's start value,
// with the supports imposed as in a plate analysis (a restrained DOF gets a
// zero load and a zero row and column, and keeps the start value 1e-20). The
// w entries of the solutions are the surfaces of the elements at the node;
// RES keeps the chosen one, or their mean, in its w entries, rotations 0.
//
// The file: UTF-8 text, CR LF after every line; a header, then one line per
// node with each row's surface value and their mean, 24 characters each.
#include <cstddef>
#include <string>
#include <vector>

#include "fem/solve.h"
#include "influence/influence.h"
#include "platform/rtl.h"

std::string influence_file_name(int variable) {
    if (variable < 0 || variable >= influence_variables) return {};
    return std::string("Superficie de influência - ") + influence_variable_texts[variable] + ".txt";
}

std::string influence_file_header(const TVetorI& elements) {
    std::string line = "Nó" + std::string(12, ' ');
    for (const int32_t e : elements)
        line += IntToStr(e) + std::string(21, ' ');
    return line + "média";
}

std::string influence_file_line(int32_t n, const TMatriz& rows, int32_t count) {
    const std::size_t w = 3 * static_cast<std::size_t>(n);
    std::string line = IntToStr(n) + "  ";
    line.reserve(line.size() + 26 * (static_cast<std::size_t>(count) + 1));
    double AUX1 = 0;
    for (int32_t W = 0; W < count; ++W) {
        const double v = rows[W][w];
        line += FloatToStr24(v);
        line += "  ";
        AUX1 += v;
    }
    return line + FloatToStr24(AUX1 / count);
}

std::vector<std::string> solve_adjoint_rows(InfluenceSurface& s, PlateModel& m, TVetorE& RES,
                                            const std::vector<char>& restrained) {
    const std::size_t dofs = 3 * static_cast<std::size_t>(m.NNOS > 0 ? m.NNOS : 0);
    m.PZ.resize(dofs);
    std::vector<std::string> capped;
    for (int32_t W = 0; W < s.NRESADJOINT; ++W) {
        TVetorE& row = s.PZADJOINT[W];
        for (std::size_t i = 0; i < dofs; ++i)
            m.PZ[i] = restrained[i] ? 0.0 : row[i];
        // From here RES holds solutions, not the surface of an earlier run.
        s.surface_mesh_version = -1;
        std::string line = solve_plate(RES, m);
        if (!line.empty()) capped.push_back(std::move(line));
        row = RES;
    }
    return capped;
}

void choose_surface(TVetorE& RES, const InfluenceSurface& s, int k, int32_t NNOS) {
    const int32_t rows = s.NRESADJOINT;
    ZERAVETORE(RES, 3 * NNOS);
    if (k >= 1 && k <= rows) {
        for (int32_t n = 0; n < NNOS; ++n)
            RES[3 * n] = s.PZADJOINT[k - 1][3 * n];
    } else if (k == 0) {
        for (int32_t n = 0; n < NNOS; ++n) {
            double sum = 0;
            for (int32_t W = 0; W < rows; ++W)
                sum += s.PZADJOINT[W][3 * n] / rows;
            RES[3 * n] = sum;
        }
    } else {
        TVetorE().swap(RES); // no row chosen: no surface
    }
}

bool surface_current(const TVetorE& RES, const InfluenceSurface& s, const PlateModel& m) {
    if (s.surface_mesh_version != m.MESHVERSION || m.NNOS <= 0) return false;
    const std::size_t nodes = static_cast<std::size_t>(m.NNOS);
    if (RES.size() != 3 * nodes) return false;
    // A plate analysis that ended early leaves its solution in RES on the same
    // mesh; its rotations are never exactly 0 (the solver starts them at 1e-20).
    for (std::size_t n = 0; n < nodes; ++n)
        if (RES[3 * n + 1] != 0 || RES[3 * n + 2] != 0) return false;
    return true;
}
