// libFuzzer target for the project-file reader: every input is a project file
// opened through the menu "Abrir" (which meshes it), a small model is then
// analysed, and the first slab row is typed into the slabs window and inserted
// (the preview, the slab checks and the mesh again). Boxes are answered and
// dropped headless. The process is taken to have 512 MiB left, free and under
// its limits, so a mesh or a table that a real machine could not hold is
// refused well inside the fuzzer's memory limit. Run it as the README says.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "model/Tessaron.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "view/main.h"

namespace {

std::string g_file;

uint64_t Budget() {
    return 512ull << 20;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Result and solver files go to a folder of the campaign's own.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessaron-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    g_file = (dir / "projeto.txt").string();
    SetAvailableMemoryForTesting(Budget);
    SetMemoryLimitForTesting(Budget);
    CreateTessaronForms();
    Form3->chkArquivoPlaca->SetChecked(false);
    for (TForm* f : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form4),
                     static_cast<TForm*>(Form5), static_cast<TForm*>(Form6)})
        f->Show(); // the header rows
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Headless().Reset();
    Headless().files.push_back(g_file);
    Form1->Abrir1->Click();

    // A small model with supports is analysed.
    const PlateModel& m = Form1->model;
    if (m.NNOS > 0 && m.NNOS <= 300 && Form5->GridCContorno->RowCount() > 2)
        Form1->btCalcularPlaca->Click();

    // The first slab row typed into the slabs window, as absolute corners.
    const TStringGrid* slabs = Form2->GridLajes;
    if (slabs->RowCount() > 2) {
        TLabeledEdit* fields[11] = {Form2->txtP1XR,    Form2->txtP1YR,     Form2->txtP2XR,
                                    Form2->txtP2YR,    Form2->txtP3XR,     Form2->txtP3YR,
                                    Form2->txtP4XR,    Form2->txtP4YR,     Form2->txtDivP1P2,
                                    Form2->txtDivP2P3, Form2->txtEspessura};
        Form2->chkRelativaR->SetChecked(size % 2 == 1);
        for (int c = 0; c < 11; ++c)
            fields[c]->SetText(slabs->Cells(c + 1, 1));
        Form2->btInserir->Click(); // an error ends it in the error box
    }
    Headless().Reset();
    return 0;
}
