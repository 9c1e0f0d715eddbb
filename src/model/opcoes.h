// Module opcoes: the options window. Its controls hold the element order, the
// solver tolerance and the result-file switch; a run reads them once, at its
// start (the element order through TForm1::element_nodes).
#pragma once

#include "platform/controls.h"

class TForm3 : public TForm {
  public:
    TForm3();

    TGroupBox* GBProcedimentos2 = nullptr; // " ELEMENTO FINITO "
    TRadioButton* rbtLIF = nullptr;        // 4-node element
    TRadioButton* rbtQIF = nullptr;        // 8-node element
    TLabeledEdit* txtPrecisao = nullptr;   // conjugate-gradient tolerance
    TCheckBox* chkArquivoPlaca = nullptr;  // write the result text files

    // Nodes per element of the ticked order: 4, 8, or 0 when none is ticked.
    int element_nodes() const;
    // The solver tolerance as typed (a text that is no number raises the conversion error).
    double tolerance() const;

    void rbtLIFClick(TObject* Sender);
    void rbtQIFClick(TObject* Sender);

  private:
    // A run in progress reads the element order: a change meanwhile is undone.
    void KeepOrder(TRadioButton* previous);
    bool keeping_order_ = false;
};

extern TForm3* Form3;
