// Module carregamento: the loads window. GridConcentrada holds F, Mx, My per
// node and GridDistribuida g per element, as typed; a run reads them through
// read_point_loads and read_distributed_loads.
#pragma once

#include <cstdint>
#include <functional>

#include "fem/analysis.h"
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

    // Hands each concentrated load on the nodes 0 .. nodes - 1 to `use`, in row
    // order, as soon as its row is read. Per row the node is converted first; a
    // row naming another node is skipped with its values unread, else F, My and
    // Mx are converted in that order. A cell that does not convert raises its
    // conversion error.
    void read_point_loads(int32_t nodes, const std::function<void(const NodalLoad&)>& use) const;
    // Hands every distributed-load row to `use`, element and g converted, in row order.
    void read_distributed_loads(const std::function<void(const ElementLoad&)>& use) const;

    void Inicio(TObject* Sender);
    void btInserirConcentradaClick(TObject* Sender);
    void btInserirDistribuidaClick(TObject* Sender);
    void btRemoverConcentradaClick(TObject* Sender);
    void btRemoverDistribuidaClick(TObject* Sender);
    void btLimparConcentradaClick(TObject* Sender);
    void btLimparDistribuidaClick(TObject* Sender);
};

extern TForm6* Form6;
