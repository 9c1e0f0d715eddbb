// Module Funcoes: dense routines of the element code, the coordinate-list
// product, the preconditioned conjugate-gradient solver, the Gauss-Jordan
// inversion and the tolerant number reader.
//
// Every array input arrives as a private copy (by value) and is cut or
// zero-padded to the stated counts before any arithmetic, so results may be
// the very same arrays as inputs. Sums run in ascending order of the summation
// index from 0, adding each product to the running sum; loops are arranged
// for speed only where that order is kept, so results are bit for bit those
// of the plain loops.

#include "numerics/Funcoes.h"

#include "numerics/cg_solver.h"
#include "numerics/list_product.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/rtl.h"

#include <sys/mman.h>

namespace {

// The huge page of x86-64 and arm64 Linux; arrays from four of them on.
constexpr std::size_t huge_page = std::size_t(2) << 20;
constexpr std::align_val_t huge_page_alignment{huge_page};

size_t count_of(int32_t n) {
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Padding is zeros also for the coordinate-list arrays, whose plain
// resize(n) leaves new entries unwritten.
template <class T, class A> void fit(std::vector<T, A>& v, int32_t n) {
    v.resize(count_of(n), T());
}

template <class T> void fit(std::vector<std::vector<T>>& m, int32_t rows, int32_t cols) {
    m.resize(count_of(rows));
    for (auto& row : m)
        row.resize(count_of(cols));
}

} // namespace

// ------------------------------------------------------ large arrays

bool is_large_array(std::size_t bytes) {
    return bytes >= 4 * huge_page;
}

void* allocate_large_array(std::size_t bytes) {
    // Aligned to a huge page so that the whole array can lie in them. The
    // advice is only advice: where it is refused the pages are the ordinary ones.
    void* p = ::operator new(bytes, huge_page_alignment);
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void release_large_array(void* p) noexcept {
    ::operator delete(p, huge_page_alignment);
}

// ------------------------------------------------------------- dense routines

void ZERAVETORE(TVetorE& VT, int32_t ELEM) {
    std::fill_n(VT.begin(), count_of(ELEM), 0.0);
}

void ZERAVETORI(TVetorI& VT, int32_t ELEM) {
    std::fill_n(VT.begin(), count_of(ELEM), 0);
}

void IGUALAVETORE(TVetorE& VT1, TVetorE VT2, int32_t ELEM) {
    fit(VT2, ELEM);
    std::copy(VT2.begin(), VT2.end(), VT1.begin());
}

void VMULTC(TVetorE& VE, int32_t LIN, double CTE) {
    for (size_t i = 0; i < count_of(LIN); ++i)
        VE[i] = VE[i] * CTE;
}

void ZERAMATRIZ(TMatriz& MA, int32_t LIN, int32_t COL) {
    for (size_t i = 0; i < count_of(LIN); ++i)
        std::fill_n(MA[i].begin(), count_of(COL), 0.0);
}

void ZERADIAG1(TMatriz& MA, int32_t LIN, int32_t COL) {
    for (size_t i = 0; i < count_of(LIN); ++i)
        for (size_t j = 0; j < count_of(COL); ++j)
            MA[i][j] = i == j ? 1.0 : 0.0;
}

void MMULTC(TMatriz& MA, int32_t LIN, int32_t COL, double CTE) {
    for (size_t i = 0; i < count_of(LIN); ++i)
        for (size_t j = 0; j < count_of(COL); ++j)
            MA[i][j] = MA[i][j] * CTE;
}

void MATRIZ_COL_EQUC(TMatriz& MA, int32_t LIN, int32_t COL, int32_t COLC, double CTE) {
    for (size_t i = 0; i < count_of(LIN); ++i)
        for (size_t j = 0; j < count_of(COL); ++j)
            MA[i][j] = static_cast<int64_t>(j) == COLC ? CTE : 0.0;
}

void TRANSPOSTA(TMatriz& MAT, TMatriz MA, int32_t LIN, int32_t COL) {
    fit(MA, LIN, COL);
    for (size_t j = 0; j < count_of(COL); ++j)
        for (size_t i = 0; i < count_of(LIN); ++i)
            MAT[j][i] = MA[i][j];
}

void MULTM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t LINMA, int32_t COL, int32_t COLMB) {
    fit(MA, LINMA, COL);
    fit(MB, COL, COLMB);
    const size_t n = count_of(COLMB);
    // Row by row, k outside j: every cell still sums over k in ascending order.
    for (size_t i = 0; i < count_of(LINMA); ++i) {
        double* out = MAM[i].data();
        std::fill_n(out, n, 0.0);
        for (size_t k = 0; k < count_of(COL); ++k) {
            const double a = MA[i][k];
            const double* b = MB[k].data();
            for (size_t j = 0; j < n; ++j)
                out[j] = a * b[j] + out[j];
        }
    }
}

void MULTV(TVetorE& Y, TMatriz MA, TVetorE X, int32_t LIN, int32_t COL) {
    fit(MA, LIN, COL);
    fit(X, COL);
    for (size_t i = 0; i < count_of(LIN); ++i) {
        double acc = 0.0;
        for (size_t j = 0; j < count_of(COL); ++j)
            acc = MA[i][j] * X[j] + acc;
        Y[i] = acc;
    }
}

void TMULTM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t COLMA, int32_t LIN, int32_t COLMB) {
    fit(MA, LIN, COLMA);
    fit(MB, LIN, COLMB);
    const size_t n = count_of(COLMB);
    // MAM[i][j] = sum over k of MA[k][i] * MB[k][j]: the product of the
    // transpose, read in place instead of through a transposed copy.
    for (size_t i = 0; i < count_of(COLMA); ++i) {
        double* out = MAM[i].data();
        std::fill_n(out, n, 0.0);
        for (size_t k = 0; k < count_of(LIN); ++k) {
            const double a = MA[k][i];
            const double* b = MB[k].data();
            for (size_t j = 0; j < n; ++j)
                out[j] = a * b[j] + out[j];
        }
    }
}

