// The plate results view: one of the 13 nodal result variables as a colour map with
// its legend, the read-out at one node, and the split nodes that let the two shear
// maps show both values where the shear force changes sign at a node. Also the
// influence-surface view: the surface that the last run left in the w entries of
// RES as a colour map of the mesh, with its legend.
#include "view/resultsview.h"

#include <algorithm>
#include <string>

#include "fem/kernel/element.h"
#include "model/geometria.h"
#include "platform/gl/gl_api.h"
#include "platform/rtl.h"
#include "view/gl_lists.h"
#include "view/main.h"

int32_t append_split_nodes(TVetorE& LISTA, TMatriz& NOS, TMatrizI& ELEM, const TVetorE& LISTAD,
                           int32_t NNOS, int32_t NELEM, bool quadratic, int component,
                           const TVetorI& VNO, const TVetorI& VELEM, int32_t VNDIS) {
    const int32_t elements = std::min<int32_t>(NELEM, int32_t(ELEM.size()));
    const int32_t entries = std::min<int32_t>({VNDIS, int32_t(VNO.size()), int32_t(VELEM.size())});
    // Qxz: the side xi = -1 of an element; Qyz: the side eta = -1.
    static const int left_side[3] = {0, 3, 7};
    static const int lower_side[3] = {0, 1, 4};
    const int* side = component == 0 ? left_side : lower_side;

    int32_t CONT1 = 0;
    const int32_t count = std::min<int32_t>({NNOS, int32_t(LISTAD.size()), int32_t(NOS.size())});
    for (int32_t I = 0; I < count; ++I) {
        if (!(LISTAD[I] < -split_threshold || LISTAD[I] > split_threshold)) continue;
        const int32_t s = NNOS + CONT1;
        if (LISTA.size() <= size_t(s)) LISTA.resize(size_t(s) + 1);
        LISTA[s] = LISTAD[I];
        if (NOS.size() <= size_t(s)) NOS.resize(size_t(s) + 1);
        NOS[s] = {NOS[I][0], NOS[I][1]};
        if (!quadratic) {
            for (int32_t J = 0; J < entries; ++J) {
                if (VNO[J] != I) continue;
                const int32_t e = VELEM[J];
                if (e < 0 || e >= elements) continue;
                for (size_t k = 0; k < 4 && k < ELEM[e].size(); ++k)
                    if (ELEM[e][k] == I) ELEM[e][k] = s;
            }
        } else {
            for (int32_t e = 0; e < elements; ++e)
                for (int p = 0; p < 3; ++p) {
                    const size_t k = size_t(side[p]);
                    if (k < ELEM[e].size() && ELEM[e][k] == I) ELEM[e][k] = s;
                }
        }
        ++CONT1;
    }
    return CONT1;
}

namespace {

// Plate results that the view may show: an analysis has filled them (DZ not empty),
// on the mesh that exists now (same mesh version; a length check alone misses a new
// mesh of the same size), and every array covers the nodes.
bool plate_results_current(const PlateResults& r, const PlateModel& m) {
    if (r.DZ.empty() || r.PLATERESULTSVERSION != m.MESHVERSION) return false;
    const size_t n = size_t(std::max<int32_t>(m.NNOS, 0));
    return m.NOS.size() >= n && r.DZ.size() >= n && r.RX.size() >= n && r.RY.size() >= n &&
           r.VKT.size() >= 3 * n && r.VMT.size() >= 3 * n && r.VGT.size() >= 2 * n &&
           r.VQT.size() >= 2 * n && r.VQTD.size() >= 2 * n;
}

// The value of a result variable at every node; 0 everywhere for no variable (-1,
// after the user typed into the box).
TVetorE plate_variable(const PlateResults& r, int item, int32_t NNOS) {
    TVetorE LISTA(size_t(NNOS), 0.0);
    for (int32_t n = 0; n < NNOS; ++n) {
        double v = 0;
        switch (item) {
        case var_deslocamento:
            v = r.DZ[n];
            break;
        case var_rotacao_x:
            v = r.RX[n];
            break;
        case var_rotacao_y:
            v = r.RY[n];
            break;
        case var_curvatura_xx:
            v = r.VKT[3 * n];
            break;
        case var_curvatura_yy:
            v = r.VKT[3 * n + 1];
            break;
        case var_distorcao_xy:
            v = r.VKT[3 * n + 2];
            break;
        case var_distorcao_xz:
            v = r.VGT[2 * n];
            break;
        case var_distorcao_yz:
            v = r.VGT[2 * n + 1];
            break;
        case var_momento_x:
            v = r.VMT[3 * n];
            break;
        case var_momento_y:
            v = r.VMT[3 * n + 1];
            break;
        case var_momento_xy:
            v = r.VMT[3 * n + 2];
            break;
        case var_cortante_xz:
            v = r.VQT[2 * n];
            break;
        case var_cortante_yz:
            v = r.VQT[2 * n + 1];
            break;
        default:
            break;
        }
        LISTA[n] = v;
    }
    return LISTA;
}

} // namespace

