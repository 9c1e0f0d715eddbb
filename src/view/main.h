// Module main: the main window TForm1. It owns the plate model, its results
// and the influence surface, hands them to each analysis step, and shows what
// the steps leave.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fem/plate_model.h"
#include "influence/influence.h"
#include "numerics/Funcoes.h"
#include "platform/controls.h"
#include "results/plate_results.h"
#include "view/colormap.h"
#include "view/plateview.h"

class TForm1 : public TForm {
  public:
    TForm1();

    // ------------------------------------------------ the model and its results
    PlateModel model;
    PlateResults results;
    InfluenceSurface surface;
    // The one reset of the model state, at start-up (the constructor) and by
    // "Novo": the nodal results DZ, RX, RY, VMT, VQT, VKT, VGT and the stiffness
    // list go. Everything else is either rebuilt from the emptied tables (the
    // mesh) or belongs to a mesh version that no longer exists (a surface in RES,
    // the split lists, PZ, E, NI), and the next run replaces it before use.
    void reset_model();

    // ------------------------------------------------ the plate view's state
    TVetorE LEG; // 14 bounds of the 13 colour classes
    // The view window (model units) and the drag in progress (mouse points).
    double COORDXMIN = 0, COORDXMAX = 0, COORDYMIN = 0, COORDYMAX = 0;
    double MOUSEXMIN = 0, MOUSEYMAX = 0, MOUSEXMAX = 0, MOUSEYMIN = 0;
    bool MOUSELCLICKED = false, MOUSERCLICKED = false;

    // ------------------------------------------------ controls
    // (declared by the start-up/shell code, with their layout in main.cpp)
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* MenuItem1 = nullptr; // "Arquivo"
    TMenuItem* Novo1 = nullptr;
    TMenuItem* Abrir1 = nullptr;
    TMenuItem* Salvarcomo1 = nullptr;
    TMenuItem* Salvar1 = nullptr;
    TMenuItem* MenuItem7 = nullptr;  // "Dados de Entrada"
    TMenuItem* MenuItem8 = nullptr;  // "Geometria"
    TMenuItem* MenuItem11 = nullptr; // "Material"
    TMenuItem* MenuItem12 = nullptr; // "Condições de contorno"
    TMenuItem* MenuItem13 = nullptr; // "Carregamentos"
    TMenuItem* MenuItem14 = nullptr; // "Veículo-Tipo"
    TMenuItem* MenuItem9 = nullptr;  // "Opções"
    TMenuItem* MenuItem10 = nullptr; // "Sobre"

    // The file dialogs of the project operations (module Arquivo).
    std::unique_ptr<TOpenDialog> OpenDialog1 = [] {
        auto d = std::make_unique<TOpenDialog>();
        d->Filter = "Arquivos texto|*.txt";
        return d;
    }();
    std::unique_ptr<TSaveDialog> SaveDialog1 = [] {
        auto d = std::make_unique<TSaveDialog>();
        d->Filter = "Arquivos Tessaron|*.txt";
        d->DefaultExt = "txt";
        return d;
    }();

    // The plate view, 750 x 750 design pixels.
    TOpenGLControl* GLArea1 = nullptr;

    // Legend: Cor1 (lowest class, dark red) to Cor13 (highest, violet); the
    // label between Cor k and Cor k+1 is lblLeg k.
    TGroupBox* GroupBox1 = nullptr; // " Legenda "
    TShape *Cor1 = nullptr, *Cor2 = nullptr, *Cor3 = nullptr, *Cor4 = nullptr, *Cor5 = nullptr;
    TShape *Cor6 = nullptr, *Cor7 = nullptr, *Cor8 = nullptr, *Cor9 = nullptr, *Cor10 = nullptr;
    TShape *Cor11 = nullptr, *Cor12 = nullptr, *Cor13 = nullptr;
    TLabel* lblLegMax = nullptr;
    TLabel *lblLeg12 = nullptr, *lblLeg11 = nullptr, *lblLeg10 = nullptr, *lblLeg9 = nullptr;
    TLabel *lblLeg8 = nullptr, *lblLeg7 = nullptr, *lblLeg6 = nullptr, *lblLeg5 = nullptr;
    TLabel *lblLeg4 = nullptr, *lblLeg3 = nullptr, *lblLeg2 = nullptr, *lblLeg1 = nullptr;
    TLabel* lblLegMin = nullptr;
    TLabeledEdit* txtMaxLeg = nullptr; // "Máx."
    TLabeledEdit* txtMinLeg = nullptr; // "Mín."
    TButton* btAlterar = nullptr;

