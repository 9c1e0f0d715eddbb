// The plate stiffness as an unassembled coordinate list: every entry of
// every element matrix, zero values and both triangles included, one
// contiguous block of 9n^2 entries per element in element order. Inside
// element I's block, entry I 9n^2 + a 9n + b 9 + p 3 + q (row node a,
// column node b, components p, q: 0 = w, 1 = theta_x, 2 = theta_y) holds
// KTL = 3 ELEM[I][a] + p, KTC = 3 ELEM[I][b] + q, KTV = KE[3a+p][3b+q].
// The solver's diagonal preconditioner scans the list in this order.
#include <cstddef>
#include <cstdint>
#include <limits>

#include <vector>

#include "fem/kernel/element.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

void release_list() {
    TVetorI().swap(KTL);
    TVetorI().swap(KTC);
    TVetorE().swap(KTV);
    NNULL = 0;
}

template <class T> double held(const std::vector<T>& v) {
    return double(v.capacity()) * sizeof(T);
}

void build_list(TForm1* form, TObject* Sender, int n) {
    form->TipoDePlaca(Sender);
    // A run's click has checked the whole run already.
    if (!TForm1::analysis_running && !form->stiffness_list_fits()) {
        release_list();
        return;
    }
    gauss_rule(GAUSS1, WGAUSS1, NGAUSS1);
    gauss_rule(GAUSS2, WGAUSS2, NGAUSS2);

    // The previous list goes before the new one is sized, so that both never
    // hold memory at once.
    release_list();
    const std::size_t entries = static_cast<std::size_t>(NELEM) * 9 * n * n;
    KTL.resize(entries);
    KTC.resize(entries);
    KTV.resize(entries);

    TVetorE COORDX, COORDY;
    TMatriz KE;
    int32_t filled = 0;
    for (int32_t I = 0; I < NELEM; ++I) {
        const TVetorI& nodes = ELEM[I];
        element_coordinates(COORDX, COORDY, NOS, nodes, n);
        element_stiffness(KE, COORDX, COORDY, n, E[I], NI[I], H[I], KAPPA, GAUSS1, WGAUSS1, NGAUSS1,
                          GAUSS2, WGAUSS2, NGAUSS2);
        append_stiffness(KTL, KTC, KTV, filled, KE, nodes, n);
    }
    NNULL = filled;
}

} // namespace

bool TForm1::stiffness_list_fits(int adjoint_rows) {
    const int n = element_nodes();
    const double elements = NELEM > 0 ? NELEM : 0, nodes = NNOS > 0 ? NNOS : 0;
    const double entries = elements * 9 * n * n;
    // What a run sizes: the list (KTL and KTC take 4 bytes per entry, KTV 8);
    // E and NI and the material's first rows per element; per unknown PZ,
    // RES, the solver's copy of the load and its five work vectors (8 bytes
    // each) and the support flag; then either the plate results (14 values,
    // the sign lists and the averaging counts per node) or the adjoint rows.
    const double unknowns = 3 * nodes;
    double bytes = entries * 16 + elements * 20 + unknowns * (8 * 8 + 1);
    if (adjoint_rows > 0)
        bytes += double(adjoint_rows) * unknowns * 8;
    else
        bytes += nodes * (14 * 8 + 9 * 4);
    // The previous run's list and vectors are freed before the list is sized
    // (its plate results only later).
    const double released =
        held(KTL) + held(KTC) + held(KTV) + held(E) + held(NI) + held(PZ) + held(RES);
    if (entries <= std::numeric_limits<int32_t>::max() && unknowns <= INT32_MAX &&
        FitsInMemory(bytes, released))
        return true;
    MessageDlg("Malha grande demais: a matriz de rigidez não cabe na memória!!!", mtWarning,
               mbOK | mbCancel, 0);
    return false;
}

void TForm1::release_run_arrays() {
    release_list();
    TVetorE().swap(PZ);
    TMatriz().swap(PZADJOINT);
    NRESADJOINT = 0;
    // A surface shown stays; a run's half-made solution goes.
    if (!surface_exists()) TVetorE().swap(RES);
}

void TForm1::MatrizDeRigidez(TObject* Sender) {
    const int n = element_nodes();
    if (n != 0) build_list(this, Sender, n);
}
