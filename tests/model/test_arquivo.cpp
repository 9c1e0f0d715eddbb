// The project file: NOVO, ABRIR, SALVARCOMO, SALVAR, the byte layout and the
// row splitting of the reader.
#include <cerrno>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "../support/app_fixture.h"
#include "model/input_tables.h"
#include "model_helpers.h"
#include "support/fixture_projects.h"
#include "support/heap.h"

#include "model/Arquivo.h"
#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::string kTitle1 = "---------- GRAU DA FUN\xC7\xC3O APROXIMADORA ----------";
const std::string kSlabs = "---------- TABELA DE LAJES ----------";
const std::string kMaterials = "---------- TABELA DE MATERIAIS ----------";
const std::string kSupports = "---------- TABELA DE CONDI\xC7\xD5"
                              "ES DE CONTORNO ----------";
const std::string kPoint = "---------- TABELA DE CARGAS CONCENTRADAS ----------";
const std::string kSpread = "---------- TABELA DE CARGAS DISTRIBUIDAS ----------";

// A row line: "*" before every cell, ten blanks after every cell but the last.
std::string Line(const std::vector<std::string>& cells) {
    std::string s;
    for (size_t i = 0; i < cells.size(); ++i)
        s += "*" + cells[i] + (i + 1 < cells.size() ? "          " : "");
    return s;
}

std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

const std::vector<std::string> kSlabHeader = {"   Nome", "    P1X",  "    P1Y",  "    P2X",
                                              "    P2Y", "    P3X",  "    P3Y",  "    P4X",
                                              "    P4Y", "  Div. X", "  Div. Y", "      h"};

// Everything a project holds, as the windows show it.
struct Snapshot {
    bool quadratic;
    std::vector<Rows> tables; // every row but the trailing one, header included
    std::vector<int> row_counts;
    bool operator==(const Snapshot&) const = default;
};

std::vector<TStringGrid*> Tables() {
    return {Form2->GridLajes, Form4->GridMateriais, Form5->GridCContorno, Form6->GridConcentrada,
            Form6->GridDistribuida};
}

Snapshot Capture() {
    Snapshot s{Form3->rbtQIF->Checked(), {}, {}};
    for (TStringGrid* g : Tables()) {
        Rows rows;
        for (int r = 0; r <= g->RowCount() - 2; ++r)
            rows.push_back(Row(g, r));
        s.tables.push_back(rows);
        s.row_counts.push_back(g->RowCount());
    }
    return s;
}

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    os << (s.quadratic ? "quadratic" : "linear");
    for (size_t t = 0; t < s.tables.size(); ++t)
        os << " table " << t << ": " << s.row_counts[t] << " rows";
    return os;
}

class Arquivo : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseTempDir();
    }
    // The menu entries, with the dialog answered by `name` (nullopt: cancelled).
    void SaveAs(std::optional<std::string> name) {
        Headless().files.push_back(std::move(name));
        Form1->Salvarcomo1->Click();
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::SaveFile);
        EXPECT_EQ(box.text, "Arquivos Tessaron|*.txt");
    }
    void Open(std::optional<std::string> name) {
        Headless().files.push_back(std::move(name));
        Form1->Abrir1->Click();
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::OpenFile);
        EXPECT_EQ(box.text, "Arquivos texto|*.txt");
    }
    void ExpectError() {
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error) << box.text;
    }
    // Opens a file that a line too long breaks: the error box naming it, the
    // tables of `good` before table `tables_read`, its first `rows_kept` data
    // rows in that one, the tables after it empty, and no file.
    void OpenLineTooLong(const std::string& name, const Snapshot& good, int tables_read,
                         int rows_kept) {
        Open(name);
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(box.text, "Line too long in file \"" + name + "\"");
        EXPECT_EQ(Form1->Caption(), "Novo");
        const Snapshot now = Capture();
        for (size_t t = 0; t < 5; ++t) {
            if (int(t) < tables_read) {
                EXPECT_EQ(now.tables[t], good.tables[t]) << "table " << t;
            } else if (int(t) == tables_read) {
                EXPECT_EQ(now.tables[t],
                          Rows(good.tables[t].begin(), good.tables[t].begin() + rows_kept + 1))
                    << "table " << t;
            } else {
                EXPECT_EQ(now.row_counts[t], 2) << "table " << t;
            }
        }
    }
    // A project with a row in every table and texts the reader must keep.
    void BuildFullProject() {
        ShowInputWindows();
        InsertDefaultSlab();
        InsertSlab({"500", "0", "1000", "0", "1000", "150", "500", "150"}, "4", "5", "12.5");
        MaterialOfSlab(1, "3e7", "0,3");
        Form4->rbtElemento->Click();
        Form4->txtElementoI->SetText("7");
        Form4->txtElementoF->SetText("9");
        Form4->txtE->SetText("Concreto C30");
        Form4->btInserir->Click();
        SupportOnSide(0, kP4P1, true, true, false);
        SupportOnSide(0, kP1P2, false, false, true);
        PointLoads("3", "5", "-10", "1,5", "1.5");
        SpreadLoads("0", "119", "-0.001");
    }
};

