// Module materiais: the materials window. GridMateriais is the model's only
// store of E and Poisson per element; its cells stay text until the analysis
// reads them.
#pragma once

#include "platform/controls.h"

class TForm4 : public TForm {
  public:
    TForm4();

    TButton* btInserir = nullptr;
    TButton* btLimpar = nullptr;
    TButton* btRemover = nullptr;
    TComboBox* cmbLaje = nullptr; // slab names, filled by Form1->CarregacmbLajes
    TGroupBox* GBProcedimentos1 = nullptr;
    TStringGrid* GridMateriais = nullptr; // " Elemento", "      E", " Poisson"
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TRadioButton* rbtElemento = nullptr;
    TRadioButton* rbtLaje = nullptr;
    TLabeledEdit* txtPoisson = nullptr;
    TLabeledEdit* txtElementoI = nullptr;
    TLabeledEdit* txtElementoF = nullptr;
    TLabeledEdit* txtE = nullptr;

    void Inicio(TObject* Sender);
    void Label2Click(TObject* Sender);
    void rbtCCLClick(TObject* Sender);
    void btInserirClick(TObject* Sender);
    void btRemoverClick(TObject* Sender);
    void btlimparClick(TObject* Sender);
};

extern TForm4* Form4;
