// The influence-surface run of the tab " Avaliar carregamento móvel": the
// node (txtNo), one element at it or the mean ("média", cmbElemento) and the
// force (cmbVariavelM). Each run forms the material, the stiffness and every
// adjoint row again from the current tables, mesh and options.
#include <cstddef>
#include <string>

#include "fem/kernel/element.h"
#include "influence/influence.h"
#include "model/condicoescontorno.h"
#include "model/opcoes.h"
#include "model/veiculotipo.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

// The typed node names a node that some element of the current mesh holds. A
// text that is not a whole number is left to the run, whose conversion ends
// it in the standard error box.
bool node_is_held(const std::string& text, int element_nodes) {
    if (text.empty() || NELEM <= 0) return false;
    int N = 0;
    if (!TryStrToInt(text, N)) return true;
    return !holding_elements(ELEM, NELEM, element_nodes, N).empty();
}

} // namespace

bool TForm1::surface_exists() const {
    if (surface_mesh_version != MESHVERSION || NNOS <= 0) return false;
    const std::size_t nodes = static_cast<std::size_t>(NNOS);
    if (RES.size() != 3 * nodes) return false;
    // A plate analysis that ended early leaves its solution in RES on the same
    // mesh; its rotations are never exactly 0 (the solver starts them at 1e-20).
    for (std::size_t n = 0; n < nodes; ++n)
        if (RES[3 * n + 1] != 0 || RES[3 * n + 2] != 0) return false;
    return true;
}

void TForm1::fill_element_list(bool keep_choice) {
    const std::string chosen = cmbElemento->Text();
    cmbElemento->Clear();
    cmbElemento->Items().Add("média");
    cmbElemento->SetItemIndex(0);
    element_list_mesh_version = MESHVERSION;
    element_list_node_text = txtNo->Text();
    if (!txtNo->Text().empty() && NELEM > 0) {
        // Typing a node converts it at once; a refill for a new mesh finds
        // the text as it was typed and lists "média" only for a text that is
        // no whole number (the run then meets the conversion error).
        int N = -1;
        if (keep_choice)
            TryStrToInt(txtNo->Text(), N);
        else
            N = StrToInt(txtNo->Text());
        for (const int32_t e : holding_elements(ELEM, NELEM, element_nodes(), N))
            cmbElemento->Items().Add(IntToStr(e));
    }
    // The choice stays as long as it is listed; an element that no longer
    // holds the node leaves no choice at all, never a silent "média".
    if (keep_choice) cmbElemento->SetItemIndex(cmbElemento->Items().IndexOf(chosen));
}

void TForm1::take_influence_choice() {
    influence_choice.node_text = txtNo->Text();
    influence_choice.variable = cmbVariavelM->ItemIndex();
    influence_choice.element = cmbElemento->ItemIndex();
}

void TForm1::txtNoChange(TObject*) {
    fill_element_list(false);
}

void TForm1::cmbElementoChange(TObject* Sender) {
    if (!txtNo->Text().empty() && surface_exists()) btCalcularSuperficieClick(Sender);
}

void TForm1::txtPosicaoVTXChange(TObject* Sender) {
    if (Form8) Form8->txtAreaDeContatoChange(Sender);
}

void TForm1::btCalcularSuperficieClick(TObject* Sender) {
    // A click taken while a run processes pending events would rebuild every
    // shared array under the steps still to come.
    if (analysis_running) return;
    const bool supports = Form5->GridCContorno->RowCount() != 2;
    const bool node = node_is_held(txtNo->Text(), element_nodes());
    if (!supports) MessageDlg("Inserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
    if (!node) MessageDlg("Calcular superfície para qual nó???", mtWarning, mbOK | mbCancel, 0);
    if (!supports || !node) return;
    // A text typed into either list that is not one of its items chooses nothing.
    const int variable = cmbVariavelM->ItemIndex();
    if (variable < 0 || variable >= influence_variables) return;
    // A list filled for another mesh (or node) names other elements.
    if (element_list_mesh_version != MESHVERSION || element_list_node_text != txtNo->Text())
        fill_element_list(true);
    if (cmbElemento->ItemIndex() < 0) {
        MessageDlg("Calcular superfície para qual elemento???", mtWarning, mbOK | mbCancel, 0);
        return;
    }
    if (!stiffness_list_fits()) return;
    take_influence_choice();
    {
        // The switch is read once: a change while the run processes pending
        // events must not reach a file that was never opened.
        RunLock lock(*this, element_nodes(), Form3->chkArquivoPlaca->Checked());
        Memo->Lines().Clear();
        report_line("Início do Processamento: " + TimeToStr(Now()));
        CalcularSuperficie(Sender);
    }
    CPVerResultadoS(Sender);
    Desenho(Sender);
}

void TForm1::CalcularSuperficie(TObject* Sender) {
    AplicaMaterial(Sender);
    report_line("Gerando matriz de rigidez...");
    MatrizDeRigidez(Sender);
    report_line("Matriz de rigidez criada: " + TimeToStr(Now()));
    report_line("Gerando vetor de esforços nodais...");
    VetorForcasNodaisAdjointMethod(Sender);
    report_line("Vetor de esforços nodais gerado: " + TimeToStr(Now()));
    EsforcosPlacaAdjointMethod(Sender);
}
