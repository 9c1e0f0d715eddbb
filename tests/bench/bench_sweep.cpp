// A sweep of plate runs and influence surfaces against the direct solution of
// their own system: which results the program shows that are not the
// solution, and which runs it fails.
//
// The deck: a square slab of side L (10 m), E 3E7, nu 0.3, a uniform load of
// 10 on every element, h from L/10 to L/100,000, div x div elements of either
// order, held in one of four ways:
//   hard     Dz on the four sides and the rotation along each side
//            (x = const: Rx, y = const: Ry)
//   soft     Dz on the four sides
//   clamped  Dz, Rx, Ry on the four sides
//   column   the middle node alone, Dz, Rx and Ry
// Per deck three runs, each through the windows as a user does: the plate
// ("Calcular Placa"), and the influence surfaces of Mx and Qxz at the middle
// node, element "média" ("Calcular Superficie"). The result files are on, so
// that each adjoint row's surface can be read from its file.
//
// Before the runs the deck's system is taken from the windows' own steps and
// solved by a sparse Cholesky factorisation (support/direct_solve.h); the
// program's own recovery then gives the exact nodal w and moments. For each
// run one line: order, mesh, h/L, support, kind, "shown" or "failed" (the
// memo's last line says the run was interrupted by an error) or "refused" (a
// box before the run), the solver's iterations (the "Iteração" lines of its
// report: for a surface, the last row's solve), the solve's own error measure
// ("-" until the solve reports one), and err_w, err_M (worst of Mx, My, Mxy)
// or, for a surface, err_w of the surface shown and err_row, the worst of its
// rows: err_q = max |q - q*| / max |q*| over the nodes. A shown run over 1 %
// is flagged. Notes: "cap" when the iteration cap ended a solve, "on" when the
// report says the solve went on past its step test.
//
//   bench_sweep [--quick] [--units m|cm|mm] [--tol T] [--order 4|8]
//               [--mesh 4,10,...] [--h 1,0.002,...] [--support hard,soft,...]
//               [--kind plate,mx,qxz] [--max-div N]
//
// --units gives the same decks in other units (cm and kN: L 1000, h x 100,
// E 3E3, q 1E-3; mm and N: L 10000, h x 1000, E 3E4, q 0.01); h is given and
// printed in metres, h/L is the same in every unit. --tol types the tolerance
// into the options window (default: the window's own). --max-div skips the
// meshes finer than N (the thin 8-node 50 x 50 decks iterate for minutes).
// OMP_NUM_THREADS sets the solver's threads. Not a test: it prints a table.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "influence/influence.h"
#include "model/Tessaron.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "support/builders.h"
#include "support/direct_solve.h"
#include "view/main.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReport = "RelatórioSistema.txt";
constexpr const char* kFailedLine = "Processamento interrompido por erro: ";
constexpr double kSide = 10; // m
constexpr double kErrorFlag = 0.01;

enum class Support { Hard, Soft, Clamped, Column };
const char* const kSupportNames[] = {"hard", "soft", "clamped", "column"};

enum class Kind { Plate, SurfaceMx, SurfaceQxz };
const char* const kKindNames[] = {"plate", "mx", "qxz"};
// The cmbVariavelM item of each surface kind.
int variable_of(Kind k) {
    return k == Kind::SurfaceMx ? 0 : 2;
}

struct Units {
    std::string name = "m";
    double length = 1; // model length units per metre
    std::string E = "30000000";
    std::string q = "10";
};

Units units_named(const std::string& name) {
    if (name == "cm") return {"cm", 100, "3000", "0.001"};
    if (name == "mm") return {"mm", 1000, "30000", "0.01"};
    return {};
}

struct Options {
    Units units;
    std::optional<std::string> tol;
    std::vector<int> orders{4, 8};
    std::vector<int> meshes{4, 10, 20, 50};
    std::vector<double> thicknesses{1, 0.3, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0001};
    std::vector<Support> supports{Support::Hard, Support::Soft, Support::Clamped, Support::Column};
    std::vector<Kind> kinds{Kind::Plate, Kind::SurfaceMx, Kind::SurfaceQxz};
    int max_div = 1 << 30;
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "bench_sweep: %s\nusage: bench_sweep [--quick] [--units m|cm|mm] [--tol T] "
                 "[--order 4|8] [--mesh 4,10,...] [--h 1,0.002,...] "
                 "[--support hard,soft,clamped,column] [--kind plate,mx,qxz] [--max-div N]\n",
                 why.c_str());
    std::exit(2);
}