    // Cursor coordinates.
    TGroupBox* GroupBox3 = nullptr; // " Coordenadas "
    TLabeledEdit* txtPontoX = nullptr;
    TLabeledEdit* txtPontoY = nullptr;

    // Processing report.
    TLabel* Label1 = nullptr; // "RELATÓRIO DE PROCESSAMENTO"
    TMemo* Memo = nullptr;

    // View switches.
    TGroupBox* GroupBox2 = nullptr; // " Visualização "
    TRadioButton* rbtGeometria = nullptr;
    TRadioButton* rbtMalha = nullptr;
    TRadioButton* rbtResultados = nullptr;
    TCheckBox* chkNElementos = nullptr;
    TCheckBox* chkNNos = nullptr;
    TCheckBox* chkCContorno = nullptr;
    TCheckBox* chkPMateriais = nullptr;
    TCheckBox* chkCarregamento = nullptr; // shown on tab 0
    TCheckBox* chkIDLajes = nullptr;
    TCheckBox* chkVeiculoTipo = nullptr; // same place as chkCarregamento, shown on tab 1
    TLabel* lblResolucao = nullptr;
    TTrackBar* TBResolucao = nullptr;      // colour-map subdivision factor, 1 to 20
    TCheckBox* chkGridCalcPlaca = nullptr; // " Grid"

    // Processing tabs: 0 plate analysis, 1 influence surface.
    TPageControl* PCTipoProcessamento = nullptr;
    TTabSheet* CalcPlaca = nullptr;
    TPanel* Panel4 = nullptr;
    TLabeledEdit* txtNoRes = nullptr;
    TLabeledEdit* txtValor = nullptr;
    TLabel* Label2 = nullptr;         // "Variável:"
    TComboBox* cmbVariavel = nullptr; // the 13 plate result variables
    TButton* btCalcularPlaca = nullptr;
    TTabSheet* SupInfl = nullptr;
    TPanel* Panel5 = nullptr;
    TLabeledEdit* txtNo = nullptr;
    TLabel* Label5 = nullptr;          // "Elemento:"
    TComboBox* cmbElemento = nullptr;  // "média", then the elements at the node
    TLabel* Label4 = nullptr;          // "Variável:"
    TComboBox* cmbVariavelM = nullptr; // Mx, My, Qxz, Qyz
    TButton* btCalcularSuperficie = nullptr;

    // Vehicle effort, shown with tab 1.
    TGroupBox* GBCalcEsf = nullptr;
    TLabel* lblResolucao1 = nullptr;
    TLabeledEdit* txtPosicaoVTX = nullptr;
    TLabeledEdit* txtPosicaoVTY = nullptr;
    TButton* btCalcularEsforco = nullptr;
    TLabeledEdit* txtEsforco = nullptr;

