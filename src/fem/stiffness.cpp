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

#include <unistd.h>

#include "fem/kernel/element.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

// Bytes of physical memory of the machine (0 when unknown).
unsigned long long physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

void release_list() {
    TVetorI().swap(KTL);
    TVetorI().swap(KTC);
    TVetorE().swap(KTV);
    NNULL = 0;
}

void build_list(TForm1* form, TObject* Sender, int n) {
    form->TipoDePlaca(Sender);
    if (!form->stiffness_list_fits()) {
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

bool TForm1::stiffness_list_fits() {
    const int n = element_nodes();
    const long long entries = static_cast<long long>(NELEM > 0 ? NELEM : 0) * 9 * n * n;
    // KTL and KTC take 4 bytes per entry, KTV 8.
    const unsigned long long bytes = static_cast<unsigned long long>(entries) * 16;
    const unsigned long long memory = physical_memory();
    if (entries <= std::numeric_limits<int32_t>::max() && (memory == 0 || bytes < memory))
        return true;
    MessageDlg("Malha grande demais: a matriz de rigidez não cabe na memória!!!", mtWarning,
               mbOK | mbCancel, 0);
    return false;
}

void TForm1::MatrizDeRigidez(TObject* Sender) {
    const int n = element_nodes();
    if (n != 0) build_list(this, Sender, n);
}
