/*
 * Builds the options window and responds to changes of element order. element_nodes and tolerance
 * read the controls each time they are called, so no copy of the options is kept. An order click
 * during a run is undone through KeepOrder. Otherwise, when slabs exist, the handler presses the
 * support clear button (for the 8-node order also both load clear buttons), then calls
 * Form2->GeradorMalha and Form1->TipoDePlaca.
 */
#include "model/opcoes.h"

#include <string>

#include "fem/kernel/element.h"
#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "platform/dialogs.h"
#include "platform/rtl.h"
#include "view/main.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : TForm("Form3") {
    SetBounds(0, 0, 308, 188);
    Position = poScreenCenter;

    GBProcedimentos2 = Create<TGroupBox>("GBProcedimentos2", 8, 8, 290, 104);
    GBProcedimentos2->SetCaption(" ELEMENTO FINITO ");
    {
        TFont f;
        f.Name = "Arial";
        f.Height = 16;
        f.Style = fsBold;
        GBProcedimentos2->SetFont(f);
    }
    rbtLIF = GBProcedimentos2->Create<TRadioButton>("rbtLIF", 10, 8, 157, 24);
    rbtLIF->SetCaption(" Aproximação Linear");
    rbtQIF = GBProcedimentos2->Create<TRadioButton>("rbtQIF", 10, 40, 189, 24);
    rbtQIF->SetCaption(" Aproximação Quadrática");
    // The 4-node order is ticked from the start, so element_nodes returns linear_nodes until the
    // user picks the other order.
    rbtLIF->SetChecked(true);

    txtPrecisao = Create<TLabeledEdit>("txtPrecisao", 224, 120, 72, 24);
    txtPrecisao->SetLabelCaption("Tolerância do processo iterativo: ");
    txtPrecisao->SetLabelPosition(lpLeft);
    // In the locale's separator, so that the same conversion reads it back.
    txtPrecisao->SetText(std::string("1") + DecimalSeparator() + "0E-06");

    chkArquivoPlaca = Create<TCheckBox>("chkArquivoPlaca", 8, 152, 280, 24);
    chkArquivoPlaca->SetCaption(" Salvar arquivo texto com os resultados");
    chkArquivoPlaca->SetChecked(true);

    rbtLIF->OnClick = [this](TObject* s) { rbtLIFClick(s); };
    rbtQIF->OnClick = [this](TObject* s) { rbtQIFClick(s); };
}

int TForm3::element_nodes() const {
    if (rbtLIF->Checked()) return linear_nodes;
    if (rbtQIF->Checked()) return quadratic_nodes;
    return 0;
}

double TForm3::tolerance() const {
    return StrToFloat(txtPrecisao->Text());
}

// The node numbers of the supports (and, for the 8-node element, of the
// loads) belong to the old mesh: those tables are emptied before the mesh is
// generated for the new order. Element numbers do not change with the order.
void TForm3::KeepOrder(TRadioButton* previous) {
    // If re-ticking the previous button runs its click handler, that handler still sees the run
    // and calls KeepOrder back. The flag makes that nested call return at once, so the two buttons
    // do not flip back and forth.
    if (keeping_order_) return;
    keeping_order_ = true;
    previous->SetChecked(true);
    keeping_order_ = false;
}

void TForm3::rbtLIFClick(TObject* Sender) {
    if (TForm1::analysis_running) return KeepOrder(rbtQIF);
    // A two-row slab grid is the empty table: there is no mesh to redo, and the new tick simply
    // stays.
    if (Form2->GridLajes->RowCount() == 2) return;
    if (Form5->GridCContorno->RowCount() != 2)
        MessageDlg("Reinserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
    Form5->btLimpar->Click();
    Form2->GeradorMalha(Sender);
    Form1->TipoDePlaca(Sender);
}

void TForm3::rbtQIFClick(TObject* Sender) {
    if (TForm1::analysis_running) return KeepOrder(rbtLIF);
    if (Form2->GridLajes->RowCount() == 2) return;
    // Both warnings appear only when the support grid has entries; the load tables below are
    // cleared either way.
    if (Form5->GridCContorno->RowCount() != 2) {
        MessageDlg("Reinserir condições de contorno!!!", mtWarning, mbOK | mbCancel, 0);
        MessageDlg("Reinserir carregamento!!!", mtWarning, mbOK | mbCancel, 0);
    }
    Form5->btLimpar->Click();
    // Only the 8-node order clears the concentrated and distributed loads; rbtLIFClick leaves them
    // as they are.
    Form6->btLimparConcentrada->Click();
    Form6->btLimparDistribuida->Click();
    Form2->GeradorMalha(Sender);
    Form1->TipoDePlaca(Sender);
}
