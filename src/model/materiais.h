// Module materiais: the materials window. GridMateriais is the model's only
// store of E and Poisson per element; its cells stay text until a run reads
// them through read_materials.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/Funcoes.h"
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

    // E and NI (Young's modulus, Poisson's ratio) of the elements 0 .. elements - 1,
    // sized anew and filled in element order: the first row that names an element
    // wins. An element that no row names gets 0, 0 and the warning "Náo foi
    // definido o material do elemento I !!!"; a row whose element number does not
    // convert raises its conversion error at the first element that no earlier row
    // names (no warning is shown then), as a scan of the table per element would
    // meet it, and the elements before it keep their material. Only the E and
    // Poisson cells of the rows that win are converted.
    void read_materials(int32_t elements, TVetorE& E, TVetorE& NI) const;

    // The warning for the lowest element of 0 .. elements - 1 whose material
    // (the row that read_materials takes for it) no plate can have: a modulus
    // not above 0, or a Poisson's ratio outside -1 < nu <= 0.5 (the material
    // matrix then loses its positive energy). An empty text when every
    // material can be analysed; cells that do not convert, and elements
    // without a row, are left to read_materials.
    std::string impossible_material(int32_t elements) const;

    void Inicio(TObject* Sender);
    void Label2Click(TObject* Sender);
    void rbtCCLClick(TObject* Sender);
    void btInserirClick(TObject* Sender);
    void btRemoverClick(TObject* Sender);
    void btlimparClick(TObject* Sender);

  private:
    // The first row naming each element (0: none) and the first row whose
    // element number does not convert (0: none), in one pass over the table.
    std::vector<int> winning_rows(int32_t elements, int& bad_row) const;
};

extern TForm4* Form4;
