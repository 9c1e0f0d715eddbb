// The plate analysis of the button "Calcular Placa": the run lock, the order of
// the steps, each followed by its line in the processing report, and the step
// drivers. Each driver reads what its step needs from the window that holds it,
// once, and hands numbers to the analysis library.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fem/analysis.h"
#include "fem/kernel/element.h"
#include "fem/solve.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "numerics/cg_solver.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "results/internal_forces.h"
#include "results/result_files.h"
#include "view/main.h"

bool TForm1::analysis_running = false;
std::chrono::steady_clock::duration TForm1::solve_event_interval = EventPacer::default_interval;

TForm1::RunLock::RunLock(TForm1& form, int nodes, bool files)
    : form_(form), exceptions_(std::uncaught_exceptions()) {
    form_.run_element_nodes = nodes;
    form_.run_result_files = files;
    analysis_running = true;
}

TForm1::RunLock::~RunLock() {
    // A run ended by an error (a failed allocation among them) gives back
    // what it sized.
    if (std::uncaught_exceptions() > exceptions_) form_.release_run_arrays();
    analysis_running = false;
    form_.run_element_nodes = 0;
}

int TForm1::element_nodes() const {
    if (analysis_running && run_element_nodes != 0) return run_element_nodes;
    return Form3->element_nodes();
}

void TForm1::report_line(const std::string& line) {
    Memo->Lines().Add(line);
    Application->ProcessMessages();
}

namespace {

template <class T, class A> double held(const std::vector<T, A>& v) {
    return double(v.capacity()) * sizeof(T);
}

} // namespace

bool TForm1::stiffness_list_fits(int adjoint_rows) {
    const int n = element_nodes();
    double bytes = run_bytes(model.NELEM, model.NNOS, n);
    // On top, either the adjoint rows (3 NNOS values each, read by the solve
    // beside their solutions, the three work vectors of each and the copy of
    // an iterate its stopping rule keeps, solved together, with the
    // product's sums of four rows side by side) or
    // the plate results: 14 values, the sign lists and the
    // averaging counts per node.
    const double nodes = model.NNOS > 0 ? model.NNOS : 0;
    bytes += adjoint_rows > 0 ? (double(adjoint_rows) * 6 + 4) * 3 * nodes * 8
                              : nodes * (14 * 8 + 9 * 4);
    // The previous run's list and vectors are freed before the list is sized
    // (its plate results only later).
    const double released = held(model.KTL) + held(model.KTC) + held(model.KTV) + held(model.E) +
                            held(model.NI) + held(model.PZ) + held(results.RES);
    if (::stiffness_list_fits(model.NELEM, n) && 3 * nodes <= INT32_MAX &&
        FitsInMemory(bytes, released))
        return true;
    MessageDlg("Malha grande demais: a matriz de rigidez não cabe na memória!!!", mtWarning,
               mbOK | mbCancel, 0);
    return false;
}

bool TForm1::values_a_plate_can_have() {
    std::string warning = Form2->impossible_thickness();
    if (warning.empty()) warning = Form4->impossible_material(model.NELEM);
    if (warning.empty()) return true;
    MessageDlg(warning, mtWarning, mbOK | mbCancel, 0);
    return false;
}

void TForm1::release_run_arrays() {
    release_stiffness_list(model);
    TVetorE().swap(model.PZ);
    TMatriz().swap(surface.PZADJOINT);
    surface.NRESADJOINT = 0;
    std::vector<char>().swap(run_restrained);
    // A surface shown stays; a run's half-made solution goes.
    if (!surface_exists()) TVetorE().swap(results.RES);
}

