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

// What one right-hand side's solve went through.
struct SolveLog {
    int64_t iterations = 0;   // J at the end
    int64_t cap = 0;          // the iteration cap of this system
    bool capped = false;      // stopped by the cap with the tolerance unmet
    std::vector<double> erro; // ERRO of iterations 1 .. J
};

// The solver report's lines (the time of day of the start and end lines is
// the caller's Now()).
std::string solver_start_line();
std::string solver_iteration_line(int64_t J, double ERRO);
std::string solver_cap_line(int64_t cap);
std::string solver_end_line();

// Solves K x = y for the list (MAL, MAC, MAV) of `lins` entries (a shorter
// list counts as padded with zero entries) over `lin` unknowns, as
// SOLVEGRADCONJ does. x (lin entries) receives the start value and then every
// iterate; y (lin entries) must not overlap x. Calls on_iteration(J, ERRO)
// after each iteration; an exception from it ends the solve with x as it
// stands.
SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t lin,
                             std::size_t lins, double PRECISAO,
                             const std::function<void(int64_t J, double ERRO)>& on_iteration);

// Solves K X[r] = Y[r] for every row r of Y, each as SOLVEGRADCONJ alone
// would (from the start value 1e-20, its own iteration count), streaming the
// list once per iteration for all rows still going. X gets one row of LIN
// entries per row of Y; rows of Y shorter than LIN count as zero-padded. X may
// be the very same object as Y (every row of Y is read before X is written).
// Writes no file: logs[r] says what row r went through, so a caller can write
// the report of any row. Calls after_iteration(), when given, after each
// iteration of the rows still going; an exception from it ends the solve with
// X as it stands.
void solve_rows(TMatriz& X, const CoordIndices& MAL, const CoordIndices& MAC,
                const CoordValues& MAV, const TMatriz& Y, int32_t LIN, int32_t LINS,
                double PRECISAO, std::vector<SolveLog>& logs,
                const std::function<void()>& after_iteration = {});
