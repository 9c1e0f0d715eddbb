// Timing of whole plate runs and of an influence surface, side by side with
// CalculiX on the same mesh when `ccx` is on the PATH.
//
// The plate: 10 x 10 m, h 0.2, E 3E7, nu 0.2, q 10 on every element, hard
// simple support (sides x = const: Dz and Rx; sides y = const: Dz and Ry),
// tolerance 1.0E-06, result files on. Cases: 4-node 100 x 100 and 200 x 200,
// 8-node 50 x 50 and 100 x 100, and the influence surface of Mx ("média") at
// the centre node of the 4-node 100 x 100 plate.
//
// Each case runs in a child process of its own (a fresh peak-memory mark, no
// state left by the case before) in a folder of its own under the system's
// temporary folder, driven through the windows as a user does. The child
// times every step from the report lines it sees go by, and digests the
// result files: the digests of tests/bench/digests.txt are those files as
// they must stay, so a faster program that writes other bytes is caught here.
// A file that a case must read and finds missing or empty fails the run (the
// digest of no bytes would match for ever), and no digest is written for it.
//
// Where the digests come from: the program as it was before the solver's
// list product and the rest of the speed work, commit 4e3d871 (one thread,
// the list pass of MULTVS), built for Release in a scratch tree of that
// commit with this driver added, as the golden outputs of tests/regression
// were written by the program of that time. It gives every digest here: the
// plates' ones, which came in with the benchmark, and the surface's, taken
// from it once the driver read the file the run writes ("... - Momento
// X.txt"). Main as the speed branch first took it in (2fa929b, no speed
// work yet) gives the same. --write-digests writes the digests of the
// program at hand instead: only after a deliberate change of an output.
//
//   bench_placa [--cases a,b,...] [--repeat N] [--no-ccx] [--keep] [--write-digests]
//
// OMP_NUM_THREADS chooses the threads of both programs.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "fem/event_backend.h"
#include "model/Tessaron.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "support/builders.h"

extern char** environ;

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_between;
using bench::status_kb;

namespace {

struct Case {
    std::string name;
    bool quadratic;
    int div;
    bool surface; // the influence surface at the centre node after the plate run
};

const char* const kReport = "RelatórioSistema.txt";

const std::vector<Case> kCases = {
    {"4n100", false, 100, false}, {"4n200", false, 200, false}, {"8n50", true, 50, false},
    {"8n100", true, 100, false},  {"inf100", false, 100, true},
};

const Case* find_case(const std::string& name) {
    for (const Case& c : kCases)
        if (c.name == name) return &c;
    return nullptr;
}

// ------------------------------------------------------------------ child

// Records when each report line of a run appears: the run lets events through
// right after every line it adds.
struct StepClock {
    struct Mark {
        Clock::time_point at;
        std::string line;
        long hwm_kb; // peak memory so far
    };
    std::vector<Mark> marks;
    EventBackend backend;

    StepClock() {
        backend.on_process_messages = [this] {
            if (!Form1 || !Form1->Memo) return;
            const auto& lines = Form1->Memo->Lines().Items();
            if (lines.empty()) return;
            if (!marks.empty() && marks.back().line == lines.back()) return;
            marks.push_back({Clock::now(), lines.back(), status_kb("VmHWM")});
        };
    }
};

// The steps of a run by their report line ("X..."), each timed to the line
// after it.
struct Step {
    std::string name;
    double ms;
    long hwm_kb; // peak memory at its end
};

std::vector<Step> steps(const std::vector<StepClock::Mark>& marks, Clock::time_point end) {
    static const std::map<std::string, std::string> names = {
        {"Gerando matriz de rigidez...", "stiffness"},
        {"Gerando vetor de esforços nodais...", "loads"},
        {"Aplicando condições de contorno...", "supports"},
        {"Resolvendo sistema de equações...", "solve"},
        {"Calculando esforços...", "forces"},
    };
    std::vector<Step> out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto it = names.find(marks[i].line);
        if (it == names.end()) continue;
        const bool last = i + 1 == marks.size();
        out.push_back({it->second, ms_between(marks[i].at, last ? end : marks[i + 1].at),
                       last ? status_kb("VmHWM") : marks[i + 1].hwm_kb});
    }
    return out;
}

// Threads the process has run: the main one and any pool the solve started.
int threads_now() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++count;
        closedir(d);
    }
    return count;
}