    // ------------------------------------------------ shell: menus, tab switch
    void Novo1Click(TObject* Sender);
    void Abrir1Click(TObject* Sender);
    void Salvarcomo1Click(TObject* Sender);
    void Salvar1Click(TObject* Sender);
    void MenuItem8Click(TObject* Sender);  // Form2
    void MenuItem11Click(TObject* Sender); // Form4
    void MenuItem12Click(TObject* Sender); // Form5
    void MenuItem13Click(TObject* Sender); // Form6
    void MenuItem14Click(TObject* Sender); // Form8
    void MenuItem9Click(TObject* Sender);  // Form3
    void MenuItem10Click(TObject* Sender); // Form7, modal; also the show event
    void PCTipoProcessamentoChange(TObject* Sender);
    // ------------------------------------------------ slabs: CarregacmbLajes
    // The slab-name lists of the materials and supports windows: the names of
    // the first `rows` slabs of the table (all of them by default).
    void CarregacmbLajes(TObject* Sender, int rows = INT32_MAX);
    // ------------------------------------------------ plate analysis
    // Each step reads the window input it needs once, by that window's own
    // reader, and hands numbers to the analysis library.
    void TipoDePlaca(TObject* Sender); // PRECISAO, KAPPA, Gauss rules of the element order
    void btCalcularPlacaClick(TObject* Sender);
    void CalcularPlaca(TObject* Sender);
    void AplicaMaterial(TObject* Sender);            // E, NI per element
    void MatrizDeRigidez(TObject* Sender);           // KTL, KTC, KTV, NNULL
    void VetorForcasNodais(TObject* Sender);         // PZ
    void AplicaCondicoesDeContorno(TObject* Sender); // zeroes restrained PZ and KTV entries
    void EsforcosPlaca(TObject* Sender);   // solve, nodal results, internal forces, result files
    void CarregaMatrizes(TObject* Sender); // sizes and zeroes DZ ... VGT for NNOS, stamps them
    // Adds a line to the processing report and processes pending events.
    void report_line(const std::string& line);
    // True while an analysis runs (a plate analysis from its click to the end
    // of its steps, an error included). The run processes pending events
    // after each report line: handlers that would change the model, the mesh
    // or the options, or start another run, test it and do nothing meanwhile.
    static bool analysis_running;
    // During a solve, pending events are processed at this interval (at the
    // solver's report lines), so the window repaints and answers as between
    // report lines.
    static std::chrono::steady_clock::duration solve_event_interval;
    // A run of the chosen element order fits: the coordinate list of NELEM
    // 9n^2 entries in NNULL (32-bit), and the list, the per-element and
    // per-unknown arrays of the run and either the plate results or
    // `adjoint_rows` adjoint rows in the memory available (with what the
    // run frees of the previous one). Otherwise a warning box, and false.
    bool stiffness_list_fits(int adjoint_rows = 0);
    // Whether every slab's thickness and every element's material is one a
    // plate can have; otherwise the warning naming the first that is not,
    // and false. A check before a run, as the supports and memory ones.
    bool values_a_plate_can_have();
    // Frees what a run sized and no view shows (the list, PZ, the adjoint
    // rows, a solution that is no surface): a run that ended in an error
    // holds no memory.
    void release_run_arrays();
    // The result-file switch as read at the start of the current run.
    bool run_result_files = false;
    // Nodes per element of the order in use: the order read at the start of
    // the current run (the options window's buttons change their state before
    // any handler can refuse it), otherwise the one ticked in the options
    // window; 0 when none is. Every reader of the element order asks here.
    int element_nodes() const;
    int run_element_nodes = 0;
    // The unknowns that the supports restrain, one flag each, as the last
    // imposition of the supports (AplicaCondicoesDeContorno) read them.
    std::vector<char> run_restrained;
    // Holds the run lock for one run (plate analysis or influence surface)
    // and releases it on every exit, an error that ends the run included; the
    // element order and the result-file switch are fixed for the run.
    class RunLock {
      public:
        RunLock(TForm1& form, int nodes, bool files);
        ~RunLock();
        RunLock(const RunLock&) = delete;
        RunLock& operator=(const RunLock&) = delete;