template <class T> std::vector<T> named(const std::string& list, const char* const* names, int n) {
    std::vector<T> out;
    for (const std::string& item : split(list)) {
        const auto at = std::find(names, names + n, item);
        if (at == names + n) usage("unknown name " + item);
        out.push_back(static_cast<T>(at - names));
    }
    return out;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--quick") {
            o.meshes = {4, 10};
            o.thicknesses = {0.1, 0.005, 0.002, 0.0001};
        } else if (a == "--units") {
            const std::string u = value();
            if (u != "m" && u != "cm" && u != "mm") usage("units are m, cm or mm");
            o.units = units_named(u);
        } else if (a == "--tol") {
            o.tol = value();
        } else if (a == "--order") {
            o.orders.clear();
            for (const std::string& s : split(value()))
                o.orders.push_back(std::atoi(s.c_str()));
            for (const int n : o.orders)
                if (n != 4 && n != 8) usage("orders are 4 and 8");
        } else if (a == "--mesh") {
            o.meshes.clear();
            for (const std::string& s : split(value()))
                o.meshes.push_back(std::atoi(s.c_str()));
            for (const int d : o.meshes)
                if (d < 2 || d % 2) usage("meshes are even, from 2 (a middle node)");
        } else if (a == "--h") {
            o.thicknesses.clear();
            for (const std::string& s : split(value()))
                o.thicknesses.push_back(std::atof(s.c_str()));
        } else if (a == "--support") {
            o.supports = named<Support>(value(), kSupportNames, 4);
        } else if (a == "--kind") {
            o.kinds = named<Kind>(value(), kKindNames, 3);
        } else if (a == "--max-div") {
            o.max_div = std::atoi(value().c_str());
        } else {
            usage("unknown option " + a);
        }
    }
    return o;
}

// --------------------------------------------------------------- one deck

void build_deck(const Options& o, int order, int div, double h, Support support) {
    using namespace builders;
    UseQuadratic(order == 8);
    if (o.tol) SetTolerance(*o.tol);
    Form3->chkArquivoPlaca->SetChecked(true);
    const double L = kSide * o.units.length;
    InsertRectangle(0, 0, L, L, div, div, h * o.units.length);
    MaterialOfSlab(0, o.units.E, "0.3");
    switch (support) {
    case Support::Hard:
        HardSimpleSupport();
        break;
    case Support::Soft:
        SoftSimpleSupport();
        break;
    case Support::Clamped:
        Clamped();
        break;
    case Support::Column: {
        const int middle = NodeAt(L / 2, L / 2, 1e-9 * L);
        SupportNodes(middle, middle, true, true, true);
        break;
    }
    }
    SpreadLoads(0, Form1->model.NELEM - 1, o.units.q);
}

std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What a run's report says: its iterations and whether the cap ended it or it
// went on past its step test (any line that is neither an iteration nor the
// start, end or cap line).
struct Report {
    int iterations = 0;
    bool capped = false;
    bool went_on = false;
};

Report read_report(const std::string& bytes) {
    Report r;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Iteração ", 0) == 0)
            ++r.iterations;
        else if (line.rfind("Limite de iterações", 0) == 0)
            r.capped = true;
        else if (line.rfind("Início", 0) != 0 && line.rfind("Fim", 0) != 0 && line != "\r" &&
                 !line.empty())
            r.went_on = true;
    }
    return r;
}

// ---- THE SOLVE'S OWN ERROR MEASURE ------------------------------------------
// The measure the solve judges itself by, as its run reports it (its report
// file or the memo). Read here: the estimate in a line "... (erro estimado E, ...",
// which a solve writes where it goes on past its step test (the largest, over
// the rows of a surface). A solve that ends at its step test reports none yet
// ("-"); once its log carries the measure of every solve, read that here.
std::optional<double> solver_measure(const std::vector<std::string>& memo,
                                     const std::string& report) {
    std::vector<std::string> lines = memo;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::optional<double> largest;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("erro estimado ");
        if (at == std::string::npos) continue;
        const std::size_t digit = line.find_first_of("0123456789", at);
        if (digit == std::string::npos) continue;
        const double v = std::strtod(line.c_str() + digit, nullptr);
        if (!largest || v > *largest) largest = v;
    }
    return largest;
}
// ------------------------------------------------------------------------------

