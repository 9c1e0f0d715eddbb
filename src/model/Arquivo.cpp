#include "model/Arquivo.h"

#include <array>
#include <cstdint>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/input_tables.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "platform/dialogs.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "view/main.h"

// Layout of a project file (every line ends with CR LF):
//
//   ---------- GRAU DA FUNÇÃO APROXIMADORA ----------
//   1 | 2                      (linear | quadratic element)
//   then five blocks: slabs, materials, supports, concentrated loads,
//   distributed loads, each
//     title line
//     R                        (RowCount of the table: data rows + 2)
//     R - 1 row lines          (row 0 as the window holds it, then the data
//                               rows; the trailing blank row is not written)
//
// A row line is "*" cell "          " ... "*" last cell. The six title lines
// are Windows-1252 bytes, everything else UTF-8 (cells are written as they
// are). The reader never interprets the title and header lines.

namespace {

constexpr const char* kGrau = "---------- GRAU DA FUNÇÃO APROXIMADORA ----------";
constexpr const char* kCellGap = "          "; // ten blanks after every cell but the last

struct Block {
    const char* title;
    TStringGrid* grid;
};

std::array<Block, 5> blocks() {
    return {{
        {"---------- TABELA DE LAJES ----------", Form2->GridLajes},
        {"---------- TABELA DE MATERIAIS ----------", Form4->GridMateriais},
        {"---------- TABELA DE CONDIÇÕES DE CONTORNO ----------", Form5->GridCContorno},
        {"---------- TABELA DE CARGAS CONCENTRADAS ----------", Form6->GridConcentrada},
        {"---------- TABELA DE CARGAS DISTRIBUIDAS ----------", Form6->GridDistribuida},
    }};
}

// UTF-8 to Windows-1252 for the title lines, whose characters all lie in
// Latin-1 (where both code pages agree).
std::string windows_1252(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xC2 && b <= 0xC3 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            out += static_cast<char>(((b & 0x1F) << 6) | (next & 0x3F));
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// Blanks and control characters removed at both ends.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

std::string row_line(const TStringGrid& grid, int row) {
    std::string line;
    for (int c = 0; c < grid.ColCount(); ++c) {
        line += "*" + grid.Cells(c, row);
        if (c + 1 < grid.ColCount()) line += kCellGap;
    }
    return line;
}

// Splits a row line into n cells. Each cell but the last is what lies between
// the next "*" and the one after it (empty when no "*" follows); the last cell
// is everything after its "*". A line without enough "*" thus gives empty
// cells, and a "*" inside a cell text shifts the cells after it.
std::vector<std::string> split_row(std::string s, int n) {
    std::vector<std::string> cells;
    for (int c = 0; c < n; ++c) {
        if (const size_t star = s.find('*'); star != std::string::npos) s.erase(0, star + 1);
        if (c + 1 < n) {
            const size_t next = s.find('*');
            cells.push_back(trim(next == std::string::npos ? std::string() : s.substr(0, next)));
        } else {
            cells.push_back(trim(s));
        }
    }
    return cells;
}

// The project replaces the old file only once all of it is written: a disk
// that fills or a program stopped part-way leaves the saved project as it was.
void write_project(const std::string& path) {
    TextFile f;
    f.AssignFile(path);
    f.Replace();
    f.WriteLn(windows_1252(kGrau));
    f.WriteLn(Form3->rbtQIF->Checked() ? "2" : "1");
    for (const Block& b : blocks()) {
        f.WriteLn(windows_1252(b.title));
        f.WriteLn(IntToStr(b.grid->RowCount()));
        for (int r = 0; r <= b.grid->RowCount() - 2; ++r)
            f.WriteLn(row_line(*b.grid, r));
    }
    f.CloseFile();
}

// What follows a table read from the file: the mesh after the slabs, the
// display lists after the others.
void follow_up(int block, TObject* Sender) {
    switch (block) {
    case 0:
        Form2->GeradorMalha(Sender);
        break;
    case 1:
        Form1->TextoMateriais(Sender);
        break;
    case 2:
        Form1->DesenhoCContorno(Sender);
        break;
    case 4:
        Form1->DesenhoCarregamento(Sender);
        Form1->Desenho(Sender);
        break;
    default:
        break;
    }
}

constexpr const char* kTableTooLarge =
    "Arquivo grande demais: as linhas da tabela não cabem na memória!!!";

// True when `rows` rows read from `text_bytes` bytes of the file fit in memory:
// each is held twice while it is read (the list of rows, then the table's
// copy), and the texts count three times their bytes, the most that texts
// stored apart from their cells take with the allocator's rounding.
bool table_fits(const TStringGrid& grid, int64_t rows, int64_t text_bytes) {
    return FitsInMemory(2 * rows_bytes(grid, rows, 3 * double(text_bytes)));
}

bool is_project_without_file(const std::string& caption) {
    // "Tessaron" is the caption of a freshly started program, which has no file either.
    return caption == "Novo" || caption == "Tessaron";
}

} // namespace

void NOVO(TObject* Sender) {
    // A run in progress processes pending events and needs its mesh and tables.
    if (TForm1::analysis_running) return;
    Form1->SetCaption("Novo");
    Form1->Memo->Lines().Clear();
    // The handlers below rebuild the model's layers of the view.
    Form1->delete_project_lists();
    Form6->btLimparConcentradaClick(Sender);
    Form6->btLimparDistribuidaClick(Sender);
    Form2->btLimparClick(Sender);
    Form4->btlimparClick(Sender);
    Form5->btlimparClick(Sender);
    Form1->reset_model();
}

void ABRIR(TObject* Sender) {
    if (TForm1::analysis_running) return;
    if (!Form1->OpenDialog1->Execute() || Form1->OpenDialog1->FileName.empty()) return;
    const std::string path = Form1->OpenDialog1->FileName;
    NOVO(Sender);

    // The caption names the file only once the whole file has been read: a
    // file that fails to open leaves a project without a file ("Novo"), so
    // that "Salvar" cannot overwrite it with the part that was read.
    TextFile f;
    f.AssignFile(path);
    f.Reset();
    f.ReadLn();
    const std::string order = f.ReadLn();
    if (order == "1") Form3->rbtLIF->SetChecked(true);
    if (order == "2") Form3->rbtQIF->SetChecked(true);

    const auto all = blocks();
    for (size_t b = 0; b < all.size(); ++b) {
        TStringGrid& grid = *all[b].grid;
        f.ReadLn();
        const std::string count_text = trim(f.ReadLn());
        const int rows = StrToInt(count_text);
        if (rows < 2) {
            // A table always keeps its header and trailing blank rows.
            Application->ShowException("\"" + count_text + "\" is an invalid row count");
            return;
        }
        f.ReadLn(); // the saved header row: row 0 keeps the window's header texts
        // The rows are read before the table changes, up to the end of the
        // file at most: a wild count costs no memory beyond the file, and a
        // file cut short inside this table keeps the rows it holds. A row of
        // cells takes some hundred times its line: the rows the file holds
        // are counted first, and a table that would not fit in memory is
        // refused before it is read.
        int64_t text_bytes = 0;
        const int64_t held = f.LinesAhead(rows - 2, &text_bytes);
        if (!table_fits(grid, held, text_bytes)) {
            MessageDlg(kTableTooLarge, mtWarning, mbOK | mbCancel, 0);
            return;
        }
        std::vector<std::vector<std::string>> data;
        data.reserve(size_t(held));
        for (int r = 1; r <= rows - 2 && !f.Eof(); ++r)
            data.push_back(split_row(f.ReadLn(), grid.ColCount()));
        const int read = int(data.size());
        grid.SetRowCount(read + 2);
        for (int r = 1; r <= read; ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                grid.SetCells(c, r, data[size_t(r - 1)][size_t(c)]);
        grid.SetFixedRows(1);
        // The rows kept are meshed and drawn like a table read in full.
        follow_up(int(b), Sender);
        // Short of rows: the read at the end of the file ends the open in the
        // error box.
        if (read < rows - 2) f.ReadLn();
    }
    f.CloseFile();
    Form1->SetCaption(path);
    Form1->CarregacmbLajes(Sender);
}

void SALVARCOMO(TObject*) {
    if (!Form1->SaveDialog1->Execute() || Form1->SaveDialog1->FileName.empty()) return;
    std::string path = Form1->SaveDialog1->FileName;
    // Project files carry ".txt": a name typed without an extension gets it.
    const size_t base = path.find_last_of('/');
    const std::string name = base == std::string::npos ? path : path.substr(base + 1);
    if (name.find('.') == std::string::npos) path += ".txt";
    // The caption names the file once the project is in it: after a failed
    // save it still names the file that holds the project, which "Salvar"
    // then writes to.
    write_project(path);
    Form1->SetCaption(path);
}

void SALVAR(TObject* Sender) {
    if (is_project_without_file(Form1->Caption()))
        SALVARCOMO(Sender);
    else
        write_project(Form1->Caption());
}
