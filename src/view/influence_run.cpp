// The influence-surface run of the tab " Avaliar carregamento móvel": the
// node (txtNo), one element at it or the mean ("média", cmbElemento) and the
// force (cmbVariavelM). Each run forms the material, the stiffness and every
// adjoint row again from the current tables, mesh and options. Also the point
// lookup and the design vehicle's effort on the surface.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fem/analysis.h"
#include "fem/kernel/element.h"
#include "fem/solve.h"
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
bool node_is_held(const PlateModel& m, const std::string& text, int element_nodes) {
    if (text.empty() || m.NELEM <= 0) return false;
    int N = 0;
    if (!TryStrToInt(text, N)) return true;
    return !holding_elements(m.ELEM, m.NELEM, element_nodes, N).empty();
}

} // namespace

bool TForm1::surface_exists() const {
    return surface_current(results.RES, surface, model);
}

void TForm1::fill_element_list(bool keep_choice) {
    const std::string chosen = cmbElemento->Text();
    cmbElemento->Clear();
    cmbElemento->Items().Add("média");
    cmbElemento->SetItemIndex(0);
    element_list_mesh_version = model.MESHVERSION;
    element_list_node_text = txtNo->Text();
    if (!txtNo->Text().empty() && model.NELEM > 0) {
        // Typing a node converts it at once; a refill for a new mesh finds
        // the text as it was typed and lists "média" only for a text that is
        // no whole number (the run then meets the conversion error).
        int N = -1;
        if (keep_choice)
            TryStrToInt(txtNo->Text(), N);
        else
            N = StrToInt(txtNo->Text());
        for (const int32_t e : holding_elements(model.ELEM, model.NELEM, element_nodes(), N))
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
    // array of the model under the steps still to come.
    if (analysis_running) return;
    const bool supports = Form5->GridCContorno->RowCount() != 2;
    const bool node = node_is_held(model, txtNo->Text(), element_nodes());
    if (!supports) MessageDlg("Inserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
    if (!node) MessageDlg("Calcular superfície para qual nó???", mtWarning, mbOK | mbCancel, 0);
    if (!supports || !node) return;
    // A text typed into either list that is not one of its items chooses nothing.
    const int variable = cmbVariavelM->ItemIndex();
    if (variable < 0 || variable >= influence_variables) return;
    // A list filled for another mesh (or node) names other elements.
    if (element_list_mesh_version != model.MESHVERSION || element_list_node_text != txtNo->Text())
        fill_element_list(true);
    if (cmbElemento->ItemIndex() < 0) {
        MessageDlg("Calcular superfície para qual elemento???", mtWarning, mbOK | mbCancel, 0);
        return;
    }
    // One adjoint row per element at the node, at least the usual count.
    int rows = adjoint_row_minimum(element_nodes());
    if (int N = 0; TryStrToInt(txtNo->Text(), N))
        rows = std::max<int>(
            rows, int(holding_elements(model.ELEM, model.NELEM, element_nodes(), N).size()));
    if (!values_a_plate_can_have() || !stiffness_list_fits(rows)) return;
    take_influence_choice();
    run_analysis(&TForm1::CalcularSuperficie, Sender);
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

void TForm1::VetorForcasNodaisAdjointMethod(TObject*) {
    const int n = element_nodes();
    if (n == 0) return;
    prepare_adjoint_rows(surface, model.PZ, model.NNOS, n);
    if (model.NELEM <= 0) return;
    const int32_t N = StrToInt(influence_choice.node_text);
    fill_adjoint_rows(surface, model, n, N, influence_choice.variable);
    check_finite_load_rows(surface, N);
}

void TForm1::EsforcosPlacaAdjointMethod(TObject*) {
    // No element holds the node: no row, no surface (the run's click refuses
    // such a node before anything is computed).
    if (surface.NRESADJOINT <= 0) {
        TMatriz().swap(surface.PZADJOINT);
        return;
    }

    // The file lives as long as this call: every exit closes it.
    const std::string name = influence_file_name(influence_choice.variable);
    const bool file = run_result_files && !name.empty();
    TextFile F1;
    if (file) {
        F1.AssignFile(name);
        F1.Rewrite();
    }

    const TDateTime T1 = Now();
    report_line("Resolvendo sistema de equações...");

    // The supports, read once: the same restrained DOFs for every row. A flag
    // that does not convert ends the run here, before any solve. Zeroing the
    // restrained rows and columns of the list once is what doing it for every
    // row leaves.
    std::vector<char> restrained = free_unknowns(model.NNOS);
    Form5->read_supports([this, &restrained](int32_t node, int component) {
        restrain_unknown(model, restrained, node, component);
    });
    impose_supports(model, restrained);
    check_plate_held(model, restrained, element_nodes());
    EventPacer events([] { Application->ProcessMessages(); }, solve_event_interval);
    const AdjointSolves solves =
        solve_adjoint_rows(surface, model, results.RES, restrained, &events,
                           [this](const std::string& line) { report_line(line); });

    const TDateTime solved = Now();
    const long long elapsed = MilliSecondsBetween(Now(), T1);
    for (const std::string& line : solves.capped)
        report_line(line);
    // A solution that is not finite, or that does not solve its row's system,
    // is no surface: the run ends before the file, created empty above, gets
    // a line.
    check_finite_rows(surface, model);
    for (const SolveLog& log : solves.logs)
        check_solved(model, log);
    report_line("Sistema de equações resolvido: " + TimeToStr(solved) + " (" + IntToStr(elapsed) +
                " ms)");

    if (file) {
        F1.WriteLn(influence_file_header(surface.adjoint_elements));
        for (int32_t n = 0; n < model.NNOS; ++n)
            F1.WriteLn(influence_file_line(n, surface.PZADJOINT, surface.NRESADJOINT));
        F1.CloseFile();
    }

    choose_surface(results.RES, surface, influence_choice.element, model.NNOS);
    if (!results.RES.empty()) surface.surface_mesh_version = model.MESHVERSION;
    TMatriz().swap(surface.PZADJOINT);
}

int32_t TForm1::ELEMENTO(double PONTOX, double PONTOY) {
    return element_at(model, PONTOX, PONTOY);
}

double TForm1::VALORZ(double PONTOX, double PONTOY, const TVetorE& LISTAGEM) {
    const int32_t e = ELEMENTO(PONTOX, PONTOY);
    if (e == -1) return 0;
    bool singular = false;
    const double v = field_value(model, element_nodes(), e, PONTOX, PONTOY, LISTAGEM, singular);
    if (singular && !singular_fit_reported) {
        singular_fit_reported = true;
        MessageDlg("Matriz Singular", mtCustom, mbOK, 0);
    }
    return v;
}

void TForm1::btCalculoEsforcoClick(TObject*) {
    if (Form8->GridVeiculo->RowCount() == 2 || !surface_exists()) return;
    singular_fit_reported = false;
    const VehicleInput vehicle = Form8->read_vehicle(txtPosicaoVTX->Text(), txtPosicaoVTY->Text());
    const double tolerance = Form3->tolerance();

    TVetorE LISTA(static_cast<std::size_t>(model.NNOS));
    for (int32_t i = 0; i < model.NNOS; ++i)
        LISTA[i] = results.RES[3 * static_cast<std::size_t>(i)];
    // "Matriz Singular" is shown at the first singular fit of the click.
    const std::optional<double> ESF =
        vehicle_effort(model, element_nodes(), LISTA, vehicle, tolerance, [this] {
            if (singular_fit_reported) return;
            singular_fit_reported = true;
            MessageDlg("Matriz Singular", mtCustom, mbOK, 0);
        });
    // The distributed load was needed but its text is no number: its conversion
    // error ends the click.
    if (!ESF) {
        (void)StrToFloat(Form8->txtCarDist->Text());
        return;
    }
    txtEsforco->SetText(FloatToStr(*ESF));
}
