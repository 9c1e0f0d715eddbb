// The main window's menus, the tab switch and the slab lists of the input windows.
#include <algorithm>

#include "model/Arquivo.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/sobre.h"
#include "model/veiculotipo.h"
#include "view/main.h"

void TForm1::Novo1Click(TObject* Sender) {
    NOVO(Sender);
}
void TForm1::Abrir1Click(TObject* Sender) {
    ABRIR(Sender);
}
void TForm1::Salvarcomo1Click(TObject* Sender) {
    SALVARCOMO(Sender);
}
void TForm1::Salvar1Click(TObject* Sender) {
    SALVAR(Sender);
}

// The input windows are shown without blocking; one already shown comes forward.
void TForm1::MenuItem8Click(TObject*) {
    Form2->BringToFront();
}
void TForm1::MenuItem11Click(TObject*) {
    Form4->BringToFront();
}
void TForm1::MenuItem12Click(TObject*) {
    Form5->BringToFront();
}
void TForm1::MenuItem13Click(TObject*) {
    Form6->BringToFront();
}
void TForm1::MenuItem14Click(TObject*) {
    Form8->BringToFront();
}
void TForm1::MenuItem9Click(TObject*) {
    Form3->BringToFront();
}
void TForm1::MenuItem10Click(TObject*) {
    Form7->ShowModal();
}

// Tab 0 offers the loads switch, tab 1 the vehicle switch and the vehicle
// effort. Unticking a switch raises its click, which repaints the view.
void TForm1::PCTipoProcessamentoChange(TObject*) {
    if (PCTipoProcessamento->ActivePageIndex() == 0) {
        GBCalcEsf->Hide();
        chkCarregamento->Show();
        chkVeiculoTipo->Hide();
        chkVeiculoTipo->SetChecked(false);
    }
    if (PCTipoProcessamento->ActivePageIndex() == 1) {
        GBCalcEsf->Show();
        chkCarregamento->Hide();
        chkCarregamento->SetChecked(false);
        chkVeiculoTipo->Show();
    }
}

void TForm1::CarregacmbLajes(TObject*, int rows) {
    TComboBox* lists[2] = {Form4 ? Form4->cmbLaje : nullptr, Form5 ? Form5->cmbLaje : nullptr};
    const TStringGrid* grid = Form2->GridLajes;
    const int last = std::min(rows, grid->RowCount() - 2);
    for (TComboBox* list : lists) {
        if (!list) continue;
        list->Clear();
        for (int r = 1; r <= last; ++r)
            list->Items().Add(grid->Cells(0, r));
        if (list->Items().Count() == 0) list->Items().Add("Nome");
        list->SetItemIndex(0);
    }
}