TEST_F(Arquivo, EmptyProjectIsSeventeenLinesWithWindows1252Titles) {
    ShowInputWindows();
    SaveAs("vazio.txt");
    EXPECT_EQ(Form1->Caption(), "vazio.txt");
    const std::string expected = CrLf({
        kTitle1,
        "1",
        kSlabs,
        "2",
        Line(kSlabHeader),
        kMaterials,
        "2",
        "* Elemento          *      E          * Poisson",
        kSupports,
        "2",
        "*     N\xC3\xB3          *     Dz          *     Rx          *     Ry",
        kPoint,
        "2",
        "*     N\xC3\xB3          *      F          *     Mx          *     My",
        kSpread,
        "2",
        "*Elemento          *       g",
    });
    const std::string bytes = ReadBytes("vazio.txt");
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CrLfLines(bytes).size(), 17u);
}

TEST_F(Arquivo, ExampleProjectIsNineteenLinesByteForByte) {
    ShowInputWindows();
    Form2->btInserir->Click(); // the slabs window's defaults: L1, 500 × 150, 10 × 10, h 10
    Form4->txtElementoI->SetText("0");
    Form4->txtElementoF->SetText("0");
    Form4->btInserir->Click();
    SaveAs("exemplo.txt");
    const std::string expected = CrLf({
        kTitle1,
        "1",
        kSlabs,
        "3",
        Line(kSlabHeader),
        "*L1          *0          *0          *500          *0          *500          *150"
        "          *0          *150          *10          *10          *10",
        kMaterials,
        "3",
        "* Elemento          *      E          * Poisson",
        "*0          *25000          *0.2",
        kSupports,
        "2",
        "*     N\xC3\xB3          *     Dz          *     Rx          *     Ry",
        kPoint,
        "2",
        "*     N\xC3\xB3          *      F          *     Mx          *     My",
        kSpread,
        "2",
        "*Elemento          *       g",
    });
    EXPECT_EQ(ReadBytes("exemplo.txt"), expected);
}

TEST_F(Arquivo, HeaderRowsOfWindowsNeverShownAreSavedEmpty) {
    Form3->rbtQIF->SetChecked(true);
    SaveAs("cru.txt");
    const auto lines = CrLfLines(ReadBytes("cru.txt"));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[4], Line(std::vector<std::string>(12)));
    EXPECT_EQ(lines[7], Line(std::vector<std::string>(3)));
    EXPECT_EQ(lines[16], Line(std::vector<std::string>(2)));
    // ... and open like any other: row 0 keeps the window's texts.
    Form2->Show();
    Open("cru.txt");
    EXPECT_EQ(Form2->GridLajes->Cells(0, 0), "   Nome");
    EXPECT_EQ(Form1->Caption(), "cru.txt");
}

