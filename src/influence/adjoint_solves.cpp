// The adjoint solves of an influence-surface run and the influence-surface
// file. Each adjoint row is solved as on its own, from the solver's start value,
// with the supports imposed as in a plate analysis (a restrained DOF gets a
// zero load and a zero row and column, and keeps the start value 1e-20). The
// w entries of the solutions are the surfaces of the elements at the node;
// RES keeps the chosen one, or their mean, in its w entries, rotations 0.
//
// The file: UTF-8 text, CR LF after every line; a header, then one line per
// node with each row's surface value and their mean, 24 characters each.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "fem/solve.h"
#include "influence/influence.h"
#include "numerics/cg_solver.h"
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

AdjointSolves solve_adjoint_rows(InfluenceSurface& s, PlateModel& m, TVetorE& RES,
                                 const std::vector<char>& restrained, EventPacer* events,
                                 const std::function<void(const std::string&)>& notice) {
    const int32_t unknowns = 3 * (m.NNOS > 0 ? m.NNOS : 0);
    const std::size_t dofs = static_cast<std::size_t>(unknowns);
    const std::size_t rows = static_cast<std::size_t>(s.NRESADJOINT > 0 ? s.NRESADJOINT : 0);
    m.PZ.resize(dofs);
    // From here RES holds solutions, not the surface of an earlier run.
    s.surface_mesh_version = -1;
    if (rows == 0) return {};

    // The report holds the last row's solve, as if each row were solved on its
    // own in turn; the file is made before anything is solved.
    TextFile report;
    report.AssignFile(SOLVER_REPORT_FILE);
    report.Rewrite();
    const std::string start = solver_start_line();

    // The rows in use with their supports imposed, read by the solve to its
    // end (its stopping rule may ask for a true residual).
    TMatriz loads(rows);
    for (std::size_t W = 0; W < rows; ++W) {
        TVetorE& row = s.PZADJOINT[W];
        row.resize(dofs);
        for (std::size_t i = 0; i < dofs; ++i)
            if (restrained[i]) row[i] = 0.0;
        loads[W].swap(row);
    }
    // The load of the last solve stays in PZ.
    std::copy(loads[rows - 1].begin(), loads[rows - 1].end(), m.PZ.begin());
    TVetorE().swap(RES);

    TMatriz solved;
    std::vector<SolveLog> logs;
    bool told = false;
    try {
        solve_rows(
            solved, m.KTL, m.KTC, m.KTV, loads, unknowns, m.NNULL, m.PRECISAO, logs,
            [events] {
                if (events) events->tick();
            },
            [&](std::size_t, double estimate, double change) {
                if (told) return;
                told = true;
                if (notice) notice(solver_going_on_line(estimate, change));
            });
    } catch (...) {
        for (std::size_t W = 0; W < rows; ++W)
            s.PZADJOINT[W].swap(loads[W]);
        throw;
    }
    AdjointSolves out;
    for (std::size_t W = 0; W < rows; ++W) {
        TVetorE().swap(loads[W]);
        s.PZADJOINT[W].swap(solved[W]);
    }
    RES = s.PZADJOINT[rows - 1];

    for (const SolveLog& log : logs)
        if (log.capped) out.capped.push_back(solver_cap_line(log.cap));
    const SolveLog& last = logs.back();
    report.WriteLn(start);
    for (std::size_t J = 0; J < last.erro.size(); ++J) {
        if (static_cast<int64_t>(J) == last.went_on_at)
            report.WriteLn(solver_going_on_line(last.went_on_estimate, last.went_on_change));
        report.WriteLn(solver_iteration_line(static_cast<int64_t>(J) + 1, last.erro[J]));
    }
    if (last.capped) report.WriteLn(solver_cap_line(last.cap));
    report.WriteLn(solver_end_line());
    report.CloseFile();
    out.logs = std::move(logs);
    return out;
}

void check_finite_load_rows(const InfluenceSurface& s, int32_t N) {
    const std::size_t rows = static_cast<std::size_t>(s.NRESADJOINT > 0 ? s.NRESADJOINT : 0);
    for (std::size_t W = 0; W < rows && W < s.PZADJOINT.size(); ++W)
        if (first_not_finite(s.PZADJOINT[W]) != s.PZADJOINT[W].size())
            throw EMathError("O esforço do elemento " +
                             IntToStr(static_cast<long long>(s.adjoint_elements[W])) + " no nó " +
                             IntToStr(static_cast<long long>(N)) +
                             " não é um número finito: não há superfície de influência");
}

void check_finite_rows(const InfluenceSurface& s, const PlateModel& m) {
    const std::size_t rows = static_cast<std::size_t>(s.NRESADJOINT > 0 ? s.NRESADJOINT : 0);
    for (std::size_t W = 0; W < rows && W < s.PZADJOINT.size(); ++W)
        check_finite_solution(m, s.PZADJOINT[W], "valores da superfície de influência");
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