      private:
        TForm1& form_;
        int exceptions_; // uncaught when the run started
    };
    // One run (plate analysis or influence surface): the run lock, the memo's first
    // line, then `steps`. A surface in RES is no longer current from the start, as the
    // run replaces RES; an error that ends the run also leaves the plate results not
    // current (abandon_run) and goes on to the event dispatch's error box.
    void run_analysis(void (TForm1::*steps)(TObject*), TObject* Sender);
    // After an error that ended a run: no plate results current, nothing of any
    // result on screen (clear_results_view), and the memo's last line saying that the
    // run failed, with the error's text.
    void abandon_run(const std::string& reason);
    // ------------------------------------------------ plate view and display lists
    // Repaints GLArea1: clears to (0.86, 0.86, 0.86), replays the lists whose view
    // switch is on (numbers and order in view/gl_lists.h) and swaps. Also its paint
    // handler: called outside the paint event with a context, it asks the control for
    // a paint instead, so every repaint replays the lists once.
    void Desenho(TObject* Sender);
    // Fits the view window (COORDXMIN ...) to the nodes and the origin and loads it.
    void Escala();
    // The view window COORDXMIN ... COORDYMAX.
    ViewWindow current_window() const;
    // Text at a model point in GLUT's Times Roman 24, in the current colour: one call of
    // the glyph lists, inside a label list (LabelCompilation sets their base).
    void glWrite(float X, float Y, const std::string& TEXTO);
    // Left drag: zoom rectangle, right drag: pan, left click: fit; X, Y in pixels from
    // the control's top-left corner.
    void GLArea1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void GLArea1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void GLArea1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DesenhoMalha(TObject* Sender); // mesh, then node and element numbers, then the fit
    // Bytes that the lists of a mesh of that size take (0 headless): DesenhoMalha's
    // and the material labels of its elements.
    double mesh_list_bytes(double nodes, double elements);
    void DesenhoLajes(TObject* Sender); // slabs from GridLajes, then their names
    void TextoLajes(TObject* Sender);
    void TextoNos(TObject* Sender);
    void TextoElementos(TObject* Sender);
    void TextoMateriais(TObject* Sender);      // material labels, from GridMateriais
    void DesenhoCContorno(TObject* Sender);    // supports, from GridCContorno
    void DesenhoCarregamento(TObject* Sender); // loads, from GridConcentrada and GridDistribuida
    void DesenhoVeiculo(TObject* Sender);      // design vehicle, from Form8
    // Deletes every list from the colour map on (view/gl_lists.h), for "Novo".
    void delete_project_lists();
    // ------------------------------------------------ colour map and results view
    // The colour of VALOR's class on the current LEG.
    void RetornaCor(double VALOR, double& R, double& G, double& B);
    // Colour map list of a nodal field (one value per row of NOS) on the current mesh;
    // fits the view. Needs LEG.
    void DesenhoMalhaCor(const TVetorE& LISTA);
    // LEG and the 14 bound labels: the typed range when both txtMaxLeg and txtMinLeg
    // hold text (a text that does not convert raises before anything changes), else
    // the range of the first n values of LISTA.
    void set_legend(const TVetorE& LISTA, int n);
    // No legend: LEG and the 14 bound labels empty.
    void clear_legend();
    // The bound labels, lblLegMin (LEG[0]) to lblLegMax (LEG[13]).
    std::array<TLabel*, legend_bounds> legend_labels() const;
    // No result on screen: the colour map list deleted, no legend, the read-outs
    // txtValor and txtEsforco empty, and a repaint.
    void clear_results_view();
    void CPVerResultadoCPlaca(TObject* Sender); // the chosen result variable as a colour map
    void cmbVariavelChange(TObject* Sender);    // also txtNoRes and TBResolucaoChange
    void btAlterarClick(TObject* Sender);
    void TBResolucaoChange(TObject* Sender); // also the click of chkGridCalcPlaca
    // ------------------------------------------------ influence surfaces and vehicle effort
    void CPVerResultadoS(TObject* Sender); // the influence surface in RES as a colour map
    // The checks, then one influence-surface run, its view and a repaint.
    void btCalcularSuperficieClick(TObject* Sender);
    void CalcularSuperficie(TObject* Sender); // material, stiffness, adjoint rows and solves
    void txtNoChange(TObject* Sender);        // refills cmbElemento for the typed node
    // Also cmbVariavelM: the whole run again while a surface exists.
    void cmbElementoChange(TObject* Sender);
    void txtPosicaoVTXChange(TObject* Sender); // also txtPosicaoVTY: redraws the vehicle
    // PZ (zeroed), PZADJOINT and NRESADJOINT: one row per element holding the node of the
    // run, in ascending element order, whose dot product with a nodal vector is that
    // element's chosen internal force at the node.
    void VetorForcasNodaisAdjointMethod(TObject* Sender);
    // One solve per adjoint row with the supports imposed, the influence-surface file,
    // and the chosen surface (one row or the mean) in the w entries of RES.
    void EsforcosPlacaAdjointMethod(TObject* Sender);
    // The element whose quadrilateral holds the point (sides included; the highest number
    // wins), or -1.
    int32_t ELEMENTO(double PONTOX, double PONTOY);
    // The nodal field LISTAGEM at a point, by the polynomial in x, y fitted through the
    // element's nodal values; 0 outside the deck.
    double VALORZ(double PONTOX, double PONTOY, const TVetorE& LISTAGEM);
    void btCalculoEsforcoClick(TObject* Sender); // the design vehicle's effort into txtEsforco

    // RES holds an influence surface of the current mesh (see InfluenceSurface).
    bool surface_exists() const;
    // cmbElemento lists the elements holding the node typed in txtNo on the mesh of
    // element_list_mesh_version: the mesh generator refills it for every new mesh, and
    // a list of another mesh is refilled before a run.
    int64_t element_list_mesh_version = -1;
    std::string element_list_node_text;
    // Refills cmbElemento ("média", then the elements holding the typed node). Without
    // keep_choice (the node was typed) "média" is selected and a node text that is no
    // whole number raises the conversion error; with keep_choice (a new mesh) nothing
    // raises and the item of the same text stays selected when it is still listed, else
    // no item is, so that the run asks for the element instead of taking another.
    void fill_element_list(bool keep_choice);
    // The choices of the run in progress, taken at its click, so that typing while the
    // run processes pending events cannot mix two nodes or two forces in one run.
    struct InfluenceChoice {
        std::string node_text; // txtNo
        int variable = 0;      // cmbVariavelM item: 0 Mx, 1 My, 2 Qxz, 3 Qyz
        int element = 0;       // cmbElemento item: 0 "média", k >= 1 row k - 1
    };
    InfluenceChoice influence_choice;
    void take_influence_choice();
    // "Matriz Singular" is shown at most once per click of "Calcular Esforço".
    bool singular_fit_reported = false;
};

extern TForm1* Form1;
