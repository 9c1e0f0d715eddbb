// The solve of the plate system and the solver's report file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "fem/plate_model.h"
#include "numerics/Funcoes.h"

// The report of every solve: created anew in the current folder by each solve.
// UTF-8 text, every line ended by CR LF.
inline constexpr const char* SOLVER_REPORT_FILE = "RelatórioSistema.txt";

// Lets a long solve pass the window's events through: tick() calls pass() when
// at least `interval` has gone by since the last call, or since the pacer was
// made. An empty pass is never called.
class EventPacer {
  public:
    static constexpr std::chrono::milliseconds default_interval{100};

    explicit EventPacer(std::function<void()> pass,
                        std::chrono::steady_clock::duration interval = default_interval);
    void tick();

  private:
    std::function<void()> pass_;
    std::chrono::steady_clock::duration interval_;
    std::chrono::steady_clock::time_point last_;
};

// SOLVEGRADCONJ with its report lines written to SOLVER_REPORT_FILE. The file is
// created before anything else: when it cannot be, EInOutError is raised and X is
// untouched. Returns the report's iteration-cap line when the cap ended the solve,
// else an empty text (the caller shows it among its run's lines). `events` is
// ticked after every report line; what its pass does must leave the list alone.
std::string solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                           const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                           double PRECISAO, EventPacer* events = nullptr);

// RES := the solution of K RES = PZ for the model's list, its 3 NNOS unknowns and
// its tolerance PRECISAO, with the report file. RES is sized and zeroed here.
// Returns what solve_reported returns.
std::string solve_plate(TVetorE& RES, const PlateModel& m, EventPacer* events = nullptr);