std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// FNV-1a, 64 bits.
std::uint64_t digest(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The files a case digests, as "key=digest ..." in the order added, and what
// was wrong with any of them.
struct Outputs {
    std::string digests;
    std::vector<std::string> faults;

    // The bytes of a file the run must have written: a file missing or empty
    // is a fault.
    std::string take(const fs::path& name) {
        std::error_code ec;
        if (!fs::is_regular_file(name, ec)) {
            faults.push_back("\"" + name.string() + "\" was not written");
            return {};
        }
        std::string bytes = read_file(name);
        if (bytes.empty()) faults.push_back("\"" + name.string() + "\" is empty");
        return bytes;
    }
    void add(const std::string& key, const std::string& bytes) {
        digests += (digests.empty() ? "" : " ") + key + "=" + hex(digest(bytes));
    }
};

// The solver report without its first and last lines (the time of day).
std::string report_body(const std::string& bytes) {
    const std::size_t first = bytes.find("\r\n");
    if (first == std::string::npos) return bytes;
    const std::size_t last = bytes.rfind("\r\n", bytes.size() >= 2 ? bytes.size() - 3 : 0);
    if (last == std::string::npos || last < first) return {};
    return bytes.substr(first + 2, last - first);
}

int iterations(const std::string& report) {
    int count = 0;
    for (std::size_t at = report.find("Iteração "); at != std::string::npos;
         at = report.find("Iteração ", at + 1))
        ++count;
    return count;
}

void build_plate(const Case& c) {
    using namespace builders;
    UseQuadratic(c.quadratic);
    SetTolerance("1.0E-06");
    Form3->chkArquivoPlaca->SetChecked(true);
    InsertRectangle(0, 0, 10, 10, c.div, c.div, 0.2);
    MaterialOfSlab(0, "30000000", "0.2");
    HardSimpleSupport();
    SpreadLoads(0, c.div * c.div - 1, "10");
}

// One case in the current folder; prints one "key=value ..." line, its
// digests, and a "fault ..." line for each file it found missing or empty.
int run_child(const Case& c) {
    CreateTessaronForms();
    StepClock clock;
    std::ostringstream out;
    out << "case=" << c.name;

    const auto t0 = Clock::now();
    build_plate(c);
    const auto t1 = Clock::now();
    out << " model_ms=" << ms_between(t0, t1);

    // The run's memory: its peak over what the process held before it (the
    // program and its tables), read before anything here reads the files.
    out << " base_kb=" << status_kb("VmRSS");
    clock.marks.clear();
    Form1->btCalcularPlaca->Click();
    const auto t2 = Clock::now();
    out << " plate_ms=" << ms_between(t1, t2) << " run_hwm_kb=" << status_kb("VmHWM");
    for (const Step& s : steps(clock.marks, t2))
        out << " " << s.name << "_ms=" << s.ms << " " << s.name << "_hwm_kb=" << s.hwm_kb;
    Outputs files;
    const std::string report = files.take(kReport);
    out << " iterations=" << iterations(report);
    files.add("report", report_body(report));
    files.add("nodal", files.take("Parâmetros Nodais.txt"));
    files.add("strains", files.take("Deformações.txt"));
    files.add("forces", files.take("Esforços.txt"));

    if (c.surface) {
        // The mesh generator numbers the 4-node grid row by row from y = 0.
        const int centre = (c.div / 2) * (c.div + 1) + c.div / 2;
        Form1->txtNo->SetText(std::to_string(centre));
        Form1->cmbVariavelM->SetItemIndex(0); // Mx
        Form1->cmbElemento->SetItemIndex(0);  // "média"
        // The surface run writes the report again: the plate's must not pass
        // for it.
        fs::remove(kReport);
        // Its own peak (over what the process held before the plate run):
        // the mark is reset to what the process holds now.
        malloc_trim(0); // what reading the files took goes back first
        std::ofstream("/proc/self/clear_refs") << "5";
        clock.marks.clear();
        const auto t3 = Clock::now();
        Form1->btCalcularSuperficie->Click();
        const auto t4 = Clock::now();
        out << " surface_ms=" << ms_between(t3, t4) << " surface_hwm_kb=" << status_kb("VmHWM");
        for (const Step& s : steps(clock.marks, t4))
            out << " surface_" << s.name << "_ms=" << s.ms;
        Outputs surface;
        const std::string sreport = surface.take(kReport);
        out << " surface_iterations=" << iterations(sreport);
        surface.add("report", report_body(sreport));
        surface.add("surface", surface.take("Superficie de influência - Momento X.txt"));
        surface.faults.insert(surface.faults.begin(), files.faults.begin(), files.faults.end());
        files = surface;
    }
    out << " vmhwm_kb=" << status_kb("VmHWM") << " threads=" << threads_now();
    if (!Headless().boxes.empty()) out << " boxes=" << Headless().boxes.size();
    std::cout << out.str() << "\n"
              << "digests " << c.name << " " << files.digests << "\n";
    for (const std::string& fault : files.faults)
        std::cout << "fault " << fault << "\n";
    DestroyTessaronForms();
    return 0;
}

// ----------------------------------------------------------------- parent

// Key=value fields of a line.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        if (const std::size_t eq = word.find('='); eq != std::string::npos)
            out[word.substr(0, eq)] = word.substr(eq + 1);
    return out;
}