void TForm1::run_analysis(void (TForm1::*steps)(TObject*), TObject* Sender) {
    // The element order and the result-file switch are read once: a change
    // while the run processes pending events must neither mix the two element
    // orders nor reach files that were never opened.
    RunLock lock(*this, element_nodes(), Form3->chkArquivoPlaca->Checked());
    // RES is this run's from here, whatever ends it: a plate solve whose
    // report cannot be created has put only its start value 0 into RES, which
    // with an earlier run's stamp would read as a surface of zeros.
    surface.surface_mesh_version = -1;
    Memo->Lines().Clear();
    report_line("Início do Processamento: " + TimeToStr(Now()));
    // The error is caught only to take the run's results and those before
    // off the window and to say so in the memo; it goes on to the event
    // dispatch, whose error box reports it as for any other handler.
    try {
        (this->*steps)(Sender);
    } catch (const std::exception& e) {
        abandon_run(e.what());
        throw;
    } catch (...) {
        abandon_run("Erro desconhecido");
        throw;
    }
}

void TForm1::abandon_run(const std::string& reason) {
    // The surface went at the start of the run; the plate results go here,
    // as an influence run that ends well keeps them.
    results.PLATERESULTSVERSION = -1;
    clear_results_view();
    Memo->Lines().Add("Processamento interrompido por erro: " + reason);
}