TEST_F(Arquivo, SavedProjectOpensToEveryCellRowCountAndElementOrder) {
    BuildFullProject();
    const Snapshot saved = Capture();
    const TMatrizI elem = Form1->model.ELEM;
    const TMatriz nos = Form1->model.NOS;
    ASSERT_EQ(saved.row_counts, (std::vector<int>{4, 25, 24, 5, 122}));
    SaveAs("projeto.txt");

    Form1->Novo1->Click();
    ASSERT_EQ(Form2->GridLajes->RowCount(), 2);
    Open("projeto.txt");
    EXPECT_EQ(Capture(), saved);
    EXPECT_EQ(Form1->Caption(), "projeto.txt");
    EXPECT_EQ(Form1->model.NELEM, 120);
    EXPECT_EQ(Form1->model.ELEM, elem);
    EXPECT_EQ(Form1->model.NOS, nos);
    for (TStringGrid* g : Tables()) {
        EXPECT_TRUE(TrailingRowBlank(g)) << g->Name();
        EXPECT_EQ(g->FixedRows(), 1) << g->Name();
    }
    // The slab lists follow the opened table.
    EXPECT_EQ(Form4->cmbLaje->Items().Items(), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(Form5->cmbLaje->Items().Items(), (std::vector<std::string>{"L1", "L2"}));

    // Saving the opened project again writes the same bytes, without a dialog.
    const std::string first = ReadBytes("projeto.txt");
    std::filesystem::remove("projeto.txt");
    Form1->Salvar1->Click();
    EXPECT_EQ(ReadBytes("projeto.txt"), first);
}

TEST_F(Arquivo, QuadraticOrderRoundTripsAndMeshesWithEightNodes) {
    Form3->rbtQIF->SetChecked(true);
    ShowInputWindows();
    InsertDefaultSlab();
    SaveAs("q.txt");
    Form3->rbtLIF->SetChecked(true); // a change of order with slabs regenerates the mesh
    ASSERT_EQ(Form1->model.NNOS, 121);
    Open("q.txt");
    EXPECT_TRUE(Form3->rbtQIF->Checked());
    EXPECT_EQ(Form1->model.NNOS, 341);
    ASSERT_EQ(Form1->model.NELEM, 100);
    EXPECT_EQ(Form1->model.ELEM[0], (std::vector<int32_t>{0, 2, 34, 32, 1, 22, 33, 21}));
}

TEST_F(Arquivo, OrderLineOtherThanOneOrTwoKeepsTheOrder) {
    Form3->rbtQIF->SetChecked(true);
    SaveAs("a.txt");
    auto lines = CrLfLines(ReadBytes("a.txt"));
    for (const char* order : {" 2", "3", "", "linear"}) {
        SCOPED_TRACE(order);
        lines[1] = order;
        WriteBytes("b.txt", CrLf(lines));
        Open("b.txt");
        EXPECT_TRUE(Form3->rbtQIF->Checked());
        EXPECT_EQ(Form1->Caption(), "b.txt");
    }
}

TEST_F(Arquivo, TitleAndHeaderLinesAreNeverCompared) {
    ShowInputWindows();
    InsertDefaultSlab();
    Form4->txtElementoI->SetText("0");
    Form4->txtElementoF->SetText("2");
    Form4->btInserir->Click();
    SaveAs("a.txt");
    const Snapshot saved = Capture();
    auto lines = CrLfLines(ReadBytes("a.txt"));
    for (size_t i : {0u, 2u, 4u, 6u, 8u, 12u, 14u, 15u, 17u, 18u, 20u})
        lines[i] = "qualquer coisa " + std::to_string(i);
    WriteBytes("b.txt", CrLf(lines));
    Open("b.txt");
    EXPECT_EQ(Capture(), saved);
}

TEST_F(Arquivo, ReaderSplitsRowsAtStarsAndTrimsEveryCell) {
    Form4->Show();
    const std::vector<std::string> lines = {
        "t",
        "1",
        "t",
        "2",
        "",
        "t",
        "8",
        "h",
        "*0          *25000          *0.2",
        "*  1 \t*\t7  *  8   ",           // blanks and tabs at the ends go
        "*2*a*b*c",                       // the last cell takes the rest, stars included
        "*3",                             // no star after the first cell's: empty cells
        "abc",                            // no star at all: only the last cell
        "*4          *2*5          *0.2", // a star inside E shifts the cells after it
        "t",
        "2",
        "h",
        "t",
        "2",
        "h",
        "t",
        "2",
        "h",
    };
    WriteBytes("m.txt", CrLf(lines));
    Open("m.txt");
    // The table is filled; then the material labels fail on the empty element numbers.
    ExpectError();
    EXPECT_EQ(DataRows(Form4->GridMateriais), (Rows{
                                                  {"0", "25000", "0.2"},
                                                  {"1", "7", "8"},
                                                  {"2", "a", "b*c"},
                                                  {"", "", "3"},
                                                  {"", "", "abc"},
                                                  {"4", "2", "5          *0.2"},
                                              }));
    EXPECT_EQ(Form4->GridMateriais->Cells(0, 0), " Elemento");
    EXPECT_TRUE(TrailingRowBlank(Form4->GridMateriais));
}

TEST_F(Arquivo, CancelledDialogsChangeNothing) {
    InsertDefaultSlab();
    Form1->Novo1->Click();
    InsertDefaultSlab();
    const Snapshot before = Capture();
    Open(std::nullopt);
    EXPECT_EQ(Capture(), before); // NOVO did not run
    EXPECT_EQ(Form1->Caption(), "Novo");
    SaveAs(std::nullopt);
    EXPECT_EQ(Form1->Caption(), "Novo");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

TEST_F(Arquivo, SaveAsksForANameUntilTheProjectHasAFile) {
    ASSERT_EQ(Form1->Caption(), "Tessaron");
    // A freshly started program has no file: "Salvar" asks instead of writing "Tessaron".
    Headless().files.push_back("primeiro");
    Form1->Salvar1->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
    EXPECT_FALSE(std::filesystem::exists("Tessaron"));
    EXPECT_TRUE(std::filesystem::exists("primeiro.txt")); // ".txt" added to a bare name
    EXPECT_EQ(Form1->Caption(), "primeiro.txt");

    // With a file, "Salvar" writes it without asking.
    InsertDefaultSlab();
    Form1->Salvar1->Click();
    EXPECT_EQ(CrLfLines(ReadBytes("primeiro.txt"))[3], "3");

    Form1->Novo1->Click();
    Headless().files.push_back("segundo.prj");
    Form1->Salvar1->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
    EXPECT_TRUE(std::filesystem::exists("segundo.prj")); // an extension is kept
    EXPECT_EQ(Form1->Caption(), "segundo.prj");
}

TEST_F(Arquivo, NovoEmptiesTheProjectAndLeavesOptionsVehicleAndInfluenceSurface) {
    BuildFullProject();
    Form3->txtPrecisao->SetText("1E-9");
    Form3->chkArquivoPlaca->SetChecked(false);
    Form8->btClasse45->Click();
    Form1->Memo->Lines().Add("Início do Processamento: 10:00:00");
    Form1->results.DZ = {1};
    Form1->results.RX = {1};
    Form1->results.RY = {1};
    Form1->results.VMT = {1};
    Form1->results.VQT = {1};
    Form1->results.VKT = {1};
    Form1->results.VGT = {1};
    Form1->model.KTL = {0};
    Form1->model.KTC = {0};
    Form1->model.KTV = {1};
    Form1->model.NNULL = 1;
    Form1->results.RES = {1, 2, 3};
    Form1->model.PZ = {4};
    Form1->model.E = {25000};
    Form1->results.VQTD = {5};

    tgl::GlRecorder rec;
    Form1->Novo1->Click();
    EXPECT_EQ(Form1->Caption(), "Novo");
    EXPECT_EQ(Form1->Memo->Lines().Count(), 0);
    bool deleted = false;
    for (const auto& c : rec.calls)
        if (c.name == "glDeleteLists") deleted = c.args == std::vector<double>{5, 100000};
    EXPECT_TRUE(deleted);
    for (TStringGrid* g : Tables()) {
        EXPECT_EQ(g->RowCount(), 2) << g->Name();
        EXPECT_TRUE(TrailingRowBlank(g)) << g->Name();
        EXPECT_FALSE(g->Cells(0, 0).empty()) << g->Name(); // headers stay
    }
    EXPECT_EQ(Form1->model.NNOS, 0);
    EXPECT_EQ(Form1->model.NELEM, 0);
    EXPECT_EQ(Form4->cmbLaje->Text(), "Nome");
    for (const TVetorE* v :
         {&Form1->results.DZ, &Form1->results.RX, &Form1->results.RY, &Form1->results.VMT,
          &Form1->results.VQT, &Form1->results.VKT, &Form1->results.VGT})
        EXPECT_TRUE(v->empty());
    EXPECT_TRUE(Form1->model.KTV.empty());
    EXPECT_TRUE(Form1->model.KTL.empty());
    EXPECT_TRUE(Form1->model.KTC.empty());
    EXPECT_EQ(Form1->model.NNULL, 0);
    EXPECT_EQ(Form1->results.RES, (TVetorE{1, 2, 3}));
    EXPECT_EQ(Form1->model.PZ, (TVetorE{4}));
    EXPECT_EQ(Form1->model.E, (TVetorE{25000}));
    EXPECT_EQ(Form1->results.VQTD, (TVetorE{5}));
    EXPECT_EQ(Form3->txtPrecisao->Text(), "1E-9");
    EXPECT_FALSE(Form3->chkArquivoPlaca->Checked());
    EXPECT_EQ(Form8->GridVeiculo->RowCount(), 8);
    // The model layers were rebuilt from the empty tables.
    EXPECT_TRUE(Compiled(rec, lists::supports));
    EXPECT_TRUE(Compiled(rec, lists::loads));
    EXPECT_TRUE(Compiled(rec, lists::material_labels));
}

// A file that fails to open shows the error box and leaves a project without a
// file, with every table keeping its trailing blank row. A file that ends inside
// a table keeps the rows of that table it holds, and no more.
TEST_F(Arquivo, BrokenFilesEndInTheErrorBoxAndLeaveAUsableProjectWithoutFile) {
    BuildFullProject();
    SaveAs("bom.txt");
    const Snapshot good = Capture();
    const auto lines = CrLfLines(ReadBytes("bom.txt"));
    // 0-based: the slab count is line 3, then the header and two slab rows, the
    // materials title, and the materials count.
    const size_t materials_count = 8;
    ASSERT_EQ(lines[materials_count], "25");

    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int tables_read; // tables filled before the failure
        int rows_kept;   // data rows of the next table, kept from a file that ends in it
    };
    auto with = [&](size_t i, const std::string& text) {
        auto l = lines;
        l[i] = text;
        return l;
    };
    auto first = [&](size_t n) {
        return std::vector<std::string>(lines.begin(), lines.begin() + long(n));
    };
    const int rest_of_file = int(lines.size() - materials_count - 2); // after the header line
    const std::vector<Case> cases = {
        {"count that is no number", with(materials_count, "12x"), 1, 0},
        {"count below 2", with(materials_count, "1"), 1, 0},
        {"count 0", with(materials_count, "0"), 1, 0},
        {"negative count", with(materials_count, "-3"), 1, 0},
        {"cut short inside the materials", first(materials_count + 10), 1, 8},
        {"cut short after the materials header", first(materials_count + 2), 1, 0},
        {"cut short after the slabs", first(7), 1, 0},
        {"cut short inside the slabs", first(6), 0, 1},
        {"wild count", with(materials_count, "2000000000"), 1, rest_of_file},
        {"slab that does not mesh",
         with(5, "*L1          *0          *0          *500          *0"
                 "          *500          *150          *0          *150"
                 "          *2.5          *10          *10"),
         0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("mau.txt", CrLf(c.lines));
        Open("mau.txt");
        ExpectError();
        EXPECT_EQ(Form1->Caption(), "Novo");
        const Snapshot now = Capture();
        for (int t = 0; t < 5; ++t) {
            const size_t i = size_t(t);
            if (t < c.tables_read) {
                EXPECT_EQ(now.tables[i], good.tables[i]) << "table " << t;
            } else if (t == c.tables_read) {
                EXPECT_EQ(now.row_counts[i], c.rows_kept + 2) << "table " << t;
                // Cut from the good file: the kept rows are its first ones.
                if (c.lines.size() < lines.size()) {
                    EXPECT_EQ(now.tables[i], Rows(good.tables[i].begin(),
                                                  good.tables[i].begin() + c.rows_kept + 1))
                        << "table " << t;
                }
            } else {
                EXPECT_EQ(now.row_counts[i], 2) << "table " << t;
            }
            EXPECT_TRUE(TrailingRowBlank(Tables()[i])) << "table " << t;
        }
        // "Salvar" now asks for a name instead of overwriting the broken file.
        Headless().files.push_back(std::nullopt);
        Form1->Salvar1->Click();
        EXPECT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
        // ... and the program goes on: a good file opens in full.
        Open("bom.txt");
        EXPECT_EQ(Capture(), good);
    }
}

// A line outside the tables longer than 4 KiB (the first line, the order, a
// title, a count, a saved header row), or a file that is no text at all, ends
// the open at once in the error box naming the file: the tables before it
// stay, as after any failed open, and the project has no file. Lines of 4 KiB
// are read as any others.
TEST_F(Arquivo, LongLineOutsideTheTablesEndsTheOpenInTheErrorBox) {
    BuildFullProject();
    SaveAs("bom.txt");
    const Snapshot good = Capture();
    const auto lines = CrLfLines(ReadBytes("bom.txt"));
    ASSERT_EQ(lines[8], "25"); // the materials count, after two slab rows
    const std::string over(4097, 'a');
    const struct Case {
        const char* name;
        size_t line;
        std::string text;
        int tables_read;
    } cases[] = {
        {"first line", 0, over, 0},
        {"order", 1, std::string(4097, '1'), 0},
        {"slabs title", 2, over, 0},
        {"materials count with blanks", 8, "25" + std::string(4095, ' '), 1},
        {"materials header", 9, over, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = lines;
        changed[c.line] = c.text;
        WriteBytes("longo.txt", CrLf(changed));
        OpenLineTooLong("longo.txt", good, c.tables_read, 0);
    }
    auto at_bound = lines;
    for (size_t i : {0u, 2u, 9u})
        at_bound[i] = std::string(4096, 'a');
    at_bound[8] = "25" + std::string(4094, ' ');
    WriteBytes("limite.txt", CrLf(at_bound));
    Open("limite.txt");
    EXPECT_EQ(Capture(), good);
    EXPECT_EQ(Form1->Caption(), "limite.txt");

    // A file that is no text and no end of one: a hole without a line end.
    WriteBytes("buraco.txt", "");
    ASSERT_EQ(truncate("buraco.txt", off_t(1) << 30), 0);
    Open("buraco.txt");
    EXPECT_EQ(Headless().Take().text, "Line too long in file \"buraco.txt\"");
    EXPECT_EQ(Form1->Caption(), "Novo");
}

// A row line longer than any row the windows can write (2 MiB: twelve cells of
// what an edit takes) ends the open at once in the same box, whatever holds
// it: a hole of a sparse file, a cell of junk. The tables before it stay and
// the table of the row keeps the rows before it. A row at the bound is read.
TEST_F(Arquivo, RowLineOverItsBoundEndsTheOpenInTheErrorBox) {
    BuildFullProject();
    SaveAs("bom.txt");
    const Snapshot good = Capture();
    const auto lines = CrLfLines(ReadBytes("bom.txt"));
    ASSERT_EQ(lines[6],
              Line({"L2", "500", "0", "1000", "0", "1000", "150", "500", "150", "4", "5", "12.5"}));
    ASSERT_EQ(lines[8], "25");
    constexpr size_t bound = size_t(2) << 20;
    const auto head = [&](size_t n) {
        return CrLf(std::vector<std::string>(lines.begin(), lines.begin() + long(n)));
    };
    const struct Case {
        const char* name;
        std::string bytes;
        off_t hole; // zeros after the bytes, as a sparse file holds them
        int tables_read;
        int rows_kept; // data rows of the next table
    } cases[] = {
        {"second slab row of one cell over the bound",
         head(6) + "*L2          *" + std::string(bound - 13, '5') + "\r\n" + CrLf({lines[7]}), 0,
         0, 1},
        {"material row of a hole", head(11) + "*1          *", off_t(64) << 20, 1, 1},
        {"material row over the bound by its CR alone",
         head(10) + "*" + std::string(bound - 1, '7') + "\r\r\n", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("longo.txt", c.bytes);
        if (c.hole > 0) {
            ASSERT_EQ(truncate("longo.txt", off_t(c.bytes.size()) + c.hole), 0);
        }
        OpenLineTooLong("longo.txt", good, c.tables_read, c.rows_kept);
    }
    // A material row of the bound exactly, its E a text as long as that.
    auto at_bound = lines;
    const std::string e_text(bound - Line({"7", "", "0,3"}).size(), 'E');
    const auto row =
        std::find(at_bound.begin(), at_bound.end(), Line({"7", "Concreto C30", "0,3"}));
    ASSERT_NE(row, at_bound.end());
    *row = Line({"7", e_text, "0,3"});
    ASSERT_EQ(row->size(), bound);
    WriteBytes("limite.txt", CrLf(at_bound));
    Open("limite.txt");
    EXPECT_EQ(Form1->Caption(), "limite.txt");
    EXPECT_EQ(Form4->GridMateriais->Cells(1, int(row - at_bound.begin()) - 9), e_text);
}

// "Abrir" opens only a regular file: a device, a folder or a pipe (tested
// without a writer in the run-time library's tests) is refused at once with a
// box naming it, and leaves a project without a file.
TEST_F(Arquivo, OnlyARegularFileIsOpened) {
    std::filesystem::create_directory("pasta");
    for (const std::string p : {"/dev/zero", "/dev/null", "pasta"}) {
        SCOPED_TRACE(p);
        InsertDefaultSlab();
        Open(p);
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(box.text, "Not a regular file \"" + p + "\"");
        EXPECT_EQ(Form1->Caption(), "Novo");
        EXPECT_EQ(Form2->GridLajes->RowCount(), 2);
    }
}

// What a table read from a file takes, as the C library counts it, against
// lines_bytes, the estimate that the reader checks against the memory limits:
// an upper bound for row lines of any shape, and close to what the shapes that
// take the most per byte of the file really take (the shortest line that
// holds a cell, which takes its row's place in the row arrays; the shortest
// line whose row needs a block of its own). A smaller estimate would let a
// file take more than the limits allow, a larger one refuse files that fit.
// Lines that hold no cell take nothing.
TEST_F(Arquivo, TableReadFromAFileTakesNoMoreThanItsEstimate) {
    if (!heap_is_measured) GTEST_SKIP() << "the address sanitizer's allocator is not measured";
    const std::string before_loads =
        CrLf({kTitle1, "1", kSlabs, "2", "h", kMaterials, "2", "h", kSupports, "2", "h", kPoint});
    constexpr int n = 30'000;
    const struct Shape {
        std::string line; // with its line end
        double looseness; // the most the estimate may exceed what the rows take; 0: nothing taken
    } shapes[] = {
        {"\n", 0},
        {"\r\n", 0},
        {" \t*          *\r\n", 0}, // blanks and stars: empty cells
        {"x\n", 2.6},               // 2 bytes: the row's place in the arrays, nothing more
        {"abcde\n", 4.6},           // the longest line whose row sits in its handle
        {"abcdef\n", 1.02},         // the shortest whose row takes a block
        {"x\r\n", 2.8},             // a text in the last column: in the handle
        {"*a*b*c*d\r\n", 1.4},      // a one-character text in every cell
        {Line({"12", "-10", "0", "0"}) + "\r\n", 5.5}, // a row as the program writes it
        {std::string(300, 'z') + "\r\n", 4.5},
    };
    TStringGrid* grid = Form6->GridConcentrada;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::PrintToString(shape.line));
        std::string file = before_loads + std::to_string(n + 2) + "\r\nh\r\n";
        for (int i = 0; i < n; ++i)
            file += shape.line;
        WriteBytes("cargas.txt", file);
        Form1->Novo1->Click();
        const double estimate = lines_bytes(*grid, n, int64_t(n * shape.line.size()));
        const double heap = heap_in_use();
        Open("cargas.txt");
        ExpectError(); // read past the end of the file inside the loads
        const double taken = heap_in_use() - heap;
        ASSERT_EQ(grid->RowCount(), n + 2);
        EXPECT_LE(taken, estimate + 8192); // what else the open keeps: a few boxes
        if (shape.looseness > 0) {
            EXPECT_LE(estimate, shape.looseness * taken);
        } else {
            EXPECT_LE(taken, 8192);
        }
    }
}

// Rows that hold nothing cost nothing, read from a file or left behind by the
// error that ends the open: a wild slab count over many empty lines (as a
// file of hundreds of megabytes of them) is refused by the mesh generator at
// its first row, and the table of empty rows it leaves takes no memory, in
// the window neither (the view asks for the rows it shows). "Novo" empties it.
TEST_F(Arquivo, RowsThatHoldNothingCostNothing) {
    if (!heap_is_measured) GTEST_SKIP() << "the address sanitizer's allocator is not measured";
    ShowInputWindows();
    constexpr int n = 300'000;
    const struct Case {
        const char* name;
        std::string lines; // the slab count, the header and the rows
        std::string box;
    } cases[] = {
        {"wild count over LF lines", "2147483647\r\nh\r\n" + std::string(n, '\n'),
         "\"\" is an invalid float"},
        {"count of the rows over CR LF lines and the rest of a project",
         std::to_string(n + 2) + "\r\nh\r\n" + CrLf(std::vector<std::string>(n)) +
             CrLf({kMaterials, "2", "h", kSupports, "2", "h", kPoint, "2", "h", kSpread, "2", "h"}),
         "\"\" is an invalid float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("vazio.txt", CrLf({kTitle1, "1", kSlabs}) + c.lines);
        const double heap = heap_in_use();
        Open("vazio.txt");
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(Form2->GridLajes->RowCount(), n + 2);
        EXPECT_EQ(Form2->GridLajes->Cells(0, n), "");
        EXPECT_LE(heap_in_use() - heap, 8192); // a few boxes and lists
        Form1->Novo1->Click();
        EXPECT_EQ(Form2->GridLajes->RowCount(), 2);
    }
}

// A slab count of 4 with one slab row and then the end of the file: the error
// box, then the slab row in the table, meshed, and no blank rows beyond it.
TEST_F(Arquivo, FileCutShortInsideATableKeepsTheRowsItHolds) {
    ShowInputWindows();
    InsertDefaultSlab();
    SaveAs("bom.txt");
    auto lines = CrLfLines(ReadBytes("bom.txt"));
    ASSERT_EQ(lines[3], "3");
    lines[3] = "4";
    lines.resize(6);
    WriteBytes("curto.txt", CrLf(lines));
    Open("curto.txt");
    ExpectError();
    EXPECT_EQ(Form1->Caption(), "Novo");
    EXPECT_EQ(Form2->GridLajes->RowCount(), 3);
    EXPECT_EQ(Form2->GridLajes->Cells(0, 1), "L1");
    EXPECT_TRUE(TrailingRowBlank(Form2->GridLajes));
    EXPECT_EQ(Form1->model.NNOS, 121);
    EXPECT_EQ(Form1->model.NELEM, 100);
    EXPECT_EQ(Form4->cmbLaje->Items().Items(), (std::vector<std::string>{"L1"}));
}

TEST_F(Arquivo, MissingFileAndUnwritablePathEndInTheErrorBox) {
    InsertDefaultSlab();
    Open("nao_existe.txt");
    ExpectError();
    EXPECT_EQ(Form1->Caption(), "Novo");
    EXPECT_EQ(Form2->GridLajes->RowCount(), 2); // NOVO ran before the file was opened

    SaveAs("pasta_que_nao_existe/p.txt");
    ExpectError();
    EXPECT_EQ(Form1->Caption(), "Novo"); // no file holds the project
}

TEST_F(Arquivo, CellsKeepTheirTextsWhateverTheLocale) {
    SetDecimalSeparator(',');
    ShowInputWindows();
    InsertSlab({"0", "0", "2,5", "0", "2,5", "1,5", "0", "1,5"}, "2", "2", "0,1");
    SaveAs("v.txt");
    SetDecimalSeparator('.');
    const auto lines = CrLfLines(ReadBytes("v.txt"));
    EXPECT_EQ(lines[5],
              Line({"L1", "0", "0", "2,5", "0", "2,5", "1,5", "0", "1,5", "2", "2", "0,1"}));
    SetDecimalSeparator(',');
    Open("v.txt"); // the cells come back as written; the mesh converts them in the locale
    EXPECT_EQ(Form1->model.NNOS, 9);
    EXPECT_EQ(Form2->GridLajes->Cells(11, 1), "0,1");
}

} // namespace

namespace {

// While an analysis runs it processes pending events; the handlers that would
// change its tables or mesh do nothing meanwhile.
TEST_F(Arquivo, ModelHandlersDoNothingWhileAnAnalysisRuns) {
    BuildFullProject();
    SaveAs("p.txt");
    const Snapshot before = Capture();
    struct RunFlag {
        RunFlag() { TForm1::analysis_running = true; }
        ~RunFlag() { TForm1::analysis_running = false; }
    } running;
    Form4->GridMateriais->SelectRow(1);
    Form5->GridCContorno->SelectRow(1);
    Form6->GridConcentrada->SelectRow(1);
    Form6->GridDistribuida->SelectRow(1);
    Form4->rbtElemento->Click();
    Form5->rbtNo->Click();
    for (TButton* b :
         {Form4->btInserir, Form4->btRemover, Form4->btLimpar, Form5->btInserir, Form5->btRemover,
          Form5->btLimpar, Form6->btInserirConcentrada, Form6->btInserirDistribuida,
          Form6->btRemoverConcentrada, Form6->btRemoverDistribuida, Form6->btLimparConcentrada,
          Form6->btLimparDistribuida})
        b->Click();
    Form1->Novo1->Click();
    Headless().files.push_back("p.txt");
    Form1->Abrir1->Click();
    Headless().files.clear();
    Headless().boxes.clear(); // whether the dialog was shown is not the point
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(Form1->Caption(), "p.txt");
    EXPECT_EQ(Form1->model.NELEM, 120);
}

// A disk that fills while "Salvar" or "Salvar como" writes: the error box names
// the file and the reason, the project saved before keeps every byte and opens
// in full, no partial file is left, and the caption and tables are as after any
// failed write. Once there is room again the same menu entry saves the project.
TEST_F(Arquivo, SaveThatFailsPartWayKeepsTheSavedProject) {
    BuildFullProject();
    SaveAs("p.txt");
    const std::string saved = ReadBytes("p.txt");
    const Snapshot first = Capture();
    // More work, then a save that cannot finish.
    PointLoads("10", "12", "-2", "0", "0");
    const Snapshot second = Capture();
    ASSERT_NE(first, second);
    const long long size = static_cast<long long>(saved.size());
    for (long long at : {0LL, 100LL, size / 2, size + 10}) {
        SCOPED_TRACE(at);
        SetWriteFaultForTesting("p.txt", at, ENOSPC);
        Form1->Salvar1->Click();
        const BoxRecord box = Headless().Take();
        EXPECT_EQ(box.kind, BoxRecord::Error);
        EXPECT_NE(box.text.find("p.txt"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(std::strerror(ENOSPC)), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("The file was left as it was."), std::string::npos) << box.text;
        EXPECT_EQ(ReadBytes("p.txt"), saved);
        EXPECT_EQ(Form1->Caption(), "p.txt");
        EXPECT_EQ(Capture(), second);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"p.txt"});
    }

    // "Salvar como" under a new name: no file at all, and the caption still
    // names the file that holds the project, where "Salvar" goes.
    SetWriteFaultForTesting("q.txt", 100, ENOSPC);
    Headless().files.push_back("q.txt");
    Form1->Salvarcomo1->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::SaveFile);
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Error);
    EXPECT_NE(box.text.find("No file was written."), std::string::npos) << box.text;
    EXPECT_FALSE(std::filesystem::exists("q.txt"));
    EXPECT_EQ(Form1->Caption(), "p.txt");

    // The old project still opens in full.
    SetWriteFaultForTesting("", -1, 0);
    Open("p.txt");
    EXPECT_EQ(Capture(), first);
    // With room again, "Salvar" writes what "Salvar como" writes.
    PointLoads("10", "12", "-2", "0", "0");
    Form1->Salvar1->Click();
    SaveAs("r.txt");
    EXPECT_EQ(ReadBytes("p.txt"), ReadBytes("r.txt"));
    EXPECT_NE(ReadBytes("p.txt"), saved);
}