// Runs a program in `dir` with its standard output into `out`; returns the
// wall time in ms, or a negative value when it failed.
double run_program(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& out,
                   const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        env_text.emplace_back(*e);
    for (const std::string& x : extra_env) {
        const std::string key = x.substr(0, x.find('=') + 1);
        std::erase_if(env_text, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        env_text.push_back(x);
    }
    std::vector<char*> env;
    for (std::string& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = ms_between(t0, Clock::now());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

bool have_ccx() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / "ccx").c_str(), X_OK) == 0) return true;
    return false;
}

// The same plate as a CalculiX deck: S4 or S8R shells on the same grid, the
// same supports (Dz = 3, Rx = 4, Ry = 5) and a pressure of 10 on every
// element. The membrane carries no load; two in-plane restraints keep it from
// moving as a rigid body.
void write_ccx_deck(const Case& c, const fs::path& file) {
    std::ofstream f(file);
    const int n = c.div;
    const double a = 10.0;
    // Grid points on a (2n + 1)^2 lattice; the 4-node mesh uses the even ones.
    const int m = 2 * n + 1;
    auto id = [m](int i, int j) { return j * m + i + 1; };
    auto used = [&](int i, int j) {
        if (!c.quadratic) return i % 2 == 0 && j % 2 == 0;
        return i % 2 == 0 || j % 2 == 0;
    };
    f << "*HEADING\nTessaron benchmark plate\n*NODE, NSET=NALL\n";
    char buf[128];
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            if (used(i, j)) {
                std::snprintf(buf, sizeof buf, "%d, %.17g, %.17g, 0\n", id(i, j), a * i / (m - 1),
                              a * j / (m - 1));
                f << buf;
            }
    f << "*ELEMENT, TYPE=" << (c.quadratic ? "S8R" : "S4") << ", ELSET=EALL\n";
    int e = 1;
    for (int ey = 0; ey < n; ++ey)
        for (int ex = 0; ex < n; ++ex) {
            const int i = 2 * ex, j = 2 * ey;
            f << e++ << ", " << id(i, j) << ", " << id(i + 2, j) << ", " << id(i + 2, j + 2) << ", "
              << id(i, j + 2);
            if (c.quadratic)
                f << ", " << id(i + 1, j) << ", " << id(i + 2, j + 1) << ",\n"
                  << id(i + 1, j + 2) << ", " << id(i, j + 1);
            f << "\n";
        }
    f << "*NSET, NSET=XSIDES\n";
    int count = 0;
    for (int j = 0; j < m; ++j)
        for (int i : {0, m - 1})
            if (used(i, j)) f << id(i, j) << (++count % 8 ? ", " : ",\n");
    f << "\n*NSET, NSET=YSIDES\n";
    count = 0;
    for (int i = 0; i < m; ++i)
        for (int j : {0, m - 1})
            if (used(i, j)) f << id(i, j) << (++count % 8 ? ", " : ",\n");
    f << "\n*MATERIAL, NAME=CONCRETE\n*ELASTIC\n3E7, 0.2\n";
    f << "*SHELL SECTION, ELSET=EALL, MATERIAL=CONCRETE\n0.2\n";
    f << "*BOUNDARY\nXSIDES, 3, 4\nYSIDES, 3\nYSIDES, 5\n";
    f << id(0, 0) << ", 1, 2\n" << id(m - 1, 0) << ", 2\n";
    f << "*STEP\n*STATIC, SOLVER=SPOOLES\n*DLOAD\nEALL, P, 10\n";
    f << "*NODE PRINT, NSET=NALL\nU\n*END STEP\n";
}

std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double number(const std::map<std::string, std::string>& f, const std::string& key) {
    const auto it = f.find(key);
    return it == f.end() ? -1 : std::atof(it->second.c_str());
}

