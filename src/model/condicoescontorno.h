// Module condicoescontorno: the supports window. GridCContorno is the model's
// only store of supports: one row per node with the flags "1"/"0" of Dz, Rx
// and Ry (the unknowns 3n, 3n+1 and 3n+2 of node n).
#pragma once

#include <cstdint>
#include <functional>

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

    // Hands every restraint to `restrain` (node, component 0 Dz, 1 Rx, 2 Ry) as
    // soon as it is read: a flag whose value is 1 restrains its unknown. Per row
    // the flags are converted in column order and the node number with each flag
    // that is 1 (a row with no restraint never converts its node); a cell that
    // does not convert raises its conversion error.
    void read_supports(const std::function<void(int32_t node, int component)>& restrain) const;

    void Inicio(TObject* Sender);
    void Label2Click(TObject* Sender);
    void rbtCCLClick(TObject* Sender);
    void txtNoIChange(TObject* Sender);
    void btInserirClick(TObject* Sender);
    void btRemoverClick(TObject* Sender);
    void btlimparClick(TObject* Sender);
};

extern TForm5* Form5;
