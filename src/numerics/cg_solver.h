// The preconditioned conjugate-gradient iteration of SOLVEGRADCONJ, for one
// right-hand side or several against the same list.
//
// With several, every row keeps its own vectors, scalars and stopping test,
// and runs exactly the arithmetic it would run alone; only the list product
// is shared, streaming the list once per iteration for all rows still going.
// So each row's X, iteration count and step sizes are bit for bit those of
// its own solve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numerics/Funcoes.h"
#include "numerics/solve_control.h"

// The solver report's lines (the time of day of the start and end lines is
// the caller's Now()).
std::string solver_start_line();
std::string solver_iteration_line(int64_t J, double ERRO);
std::string solver_cap_line(int64_t cap);
// Where a solve goes on past its step test: the report's line, and the
// processing report's.
std::string solver_going_on_line(double estimate, double change);
std::string solver_end_line();

// What a solve tells as it goes; any of them may be empty. An exception from
// one ends the solve with X as it stands.
struct SolveHooks {
    // Iteration J of the result, with its relative step (the report's line).
    // The iterations looked ahead where the step test holds come only once
    // the solve goes on from there; where it ends there, they never come.
    std::function<void(int64_t J, double ERRO)> iteration;
    // The solve goes on past its step test (before the iterations above).
    std::function<void(double estimate, double change)> going_on;
};

// Solves K x = y for the list (MAL, MAC, MAV) of `lins` entries (a shorter
// list counts as padded with zero entries) over `lin` unknowns, as
// SOLVEGRADCONJ does, with the stopping rule of numerics/solve_control.h. x
// (lin entries) receives the start value and then the iterates, and holds the
// result at the end; y (lin entries) must not overlap x.
SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t lin,
                             std::size_t lins, double PRECISAO, const SolveHooks& hooks);

// Solves K X[r] = Y[r] for every row r of Y, each as SOLVEGRADCONJ alone
// would (from the start value 1e-20, its own iteration count), streaming the
// list once per iteration for all rows still going. X gets one row of LIN
// entries per row of Y; rows of Y shorter than LIN count as zero-padded. X may
// be the very same object as Y (the loads are then copied first: every row's
// is read to the end, for the true residual of its stopping rule).
// Writes no file: logs[r] says what row r went through, so a caller can write
// the report of any row. Calls after_iteration(), when given, after each
// iteration of the rows still going, and going_on(r, estimate, change) where row r
// goes on past its step test; an exception from either ends the solve with X
// as it stands.
void solve_rows(
    TMatriz& X, const CoordIndices& MAL, const CoordIndices& MAC, const CoordValues& MAV,
    const TMatriz& Y, int32_t LIN, int32_t LINS, double PRECISAO, std::vector<SolveLog>& logs,
    const std::function<void()>& after_iteration = {},
    const std::function<void(std::size_t row, double estimate, double change)>& going_on = {});