int run_parent(const std::vector<const Case*>& cases, int repeat, bool ccx, bool write_digests,
               bool keep) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path digest_file = fs::path(TESSARON_BENCH_DIR) / "digests.txt";
    std::map<std::string, std::string> expected;
    {
        std::ifstream in(digest_file);
        std::string name, line;
        while (in >> name && std::getline(in, line))
            expected[name] = line.substr(line.find_first_not_of(' '));
    }
    const fs::path root =
        fs::temp_directory_path() / ("tessaron-bench-" + std::to_string(getpid()));
    fs::create_directories(root);

    const bool no_ccx = !ccx;
    ccx = ccx && have_ccx();
    const char* threads_env = std::getenv("OMP_NUM_THREADS");
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const long threads = threads_env && std::atoi(threads_env) > 0 ? std::atoi(threads_env) : cores;
    std::cout << "Threads asked (OMP_NUM_THREADS): " << (threads_env ? threads_env : "unset")
              << "; cores online: " << cores
              << (ccx      ? "; CalculiX (ccx) on " + std::to_string(threads) + " thread(s)"
                  : no_ccx ? std::string("; CalculiX: not run (--no-ccx)")
                           : std::string("; CalculiX: not found"))
              << "\n";

    std::map<std::string, std::vector<std::map<std::string, std::string>>> ours;
    std::map<std::string, std::vector<double>> theirs;
    std::map<std::string, std::string> digests;
    std::map<std::string, std::set<std::string>> faults; // files missing or empty, by case
    bool failed = false;
    for (int r = 0; r < repeat; ++r)
        for (const Case* c : cases) {
            // Afresh each time: a file of the run before must not stand in
            // for one this run did not write.
            const fs::path dir = root / c->name;
            fs::remove_all(dir);
            fs::create_directories(dir);
            const fs::path log = dir / "bench.log";
            if (run_program({self.string(), "--child", c->name}, dir, log) < 0) {
                std::cout << c->name << ": the run failed, see " << log << "\n";
                failed = true;
                continue;
            }
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("case=", 0) == 0) ours[c->name].push_back(fields(line));
                if (line.rfind("digests ", 0) == 0) {
                    const std::string got = line.substr(9 + c->name.size());
                    if (digests.count(c->name) && digests[c->name] != got)
                        faults[c->name].insert("the repeated runs wrote different bytes");
                    digests[c->name] = got;
                }
                if (line.rfind("fault ", 0) == 0) faults[c->name].insert(line.substr(6));
            }
            if (ccx && !c->surface) {
                write_ccx_deck(*c, dir / "plate.inp");
                // CalculiX runs on one thread unless told otherwise.
                const double ms = run_program({"ccx", "-i", "plate"}, dir, dir / "ccx.log",
                                              {"OMP_NUM_THREADS=" + std::to_string(threads)});
                if (ms < 0)
                    std::cout << c->name << ": ccx failed, see " << dir / "ccx.log"
                              << "\n";
                else
                    theirs[c->name].push_back(ms);
            }
        }

    std::cout << "\nMedians of " << repeat
              << " run(s); times in ms, \"plate\" the whole \"Calcular Placa\", ratio = plate / "
                 "ccx;\npeak MB: the run's peak memory above what the process held before it; "
                 "peak/list: that over the list's 16 bytes an entry, solve/list the same at the "
                 "end of the solve:\n";
    std::cout << "case    plate    stiff    loads  support    solve   forces  iter   peak MB  "
                 "peak/list  solve/list  threads    ccx  ratio\n";
    for (const Case* c : cases) {
        const auto& runs = ours[c->name];
        if (runs.empty()) continue;
        auto med = [&](const std::string& key) {
            std::vector<double> v;
            for (const auto& f : runs)
                v.push_back(number(f, key));
            return median(v);
        };
        const int nodes = c->quadratic ? 8 : 4;
        const double list_mb = 16.0 * c->div * c->div * 9 * nodes * nodes / (1024 * 1024);
        const double base_kb = med("base_kb");
        const double peak_mb = (med("run_hwm_kb") - base_kb) / 1024;
        std::string row = c->name;
        row.resize(6, ' ');
        for (const char* key :
             {"plate_ms", "stiffness_ms", "loads_ms", "supports_ms", "solve_ms", "forces_ms"}) {
            std::string v = fixed(med(key), 0);
            row += std::string(9 - std::min<std::size_t>(8, v.size()), ' ') + v;
        }
        std::string it = fixed(med("iterations"), 0);
        row += std::string(6 - std::min<std::size_t>(5, it.size()), ' ') + it;
        std::string pk = fixed(peak_mb, 1);
        row += std::string(10 - std::min<std::size_t>(9, pk.size()), ' ') + pk;
        std::string ratio_list = fixed(peak_mb / list_mb, 2);
        row += std::string(11 - std::min<std::size_t>(10, ratio_list.size()), ' ') + ratio_list;
        // Peak memory at the end of the solve, before the forces and the view.
        std::string solve_list = fixed((med("solve_hwm_kb") - base_kb) / 1024 / list_mb, 2);
        row += std::string(12 - std::min<std::size_t>(11, solve_list.size()), ' ') + solve_list;
        std::string th = fixed(med("threads"), 0);
        row += std::string(9 - std::min<std::size_t>(8, th.size()), ' ') + th;
        if (!theirs[c->name].empty()) {
            const double t = median(theirs[c->name]);
            const std::string ccx_ms = fixed(t, 0);
            row += std::string(7 - std::min<std::size_t>(6, ccx_ms.size()), ' ') + ccx_ms + "  " +
                   fixed(med("plate_ms") / t, 2);
        }
        std::cout << row << "\n";
        if (c->surface) {
            const double surface_solve = med("surface_solve_ms");
            std::cout << "        surface " << fixed(med("surface_ms"), 0)
                      << " ms = " << fixed(med("surface_ms") / med("solve_ms"), 2)
                      << " x the plate solve; its solve " << fixed(surface_solve, 0) << " ms over "
                      << fixed(med("surface_iterations"), 0) << " iterations of its last row = "
                      << fixed(surface_solve / med("solve_ms"), 2) << " x; peak "
                      << fixed((med("surface_hwm_kb") - base_kb) / 1024, 1)
                      << " MB = " << fixed((med("surface_hwm_kb") - base_kb) / 1024 / list_mb, 2)
                      << " x the list\n";
        }
    }

    std::cout << "\nResult files:\n";
    for (const Case* c : cases) {
        if (!digests.count(c->name)) continue;
        const std::string& got = digests[c->name];
        const auto it = expected.find(c->name);
        std::string verdict;
        if (it == expected.end()) {
            // Checked against nothing: a failure unless its digests are
            // being written.
            verdict =
                write_digests ? "no reference" : "FAILED, no reference in " + digest_file.string();
            failed = failed || !write_digests;
        } else if (it->second == got) {
            verdict = "same bytes as the reference";
        } else {
            verdict = "DIFFERENT from the reference";
            failed = true;
        }
        std::cout << "  " << c->name << ": " << verdict << "\n";
        if (it != expected.end() && it->second != got) {
            const auto want = fields(it->second);
            for (const auto& [key, value] : fields(got))
                if (!want.count(key) || want.at(key) != value)
                    std::cout << "    " << key << "=" << value << ", the reference "
                              << (want.count(key) ? want.at(key) : std::string("has none")) << "\n";
        }
        for (const std::string& fault : faults[c->name]) {
            std::cout << "  " << c->name << ": FAILED, " << fault << "\n";
            failed = true;
        }
    }
    if (write_digests) {
        for (const auto& [name, d] : digests)
            if (faults[name].empty()) expected[name] = d;
        std::ofstream out(digest_file);
        for (const auto& [name, d] : expected)
            out << name << " " << d << "\n";
        std::cout << "Digests written to " << digest_file << "\n";
    }
    if (keep) {
        std::cout << "Run folders kept in " << root << "\n";
    } else {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    if (failed) std::cout << "\nFAILED: a run failed, or its files are not the reference's\n";
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--child") {
        const Case* c = find_case(args[1]);
        return c ? run_child(*c) : 2;
    }
    std::vector<const Case*> cases;
    int repeat = 1;
    bool ccx = true, write_digests = false, keep = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-ccx") {
            ccx = false;
        } else if (args[i] == "--keep") {
            keep = true;
        } else if (args[i] == "--write-digests") {
            write_digests = true;
        } else if (args[i] == "--repeat" && i + 1 < args.size()) {
            repeat = std::max(1, std::atoi(args[++i].c_str()));
        } else if (args[i] == "--cases" && i + 1 < args.size()) {
            std::istringstream list(args[++i]);
            std::string name;
            while (std::getline(list, name, ','))
                if (const Case* c = find_case(name))
                    cases.push_back(c);
                else {
                    std::cerr << "unknown case " << name << "\n";
                    return 2;
                }
        } else {
            std::cerr << "usage: bench_placa [--cases 4n100,4n200,8n50,8n100,inf100] [--repeat N] "
                         "[--no-ccx] [--keep] [--write-digests]\n";
            return 2;
        }
    }
    if (cases.empty())
        for (const Case& c : kCases)
            cases.push_back(&c);
    return run_parent(cases, repeat, ccx, write_digests, keep);
}
