// Module geometria: the slabs window and the mesh generator. GridLajes is the
// model's only store of the geometry: one row per slab with its four corners
// (absolute), the divisions along P1P2 and P2P3, and the thickness.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls.h"

// The elements a slab row is meshed into: DivX·DivY, and none for a row whose
// divisions are below 1 (the mesh generator gives such a row no node and no
// element). Element numbers run slab by slab in table order, so every count
// of elements per slab goes through here.
inline int64_t slab_elements(int32_t div_x, int32_t div_y) {
    return div_x >= 1 && div_y >= 1 ? int64_t(div_x) * div_y : 0;
}

class TForm2 : public TForm {
  public:
    TForm2();

    TGroupBox* GroupBox1 = nullptr; // "  MALHA  "
    TImage* Image1 = nullptr;       // slab preview, 250 x 250, y upwards
    TGroupBox* GroupBox2 = nullptr; // " Pontos "
    TLabel* Label1 = nullptr;       // row labels "P1" to "P4"
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabeledEdit* txtP1XR = nullptr;
    TLabeledEdit* txtP1YR = nullptr;
    TLabeledEdit* txtP2XR = nullptr;
    TLabeledEdit* txtP2YR = nullptr;
    TLabeledEdit* txtP3XR = nullptr;
    TLabeledEdit* txtP3YR = nullptr;
    TLabeledEdit* txtP4XR = nullptr;
    TLabeledEdit* txtP4YR = nullptr;
    TCheckBox* chkRelativaR = nullptr; // P2 to P4 are offsets from P1
    TGroupBox* GroupBox3 = nullptr;    // " Divisões "
    TLabeledEdit* txtDivP1P2 = nullptr;
    TLabeledEdit* txtDivP2P3 = nullptr;
    TLabeledEdit* txtEspessura = nullptr;
    TButton* btInserir = nullptr;
    TButton* btRemover = nullptr;
    TButton* btLimpar = nullptr;
    // Columns: name, P1X, P1Y, P2X, P2Y, P3X, P3Y, P4X, P4Y, Div. X, Div. Y, h.
    TStringGrid* GridLajes = nullptr;

    void Inicio(TObject* Sender);
    void btInserirClick(TObject* Sender);
    void btRemoverClick(TObject* Sender);
    void btLimparClick(TObject* Sender);
    void DesenhoAux(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& CloseAction);
    // Rebuilds NOS, ELEM, H, NNOS and NELEM from GridLajes for the element
    // order ticked in Form3, then the mesh and slab lists, and repaints. A
    // table whose mesh does not fit in memory gives a warning box and an
    // empty mesh.
    void GeradorMalha(TObject* Sender);
    // Whether the table with one more slab (the eight corner cells as the row
    // will hold them, absolute, and its divisions) can still be meshed with
    // the element order ticked: corners that read back as finite numbers and
    // a mesh that fits. Otherwise a warning box that says why, and false.
    bool slab_can_be_meshed(const std::string corners[8], int div_x, int div_y);
    // The warning for the first slab of the mesh (the rows read up to the
    // first that does not convert) whose thickness no plate can have (not
    // above 0), or an empty text when every one can be analysed.
    std::string impossible_thickness() const;
};

extern TForm2* Form2;
