// Supports: a restrained unknown gets a zero load, and every entry of its row
// and column in the coordinate list, its diagonal entries included, becomes
// 0. No 1 goes on the diagonal: the solver leaves such an unknown at its
// start value 1e-20.
#include <cstddef>
#include <vector>

#include "model/condicoescontorno.h"
#include "platform/rtl.h"
#include "view/main.h"

void TForm1::AplicaCondicoesDeContorno(TObject*) {
    report_line("Aplicando condições de contorno...");

    // One flag per unknown instead of comparing every entry with every
    // restrained unknown: the same entries become 0.
    const int32_t unknowns = 3 * (NNOS > 0 ? NNOS : 0);
    std::vector<char> restrained(static_cast<std::size_t>(unknowns), 0);
    TStringGrid* grid = Form5->GridCContorno;
    for (int row = 1; row <= grid->RowCount() - 2; ++row) {
        for (int J = 1; J <= 3; ++J) {
            if (StrToInt(grid->Cells(J, row)) != 1) continue;
            const int node = StrToInt(grid->Cells(0, row));
            if (node < 0 || node >= NNOS) continue; // not a node of the current mesh
            const std::size_t dof = 3 * static_cast<std::size_t>(node) + J - 1;
            if (dof < PZ.size()) PZ[dof] = 0;
            restrained[dof] = 1;
        }
    }
    const std::size_t entries = static_cast<std::size_t>(NNULL > 0 ? NNULL : 0);
    for (std::size_t i = 0; i < entries; ++i)
        if (restrained[KTL[i]] || restrained[KTC[i]]) KTV[i] = 0;

    report_line("Condições de contorno aplicadas: " + TimeToStr(Now()));
}
