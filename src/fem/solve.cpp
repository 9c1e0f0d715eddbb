#include "fem/solve.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <utility>

#include "fem/analysis.h"
#include "numerics/cg_solver.h"
#include "platform/rtl.h"

EventPacer::EventPacer(std::function<void()> pass, std::chrono::steady_clock::duration interval)
    : pass_(std::move(pass)), interval_(interval), last_(std::chrono::steady_clock::now()) {}

void EventPacer::tick() {
    if (!pass_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_) return;
    // Timed from the end of the pass: a slow repaint leaves the solve its share.
    pass_();
    last_ = std::chrono::steady_clock::now();
}

std::string solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                           const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                           double PRECISAO, EventPacer* events) {
    // The file lives as long as this call: an error that ends the solve closes it.
    TextFile report;
    report.AssignFile(SOLVER_REPORT_FILE);
    report.Rewrite();
    std::string capped = SOLVEGRADCONJ(X, MAL, MAC, MAV, Y, LIN, LINS, PRECISAO,
                                       [&report, events](const std::string& line) {
                                           report.WriteLn(line);
                                           if (events) events->tick();
                                       });
    report.CloseFile();
    return capped;
}

std::string solve_plate(TVetorE& RES, const PlateModel& m, EventPacer* events) {
    const int32_t unknowns = 3 * m.NNOS;
    TVetorE().swap(RES);
    RES.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(RES, unknowns);
    return solve_reported(RES, m.KTL, m.KTC, m.KTV, m.PZ, unknowns, m.NNULL, m.PRECISAO, events);
}

double solve_residual(const PlateModel& m, const TVetorE& X, const TVetorE& Y) {
    const std::size_t unknowns = 3 * static_cast<std::size_t>(std::max(m.NNOS, 0));
    const std::size_t entries = static_cast<std::size_t>(std::max(m.NNULL, 0));
    assert(X.size() >= unknowns && Y.size() >= unknowns);
    return relative_residual(m.KTL, m.KTC, m.KTV, X.data(), Y.data(), unknowns, entries);
}

void check_residual(double residual) {
    if (residual <= solved_residual_bound) return;
    throw EMathError("O sistema de equações não foi resolvido: o resíduo relativo |Y - K X| / |Y| "
                     "é " +
                     FormatFloat("0.000E+00", residual) + ", acima de " +
                     FloatToStr(solved_residual_bound) +
                     ". A placa pode não estar presa o bastante para não se mover como corpo "
                     "rígido, ou ser fina demais para esta malha");
}

void check_plate_held(const PlateModel& m, const std::vector<char>& restrained, int n) {
    const int32_t parts = plate_parts(m, n);
    if (parts == 0) return;
    const int32_t node = node_of_part_free_to_move(m, restrained, n);
    if (node >= 0) {
        std::string text =
            "A placa pode se mover como corpo rígido: os apoios não a prendem o bastante";
        if (parts > 1)
            text += " (a parte da placa que contém o nó " + IntToStr(static_cast<long long>(node)) +
                    ")";
        throw EMathError(text);
    }
    const int64_t loaded = loaded_unknown_without_stiffness(m);
    if (loaded >= 0)
        throw EMathError("O nó " + IntToStr(static_cast<long long>(loaded / 3)) +
                         " tem carga, mas nenhum elemento com rigidez o sustenta");
}

bool has_element_without_stiffness(const PlateModel& m) {
    const std::size_t elements = static_cast<std::size_t>(m.NELEM > 0 ? m.NELEM : 0);
    for (std::size_t e = 0; e < elements && e < m.E.size() && e < m.H.size(); ++e)
        if (m.E[e] == 0 || m.H[e] == 0) return true;
    return false;
}

void check_finite_solution(const PlateModel& m, const TVetorE& X, const std::string& field) {
    if (first_not_finite(X) == X.size()) return;
    std::string text = "Os " + field + " não são números finitos";
    // The cause, looked for only now that the run has failed: a matrix that
    // is not finite spoils every value; elements without stiffness leave the
    // system without a solution.
    const std::size_t listed = static_cast<std::size_t>(std::max(m.NNULL, 0));
    const std::size_t entries = std::min(m.KTV.size(), listed);
    const std::size_t entry = first_not_finite(m.KTV, entries);
    // One block of NNULL / NELEM entries per element, in element order.
    const std::size_t block = m.NELEM > 0 ? listed / static_cast<std::size_t>(m.NELEM) : 0;
    if (entry < entries && block > 0)
        text += ": a matriz de rigidez do elemento " +
                IntToStr(static_cast<long long>(entry / block)) + " não é finita";
    else if (has_element_without_stiffness(m))
        text += ": a placa tem elementos sem rigidez";
    throw EMathError(text);
}
