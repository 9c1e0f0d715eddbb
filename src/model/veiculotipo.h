// Module veiculotipo: the design-vehicle window. Its controls are the only
// store of the vehicle (wheels relative to the vehicle's lower-left corner,
// rectangle A × B, contact area per wheel, distributed load around it); it is
// not part of the project file.
#pragma once

#include <string>

#include "influence/influence.h"
#include "platform/controls.h"

class TForm8 : public TForm {
  public:
    TForm8();

    TButton* btClasse45 = nullptr;
    TButton* btInserirVeiculo = nullptr;
    TButton* btLimparVeiculo = nullptr;
    TButton* btRemoverVeiculo = nullptr;
    TComboBox* cmbComprimento = nullptr; // "mm", "cm", "m"
    TComboBox* cmbForca = nullptr;       // "N", "kN"
    TGroupBox* GBProcedimentos1 = nullptr;
    TGroupBox* GBResultados1 = nullptr;
    TStringGrid* GridVeiculo = nullptr; // "   Roda", "      X", "      Y", "  Forca"
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* lblResolucao1 = nullptr;
    TLabel* lblResolucao2 = nullptr;
    TLabeledEdit* txtAreaDeContato = nullptr;
    TLabeledEdit* txtCarDist = nullptr;
    TLabeledEdit* txtRodaCarga = nullptr;
    TLabeledEdit* txtRodaX = nullptr;
    TLabeledEdit* txtRodaY = nullptr;
    TLabeledEdit* txtVeiculoA = nullptr;
    TLabeledEdit* txtVeiculoB = nullptr;

    // The vehicle with its lower-left corner at the typed position (the texts of
    // the main window's position edits): per wheel row the load and the offsets,
    // then the contact area, the position, the rectangle A x B; a text that does
    // not convert raises its conversion error. The distributed load is left empty
    // when its text is no number.
    VehicleInput read_vehicle(const std::string& position_x, const std::string& position_y) const;

    void Inicio(TObject* Sender);
    void btInserirVeiculoClick(TObject* Sender);
    void btRemoverVeiculoClick(TObject* Sender);
    void btLimparVeiculoClick(TObject* Sender);
    void btClasse45Click(TObject* Sender);
    void txtAreaDeContatoChange(TObject* Sender);
};

extern TForm8* Form8;
