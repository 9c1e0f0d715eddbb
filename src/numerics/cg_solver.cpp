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

// One right-hand side: its iterate, its work vectors, its scalars and its
// stopping rule. The preconditioned residual ZK = RK / MMV is not kept: each
// pass that needs it divides again, which gives the same bits and streams one
// vector less.
struct Row {
    double* x = nullptr;
    double* RK = nullptr;   // residual
    double* DK = nullptr;   // search direction
    double* DAUX = nullptr; // K times DK
    const double* y = nullptr;
    double rz = 0.0; // RK . ZK, the next iteration's AUX2
    double ERRO = 1.0;
    double alfa_aux2 = 0.0; // ALFA AUX2 of the last iteration
    int64_t J = 0;
    bool done = false;
    double load2 = 0.0;       // y . D^-1 y
    std::vector<double> kept; // the iterate kept while the rule looks ahead
    SolveControl control{0.0, 0, 0.0, 0};
};

// A residual that has vanished, exactly or below the smallest normal double:
// X is as good as the arithmetic allows, and going on would only fill it with
// NaN (0/0, or 1/AUX2 overflowing). A tolerance of 0 or below ends here.
// AUX2 = 0 from cancelling terms of both signs (an indefinite preconditioner)
// is no vanished residual and goes on.
bool vanished(const Row& r, const double* MMV, std::size_t n) {
    return std::fabs(r.rz) < std::numeric_limits<double>::min() && residual_vanished(r.RK, MMV, n);
}

// RK := y - K x0, with K x0 given (it may be RK itself); DK, rz, y . D^-1 y.
void start(Row& r, const double* y, const double* k_x0, const double* MMV, std::size_t n) {
    double rz = 0.0, load2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        r.RK[i] = y[i] - k_x0[i];
        const double z = r.RK[i] / MMV[i];
        r.DK[i] = z;
        rz += r.RK[i] * z;
        load2 += y[i] * (y[i] / MMV[i]);
    }
    r.y = y;
    r.rz = rz;
    r.load2 = load2;
}

// What the stopping rule asks of a row: each product runs on the solve's
// team into one scratch vector, and its sum in index order, so the answers
// do not depend on the number of threads.
class RowProbe final : public SolveProbe {
  public:
    RowProbe(Row& r, const ListProduct& product, ThreadTeam& team, double* k_x, const double* MMV,
             std::size_t n)
        : r_(r), product_(product), team_(team), k_x_(k_x), MMV_(MMV), n_(n) {}
    double energy() override {
        product_.apply(k_x_, r_.x, &team_);
        double e = 0.0;
        for (std::size_t i = 0; i < n_; ++i)
            e += r_.x[i] * k_x_[i];
        return e;
    }
    double weighted_residual2() override {
        product_.apply(k_x_, r_.x, &team_);
        double w = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            const double res = r_.y[i] - k_x_[i];
            w += res * (res / MMV_[i]);
        }
        return w;
    }
    void keep() override { r_.kept.assign(r_.x, r_.x + n_); }
    void restore() override {
        std::copy(r_.kept.begin(), r_.kept.end(), r_.x);
        drop();
    }
    void drop() override { std::vector<double>().swap(r_.kept); }
    double field_change() override {
        double d = 0.0, size = 0.0;
        for (std::size_t i = 0; i < n_ && i < r_.kept.size(); i += watched_stride) {
            d = std::max(d, std::fabs(r_.x[i] - r_.kept[i]));
            size = std::max(size, std::fabs(r_.x[i]));
        }
        return size > 0 ? d / size : 0.0;
    }

  private:
    Row& r_;
    const ListProduct& product_;
    ThreadTeam& team_;
    double* k_x_;
    const double* MMV_;
    std::size_t n_;
};

// Whether the row runs another iteration, by its stopping rule.
bool goes_on(Row& r, RowProbe& probe, const double* MMV, std::size_t n) {
    const SolveVerdict v =
        r.control.check(r.J, r.ERRO, r.alfa_aux2, r.rz, vanished(r, MMV, n), probe);
    return v == SolveVerdict::going_on;
}

