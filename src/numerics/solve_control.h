// When a conjugate-gradient solve ends, and whether its iterate is a solution.
//
// The iteration's own stopping test looks only at the size of its last step,
// |ALFA DK| / |X| <= PRECISAO. On a thick plate that is a fair sign of a
// solved system; on a thin one every step is small long before the system is
// solved, and the test holds with deflections and moments far off. A residual
// |Y - K X| / |Y| cannot tell the two apart either: it adds forces and
// moments, whose sizes change with the length unit, and on thin plates a
// residual of 0.05 can leave a moment 20 % off where one of 0.5 leaves it
// 0.2 % off.
//
// So where the step test holds at iterate k, the solve looks d iterations
// ahead with X_k kept and estimates the error of X_k in the energy norm, which
// does not change with the units and follows the error of the results:
//
//     sqrt(sum over j = k .. k+d-1 of ALFA_j RK_j.ZK_j) / sqrt(X_k . K X_k)
//
// (the energy of the error of X_k is the sum of ALFA_j RK_j.ZK_j over every
// later step; d of them give a lower bound that is close where the iteration
// converges steadily). The energy of an influence surface's solution lies
// mostly next to its concentrated load, so the relative energy error can be
// small while the deflections far from it, which the surface shows, are still
// off by per cents: the lookahead also measures how much the watched unknowns
// (the deflections) move over those d steps, relative to their largest value.
// With both within their bounds, X_k is the result, exactly as the step test
// alone would have left it, and the iterations on the side leave no trace.
// Otherwise the solve goes on. An estimate looking ahead is no
// safe way to end such a solve on its own (where the iteration stalls, on the
// thinnest plates, it drops long before the error does), nor is a residual (a
// concentrated load, such as an influence surface's, leaves the far field far
// off with a small one). So a solve that goes on is looked at again once its
// true residual weighted by the preconditioner's diagonal,
//
//     sqrt(r . D^-1 r / Y . D^-1 Y),   r = Y - K X,
//
// is within weighted_residual_bound (also free of units: each row's force or
// moment divided by its own stiffness), and ends where the lookahead from
// that iterate finds it solved to the far tighter bounds of a solve that
// crawls, looking further ahead the longer it has crawled. A solve the
// iteration cap ends with these unmet is no solution.
#pragma once

#include <cstdint>
#include <vector>

// Iterations looked ahead where the step test holds.
inline constexpr int lookahead_steps = 20;
// Largest estimated relative energy-norm error of an iterate kept where the
// step test holds.
inline constexpr double solved_error_bound = 1e-3;
// Largest change of the watched unknowns over the steps looked ahead,
// relative to their largest value, of an iterate kept.
inline constexpr double solved_change_bound = 1e-4;
// The same two bounds for a solve that went on past its step test, or whose
// step test held only after half as many steps again as it has unknowns: it
// has shown that it crawls, and a crawl can hide an error of per cents behind
// small steps; its lookahead reaches a quarter of its steps ahead, at least
// lookahead_steps.
inline constexpr double confirmed_error_bound = 1e-6;
inline constexpr double confirmed_change_bound = 1e-6;
inline constexpr int64_t confirm_fraction = 4;
// The watched unknowns: every third from the first, a plate's deflections
// (the unknowns of node n are w, the rotation about x and about y, at 3n,
// 3n + 1, 3n + 2).
inline constexpr int watched_stride = 3;
// Largest weighted residual of a solve that went on past its step test, or
// that the cap ended, before its estimate is looked at again.
inline constexpr double weighted_residual_bound = 1e-3;

enum class SolveVerdict {
    going_on,   // run another iteration
    solved,     // X is the solution, within the bounds above
    capped,     // the iteration cap ended the solve short of them
    broke_down, // a step that is not a number: X holds no solution
};

