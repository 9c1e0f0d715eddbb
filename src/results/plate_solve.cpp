// Second half of a plate analysis: supports, the conjugate-gradient solve,
// the nodal unknowns, the internal forces with their nodal averages, and the
// result files.
//
// The solution RES holds per node n: 3n the deflection w, 3n+1 the rotation
// about x, 3n+2 the rotation about y. A restrained unknown keeps the solver's
// start value 1e-20.
#include <cstddef>
#include <string>

#include "fem/kernel/element.h"
#include "platform/rtl.h"
#include "results/internal_forces.h"
#include "results/result_files.h"
#include "view/main.h"

void TForm1::CarregaMatrizes(TObject*) {
    const int32_t nodes = NNOS > 0 ? NNOS : 0;
    struct Sized {
        TVetorE* array;
        int32_t per_node;
    };
    for (Sized s : {Sized{&DZ, 1}, Sized{&RX, 1}, Sized{&RY, 1}, Sized{&VMT, 3}, Sized{&VQT, 2},
                    Sized{&VQTD, 2}, Sized{&VKT, 3}, Sized{&VGT, 2}}) {
        TVetorE().swap(*s.array); // the previous run's arrays go first
        s.array->resize(static_cast<std::size_t>(s.per_node) * nodes);
        ZERAVETORE(*s.array, s.per_node * nodes);
    }
    // The results belong to the mesh of this run (the view shows no other).
    PLATERESULTSVERSION = MESHVERSION;
}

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

    const int32_t unknowns = 3 * NNOS;
    const TDateTime T1 = Now();
    report_line("Resolvendo sistema de equações...");
    TVetorE().swap(RES);
    RES.resize(static_cast<std::size_t>(unknowns));
    ZERAVETORE(RES, unknowns);
    const std::string capped = SOLVEGRADCONJ(RES, KTL, KTC, KTV, PZ, unknowns, NNULL, PRECISAO);
    const TDateTime solved = Now();
    const long long elapsed = MilliSecondsBetween(Now(), T1);
    if (!capped.empty()) report_line(capped);
    report_line("Sistema de equações resolvido: " + TimeToStr(solved) + " (" + IntToStr(elapsed) +
                " ms)");

    report_line("Calculando esforços...");
    CarregaMatrizes(Sender);
    Application->ProcessMessages();
    for (int32_t n = 0; n < NNOS; ++n) {
        DZ[n] = RES[3 * static_cast<std::size_t>(n)];
        RX[n] = RES[3 * static_cast<std::size_t>(n) + 1];
        RY[n] = RES[3 * static_cast<std::size_t>(n) + 2];
    }

    if (files) {
        nodal_file.WriteLn(nodal_results_header());
        for (int32_t n = 0; n < NNOS; ++n)
            nodal_file.WriteLn(nodal_results_line(n, DZ[n], RX[n], RY[n]));
        nodal_file.CloseFile();
        strains_file.WriteLn(element_strains_header());
        forces_file.WriteLn(element_forces_header());
    }

    NodalCounts counts;
    prepare_sign_lists(counts, NNOS);
    TextFile* strains = files ? &strains_file : nullptr;
    TextFile* forces = files ? &forces_file : nullptr;
    const int n = element_nodes();
    if (n != 0) {
        element_internal_forces(counts, n, strains, forces);
        average_nodal_results(counts, NNOS);
    }
    cut_sign_lists(counts);

    if (files) {
        strains_file.CloseFile();
        forces_file.CloseFile();
    }
    // An empty RES tells the influence-surface view that no surface exists.
    TVetorE().swap(RES);
    report_line("Esforços calculados: " + TimeToStr(Now()));
}