struct Outcome {
    std::string status; // shown, failed, refused
    std::string reason; // the error of a failed run, the box of a refused one
    Report report;
    std::optional<double> measure;
    double err_w = -1, err_M = -1, err_row = -1; // -1: not measured
    double ms = 0;
    bool over() const {
        return status == "shown" && std::max({err_w, err_M, err_row}) > kErrorFlag;
    }
};

// Clicks the run's button in a fresh report; what it ended in.
Outcome run(TButton* button, bool surface) {
    Outcome out;
    fs::remove(kReport);
    Headless().Reset();
    const auto t0 = std::chrono::steady_clock::now();
    button->Click();
    out.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const std::vector<std::string>& memo = Form1->Memo->Lines().Items();
    const std::string last = memo.empty() ? "" : memo.back();
    if (last.rfind(kFailedLine, 0) == 0) {
        out.status = "failed";
        out.reason = last.substr(std::string(kFailedLine).size());
    } else if (surface ? Form1->surface_exists() : Form1->results.PLATERESULTSVERSION >= 0) {
        out.status = "shown";
    } else {
        out.status = "refused";
        out.reason = Headless().boxes.empty() ? last : Headless().boxes.front().text;
    }
    const std::string report = read_file(kReport);
    out.report = read_report(report);
    // The report holds a surface's last row only; the memo tells of every row.
    for (const std::string& line : memo)
        if (line.find("continua") != std::string::npos) out.report.went_on = true;
    out.measure = solver_measure(memo, report);
    Headless().Reset();
    return out;
}

