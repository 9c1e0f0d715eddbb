// Module Funcoes: the array types every part of the program shares and the
// dense and coordinate-list routines on them.
//
// Argument convention of every routine: the first parameter is the result,
// passed by reference, sized by the caller and never resized; only the
// entries that the counts cover are written. Every other array parameter is a
// private copy cut or zero-padded to the stated size, so a result may be the
// very same array as an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "numerics/solve_control.h"

using TVetorE = std::vector<double>;
using TVetorI = std::vector<int32_t>;
using TMatriz = std::vector<std::vector<double>>;
using TMatrizI = std::vector<std::vector<int32_t>>;

// Memory of a large array (from a few megabytes on), asked of the system in
// huge pages where it offers them on request: the first write to fresh memory
// costs one page fault per page, and for a coordinate list of millions of
// entries those faults take longer than computing the entries.
bool is_large_array(std::size_t bytes);
void* allocate_large_array(std::size_t bytes);
void release_large_array(void* p) noexcept;

// Allocator that leaves a number uninitialised where a vector grows by
// resize(n) or is built with n entries, for arrays that are written in full
// right after they are sized: the coordinate list is millions of entries of
// 16 bytes, and zero-filling it first costs about as much as writing it.
// resize(n, value), copies and initialiser lists still initialise.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    using value_type = T;
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() noexcept = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T) || !is_large_array(n * sizeof(T)))
            return std::allocator<T>::allocate(n);
        return static_cast<T*>(allocate_large_array(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (is_large_array(n * sizeof(T)))
            release_large_array(p);
        else
            std::allocator<T>::deallocate(p, n);
    }
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T, class U>
bool operator==(const UninitializedAllocator<T>&, const UninitializedAllocator<U>&) noexcept {
    return true;
}

// The arrays of a coordinate list (rows, columns; values): plain vectors whose
// resize(n) leaves the new entries for the filler to write.
using CoordIndices = std::vector<int32_t, UninitializedAllocator<int32_t>>;
using CoordValues = std::vector<double, UninitializedAllocator<double>>;

// ------------------------------------------------------------- dense routines
// Vectors and matrices of the element code (at most 24 x 24). Counts of 0 or
// below do nothing. Products sum in ascending order of the summation index,
// each product added to the running sum that starts at 0.

// VT[i] := 0 for i < ELEM (ELEM is a count here).
void ZERAVETORE(TVetorE& VT, int32_t ELEM);
void ZERAVETORI(TVetorI& VT, int32_t ELEM);
// VT1[i] := VT2[i] for i < ELEM.
void IGUALAVETORE(TVetorE& VT1, TVetorE VT2, int32_t ELEM);
// VE[i] := VE[i] * CTE for i < LIN.
void VMULTC(TVetorE& VE, int32_t LIN, double CTE);
// MA[i][j] := 0 for i < LIN, j < COL.
void ZERAMATRIZ(TMatriz& MA, int32_t LIN, int32_t COL);
// Ones on the leading diagonal, zeros elsewhere (also for LIN != COL).
void ZERADIAG1(TMatriz& MA, int32_t LIN, int32_t COL);
// MA[i][j] := MA[i][j] * CTE.
void MMULTC(TMatriz& MA, int32_t LIN, int32_t COL, double CTE);
// Column COLC := CTE, every other column 0 (COLC outside 0..COL-1: all 0).
void MATRIZ_COL_EQUC(TMatriz& MA, int32_t LIN, int32_t COL, int32_t COLC, double CTE);
// MAT (COL x LIN) := transpose of MA (LIN x COL).
void TRANSPOSTA(TMatriz& MAT, TMatriz MA, int32_t LIN, int32_t COL);
// MAM (LINMA x COLMB) := MA (LINMA x COL) * MB (COL x COLMB).
void MULTM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t LINMA, int32_t COL, int32_t COLMB);
// Y (LIN) := MA (LIN x COL) * X (COL).
void MULTV(TVetorE& Y, TMatriz MA, TVetorE X, int32_t LIN, int32_t COL);
// MAM (COLMA x COLMB) := transpose(MA (LIN x COLMA)) * MB (LIN x COLMB).
void TMULTM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t COLMA, int32_t LIN, int32_t COLMB);
// MAM := MA + MB, LIN x COL.
void ADDM(TMatriz& MAM, TMatriz MA, TMatriz MB, int32_t LIN, int32_t COL);

// --------------------------------------------------- coordinate-list system
// The plate matrix is never assembled: it is a list of (row MAL[j], column
// MAC[j], value MAV[j]) entries, j < LINS, one per entry of every element
// matrix; entries with the same row and column add up. Row and column indices
// lie in 0..LIN-1.

// Y := K * X. Y[i] := 0 for i < LIN, then for j = 0..LINS-1 in list order
// Y[MAL[j]] := MAV[j] * X[MAC[j]] + Y[MAL[j]]. The reference product: the
// solver's own (numerics/list_product.h) gives the same bits faster.
void MULTVS(TVetorE& Y, CoordIndices MAL, CoordIndices MAC, CoordValues MAV, TVetorE X, int32_t LIN,
            int32_t LINS);

// Receives the solver's report lines, one call per line, in order.
using SolverReport = std::function<void(const std::string& line)>;

// Solves K * X = Y by conjugate gradients with a diagonal preconditioner,
// from the start vector X[i] = 1e-20, until the relative step
// |ALFA * DK| / |X| is no longer above PRECISAO and the stopping rule of
// numerics/solve_control.h finds the iterate solved; where it does not (a
// thin plate, or a tolerance of 1 or more with the start vector unchanged),
// the solve says so in a report line, and to `notice`, and goes on. Each
// preconditioner entry is the last non-zero diagonal entry of the list for
// that unknown (1 when there is none). The iteration count is capped at
// max(10 * LIN, 1000), with a report line saying so; a residual that vanishes
// (exactly, or below the smallest normal double) ends the solve with the
// current X instead of running into 0/0. The report lines go to `report`: the
// start time, one line per iteration of the result with its relative step,
// the line where the solve goes on past its step test, the cap when reached,
// the end time. Returns what the solve went through: its verdict says
// whether X is a solution to show.
//
// The list is taken by reference: the solve never writes it and copying
// millions of entries buys nothing; Y is a private copy, so X may be Y. The
// products run on threads, each row summed in the order of MULTVS; the sums
// of the vector passes run in index order on one thread, so X and the
// report do not depend on the number of threads.
SolveLog SOLVEGRADCONJ(TVetorE& X, const CoordIndices& MAL, const CoordIndices& MAC,
                       const CoordValues& MAV, TVetorE Y, int32_t LIN, int32_t LINS,
                       double PRECISAO, const SolverReport& report,
                       const SolverReport& notice = {});

// ------------------------------------------------------------------ others

// Replaces the LIN x LIN matrix MA by its inverse (Gauss-Jordan, partial
// pivoting) and returns true. A singular matrix returns false and leaves MA
// partly eliminated; the caller tells the user ("Matriz Singular").
bool INVERSA(TMatriz& MA, int32_t LIN);

// Reads a number written with "." or "," as decimal separator; 0 when the
// text is no number.
double VERIFICAFORMATOE(const std::string& S);
