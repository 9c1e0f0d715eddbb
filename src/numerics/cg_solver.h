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
    bool capped = false;      // stopped by the cap with the tolerance or the residual unmet
    std::vector<double> erro; // ERRO of iterations 1 .. J
    // The J at which the step test held with the true residual above
    // solved_residual_bound, and that residual; -1 when it never did.
    int64_t resumed_at = -1;
    double resumed_residual = 0.0;
};

// The step test ends a solve where |ALFA DK| / |X| is no longer above the
// tolerance. Where that holds with a true relative residual |y - K x| / |y|
// above solved_residual_bound, the step test stopped far short of a solution
// (a thin plate, whose every step is small, or a tolerance of 1 or more,
// which runs no iteration at all): the solve goes on, and ends only once the
// true residual is down to resumed_residual_target (or at the cap).
//
// The bound, from what the solves give at the default tolerance 1E-06: an X
// still at the start value stands at 1; a 10 m plate of h 0.001 on 20 x 20
// elements, whose step test ends with moments of the wrong sign, at 4.8
// (4-node) and 16 (8-node), and plates of h 0.002 to 0.005 that are a few
// per cent off at 0.87 to 13. Plates solved to three digits or better stay
// below it: 0.02 for the fixtures, 0.08 to 0.25 for the benchmark decks of
// 7,701 to 40,401 nodes and 0.38 to 0.50 for those of 68,101 and 90,601.
// The residual of a solved deck grows with its mesh at a fixed tolerance, so
// a deck far larger still goes on past its step test to the target. At the
// target, the thin plates above on 20 x 20 elements and finer are solved to
// a tenth of a per cent in deflection and moment.
inline constexpr double solved_residual_bound = 0.7;
inline constexpr double resumed_residual_target = 0.1;

// The solver report's lines (the time of day of the start and end lines is
// the caller's Now()).
std::string solver_start_line();
std::string solver_iteration_line(int64_t J, double ERRO);
std::string solver_cap_line(int64_t cap);
std::string solver_resume_line(double residual);
std::string solver_end_line();

// Solves K x = y for the list (MAL, MAC, MAV) of `lins` entries (a shorter
// list counts as padded with zero entries) over `lin` unknowns, as
// SOLVEGRADCONJ does. x (lin entries) receives the start value and then every
// iterate; y (lin entries) must not overlap x. Calls on_iteration(J, ERRO)
// after each iteration, and on_resume(residual), when given, where the solve
// goes on past its step test (before the iteration after it); an exception
// from either ends the solve with x as it stands.
SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t lin,
                             std::size_t lins, double PRECISAO,
                             const std::function<void(int64_t J, double ERRO)>& on_iteration,
                             const std::function<void(double residual)>& on_resume = {});

// The true relative residual |y - K x| / |y| of x for K x = y, with the list
// taken as the solver takes it: how far x is from solving the system, whatever
// ended the iteration (whose test looks only at the size of its last step). A
// system with no solution, such as a plate that can move as a body under a
// load that moves it, keeps a residual no iterate gets below. Where y is 0
// the residual is |K x| alone. Not finite where K x or y is not. The sums run
// in index order, so the value does not depend on the number of threads.
double relative_residual(const CoordIndices& MAL, const CoordIndices& MAC, const CoordValues& MAV,
                         const double* x, const double* y, std::size_t lin, std::size_t lins);

// Solves K X[r] = Y[r] for every row r of Y, each as SOLVEGRADCONJ alone
// would (from the start value 1e-20, its own iteration count), streaming the
// list once per iteration for all rows still going. X gets one row of LIN
// entries per row of Y; rows of Y shorter than LIN count as zero-padded. X may
// be the very same object as Y (the loads are then copied first: every row's
// is read to the end, for its residual).
// Writes no file: logs[r] says what row r went through, so a caller can write
// the report of any row. Calls after_iteration(), when given, after each
// iteration of the rows still going; an exception from it ends the solve with
// X as it stands.
void solve_rows(TMatriz& X, const CoordIndices& MAL, const CoordIndices& MAC,
                const CoordValues& MAV, const TMatriz& Y, int32_t LIN, int32_t LINS,
                double PRECISAO, std::vector<SolveLog>& logs,
                const std::function<void()>& after_iteration = {});
