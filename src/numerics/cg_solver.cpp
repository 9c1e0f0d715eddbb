// The conjugate-gradient iteration shared by SOLVEGRADCONJ and solve_rows.
//
// Sums run sequentially in index order, each term added to the running sum:
// a sum split over threads would round differently, move the stopping value
// and with it the iteration count and every result. Only the list product
// (ListProduct) and, with several rows, the rows' own passes run on threads;
// each row's arithmetic is the same as alone.
#include "numerics/cg_solver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "numerics/list_product.h"
#include "platform/rtl.h"

namespace {

std::size_t count_of(int32_t n) {
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Far above what a converging solve needs: it only stops a solve that
// stagnates, e.g. a badly conditioned matrix with a tolerance of 0 whose
// relative step neither meets the tolerance nor lets the residual vanish.
int64_t iteration_cap(std::size_t n) {
    return std::max<int64_t>(10 * static_cast<int64_t>(n), 1000);
}

// True when the terms of the residual product RK . ZK (ZK = RK / MMV) add
// up, in magnitude, to less than the smallest normal double.
bool residual_vanished(const double* RK, const double* MMV, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += std::fabs(RK[i] * (RK[i] / MMV[i]));
    return sum < std::numeric_limits<double>::min();
}

// MMV: the last non-zero diagonal entry of each unknown, in list order (one
// element's share of the diagonal); 1 where there is none. A NaN counts as
// non-zero.
void preconditioner(double* MMV, const int32_t* mal, const int32_t* mac, const double* mav,
                    std::size_t n, std::size_t m) {
    std::fill(MMV, MMV + n, 1.0);
    for (std::size_t j = 0; j < m; ++j)
        if (mal[j] == mac[j] && mav[j] != 0) MMV[mac[j]] = mav[j];
}

// One right-hand side: its iterate, its work vectors and its scalars. The
// preconditioned residual ZK = RK / MMV is not kept: each pass that needs it
// divides again, which gives the same bits and streams one vector less.
struct Row {
    double* x = nullptr;
    double* RK = nullptr;   // residual
    double* DK = nullptr;   // search direction
    double* DAUX = nullptr; // K times DK
    const double* y = nullptr;
    double rz = 0.0; // RK . ZK, the next iteration's AUX2
    double ERRO = 1.0;
    int64_t J = 0;
    bool done = false;
    double y2 = 0.0; // |y|^2
    double rr = 0.0; // |RK|^2, the residual as the iteration carries it
    // Set once the step test has held with the true residual above
    // solved_residual_bound: from then on the residual alone ends the row.
    bool resumed = false;
    double next_check = 0.0; // rr at or below which the true residual is taken again
    int64_t resumed_at = -1;
    double resumed_residual = 0.0;
};

// A residual that has vanished, exactly or below the smallest normal double:
// X is as good as the arithmetic allows, and going on would only fill it with
// NaN (0/0, or 1/AUX2 overflowing). A tolerance of 0 or below ends here.
// AUX2 = 0 from cancelling terms of both signs (an indefinite preconditioner)
// is no vanished residual and goes on.
bool vanished(const Row& r, const double* MMV, std::size_t n) {
    return std::fabs(r.rz) < std::numeric_limits<double>::min() && residual_vanished(r.RK, MMV, n);
}

// |y - K x| / |y| from K x, summed in index order (|K x| alone where y is 0).
double residual_ratio(const double* y, const double* k_x, std::size_t n) {
    double r2 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - k_x[i];
        r2 += r * r;
        y2 += y[i] * y[i];
    }
    // No load: any x that K takes to 0 solves the system; the start value
    // 1e-20 leaves a residual far below every bound.
    if (y2 == 0) return std::sqrt(r2);
    return std::sqrt(r2) / std::sqrt(y2);
}

// RK := y - K x0, with K x0 given (it may be RK itself); DK, rz.
void start(Row& r, const double* y, const double* k_x0, const double* MMV, std::size_t n) {
    double rz = 0.0, rr = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        r.RK[i] = y[i] - k_x0[i];
        const double z = r.RK[i] / MMV[i];
        r.DK[i] = z;
        rz += r.RK[i] * z;
        rr += r.RK[i] * r.RK[i];
        y2 += y[i] * y[i];
    }
    r.y = y;
    r.rz = rz;
    r.rr = rr;
    r.y2 = y2;
}

// Whether the row runs another iteration. `residual` gives the row's true
// relative residual |y - K x| / |y| (one list product).
//
// The step test alone is blind to a solve that crawls: on a thin plate each
// step is small long before the system is solved. So where the step test
// holds, the true residual is looked at; above solved_residual_bound the row
// goes on, now until its residual is down to resumed_residual_target, taken
// again each time the carried residual has fallen to that level or by a
// quarter since. A row whose step test holds with the residual within the
// bound ends exactly where it always did.
template <class Residual>
bool goes_on(Row& r, const double* MMV, double PRECISAO, int64_t cap, std::size_t n,
             const Residual& residual) {
    if (r.J >= cap) return false;
    if (r.resumed) {
        if (r.rr > r.next_check) return !vanished(r, MMV, n);
        if (!(residual() > resumed_residual_target)) return false;
        r.next_check = r.rr / 4;
        return !vanished(r, MMV, n);
    }
    if (r.ERRO > PRECISAO) return !vanished(r, MMV, n);
    // A NaN step ends the row as it always did; its X is no result and the
    // caller says so.
    if (std::isnan(r.ERRO)) return false;
    const double rho = residual();
    if (!(rho > solved_residual_bound)) return false;
    r.resumed = true;
    r.resumed_at = r.J;
    r.resumed_residual = rho;
    const double target = resumed_residual_target;
    r.next_check = r.y2 > 0 ? target * target * r.y2 : 0.0;
    return !vanished(r, MMV, n);
}