void ADDM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t LIN, int32_t COL) {
    fit(MA, LIN, COL);
    fit(MB, LIN, COL);
    for (size_t i = 0; i < count_of(LIN); ++i)
        for (size_t j = 0; j < count_of(COL); ++j)
            MAM[i][j] = MA[i][j] + MB[i][j];
}

// --------------------------------------------------- coordinate-list system

void MULTVS(TVetorE& Y, CoordIndices MAL, CoordIndices MAC, CoordValues MAV, TVetorE X, int32_t LIN,
            int32_t LINS) {
    fit(MAL, LINS);
    fit(MAC, LINS);
    fit(MAV, LINS);
    fit(X, LIN);
    coordinate_list_product(Y.data(), MAL.data(), MAC.data(), MAV.data(), X.data(), count_of(LIN),
                            count_of(LINS));
}

SolveLog SOLVEGRADCONJ(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                       const CoordValues& MAV, TVetorE Y, int32_t LIN, int32_t LINS,
                       double PRECISAO, const SolverReport& report, const SolverReport& notice) {
    report(solver_start_line());

    const size_t n = count_of(LIN);
    const size_t m = count_of(LINS);
    fit(Y, LIN);
    assert(X.size() >= n);
    SolveHooks hooks;
    hooks.iteration = [&](int64_t J, double ERRO) { report(solver_iteration_line(J, ERRO)); };
    hooks.going_on = [&](double estimate, double change) {
        const std::string line = solver_going_on_line(estimate, change);
        report(line);
        if (notice) notice(line);
    };
    const SolveLog log =
        conjugate_gradients(X.data(), MAL, MAC, MAV, Y.data(), n, m, PRECISAO, hooks);
    if (log.capped) report(solver_cap_line(log.cap));
    report(solver_end_line());
    return log;
}

// ------------------------------------------------------------------ others

bool INVERSA(TMatriz& MA, int32_t LIN) {
    const size_t n = count_of(LIN);
    TMatriz MI(n, TVetorE(n));
    ZERADIAG1(MI, LIN, LIN);
    TVetorE AUX(n);
    int32_t SINALDET = 1;
    bool ERRO = false;

    // Row I of A and of MI receive M times row J, over all LIN columns.
    auto add_row = [&](size_t I, size_t J, double M) {
        for (size_t c = 0; c < n; ++c) {
            MA[I][c] = M * MA[J][c] + MA[I][c];
            MI[I][c] = M * MI[J][c] + MI[I][c];
        }
    };
    auto swap_rows = [&](TMatriz& A, size_t r1, size_t r2) {
        std::copy_n(A[r1].begin(), n, AUX.begin());
        std::copy_n(A[r2].begin(), n, A[r1].begin());
        std::copy_n(AUX.begin(), n, A[r2].begin());
    };

    // Forward elimination with partial pivoting. Only a strictly larger
    // magnitude replaces the candidate: ties keep the upper row, NaN never wins.
    for (size_t J = 0; J + 1 < n; ++J) {
        size_t IPIVO = J;
        double PIVO = std::fabs(MA[J][J]);
        for (size_t I = J + 1; I < n; ++I)
            if (std::fabs(MA[I][J]) > PIVO) {
                PIVO = std::fabs(MA[I][J]);
                IPIVO = I;
            }
        if (IPIVO != J) {
            swap_rows(MA, J, IPIVO);
            swap_rows(MI, J, IPIVO);
            SINALDET = -SINALDET;
        }
        for (size_t I = J + 1; I < n; ++I) {
            if (MA[J][J] == 0) {
                ERRO = true;
                continue;
            }
            const double M = (MA[I][J] / MA[J][J]) * (-1);
            add_row(I, J, M);
        }
    }

    double DET = 0.0;
    if (!ERRO) {
        DET = SINALDET;
        for (size_t i = 0; i < n; ++i)
            DET = DET * MA[i][i];
    }
    if (DET == 0) {
        ERRO = true;
    } else { // a NaN determinant goes on, as a non-zero one
        for (size_t J = n; J-- > 1;)
            for (size_t I = J; I-- > 0;) {
                if (MA[J][J] == 0) {
                    ERRO = true;
                    continue;
                }
                const double M = (MA[I][J] / MA[J][J]) * (-1);
                add_row(I, J, M);
            }
        for (size_t i = 0; i < n; ++i) {
            for (size_t c = 0; c < n; ++c)
                MI[i][c] = MI[i][c] / MA[i][i];
            MA[i][i] = 1;
        }
    }

    if (ERRO) return false;
    for (size_t i = 0; i < n; ++i)
        std::copy_n(MI[i].begin(), n, MA[i].begin());
    return true;
}

double VERIFICAFORMATOE(const std::string& S) {
    double v = 0;
    if (TryStrToFloat(S, v)) return v;
    if (const size_t p = S.find('.'); p != std::string::npos) {
        std::string t = S;
        t[p] = ',';
        if (TryStrToFloat(t, v)) return v;
    }
    if (const size_t p = S.find(','); p != std::string::npos) {
        std::string t = S;
        t[p] = '.';
        if (TryStrToFloat(t, v)) return v;
    }
    return 0;
}
