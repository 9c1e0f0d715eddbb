// The solve of the plate system and the solver's report file.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// untouched. Returns what the solve went through (check_solved tells whether X
// is a result). `events` is ticked after every report line; what its pass does
// must leave the list alone. `notice` gets the line that says the solve goes on
// past its step test, when it does, as it happens.
SolveLog solve_reported(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                        const CoordValues& MAV, const TVetorE& Y, int32_t LIN, int32_t LINS,
                        double PRECISAO, EventPacer* events = nullptr,
                        const std::function<void(const std::string&)>& notice = {});

// RES := the solution of K RES = PZ for the model's list, its 3 NNOS unknowns and
// its tolerance PRECISAO, with the report file. RES is sized and zeroed here.
// Returns what solve_reported returns.
SolveLog solve_plate(TVetorE& RES, const PlateModel& m, EventPacer* events = nullptr,
                     const std::function<void(const std::string&)>& notice = {});

// The index of the first of the first `count` entries of `values` that is no
// finite number (an infinity or NaN), or `count` when all of them are finite.
template <class Values> std::size_t first_not_finite(const Values& values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return i;
    return count;
}
template <class Values> std::size_t first_not_finite(const Values& values) {
    return first_not_finite(values, values.size());
}

// Raises EMathError unless the solve's stopping rule found its X solved: a
// solve that the iteration cap ended short of the accuracy its results need
// shows nothing. The text gives the iterations, the thinness of the plate and
// what a user can try. A solve that broke down leaves values that are not
// finite, which check_finite_solution, called first, names.
void check_solved(const PlateModel& m, const SolveLog& log);
// How its text begins, followed by the iterations.
inline constexpr const char* solve_failed_lead = "O sistema de equações não atingiu em ";

// Raises EMathError when the restrained unknowns leave a part of the plate
// free to move as a rigid body (node_of_part_free_to_move), or when a load
// falls on an unknown that no element stiffens
// (loaded_unknown_without_stiffness): such a system has no solution to show,
// and the solve need not be run to know it. A plate with no element with
// stiffness is left to the solve, whose values are then not finite. n: nodes
// per element.
void check_plate_held(const PlateModel& m, const std::vector<char>& restrained, int n);

// An element whose matrix is all zero: modulus 0 (no material given) or
// thickness 0.
bool has_element_without_stiffness(const PlateModel& m);

// Raises EMathError when the solution X of the model's system holds a value
// that is not finite. The solve meets them when it divides by a zero
// curvature of the system (every element without stiffness, under load) or
// reads a matrix that is not finite (a Poisson's ratio of 1); such values are
// no displacements. `field` names what X holds, in the plural
// ("deslocamentos"); the text adds the cause: the lowest element whose matrix
// in the list is not finite, else the elements without stiffness, when there
// are any.
void check_finite_solution(const PlateModel& m, const TVetorE& X, const std::string& field);
