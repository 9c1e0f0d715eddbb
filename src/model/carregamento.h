// Module carregamento: the loads window. GridConcentrada holds F, Mx, My per
// node and GridDistribuida g per element, as typed; the load vector reads them.
#pragma once

#include "platform/controls.h"

class TForm6 : public TForm {
  public:
    TForm6();

    TButton* btInserirConcentrada = nullptr;
    TButton* btInserirDistribuida = nullptr;
    TButton* btLimparConcentrada = nullptr;
    TButton* btLimparDistribuida = nullptr;
    TButton* btRemoverConcentrada = nullptr;
    TButton* btRemoverDistribuida = nullptr;
    TGroupBox* GBProcedimentos1 = nullptr;
    TGroupBox* GBProcedimentos2 = nullptr;
    TStringGrid* GridConcentrada = nullptr; // "     Nó", "      F", "     Mx", "     My"
    TStringGrid* GridDistribuida = nullptr; // "Elemento", "       g"
    TLabel* Label1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabeledEdit* txtNoF = nullptr;
    TLabeledEdit* txtElemF = nullptr;
    TLabeledEdit* txtNoI = nullptr;
    TLabeledEdit* txtF = nullptr;
    TLabeledEdit* txtMx = nullptr;
    TLabeledEdit* txtMy = nullptr;
    TLabeledEdit* txtElemI = nullptr;
    TLabeledEdit* txtg = nullptr;

    void Inicio(TObject* Sender);
    void btInserirConcentradaClick(TObject* Sender);
    void btInserirDistribuidaClick(TObject* Sender);
    void btRemoverConcentradaClick(TObject* Sender);
    void btRemoverDistribuidaClick(TObject* Sender);
    void btLimparConcentradaClick(TObject* Sender);
    void btLimparDistribuidaClick(TObject* Sender);
};

extern TForm6* Form6;
