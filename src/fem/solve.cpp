#include "fem/solve.h"

#include <cstddef>
#include <string>

#include "platform/rtl.h"

std::string solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                           const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                           double PRECISAO) {
    // The file lives as long as this call: an error that ends the solve closes it.
    TextFile report;
    report.AssignFile(SOLVER_REPORT_FILE);
    report.Rewrite();
    std::string capped =
        SOLVEGRADCONJ(X, MAL, MAC, MAV, Y, LIN, LINS, PRECISAO,
                      [&report](const std::string& line) { report.WriteLn(line); });
    report.CloseFile();
    return capped;
}

std::string solve_plate(TVetorE& RES, const PlateModel& m) {
    const int32_t unknowns = 3 * m.NNOS;
    TVetorE().swap(RES);
    RES.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(RES, unknowns);
    return solve_reported(RES, m.KTL, m.KTC, m.KTV, m.PZ, unknowns, m.NNULL, m.PRECISAO);
}