// A save in place (the file has a second name) that can neither finish nor
// put the old bytes back, as on a full copy-on-write disk: its box says where
// the copy of the project as it was stands; "Abrir" of the file says so
// again before it reads, and the copy opens as the project saved before.
TEST_F(Arquivo, InterruptedSaveInPlaceSaysWhereTheProjectWas) {
    BuildFullProject();
    SaveAs("p.txt");
    const Snapshot first = Capture();
    std::filesystem::create_hard_link("p.txt", "outro.txt");
    PointLoads("10", "12", "-2", "0", "0");
    SetWriteFaultForTesting("p.txt", static_cast<long long>(ReadBytes("p.txt").size() / 2), ENOSPC);
    // The new bytes past the old end go, then half of the rest over the old
    // bytes; after that no write goes, the old bytes' neither.
    int writes = 0;
    SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
        return call == FileCall::Write && file == "p.txt" && ++writes > 2 ? ENOSPC : 0;
    });
    Form1->Salvar1->Click();
    SetFileCallFaultForTesting(nullptr);
    SetWriteFaultForTesting("", -1, 0);
    const BoxRecord failed = Headless().Take();
    EXPECT_EQ(failed.kind, BoxRecord::Error);
    EXPECT_NE(failed.text.find("The file could not be put back as it was."), std::string::npos)
        << failed.text;
    const std::vector<std::string> copies = CopiesLeftBySaves("p.txt");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(failed.text.find(copies[0]), std::string::npos) << failed.text;

    Headless().files.push_back("p.txt");
    Form1->Abrir1->Click();
    EXPECT_EQ(Headless().Take().kind, BoxRecord::OpenFile);
    const BoxRecord told = Headless().Take();
    EXPECT_EQ(told.kind, BoxRecord::Message);
    EXPECT_EQ(told.type, mtWarning);
    EXPECT_EQ(told.text, "Um salvamento deste arquivo foi interrompido. O projeto como estava "
                         "antes dele está em:\n" +
                             copies[0]);
    Headless().boxes.clear(); // the torn file's own error, if any

    Open(copies[0]);
    EXPECT_EQ(Capture(), first);
}

