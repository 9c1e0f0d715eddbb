// The plate-analysis driver: the button "Calcular Placa" and the order of the
// analysis steps, each followed by its line in the processing report.
#include <exception>

#include "fem/kernel/element.h"
#include "model/condicoescontorno.h"
#include "model/opcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

bool TForm1::analysis_running = false;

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
    if (Form3->rbtLIF->Checked()) return linear_nodes;
    if (Form3->rbtQIF->Checked()) return quadratic_nodes;
    return 0;
}

void TForm1::report_line(const std::string& line) {
    Memo->Lines().Add(line);
    Application->ProcessMessages();
}

void TForm1::btCalcularPlacaClick(TObject* Sender) {
    // A click taken while the run processes pending events would rebuild
    // every shared array under the steps still to come.
    if (analysis_running) return;
    if (Form5->GridCContorno->RowCount() == 2) {
        MessageDlg("Inserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
        return;
    }
    if (!stiffness_list_fits()) return;
    {
        // The element order and the result-file switch are read once: a
        // change while the run processes pending events must neither mix
        // the two element orders nor reach files that were never opened.
        RunLock lock(*this, element_nodes(), Form3->chkArquivoPlaca->Checked());
        Memo->Lines().Clear();
        report_line("Início do Processamento: " + TimeToStr(Now()));
        CalcularPlaca(Sender);
    }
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