// What a row's log holds at its end.
void finish(SolveLog& log, const Row& r, int64_t cap) {
    const SolveControl& c = r.control;
    log.cap = cap;
    log.iterations = c.iterations();
    log.capped = c.reached_cap();
    log.verdict = c.verdict();
    log.measure = c.measure();
    log.went_on_at = c.went_on_at();
    log.went_on_estimate = c.went_on_estimate();
    log.went_on_change = c.went_on_change();
    // The steps looked ahead from a kept iterate are no part of its solve.
    if (log.erro.size() > static_cast<std::size_t>(log.iterations))
        log.erro.resize(static_cast<std::size_t>(log.iterations));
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
    r.alfa_aux2 = ALFA * AUX2;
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

std::string solver_going_on_line(double estimate, double change) {
    return "A solução ainda não tem a precisão necessária (erro estimado " +
           FormatFloat("0.0E+00", estimate) + ", variação dos deslocamentos " +
           FormatFloat("0.0E+00", change) + "): a iteração continua além da tolerância";
}

SolveLog conjugate_gradients(double* x, const CoordIndices& MAL, const CoordIndices& MAC,
                             const CoordValues& MAV, const double* y, std::size_t n, std::size_t m,
                             double PRECISAO, const SolveHooks& hooks) {
    const ListArrays list(MAL, MAC, MAV, m);
    const ListProduct product(list.mal, list.mac, list.mav, n, m);
    // The work vectors in one block: residual, search direction, K times the
    // direction, diagonal preconditioner, and the products the stopping rule
    // asks for.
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
    const int64_t cap = iteration_cap(n);
    ThreadTeam::run(product.bands(), [&](ThreadTeam& team) {
        product.apply(r.RK, x, &team);
        start(r, y, r.RK, MMV, n);
        r.control = SolveControl(PRECISAO, cap, r.load2, static_cast<int64_t>(n));
        RowProbe probe(r, product, team, k_x, MMV, n);
        // The lines of the iterations looked ahead wait for the rule's answer:
        // they come once the solve goes on from there, and never where the
        // kept iterate is the result.
        std::size_t written = 0;
        bool announced = false;
        const auto deliver = [&] {
            if (r.control.looking_ahead()) return;
            if (!announced && r.control.went_on_at() >= 0) {
                announced = true;
                if (hooks.going_on)
                    hooks.going_on(r.control.went_on_estimate(), r.control.went_on_change());
            }
            for (; written < log.erro.size(); ++written)
                if (hooks.iteration)
                    hooks.iteration(static_cast<int64_t>(written) + 1, log.erro[written]);
        };
        while (goes_on(r, probe, MMV, n)) {
            deliver();
            product.apply(r.DAUX, r.DK, &team);
            step(r, MMV, n);
            log.erro.push_back(r.ERRO);
            deliver();
        }
        finish(log, r, cap);
        deliver();
    });
    return log;
}

void solve_rows(
    TMatriz& X, const CoordIndices& MAL, const CoordIndices& MAC, const CoordValues& MAV,
    const TMatriz& Y, int32_t LIN, int32_t LINS, double PRECISAO, std::vector<SolveLog>& logs,
    const std::function<void()>& after_iteration,
    const std::function<void(std::size_t row, double estimate, double change)>& going_on) {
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

    // Every row's right-hand side stays readable to the end, for the true
    // residual its stopping rule may ask for: a private copy where X is Y or
    // a row is short of LIN.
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
            r.control = SolveControl(PRECISAO, cap, r.load2, static_cast<int64_t>(n));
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
            for (std::size_t w = 0; w < rows; ++w) {
                Row& r = R[w];
                if (r.done) continue;
                RowProbe probe(r, product, team, k_x.data(), MMV.data(), n);
                const bool went_on = r.control.went_on_at() >= 0;
                if (!goes_on(r, probe, MMV.data(), n)) r.done = true;
                if (!went_on && r.control.went_on_at() >= 0 && going_on)
                    going_on(w, r.control.went_on_estimate(), r.control.went_on_change());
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
    for (std::size_t w = 0; w < rows; ++w)
        finish(logs[w], R[w], cap);
}