// "Abrir" of a file that a save in place (the file has a second name) is
// writing, held after its first write by the test until "Abrir" asks for the
// file's lock: what opens is the project that save wrote, whole, never the
// old bytes with the new ones past their end.
TEST_F(Arquivo, OpenDuringASaveInPlaceReadsOneProjectWhole) {
    BuildFullProject();
    SaveAs("p.txt");
    PointLoads("10", "12", "-2", "0", "0");
    SaveAs("q.txt");
    const Snapshot saved = Capture();
    ASSERT_GT(ReadBytes("q.txt").size(), ReadBytes("p.txt").size());
    std::filesystem::create_hard_link("p.txt", "outro.txt");
    const std::vector<std::string> lines = CrLfLines(ReadBytes("q.txt"));
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        int writes = 0;
        SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
            if (call == FileCall::Write && file == "p.txt" && ++writes == 2) {
                char c = 0;
                if (write(held[1], "h", 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
            }
            return 0;
        });
        TextFile f;
        f.AssignFile("p.txt");
        f.Replace();
        for (const std::string& l : lines)
            f.WriteLn(l);
        f.CloseFile();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(held[0], &c, 1), 1);
    // The new bytes past the old end are in the file: the save goes on once
    // "Abrir" asks for the lock, or once it has read whatever it read.
    bool released = false;
    auto release = [&] {
        if (!released) released = write(go[1], "g", 1) == 1;
    };
    SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
        if (call == FileCall::Lock && file == "p.txt") release();
        return 0;
    });
    NOVO(nullptr);
    Open("p.txt");
    SetFileCallFaultForTesting(nullptr);
    release();
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Headless().boxes.empty()) << Headless().Describe();
    EXPECT_EQ(Capture(), saved);
    EXPECT_EQ(Form1->Caption(), "p.txt");
    for (const int fd : {held[0], held[1], go[0], go[1]})
        close(fd);
}