// The rest of an iteration once DAUX = K DK is known.
void step(Row& r, const double* MMV, std::size_t n) {
    const double AUX2 = r.rz;
    double AUX3 = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        AUX3 += r.DK[i] * r.DAUX[i];
    const double ALFA = AUX2 / AUX3;
    double BETA = 1 / AUX2;

    // AUX2 of the next iteration is this residual product (same terms, same
    // order), so it is summed here once.
    double step2 = 0.0, x2 = 0.0, rz = 0.0, rr = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = ALFA * r.DK[i];
        r.x[i] = s + r.x[i];
        r.RK[i] = r.RK[i] - ALFA * r.DAUX[i];
        step2 += s * s;
        x2 += r.x[i] * r.x[i];
        const double z = r.RK[i] / MMV[i];
        rz += r.RK[i] * z;
        rr += r.RK[i] * r.RK[i];
    }
    r.rr = rr;
    r.ERRO = std::sqrt(step2) / std::sqrt(x2);
    BETA = BETA * rz;
    for (std::size_t i = 0; i < n; ++i)
        r.DK[i] = BETA * r.DK[i] + r.RK[i] / MMV[i];
    r.rz = rz;
    ++r.J;
}

// The list as the iteration reads it: the caller's arrays in place, except a
// list shorter than LINS, padded with zero entries as a private copy would be.
// (The values, an array of their own type, cannot be the result.)
struct ListArrays {
    CoordIndices mal_pad, mac_pad;
    CoordValues mav_pad;
    const int32_t* mal;
    const int32_t* mac;
    const double* mav;
    ListArrays(const CoordIndices& MAL, const CoordIndices& MAC, const CoordValues& MAV,
               std::size_t m)
        : mal(MAL.data()), mac(MAC.data()), mav(MAV.data()) {
        if (MAL.size() < m) {
            mal_pad = MAL;
            mal_pad.resize(m, 0);
            mal = mal_pad.data();
        }
        if (MAC.size() < m) {
            mac_pad = MAC;
            mac_pad.resize(m, 0);
            mac = mac_pad.data();
        }
        if (MAV.size() < m) {
            mav_pad = MAV;
            mav_pad.resize(m, 0.0);
            mav = mav_pad.data();
        }
    }
};

} // namespace

std::string solver_start_line() {
    return "Início da resolução do sistema linear: " + TimeToStr(Now());
}

std::string solver_iteration_line(int64_t J, double ERRO) {
    return "Iteração " + IntToStr(J) + "--> erro = " + FloatToStr(ERRO);
}

std::string solver_cap_line(int64_t cap) {
    return "Limite de iterações atingido: " + IntToStr(cap);
}

std::string solver_end_line() {
    return "Fim da resolução do sistema linear: " + TimeToStr(Now());
}

std::string solver_resume_line(double residual) {
    return "Resíduo relativo " + FloatToStr(residual) + " acima de " +
           FloatToStr(solved_residual_bound) + ": a iteração continua até " +
           FloatToStr(resumed_residual_target);
}

SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t n, std::size_t m,
                             double PRECISAO,
                             const std::function<void(int64_t J, double ERRO)>& on_iteration,
                             const std::function<void(double residual)>& on_resume) {
    const ListArrays list(MAL, MAC, MAV, m);
    const ListProduct product(list.mal, list.mac, list.mav, n, m);
    // The five work vectors in one block: residual, search direction, K
    // times the direction, diagonal preconditioner, K times X for the true
    // residual.
    std::vector<double> work(5 * n);
    Row r;
    r.x = x;
    r.RK = work.data();
    r.DK = r.RK + n;
    r.DAUX = r.DK + n;
    double* MMV = r.DAUX + n;
    double* k_x = MMV + n;

    std::fill(x, x + n, 1e-20);
    preconditioner(MMV, list.mal, list.mac, list.mav, n, m);

    SolveLog log;
    log.cap = iteration_cap(n);
    ThreadTeam::run(product.bands(), [&](ThreadTeam& team) {
        product.apply(r.RK, x, &team);
        start(r, y, r.RK, MMV, n);
        const auto residual = [&] {
            product.apply(k_x, x, &team);
            return residual_ratio(y, k_x, n);
        };
        while (goes_on(r, MMV, PRECISAO, log.cap, n, residual)) {
            if (r.resumed_at == r.J && log.resumed_at < 0) {
                log.resumed_at = r.J;
                log.resumed_residual = r.resumed_residual;
                if (on_resume) on_resume(r.resumed_residual);
            }
            product.apply(r.DAUX, r.DK, &team);
            step(r, MMV, n);
            log.erro.push_back(r.ERRO);
            log.iterations = r.J;
            on_iteration(r.J, r.ERRO);
        }
    });
    log.capped = r.J >= log.cap && (r.ERRO > PRECISAO || r.resumed);
    return log;
}

