#include "fem/solve.h"

#include <cstddef>
#include <string>
#include <utility>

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