void TForm1::CPVerResultadoCPlaca(TObject* Sender) {
    // The shear maps add split nodes to NOS and ELEM; whatever happens below, the
    // display ends by regenerating the mesh from the slab table. A text that does not
    // convert raises its conversion error only after that, so no split node outlives
    // the display.
    std::string bad_number;  // a legend bound
    std::string bad_integer; // the node of the read-out
    TVetorE LISTA;
    int32_t TAMANHO_LISTA = 0;
    const bool shown = plate_results_current(results, model);
    const int32_t NNOS = model.NNOS;
    if (shown) {
        const int item = cmbVariavel->ItemIndex();
        LISTA = plate_variable(results, item, NNOS);
        TAMANHO_LISTA = NNOS;
        if (item == var_cortante_xz || item == var_cortante_yz) {
            const int c = item == var_cortante_xz ? 0 : 1;
            TVetorE LISTAD(static_cast<size_t>(NNOS));
            for (int32_t n = 0; n < NNOS; ++n)
                LISTAD[n] = results.VQTD[2 * n + c];
            const bool quadratic = element_nodes() == quadratic_nodes;
            const int32_t CONT1 =
                c == 0
                    ? append_split_nodes(LISTA, model.NOS, model.ELEM, LISTAD, NNOS, model.NELEM,
                                         quadratic, 0, results.VNO0, results.VELEM0, results.VNDIS0)
                    : append_split_nodes(LISTA, model.NOS, model.ELEM, LISTAD, NNOS, model.NELEM,
                                         quadratic, 1, results.VNO1, results.VELEM1,
                                         results.VNDIS1);
            TAMANHO_LISTA = NNOS + CONT1;
        }
        double unused;
        const bool typed = !txtMaxLeg->Text().empty() && !txtMinLeg->Text().empty();
        if (typed && !TryStrToFloat(txtMaxLeg->Text(), unused))
            bad_number = txtMaxLeg->Text();
        else if (typed && !TryStrToFloat(txtMinLeg->Text(), unused))
            bad_number = txtMinLeg->Text();
        if (bad_number.empty()) {
            set_legend(LISTA, TAMANHO_LISTA);
            DesenhoMalhaCor(LISTA);
        }
    }

    // Read-out: the sum over every entry at the node's place, so at a split node both
    // values, VQT plus VQTD.
    if (bad_number.empty() && !txtNoRes->Text().empty()) {
        int N = 0;
        if (!TryStrToInt(txtNoRes->Text(), N)) {
            bad_integer = txtNoRes->Text();
        } else if (shown && N >= 0 && N < NNOS) {
            const TMatriz& NOS = model.NOS;
            double AUX_ESF = 0;
            for (int32_t I = 0; I < TAMANHO_LISTA; ++I)
                if (NOS[I][0] == NOS[N][0] && NOS[I][1] == NOS[N][1]) AUX_ESF += LISTA[I];
            txtValor->SetText(FloatToStr(AUX_ESF));
        } else {
            txtValor->SetText("");
        }
    }

    LEG.clear();
    // The table has not changed: the regenerated mesh is the one the results belong to.
    const int64_t version = model.MESHVERSION;
    Form2->GeradorMalha(Sender);
    model.MESHVERSION = version;

    // Ends the display in the standard error box.
    if (!bad_number.empty()) (void)StrToFloat(bad_number);
    if (!bad_integer.empty()) (void)StrToInt(bad_integer);
}

void TForm1::CPVerResultadoS(TObject*) {
    // No surface of the current mesh: the legend, its labels and the map stay.
    if (!surface_exists()) return;
    const int32_t NNOS = model.NNOS;
    TVetorE LISTA(static_cast<size_t>(NNOS));
    for (int32_t n = 0; n < NNOS; ++n)
        LISTA[n] = results.RES[3 * static_cast<size_t>(n)];
    // Unlike the plate results view, LEG stays set afterwards.
    set_legend(LISTA, NNOS);
    DesenhoMalhaCor(LISTA);
}

void TForm1::clear_results_view() {
    GLArea1->MakeCurrent();
    tgl::glDeleteLists(lists::colour_map, 1);
    clear_legend();
    txtValor->SetText("");
    txtEsforco->SetText("");
    Desenho(nullptr);
}

// The three handlers below regenerate the mesh: while an analysis processes pending
// events they do nothing, so that the run keeps the mesh it started with.

void TForm1::cmbVariavelChange(TObject* Sender) {
    if (analysis_running) return;
    if (!results.DZ.empty()) CPVerResultadoCPlaca(Sender);
}

void TForm1::btAlterarClick(TObject* Sender) {
    if (analysis_running) return;
    if (PCTipoProcessamento->ActivePageIndex() == 0) CPVerResultadoCPlaca(Sender);
    if (PCTipoProcessamento->ActivePageIndex() == 1) CPVerResultadoS(Sender);
    Desenho(Sender);
}

void TForm1::TBResolucaoChange(TObject* Sender) {
    if (analysis_running) return;
    if (PCTipoProcessamento->ActivePageIndex() == 0) cmbVariavelChange(Sender);
    if (PCTipoProcessamento->ActivePageIndex() == 1 && !results.RES.empty()) {
        CPVerResultadoS(Sender);
        Desenho(Sender);
    }
}
