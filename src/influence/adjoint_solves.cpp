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

#include "influence/influence.h"
#include "model/condicoescontorno.h"
#include "platform/rtl.h"
#include "view/main.h"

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

void TForm1::EsforcosPlacaAdjointMethod(TObject*) {
    // No element holds the node: no row, no surface (the run's click refuses
    // such a node before anything is computed).
    if (NRESADJOINT <= 0) {
        TMatriz().swap(PZADJOINT);
        return;
    }
    const int32_t rows = NRESADJOINT;
    const int32_t unknowns = 3 * NNOS;
    const std::size_t dofs = static_cast<std::size_t>(unknowns);

    // The file lives as long as this call: every exit closes it.
    const std::string name = influence_file_name(influence_choice.variable);
    const bool file = run_result_files && !name.empty();
    TextFile F1;
    if (file) {
        F1.AssignFile(name);
        F1.Rewrite();
    }

    const TDateTime T1 = Now();
    report_line("Resolvendo sistema de equações...");

    // The supports, read once: the same restrained DOFs for every row. A flag
    // that does not convert ends the run here, before any solve. Rows naming a
    // node outside the mesh are skipped, as in a plate analysis.
    std::vector<char> restrained(dofs, 0);
    TStringGrid* grid = Form5->GridCContorno;
    for (int row = 1; row <= grid->RowCount() - 2; ++row)
        for (int J = 1; J <= 3; ++J) {
            if (StrToInt(grid->Cells(J, row)) != 1) continue;
            const int node = StrToInt(grid->Cells(0, row));
            if (node < 0 || node >= NNOS) continue;
            restrained[3 * static_cast<std::size_t>(node) + J - 1] = 1;
        }
    // Zeroing the restrained rows and columns of the list once is what doing it
    // for every row leaves.
    const std::size_t entries = static_cast<std::size_t>(NNULL > 0 ? NNULL : 0);
    for (std::size_t i = 0; i < entries; ++i)
        if (restrained[KTL[i]] || restrained[KTC[i]]) KTV[i] = 0;

    PZ.resize(dofs);
    std::vector<std::string> capped; // the report's line of each solve the cap ended
    for (int32_t W = 0; W < rows; ++W) {
        TVetorE& row = PZADJOINT[W];
        for (std::size_t i = 0; i < dofs; ++i)
            PZ[i] = restrained[i] ? 0.0 : row[i];
        // From here RES holds solutions, not the surface of an earlier run.
        surface_mesh_version = -1;
        TVetorE().swap(RES);
        RES.assign(dofs, 0.0);
        std::string line = SOLVEGRADCONJ(RES, KTL, KTC, KTV, PZ, unknowns, NNULL, PRECISAO);
        if (!line.empty()) capped.push_back(std::move(line));
        row = RES;
    }
    const TDateTime solved = Now();
    const long long elapsed = MilliSecondsBetween(Now(), T1);
    for (const std::string& line : capped)
        report_line(line);
    report_line("Sistema de equações resolvido: " + TimeToStr(solved) + " (" + IntToStr(elapsed) +
                " ms)");

    if (file) {
        F1.WriteLn(influence_file_header(adjoint_elements));
        for (int32_t n = 0; n < NNOS; ++n)
            F1.WriteLn(influence_file_line(n, PZADJOINT, rows));
        F1.CloseFile();
    }

    // The chosen surface: item k >= 1 of cmbElemento is row k - 1, item 0 the mean.
    const int k = influence_choice.element;
    ZERAVETORE(RES, unknowns);
    if (k >= 1 && k <= rows) {
        for (int32_t n = 0; n < NNOS; ++n)
            RES[3 * n] = PZADJOINT[k - 1][3 * n];
    } else if (k == 0) {
        for (int32_t n = 0; n < NNOS; ++n) {
            double sum = 0;
            for (int32_t W = 0; W < rows; ++W)
                sum += PZADJOINT[W][3 * n] / rows;
            RES[3 * n] = sum;
        }
    } else {
        TVetorE().swap(RES); // no row chosen: no surface
    }
    if (!RES.empty()) surface_mesh_version = MESHVERSION;
    TMatriz().swap(PZADJOINT);
}
