#include "numerics/solve_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

SolveControl::SolveControl(double PRECISAO, int64_t cap, double load2, int64_t unknowns)
    : tolerance_(PRECISAO), cap_(cap), load2_(load2), unknowns_(unknowns) {}

SolveVerdict SolveControl::end(SolveVerdict v, int64_t J, double measure) {
    phase_ = Phase::ended;
    verdict_ = v;
    result_at_ = J;
    measure_ = measure;
    return v;
}

double SolveControl::weighted_residual(SolveProbe& probe) const {
    const double r2 = probe.weighted_residual2();
    // No load: any X that K takes to 0 solves the system, and the start value
    // leaves a residual far below the bound.
    if (load2_ == 0) return std::sqrt(r2);
    return std::sqrt(r2 / load2_);
}

void SolveControl::look_ahead(int64_t J, SolveProbe& probe, bool confirming) {
    probe.keep();
    kept_energy_ = probe.energy();
    kept_at_ = J;
    ahead_sum_ = 0.0;
    confirming_ = confirming;
    // A solve that went on has already crawled, and one that took half as many
    // steps again as it has unknowns (the exact iteration never needs more
    // than one each) has lost the orthogonality the estimate rests on: either
    // may stall for longer
    // than the first lookahead, so the look reaches further, in proportion to
    // the steps taken, and must find far tighter bounds.
    strict_ = confirming || 2 * J > 3 * unknowns_;
    ahead_steps_ =
        strict_ ? std::max<int64_t>(lookahead_steps, J / confirm_fraction) : lookahead_steps;
    phase_ = Phase::looking_ahead;
}

SolveVerdict SolveControl::residual_test(int64_t J, double rz, bool vanished, SolveProbe& probe) {
    if (J >= cap_) reached_cap_ = true;
    const double w = weighted_residual(probe);
    if (w <= weighted_residual_bound) {
        // A residual that has vanished leaves nothing to look ahead at.
        if (vanished) return end(SolveVerdict::solved, J, 0.0);
        // The residual alone can be small while the far field of a
        // concentrated load is still far off: the iterate must also pass the
        // estimate looking ahead, as where the step test held (the cap lets
        // these steps through).
        look_ahead(J, probe, true);
        return SolveVerdict::going_on;
    }
    if (J >= cap_) return end(SolveVerdict::capped, J, w);
    // The carried residual has vanished while the true one has not: the
    // recurrences no longer follow the iterate, and further steps would only
    // divide by zero.
    if (vanished) return end(SolveVerdict::capped, J, w);
    next_check_ = rz / 4;
    return SolveVerdict::going_on;
}

SolveVerdict SolveControl::check(int64_t J, double ERRO, double alfa_aux2, double rz, bool vanished,
                                 SolveProbe& probe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (phase_) {
    case Phase::ended:
        return verdict_;
    case Phase::stepping:
        if (std::isnan(ERRO)) return end(SolveVerdict::broke_down, J, nan);
        // A residual that has vanished leaves X as good as the arithmetic
        // allows; going on would only fill it with NaN.
        if (vanished) return end(SolveVerdict::solved, J, 0.0);
        if (ERRO > tolerance_) {
            if (J < cap_) return SolveVerdict::going_on;
            return residual_test(J, rz, false, probe);
        }
        // No load: the start value solves the system as well as any iterate.
        if (load2_ == 0) return end(SolveVerdict::solved, J, weighted_residual(probe));
        look_ahead(J, probe, false);
        return SolveVerdict::going_on;
    case Phase::looking_ahead: {
        // A step that is no number (a curvature of 0 once the residual is down
        // to rounding) ends the lookahead with the steps before it.
        const bool broke = !std::isfinite(ERRO) || !std::isfinite(alfa_aux2);
        if (!broke) ahead_sum_ += alfa_aux2;
        if (J - kept_at_ < ahead_steps_ && !vanished && !broke) return SolveVerdict::going_on;
        // Where the residual vanished within the lookahead, the sum holds
        // every later step: the estimate is the error itself.
        const double estimate = std::sqrt(ahead_sum_) / std::sqrt(kept_energy_);
        const double change = probe.field_change();
        const bool within =
            strict_ ? estimate <= confirmed_error_bound && change <= confirmed_change_bound
                    : estimate <= solved_error_bound && change <= solved_change_bound;
        if (within) {
            probe.restore();
            return end(SolveVerdict::solved, kept_at_, estimate);
        }
        // No step can follow one that broke down: the kept iterate stays,
        // short of the accuracy it needs.
        if (broke) {
            probe.restore();
            return end(SolveVerdict::capped, kept_at_, estimate);
        }
        probe.drop();
        if (J >= cap_) {
            reached_cap_ = true;
            return end(SolveVerdict::capped, J, estimate);
        }
        phase_ = Phase::going_on;
        if (confirming_) {
            next_check_ = rz / 4;
        } else {
            went_on_at_ = kept_at_;
            went_on_estimate_ = estimate;
            went_on_change_ = change;
            constexpr double target2 = weighted_residual_bound * weighted_residual_bound;
            next_check_ = load2_ > 0 ? target2 * load2_ : target2;
        }
        [[fallthrough]];
    }
    case Phase::going_on:
        if (std::isnan(ERRO)) return end(SolveVerdict::broke_down, J, nan);
        if (vanished || J >= cap_ || rz <= next_check_)
            return residual_test(J, rz, vanished, probe);
        return SolveVerdict::going_on;
    }
    return verdict_;
}
