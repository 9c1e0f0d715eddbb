#include "model/Arquivo.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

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
std::string_view trim(std::string_view s) {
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

// Splits a row line into n cells, and hands each cell that is not empty to
// `cell` (column, text). Each cell but the last is what lies between the next
// "*" and the one after it (empty when no "*" follows); the last cell is
// everything after its "*". A line without enough "*" thus gives empty cells,
// and a "*" inside a cell text shifts the cells after it.
template <class Cell> void split_row(std::string_view s, int n, Cell&& cell) {
    for (int c = 0; c < n; ++c) {
        const size_t star = s.find('*');
        if (star == s.npos) break; // no "*" left: only the last cell, the rest of the line
        s.remove_prefix(star + 1);
        if (c + 1 == n) break;
        const size_t next = s.find('*');
        if (next == s.npos) break;
        if (const std::string_view text = trim(s.substr(0, next)); !text.empty()) cell(c, text);
    }
    if (const std::string_view last = trim(s); n > 0 && !last.empty()) cell(n - 1, last);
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

// The longest line the reader takes outside the tables (the first line, the
// order, the titles, the counts and the saved header rows). The program writes
// at most some 220 bytes there (the slab header of twelve cells); 4 KiB leaves
// room for any edit by hand, and a file that is no project (a binary file,
// /dev/zero) is refused after that many bytes instead of being read whole.
constexpr size_t kMaxLine = 4096;

// The longest row line the reader takes. The cells of a row come from the
// windows' edits, which take up to 32767 UTF-16 units (Qt's line edit), at
// most 3 bytes of UTF-8 each: a row of the widest table, the 12 cells of a
// slab, is thus at most 12 * 98,301 texts' bytes, 12 "*" and 11 gaps of ten
// blanks, 1,179,734 bytes in all; a row of numbers as the program writes them
// is some 400. A longer line is no row, and is refused having read no more
// of it than this (a hole of gigabytes in a sparse file, a cell pasted whole
// from a binary file).
constexpr size_t kMaxRowLine = size_t(2) << 20;

// True when `rows` rows read from `bytes` bytes of row lines fit under the
// process's memory limits. They take a small multiple of the bytes read
// (lines_bytes), so only a limit set on the process can refuse them; the
// machine's free memory, which changes under the program, is not asked.
bool table_fits(const TStringGrid& grid, int64_t rows, int64_t bytes) {
    return FitsUnderMemoryLimit(lines_bytes(grid, rows, bytes));
}

// A row line into a row of the table, which is empty: only the non-empty
// cells are written.
void read_row(TStringGrid& grid, int row, const std::string& line) {
    split_row(line, grid.ColCount(),
              [&](int c, std::string_view text) { grid.SetCells(c, row, std::string(text)); });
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
    // A save of this file that was stopped while it wrote the file in place
    // left a copy of the project as it was before: said first, since the file
    // itself may not open.
    const std::vector<std::string> copies = CopiesLeftBySaves(path);
    if (!copies.empty()) {
        std::string where;
        for (const std::string& c : copies)
            where += "\n" + c;
        MessageDlg("Um salvamento deste arquivo foi interrompido. O projeto como estava antes "
                   "dele está em:" +
                       where,
                   mtWarning, mbOK, 0);
    }
    NOVO(Sender);

    // The caption names the file only once the whole file has been read: a
    // file that fails to open leaves a project without a file ("Novo"), so
    // that "Salvar" cannot overwrite it with the part that was read.
    TextFile f;
    f.AssignFile(path);
    f.Reset();
    // A save in place of this file writes under a lock that this one waits
    // for: the project read is the one before that save or the one after.
    f.LockForReading();
    f.ReadLn(kMaxLine);
    const std::string order = f.ReadLn(kMaxLine);
    if (order == "1") Form3->rbtLIF->SetChecked(true);
    if (order == "2") Form3->rbtQIF->SetChecked(true);

    const auto all = blocks();
    for (size_t b = 0; b < all.size(); ++b) {
        TStringGrid& grid = *all[b].grid;
        f.ReadLn(kMaxLine);
        const std::string count_text(trim(f.ReadLn(kMaxLine)));
        const int rows = StrToInt(count_text);
        if (rows < 2) {
            // A table always keeps its header and trailing blank rows.
            Application->ShowException("\"" + count_text + "\" is an invalid row count");
            return;
        }
        f.ReadLn(kMaxLine); // the saved header row: row 0 keeps the window's header texts
        // The rows go straight into the table, up to the end of the file or
        // a line too long for a row at most: the lines the file still holds
        // are counted first, so a wild count costs nothing, the table is
        // sized once, and a table that would not fit under the memory limits
        // is refused before it is read. A file cut short inside this table,
        // or broken by a line that is no row, keeps the rows before.
        int64_t bytes = 0;
        const int read = int(f.LinesAhead(rows - 2, &bytes, kMaxRowLine));
        if (!table_fits(grid, read, bytes)) {
            MessageDlg(kTableTooLarge, mtWarning, mbOK | mbCancel, 0);
            return;
        }
        grid.SetRowCount(read + 2);
        // Lines that hold only blanks give rows of empty cells: they are
        // passed over in bulk.
        for (int r = 1; r <= read; ++r) {
            r += int(f.SkipBlankLines(read - r + 1));
            if (r <= read) read_row(grid, r, f.ReadLn(kMaxRowLine));
        }
        grid.SetFixedRows(1);
        // The rows kept are meshed and drawn like a table read in full.
        follow_up(int(b), Sender);
        // Short of rows: the read at the end of the file, or of the line too
        // long, ends the open in the error box.
        if (read < rows - 2) f.ReadLn(kMaxRowLine);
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