void TForm1::btCalcularPlacaClick(TObject* Sender) {
    // A click taken while the run processes pending events would rebuild
    // every array of the model under the steps still to come.
    if (analysis_running) return;
    if (Form5->GridCContorno->RowCount() == 2) {
        MessageDlg("Inserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
        return;
    }
    if (!values_a_plate_can_have() || !stiffness_list_fits()) return;
    run_analysis(&TForm1::CalcularPlaca, Sender);
    // The display processes no events and ends by regenerating the mesh,
    // which the run lock would refuse.
    CPVerResultadoCPlaca(Sender);
}

void TForm1::CalcularPlaca(TObject* Sender) {
    AplicaMaterial(Sender);
    report_line("Gerando matriz de rigidez...");
    MatrizDeRigidez(Sender);
    report_line("Matriz de rigidez criada: " + TimeToStr(Now()));
    report_line("Gerando vetor de esforços nodais...");
    VetorForcasNodais(Sender);
    report_line("Vetor de esforços nodais gerado: " + TimeToStr(Now()));
    EsforcosPlaca(Sender);
}

void TForm1::TipoDePlaca(TObject*) {
    element_setup(model, Form3->tolerance(), element_nodes());
}

void TForm1::AplicaMaterial(TObject*) {
    Form4->read_materials(model.NELEM, model.E, model.NI);
}

void TForm1::MatrizDeRigidez(TObject* Sender) {
    const int n = element_nodes();
    if (n == 0) return;
    TipoDePlaca(Sender);
    // A run's click has checked the whole run already.
    if (!analysis_running && !stiffness_list_fits()) {
        release_stiffness_list(model);
        return;
    }
    build_stiffness_list(model, n);
}

void TForm1::VetorForcasNodais(TObject*) {
    start_load_vector(model);
    Form6->read_point_loads(model.NNOS, [this](const NodalLoad& p) { apply_point_load(model, p); });
    const int n = element_nodes();
    if (n == 0) return;
    start_distributed_loads(model, n);
    Form6->read_distributed_loads(
        [this, n](const ElementLoad& d) { apply_distributed_load(model, d, n); });
}

void TForm1::AplicaCondicoesDeContorno(TObject*) {
    report_line("Aplicando condições de contorno...");
    std::vector<char> restrained = free_unknowns(model.NNOS);
    Form5->read_supports([this, &restrained](int32_t node, int component) {
        restrain_unknown(model, restrained, node, component);
    });
    impose_supports(model, restrained);
    run_restrained.swap(restrained);
    report_line("Condições de contorno aplicadas: " + TimeToStr(Now()));
}

void TForm1::CarregaMatrizes(TObject*) {
    // The arrays are sized anew and filled step by step: until the run has
    // computed all of them they belong to no mesh, so that a run ended by an
    // error (a full disk under a result file) shows no field it never made.
    results.PLATERESULTSVERSION = -1;
    size_nodal_results(results, model.NNOS);
}

// Second half of a plate analysis: supports, the conjugate-gradient solve, the
// nodal unknowns, the internal forces with their nodal averages, and the result
// files. A restrained unknown keeps the solver's start value 1e-20.
void TForm1::EsforcosPlaca(TObject* Sender) {
    // The three files live as long as this call: whatever ends the run, an
    // error included, closes the ones still open.
    const bool files = run_result_files;
    TextFile nodal_file, strains_file, forces_file;
    if (files) {
        nodal_file.AssignFile(NODAL_RESULTS_FILE);
        nodal_file.Rewrite();
        strains_file.AssignFile(ELEMENT_STRAINS_FILE);
        strains_file.Rewrite();
        forces_file.AssignFile(ELEMENT_FORCES_FILE);
        forces_file.Rewrite();
    }

    AplicaCondicoesDeContorno(Sender);
    // A plate that the supports leave free to move as a body has no
    // deflection to show: the run ends before the solve, which would only
    // find that out at its iteration cap.
    check_plate_held(model, run_restrained, element_nodes());
    std::vector<char>().swap(run_restrained);

    const TDateTime T1 = Now();
    report_line("Resolvendo sistema de equações...");
    // The window answers during the solve as it does between report lines.
    EventPacer events([] { Application->ProcessMessages(); }, solve_event_interval);
    // A solve that goes on past its step test can take minutes: the memo
    // says so as it happens.
    const SolveLog log = solve_plate(results.RES, model, &events,
                                     [this](const std::string& line) { report_line(line); });
    const TDateTime solved = Now();
    const long long elapsed = MilliSecondsBetween(Now(), T1);
    if (log.capped) report_line(solver_cap_line(log.cap));
    // Infinities or NaN are no displacements: the run ends here, before any
    // result file gets a line and before the nodal results are touched.
    check_finite_solution(model, results.RES, "deslocamentos");
    // The solver's step test can end a solve long before its system is
    // solved: only its stopping rule's verdict tells.
    check_solved(model, log);
    report_line("Sistema de equações resolvido: " + TimeToStr(solved) + " (" + IntToStr(elapsed) +
                " ms)");

    report_line("Calculando esforços...");
    CarregaMatrizes(Sender);
    Application->ProcessMessages();
    nodal_unknowns(results, model.NNOS);

    if (files) {
        nodal_file.WriteLn(nodal_results_header());
        for (int32_t n = 0; n < model.NNOS; ++n)
            nodal_file.WriteLn(nodal_results_line(n, results.DZ[n], results.RX[n], results.RY[n]));
        nodal_file.CloseFile();
        strains_file.WriteLn(element_strains_header());
        forces_file.WriteLn(element_forces_header());
    }

    NodalCounts counts;
    prepare_sign_lists(results, counts, model.NNOS);
    TextFile* strains = files ? &strains_file : nullptr;
    TextFile* forces = files ? &forces_file : nullptr;
    const int n = element_nodes();
    if (n != 0) {
        element_internal_forces(results, counts, model, n, strains, forces);
        average_nodal_results(results, counts, model.NNOS);
    }
    cut_sign_lists(results, counts);

    if (files) {
        strains_file.CloseFile();
        forces_file.CloseFile();
    }
    // Finite displacements can still give efforts that are not, at a corner
    // where an element's Jacobian vanishes: no result either. The element
    // files, written element by element, keep their lines, as after any error
    // that ends a run.
    check_finite_efforts(results);
    // An empty RES tells the influence-surface view that no surface exists.
    TVetorE().swap(results.RES);
    report_line("Esforços calculados: " + TimeToStr(Now()));
    // Every result is computed and every file closed: the results belong to
    // the mesh of this run (the view shows no other).
    results.PLATERESULTSVERSION = model.MESHVERSION;
}