std::string error_text(double e) {
    if (e < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2e", e);
    return buf;
}

// The first `bytes` bytes of a text, cut at a character boundary (UTF-8).
std::string shortened(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// Counts of one h/L.
struct Bucket {
    int runs = 0, shown = 0, over = 0, failed = 0;
};

struct Tally {
    int total = 0, shown = 0, failed = 0, refused = 0, direct_failed = 0, capped_shown = 0;
    std::vector<std::string> over, failures;
    std::map<double, Bucket, std::greater<double>> by_thickness; // thickest first
};

void print_header() {
    std::printf("%-5s %-5s %-8s %-7s %-5s %-7s %6s %-9s %-9s %-9s %-9s %-4s %s\n", "order", "mesh",
                "h/L", "support", "kind", "status", "iters", "measure", "err_w", "err_M", "err_row",
                "flag", "notes");
}

void print_line(Tally& t, int order, int div, double h, Support support, Kind kind,
                const Outcome& o, const std::string& direct_note) {
    char hl[32];
    std::snprintf(hl, sizeof hl, "1/%.0f", kSide / h);
    char mesh[16];
    std::snprintf(mesh, sizeof mesh, "%dx%d", div, div);
    const std::string measure = o.measure ? error_text(*o.measure) : "-";
    std::string notes;
    if (o.report.capped) notes += "cap ";
    if (o.report.went_on) notes += "on ";
    if (!direct_note.empty()) notes += direct_note + " ";
    if (o.status != "shown") notes += "\"" + shortened(o.reason, 90) + "\" ";
    notes += "(" + std::to_string(static_cast<long long>(o.ms)) + " ms)";
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%-5d %-5s %-8s %-7s %-5s %-7s %6d %-9s %-9s %-9s %-9s %-4s %s", order, mesh, hl,
                  kSupportNames[int(support)], kKindNames[int(kind)], o.status.c_str(),
                  o.report.iterations, measure.c_str(), error_text(o.err_w).c_str(),
                  error_text(o.err_M).c_str(), error_text(o.err_row).c_str(),
                  o.over() ? "OVER" : "", notes.c_str());
    std::printf("%s\n", line);
    std::fflush(stdout);
    ++t.total;
    if (o.status == "shown") ++t.shown;
    if (o.status == "failed") ++t.failed;
    if (o.status == "refused") ++t.refused;
    if (o.status == "shown" && o.report.capped) ++t.capped_shown;
    if (o.over()) t.over.push_back(line);
    if (o.status != "shown") t.failures.push_back(line);
    Bucket& b = t.by_thickness[h];
    ++b.runs;
    b.shown += o.status == "shown";
    b.over += o.over();
    b.failed += o.status == "failed";
}

void sweep_deck(const Options& o, Tally& t, int order, int div, double h, Support support) {
    DestroyTessaronForms();
    Headless().Reset();
    CreateTessaronForms();
    build_deck(o, order, div, h, support);
    const double L = kSide * o.units.length;
    const int middle = builders::NodeAt(L / 2, L / 2, 1e-9 * L);

    // The deck's system, its factorisation and the exact plate results,
    // before any run (a failed run releases the list).
    std::optional<direct_solve::PlateSystem> plate;
    std::optional<direct_solve::DirectSolver> solver;
    std::string direct_note;
    try {
        plate = direct_solve::capture_plate_system();
        solver.emplace(*plate);
    } catch (const std::exception& e) {
        direct_note = std::string("direct: ") + e.what();
    }
    Headless().Reset();
    if (solver && !solver->ok()) direct_note = "direct: not positive definite";
    const bool direct = solver && solver->ok();
    if (!direct) ++t.direct_failed;

    for (const Kind kind : o.kinds) {
        Outcome out;
        std::string note = direct_note;
        if (kind == Kind::Plate) {
            direct_solve::NodalFields exact;
            if (direct) {
                exact = direct_solve::recover_fields(Form1->model, order, solver->solve(plate->PZ));
                if (solver->last_correction() > 1e-6)
                    note = "direct-refined " + error_text(solver->last_correction());
            }
            out = run(Form1->btCalcularPlaca, false);
            if (out.status == "shown" && direct) {
                const direct_solve::FieldErrors e = direct_solve::field_errors(
                    direct_solve::shown_fields(Form1->results, Form1->model.NNOS), exact);
                out.err_w = e.w;
                out.err_M = e.moments();
            }
        } else {
            const int variable = variable_of(kind);
            TMatriz exact_rows;
            if (direct) {
                const direct_solve::PlateSystem s =
                    direct_solve::capture_surface_system(std::to_string(middle), variable);
                exact_rows = direct_solve::surface_rows(*solver, s);
                if (solver->last_correction() > 1e-6)
                    note = "direct-refined " + error_text(solver->last_correction());
            }
            Form1->txtNo->SetText(std::to_string(middle));
            Form1->cmbVariavelM->SetItemIndex(variable);
            Form1->cmbElemento->SetItemIndex(0); // "média"
            out = run(Form1->btCalcularSuperficie, true);
            if (out.status == "shown" && direct) {
                out.err_w = direct_solve::relative_max_error(
                    direct_solve::shown_surface(Form1->results, Form1->model.NNOS),
                    direct_solve::chosen_surface(exact_rows, 0));
                const TMatriz rows = direct_solve::read_surface_file(influence_file_name(variable),
                                                                     Form1->model.NNOS);
                if (rows.size() == exact_rows.size()) {
                    out.err_row = 0;
                    for (std::size_t W = 0; W < rows.size(); ++W)
                        out.err_row = std::max(
                            out.err_row, direct_solve::relative_max_error(rows[W], exact_rows[W]));
                } else {
                    note += " surface file unread";
                }
            }
        }
        print_line(t, order, div, h, support, kind, out, note);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // Every run writes its report and result files into a folder of its own.
    const fs::path dir = fs::temp_directory_path() / ("bench_sweep-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    SetDecimalSeparator('.');
    TForm1::solve_event_interval = std::chrono::hours(24);

    std::printf("units %s, tolerance %s, threads %s\n", o.units.name.c_str(),
                o.tol ? o.tol->c_str() : "default",
                std::getenv("OMP_NUM_THREADS") ? std::getenv("OMP_NUM_THREADS") : "default");
    print_header();
    Tally t;
    for (const int order : o.orders)
        for (const int div : o.meshes) {
            if (div > o.max_div) continue;
            for (const double h : o.thicknesses)
                for (const Support support : o.supports)
                    sweep_deck(o, t, order, div, h, support);
        }
    DestroyTessaronForms();
    fs::current_path(fs::temp_directory_path());
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("\nsummary: %d runs, %d shown, %d failed, %d refused; %d shown over 1 %%; "
                "%d shown after the iteration cap; %d decks without a direct solution\n",
                t.total, t.shown, t.failed, t.refused, int(t.over.size()), t.capped_shown,
                t.direct_failed);
    std::printf("by h/L: runs, shown, shown over 1 %%, failed\n");
    for (const auto& [h, b] : t.by_thickness)
        std::printf("  1/%-7.0f %4d %4d %4d %4d\n", kSide / h, b.runs, b.shown, b.over, b.failed);
    if (!t.over.empty()) {
        std::printf("shown over 1 %%:\n");
        for (const std::string& line : t.over)
            std::printf("  %s\n", line.c_str());
    }
    if (!t.failures.empty()) {
        std::printf("failed or refused:\n");
        for (const std::string& line : t.failures)
            std::printf("  %s\n", line.c_str());
    }
    return 0;
}