// What the rule asks of the iteration, only when it needs it.
class SolveProbe {
  public:
    virtual ~SolveProbe() = default;
    // X . K X of the current iterate (one list product).
    virtual double energy() = 0;
    // r . D^-1 r of the true residual r = Y - K X (one list product).
    virtual double weighted_residual2() = 0;
    // Keeps a copy of the current iterate.
    virtual void keep() = 0;
    // The kept iterate back in X; the copy goes.
    virtual void restore() = 0;
    // The copy goes, X stays.
    virtual void drop() = 0;
    // max |X - kept| / max |X| over the watched unknowns (0 when none).
    virtual double field_change() = 0;
};

// The stopping rule of one solve: asked before every iteration whether the
// solve goes on, it holds the measure the decision rests on.
class SolveControl {
  public:
    // load2: Y . D^-1 Y, the weight of the right-hand side; unknowns: the
    // size of the system.
    SolveControl(double PRECISAO, int64_t cap, double load2, int64_t unknowns);

    // Asked with J iterations done: ERRO and ALFA . AUX2 of iteration J (1 and
    // 0 before the first), rz = RK . D^-1 RK as the iteration carries it, and
    // whether the residual has vanished to the arithmetic.
    SolveVerdict check(int64_t J, double ERRO, double alfa_aux2, double rz, bool vanished,
                       SolveProbe& probe);

    SolveVerdict verdict() const { return verdict_; }
    // The iterations of the result (k where X_k was kept).
    int64_t iterations() const { return result_at_; }
    // Whether the cap ended the iteration.
    bool reached_cap() const { return reached_cap_; }
    // Whether the lookahead is running: its iterations are on the side until
    // it ends.
    bool looking_ahead() const { return phase_ == Phase::looking_ahead; }
    // The measure of the result: the error estimate of the iterate kept, the
    // weighted residual where the cap ended the solve short of its bound, 0
    // for a residual that vanished; NaN when the solve broke down.
    double measure() const { return measure_; }
    // The J where the step test held and the estimate or the change was above
    // its bound (the solve going on from there), and those two; -1 when it
    // never was.
    int64_t went_on_at() const { return went_on_at_; }
    double went_on_estimate() const { return went_on_estimate_; }
    double went_on_change() const { return went_on_change_; }

  private:
    enum class Phase { stepping, looking_ahead, going_on, ended };
    SolveVerdict end(SolveVerdict v, int64_t J, double measure);
    SolveVerdict residual_test(int64_t J, double rz, bool vanished, SolveProbe& probe);
    void look_ahead(int64_t J, SolveProbe& probe, bool confirming);
    double weighted_residual(SolveProbe& probe) const;

    double tolerance_;
    int64_t cap_;
    double load2_;
    Phase phase_ = Phase::stepping;
    SolveVerdict verdict_ = SolveVerdict::going_on;
    int64_t kept_at_ = -1;
    double kept_energy_ = 0.0;
    double ahead_sum_ = 0.0;
    bool confirming_ = false; // the lookahead of a solve that went on
    bool strict_ = false;     // that lookahead, or one past 1.5 `unknowns` steps
    int64_t unknowns_;
    int64_t ahead_steps_ = lookahead_steps;
    double next_check_ = 0.0;
    int64_t result_at_ = 0;
    bool reached_cap_ = false;
    double measure_ = 0.0;
    int64_t went_on_at_ = -1;
    double went_on_estimate_ = 0.0;
    double went_on_change_ = 0.0;
};

// What one right-hand side's solve went through.
struct SolveLog {
    int64_t iterations = 0; // J of the result
    int64_t cap = 0;        // the iteration cap of this system
    bool capped = false;    // the cap ended the iteration
    // solved, capped (short of the bounds) or broke_down (a step that is no
    // number), with the measure it rests on.
    SolveVerdict verdict = SolveVerdict::going_on;
    double measure = 0.0;
    std::vector<double> erro; // ERRO of iterations 1 .. J
    // The J at which the step test held with the error estimate or the change
    // above its bound, and those two; -1 when it never did.
    int64_t went_on_at = -1;
    double went_on_estimate = 0.0;
    double went_on_change = 0.0;
};
