// The influence-surface view: the surface that the last run left in the w
// entries of RES as a colour map of the mesh, with its legend.
#include <cstddef>

#include "view/main.h"

void TForm1::CPVerResultadoS(TObject*) {
    // No surface of the current mesh: the legend, its labels and the map stay.
    if (!surface_exists()) return;
    TVetorE LISTA(static_cast<std::size_t>(NNOS));
    for (int32_t n = 0; n < NNOS; ++n)
        LISTA[n] = RES[3 * static_cast<std::size_t>(n)];
    // Unlike the plate results view, LEG stays set afterwards.
    set_legend(LISTA, NNOS);
    DesenhoMalhaCor(LISTA);
}
