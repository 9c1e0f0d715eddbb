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
    double rz = 0.0;        // RK . ZK, the next iteration's AUX2
    double ERRO = 1.0;
    int64_t J = 0;
    bool done = false;
};

// RK := y - K x0, with K x0 given (it may be RK itself); DK, rz.
void start(Row& r, const double* y, const double* k_x0, const double* MMV, std::size_t n) {
    double rz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        r.RK[i] = y[i] - k_x0[i];
        const double z = r.RK[i] / MMV[i];
        r.DK[i] = z;
        rz += r.RK[i] * z;
    }
    r.rz = rz;
}

// Whether the row runs another iteration.
bool goes_on(const Row& r, const double* MMV, double PRECISAO, int64_t cap, std::size_t n) {
    if (!(r.ERRO > PRECISAO && r.J < cap)) return false;
    // A residual that has vanished, exactly or below the smallest normal
    // double: X is as good as the arithmetic allows, and going on would only
    // fill it with NaN (0/0, or 1/AUX2 overflowing). A tolerance of 0 or
    // below ends here. AUX2 = 0 from cancelling terms of both signs (an
    // indefinite preconditioner) is no vanished residual and goes on.
    return !(std::fabs(r.rz) < std::numeric_limits<double>::min() &&
             residual_vanished(r.RK, MMV, n));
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
    double step2 = 0.0, x2 = 0.0, rz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = ALFA * r.DK[i];
        r.x[i] = s + r.x[i];
        r.RK[i] = r.RK[i] - ALFA * r.DAUX[i];
        step2 += s * s;
        x2 += r.x[i] * r.x[i];
        const double z = r.RK[i] / MMV[i];
        rz += r.RK[i] * z;
    }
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

SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t n, std::size_t m,
                             double PRECISAO,
                             const std::function<void(int64_t J, double ERRO)>& on_iteration) {
    const ListArrays list(MAL, MAC, MAV, m);
    const ListProduct product(list.mal, list.mac, list.mav, n, m);
    // The four work vectors in one block: residual, search direction, K
    // times the direction, diagonal preconditioner.
    std::vector<double> work(4 * n);
    Row r;
    r.x = x;
    r.RK = work.data();
    r.DK = r.RK + n;
    r.DAUX = r.DK + n;
    double* MMV = r.DAUX + n;

    std::fill(x, x + n, 1e-20);
    preconditioner(MMV, list.mal, list.mac, list.mav, n, m);

    SolveLog log;
    log.cap = iteration_cap(n);
    ThreadTeam::run(product.bands(), [&](ThreadTeam& team) {
        product.apply(r.RK, x, &team);
        start(r, y, r.RK, MMV, n);
        while (goes_on(r, MMV, PRECISAO, log.cap, n)) {
            product.apply(r.DAUX, r.DK, &team);
            step(r, MMV, n);
            log.erro.push_back(r.ERRO);
            log.iterations = r.J;
            on_iteration(r.J, r.ERRO);
        }
    });
    log.capped = r.J >= log.cap && r.ERRO > PRECISAO;
    return log;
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

    ThreadTeam::run(product.bands(), [&](ThreadTeam& team) {
        // Every row starts from the same vector, so K x0 is one product for all.
        product.apply(k_x0.data(), x0.data(), &team);
        TVetorE padded;
        for (std::size_t w = 0; w < rows; ++w) {
            Row& r = R[w];
            r.RK = work.data() + 3 * n * w;
            r.DK = r.RK + n;
            r.DAUX = r.DK + n;
            const double* y = Y[w].data();
            if (Y[w].size() < n) {
                padded = Y[w];
                padded.resize(n);
                y = padded.data();
            }
            start(r, y, k_x0.data(), MMV.data(), n);
        }
        // From here Y is no longer read, so X may be Y.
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
                if (!r.done && !goes_on(r, MMV.data(), PRECISAO, cap, n)) r.done = true;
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
        logs[w].capped = R[w].J >= cap && R[w].ERRO > PRECISAO;
    }
}
