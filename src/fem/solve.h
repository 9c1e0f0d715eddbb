// The solve of the plate system and the solver's report file.
#pragma once

#include <cstdint>
#include <string>

#include "fem/plate_model.h"
#include "numerics/Funcoes.h"

// The report of every solve: created anew in the current folder by each solve.
// UTF-8 text, every line ended by CR LF.
inline constexpr const char* SOLVER_REPORT_FILE = "RelatórioSistema.txt";

// SOLVEGRADCONJ with its report lines written to SOLVER_REPORT_FILE. The file is
// created before anything else: when it cannot be, EInOutError is raised and X is
// untouched. Returns the report's iteration-cap line when the cap ended the solve,
// else an empty text (the caller shows it among its run's lines).
std::string solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                           const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                           double PRECISAO);

// RES := the solution of K RES = PZ for the model's list, its 3 NNOS unknowns and
// its tolerance PRECISAO, with the report file. RES is sized and zeroed here.
// Returns what solve_reported returns.
std::string solve_plate(TVetorE& RES, const PlateModel& m);
