#include "fem/solve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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

SolveLog solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                        const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                        double PRECISAO, EventPacer* events,
                        const std::function<void(const std::string&)>& notice) {
    // The file lives as long as this call: an error that ends the solve closes it.
    TextFile report;
    report.AssignFile(SOLVER_REPORT_FILE);
    report.Rewrite();
    SolveLog log = SOLVEGRADCONJ(
        X, MAL, MAC, MAV, Y, LIN, LINS, PRECISAO,
        [&report, events](const std::string& line) {
            report.WriteLn(line);
            if (events) events->tick();
        },
        notice);
    report.CloseFile();
    return log;
}

SolveLog solve_plate(TVetorE& RES, const PlateModel& m, EventPacer* events,
                     const std::function<void(const std::string&)>& notice) {
    const int32_t unknowns = 3 * m.NNOS;
    TVetorE().swap(RES);
    RES.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(RES, unknowns);
    return solve_reported(RES, m.KTL, m.KTC, m.KTV, m.PZ, unknowns, m.NNULL, m.PRECISAO, events,
                          notice);
}

namespace {

// L / h of the plate: the larger side of the box around its nodes over its
// thinnest slab; 0 where there is none.
double slenderness(const PlateModel& m) {
    double h = 0;
    for (const double t : m.H)
        if (t > 0 && (h == 0 || t < h)) h = t;
    if (h == 0 || m.NOS.empty()) return 0;
    double x0 = m.NOS[0][0], x1 = x0, y0 = m.NOS[0][1], y1 = y0;
    for (const TVetorE& p : m.NOS) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
    }
    return std::max(x1 - x0, y1 - y0) / h;
}

} // namespace

void check_solved(const PlateModel& m, const SolveLog& log) {
    if (log.verdict == SolveVerdict::solved) return;
    std::string text = solve_failed_lead + IntToStr(static_cast<long long>(log.iterations)) +
                       " iterações a precisão de que os resultados precisam";
    const double slender = slenderness(m);
    if (slender > 0 && slender < 1e15)
        text +=
            " (placa de h/L = 1/" + IntToStr(static_cast<long long>(std::llround(slender))) + ")";
    // Measured on a sweep of thin decks: the solves that fail are those of
    // 8-node meshes of h/L 1/1000 and thinner, which 4-node meshes of the same
    // plates solve.
    text += ". Experimente elementos de 4 nós ou uma placa mais espessa";
    throw EMathError(text);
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