double relative_residual(const CoordIndices& MAL, const CoordIndices& MAC, const CoordValues& MAV,
                         const double* x, const double* y, std::size_t n, std::size_t m) {
    const ListArrays list(MAL, MAC, MAV, m);
    const ListProduct product(list.mal, list.mac, list.mav, n, m);
    std::vector<double> k_x(n);
    product.apply(k_x.data(), x);
    return residual_ratio(y, k_x.data(), n);
}

void solve_rows(TMatriz& X, const CoordIndices& MAL, const CoordIndices& MAC,
                const CoordValues& MAV, const TMatriz& Y, int32_t LIN, int32_t LINS,
                double PRECISAO, std::vector<SolveLog>& logs,
                const std::function<void()>& after_iteration) {
    const std::size_t n = count_of(LIN);
    const std::size_t m = count_of(LINS);
    const std::size_t rows = Y.size();
    const ListArrays list(MAL, MAC, MAV, m);
    const ListProduct product(list.mal, list.mac, list.mav, n, m);

    std::vector<double> MMV(n), x0(n, 1e-20), k_x0(n);
    preconditioner(MMV.data(), list.mal, list.mac, list.mav, n, m);
    const int64_t cap = iteration_cap(n);
    logs.assign(rows, SolveLog{});
    std::vector<double> work(3 * n * rows);
    std::vector<Row> R(rows);
    // The product takes the rows in groups of ListProduct::lanes; a group
    // short of rows is filled with a zero direction and a product no row reads.
    constexpr std::size_t L = ListProduct::lanes;
    const std::vector<double> no_direction(n, 0.0);
    std::vector<double> no_product(n);

    // Every row's right-hand side stays readable to the end, for its true
    // residual: a private copy where X is Y or a row is short of LIN.
    TMatriz copy;
    bool copied = &X == &Y;
    for (const TVetorE& row : Y)
        copied = copied || row.size() < n;
    if (copied) {
        copy = Y;
        for (TVetorE& row : copy)
            row.resize(n);
    }
    const TMatriz& loads = copied ? copy : Y;
    std::vector<double> k_x(n);

    ThreadTeam::run(product.bands(), [&](ThreadTeam& team) {
        // Every row starts from the same vector, so K x0 is one product for all.
        product.apply(k_x0.data(), x0.data(), &team);
        for (std::size_t w = 0; w < rows; ++w) {
            Row& r = R[w];
            r.RK = work.data() + 3 * n * w;
            r.DK = r.RK + n;
            r.DAUX = r.DK + n;
            start(r, loads[w].data(), k_x0.data(), MMV.data(), n);
        }
        // From here only the loads are read, a copy where X is Y.
        X.resize(rows);
        for (std::size_t w = 0; w < rows; ++w) {
            X[w].assign(n, 1e-20);
            R[w].x = X[w].data();
        }

        std::vector<Row*> active;
        std::vector<double*> daux;
        std::vector<const double*> dk;
        for (;;) {
            active.clear();
            for (Row& r : R) {
                const auto residual = [&] {
                    product.apply(k_x.data(), r.x, &team);
                    return residual_ratio(r.y, k_x.data(), n);
                };
                if (!r.done && !goes_on(r, MMV.data(), PRECISAO, cap, n, residual)) r.done = true;
                if (!r.done) active.push_back(&r);
            }
            if (active.empty()) break;
            dk.clear();
            daux.clear();
            for (Row* r : active) {
                dk.push_back(r->DK);
                daux.push_back(r->DAUX);
            }
            // One row left goes through alone: a group would cost the same
            // for its empty lanes.
            if (active.size() == 1) {
                product.apply(daux[0], dk[0], &team);
            } else {
                while (dk.size() % L != 0) {
                    dk.push_back(no_direction.data());
                    daux.push_back(no_product.data());
                }
                product.apply_lanes(daux.data(), dk.data(), dk.size() / L, &team);
            }
            // Each row's passes stay sequential; the rows are independent.
            team.each(static_cast<int32_t>(active.size()), [&](int32_t i) {
                step(*active[static_cast<std::size_t>(i)], MMV.data(), n);
            });
            for (Row* r : active)
                logs[static_cast<std::size_t>(r - R.data())].erro.push_back(r->ERRO);
            if (after_iteration) after_iteration();
        }
    });
    for (std::size_t w = 0; w < rows; ++w) {
        logs[w].iterations = R[w].J;
        logs[w].cap = cap;
        logs[w].capped = R[w].J >= cap && (R[w].ERRO > PRECISAO || R[w].resumed);
        logs[w].resumed_at = R[w].resumed_at;
        logs[w].resumed_residual = R[w].resumed_residual;
    }
}
