// Young's modulus and Poisson's ratio of every element from the materials
// table: the first row that names an element wins.
#include <vector>

#include "model/materiais.h"
#include "platform/rtl.h"
#include "view/main.h"

void TForm1::AplicaMaterial(TObject*) {
    TStringGrid* grid = Form4->GridMateriais;
    const int32_t elements = NELEM > 0 ? NELEM : 0;
    TVetorE().swap(E);
    TVetorE().swap(NI);
    E.resize(elements, 0.0);
    NI.resize(elements, 0.0);

    // One pass over the element column instead of a scan per element: the
    // first row naming each element, and the first row whose number does not
    // convert. Every per-element scan of the table would reach that row
    // unless an earlier row names the element, so the same elements get
    // their material, the same warnings appear, in the same order, before
    // the same conversion error. Rows naming no element of the mesh are
    // never matched.
    const int last_row = grid->RowCount() - 2;
    std::vector<int> first_row(static_cast<std::size_t>(elements), 0); // 0: no row
    int bad_row = 0;
    for (int row = 1; row <= last_row; ++row) {
        int element = 0;
        if (!TryStrToInt(grid->Cells(0, row), element)) {
            bad_row = row;
            break;
        }
        if (element >= 0 && element < elements && first_row[element] == 0) first_row[element] = row;
    }

    for (int32_t I = 0; I < elements; ++I) {
        const int row = first_row[I];
        if (row != 0) {
            E[I] = StrToFloat(grid->Cells(1, row));
            NI[I] = StrToFloat(grid->Cells(2, row));
        } else if (bad_row != 0) {
            StrToInt(grid->Cells(0, bad_row)); // the conversion error that the scan meets
        } else {
            MessageDlg("Náo foi definido o material do elemento " + IntToStr(I) + " !!!", mtWarning,
                       mbOK | mbCancel, 0);
        }
    }
}
