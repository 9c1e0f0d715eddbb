// Module condicoescontorno: the supports window. GridCContorno is the model's
// only store of supports: one row per node with the flags "1"/"0" of Dz, Rx
// and Ry (the unknowns 3n, 3n+1 and 3n+2 of node n).
#pragma once

#include "platform/controls.h"

class TForm5 : public TForm {
  public:
    TForm5();

    TButton* btInserir = nullptr;
    TButton* btLimpar = nullptr;
    TButton* btRemover = nullptr;
    TCheckBox* chkDesl = nullptr;
    TCheckBox* chkRotX = nullptr;
    TCheckBox* chkRotY = nullptr;
    TComboBox* cmbLaje = nullptr; // slab names, filled by Form1->CarregacmbLajes
    TComboBox* cmbLado = nullptr; // "P1P2", "P2P3", "P3P4", "P4P1"
    TGroupBox* GBProcedimentos1 = nullptr;
    TStringGrid* GridCContorno = nullptr; // "     Nó", "     Dz", "     Rx", "     Ry"
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TRadioButton* rbtNo = nullptr;
    TRadioButton* rbtLaje = nullptr;
    TLabeledEdit* txtNoF = nullptr;
    TLabeledEdit* txtNoI = nullptr;

    void Inicio(TObject* Sender);
    void Label2Click(TObject* Sender);
    void rbtCCLClick(TObject* Sender);
    void txtNoIChange(TObject* Sender);
    void btInserirClick(TObject* Sender);
    void btRemoverClick(TObject* Sender);
    void btlimparClick(TObject* Sender);
};

extern TForm5* Form5;