// A file whose table would not fit under the process's memory limit (an
// address-space limit, a control group's): the table is refused with a box
// before it is read; the tables before it stay, as for a file cut short, and
// the project has no file. The machine's free memory is not asked: a table
// takes a small multiple of its lines' bytes, which are on the disk already.
TEST_F(Arquivo, TableThatWouldExhaustMemoryIsRefusedBeforeItIsRead) {
    BuildFullProject();
    SaveAs("bom.txt");
    const Snapshot good = Capture();
    auto lines = CrLfLines(ReadBytes("bom.txt"));
    const size_t materials_count = 8;
    ASSERT_EQ(lines[materials_count], "25");
    // 300,000 one-character rows of materials: under a megabyte of file, and
    // some 2.4 MB of rows.
    lines[materials_count] = "2000000000";
    lines.resize(materials_count + 2);
    lines.insert(lines.end(), 300000, "1");
    WriteBytes("grande.txt", CrLf(lines));
    SetMemoryLimitForTesting([]() -> uint64_t { return uint64_t(2) << 20; });
    Open("grande.txt");
    const BoxRecord box = Headless().Take();
    EXPECT_EQ(box.kind, BoxRecord::Message);
    EXPECT_EQ(box.text, "Arquivo grande demais: as linhas da tabela não cabem na memória!!!");
    EXPECT_EQ(Form1->Caption(), "Novo");
    const Snapshot now = Capture();
    EXPECT_EQ(now.tables[0], good.tables[0]); // the slabs, read before
    for (int t = 1; t < 5; ++t)
        EXPECT_EQ(now.row_counts[size_t(t)], 2) << "table " << t;
    EXPECT_EQ(Form1->model.NELEM, 120);

    // Under a limit with room for it, or none, the same file reads to its end,
    // every row kept, however little memory the machine has free.
    SetAvailableMemoryForTesting([]() -> uint64_t { return uint64_t(1) << 20; });
    for (uint64_t (*limit)() : {+[]() -> uint64_t { return uint64_t(64) << 20; },
                                +[]() -> uint64_t { return UINT64_MAX; }}) {
        SetMemoryLimitForTesting(limit);
        Open("grande.txt");
        ExpectError(); // read past the end of the file, as for any wild count
        EXPECT_EQ(Form4->GridMateriais->RowCount(), 300000 + 2);
    }
    // The good project still opens under the smaller limit.
    SetAvailableMemoryForTesting(nullptr);
    SetMemoryLimitForTesting([]() -> uint64_t { return uint64_t(2) << 20; });
    Open("bom.txt");
    EXPECT_EQ(Capture(), good);
}

} // namespace
