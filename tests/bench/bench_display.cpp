// Timing of the plate view on a large deck: how long the window stays frozen
// at each step a user takes, and what the process holds after it.
//
// The deck: 10 x 10 m in div x div 8-node elements (150 x 150 by default:
// 68,101 nodes, 22,500 elements), h 0.2, E 3E7, nu 0.2, Dz and Rx on the two
// sides x = 0 and x = 10, q 10 on every element. It is built through the
// windows with no display and saved as a project; then the program starts a
// virtual X server of its own (Xvfb at 120 ppi, Mesa's software GL), shows the
// main window and times, each from the user's action until the event loop is
// idle again and GL has finished drawing:
//
//   "Abrir" of the project; ticking "Nº dos nós", "Condições de contorno" and
//   "Carregamento" (kept ticked, then all three unticked at once); "Calcular
//   Placa" and the part of it after the memo's last line; " Resultados";
//   plain mouse moves over the view; "Resolução" one step up and back; "Grid"
//   on and off.
//
// Each row gives the paints of the view, the replays of the lists that the
// step is about (the colour map, the node numbers, the supports, the loads),
// and the process's resident memory after the step (and its peak so far).
//
//   bench_display [--div N] [--frames DIR]
//
// --frames writes the view's frame after each step into DIR as a PNG, to
// compare two builds pixel for pixel (read back after the step's timing).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_deck.h"
#include "model/Tessaron.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_binding.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_backend.h"
#include "platform/rtl.h"
#include "support/builders.h"
#include "view/gl_lists.h"

extern char** environ;

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_between;
using bench::status_kb;

namespace {

// ------------------------------------------------------------ the X server

pid_t xvfb_pid = -1;

// Starts Xvfb on the first free display (it writes the number to -displayfd
// once it accepts connections) and points DISPLAY at it.
bool start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(),  "-screen", "0",        "1920x1080x24",
                          "-dpi", "120",        "-nolisten", "tcp",     "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc =
        posix_spawnp(&xvfb_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void stop_xvfb() {
    if (xvfb_pid <= 0) return;
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
    xvfb_pid = -1;
}

// ------------------------------------------------------------ counting replays

std::map<tgl::GLuint, int> replays;
void (*real_glCallList)(tgl::GLuint) = nullptr;
void counting_glCallList(tgl::GLuint list) {
    ++replays[list];
    real_glCallList(list);
}

int paints = 0;

// Lets the event loop run until nothing is pending (the queued paint included)
// and waits for GL to finish the frame.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (Form1->GLArea1->MakeCurrent()) tgl::glFinish();
}

struct Row {
    std::string step;
    double ms;
    int paints;
    std::string replays;
    long rss_kb, hwm_kb;
};
std::vector<Row> rows;
std::string frame_dir;

std::string replay_text() {
    static const std::pair<tgl::GLuint, const char*> shown[] = {
        {lists::colour_map, "map"},
        {lists::node_numbers, "nodes"},
        {lists::supports, "supports"},
        {lists::loads, "loads"},
    };
    std::string out;
    for (const auto& [list, name] : shown)
        if (replays.count(list))
            out += std::string(out.empty() ? "" : " ") + name + " " + std::to_string(replays[list]);
    return out.empty() ? "-" : out;
}

// Pads to a width in characters (the step names hold UTF-8).
std::string padded(const std::string& s, size_t width) {
    size_t chars = 0;
    for (unsigned char c : s)
        chars += (c & 0xC0) != 0x80;
    return s + std::string(width > chars ? width - chars : 0, ' ');
}

void print_row(const Row& r) {
    std::printf("%s %10.1f %6d  %-28s %8.0f %8.0f\n", padded(r.step, 34).c_str(), r.ms, r.paints,
                r.replays.c_str(), r.rss_kb / 1024.0, r.hwm_kb / 1024.0);
    std::fflush(stdout);
}

void save_frame(const std::string& step) {
    if (frame_dir.empty()) return;
    std::string name;
    for (char c : step)
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    tqt::GrabFrame(*Form1->GLArea1).save(QString::fromStdString(frame_dir + "/" + name + ".png"));
}

// Times one user action until the window answers again.
double measure(const std::string& step, const std::function<void()>& action) {
    settle();
    replays.clear();
    paints = 0;
    const auto t0 = Clock::now();
    action();
    settle();
    const double ms = ms_between(t0, Clock::now());
    rows.push_back({step, ms, paints, replay_text(), status_kb("VmRSS"), status_kb("VmHWM")});
    print_row(rows.back());
    save_frame(step);
    return ms;
}

int run(int div, const fs::path& dir, int& argc, char** argv) {
    const fs::path project = dir / "deck.txt";
    bench::save_deck(div, true, project.string());

    std::string error;
    if (!tgl::LoadDefaultLibraries(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    real_glCallList = tgl::gl_api.glCallList;
    tgl::gl_api.glCallList = &counting_glCallList;
    Application->Scaled = true;
    InstallQtBackend(argc, argv);
    Application->Initialize();
    SetDecimalSeparator('.');
    CreateTessaronForms();
    Form1->OnShow = nullptr; // no About box
    Form1->Show();
    QWidget* view = tqt::WidgetOf(*Form1->GLArea1);
    if (!QTest::qWaitForWindowExposed(tqt::WidgetOf(*Form1))) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    SetDialogService(nullptr); // boxes answered by the headless service
    const auto paint = Form1->GLArea1->OnPaint;
    Form1->GLArea1->OnPaint = [paint](TObject* s) {
        ++paints;
        paint(s);
    };
    settle();

    std::printf("8-node deck %d x %d; Mesa software GL on Xvfb at 120 ppi\n\n", div, div);
    std::printf("%-34s %10s %6s  %-28s %8s %8s\n", "step", "ms", "paints", "list replays", "RSS MB",
                "peak MB");
    rows.push_back({"start", 0, 0, "-", status_kb("VmRSS"), status_kb("VmHWM")});
    print_row(rows.back());

    measure("Abrir", [&] {
        Headless().files.push_back(project.string());
        Form1->Abrir1->Click();
        Headless().Take();
    });
    std::printf("  (%d nodes, %d elements)\n", Form1->model.NNOS, Form1->model.NELEM);
    measure("tick \"Nº dos nós\"", [] { Form1->chkNNos->SetChecked(true); });
    measure("tick \"Condições de contorno\"", [] { Form1->chkCContorno->SetChecked(true); });
    measure("tick \"Carregamento\"", [] { Form1->chkCarregamento->SetChecked(true); });
    measure("untick the three", [] {
        Form1->chkNNos->SetChecked(false);
        Form1->chkCContorno->SetChecked(false);
        Form1->chkCarregamento->SetChecked(false);
    });

    // The run: the memo's lines are marked as the run lets events through.
    std::vector<std::pair<Clock::time_point, int>> marks;
    QTimer marker;
    marker.setInterval(1);
    QObject::connect(&marker, &QTimer::timeout, [&] {
        const int lines = Form1->Memo->Lines().Count();
        if (marks.empty() || marks.back().second != lines) marks.emplace_back(Clock::now(), lines);
    });
    Clock::time_point end;
    marker.start();
    measure("\"Calcular Placa\" (whole)", [&] {
        Form1->btCalcularPlaca->Click();
        marker.stop();
        settle();
        end = Clock::now();
    });
    if (!marks.empty())
        std::printf("  after the memo's last line (%d lines): %.1f ms\n", marks.back().second,
                    ms_between(marks.back().first, end));
    if (!Headless().boxes.empty()) std::printf("  boxes: %s\n", Headless().Describe().c_str());

    measure("\" Resultados\"", [] { Form1->rbtResultados->SetChecked(true); });
    const QPoint moves[] = {{200, 300}, {420, 380}, {600, 150}, {100, 700}, {375, 375}};
    for (const QPoint& p : moves)
        measure("mouse move to " + std::to_string(p.x()) + ", " + std::to_string(p.y()), [&] {
            // As the window system delivers it: a move with no button held.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        });
    measure("\"Resolução\" 10 -> 11", [] { Form1->TBResolucao->SetPosition(11); });
    measure("\"Resolução\" 11 -> 10", [] { Form1->TBResolucao->SetPosition(10); });
    measure("\"Grid\" on", [] { Form1->chkGridCalcPlaca->SetChecked(true); });
    measure("\"Grid\" off", [] { Form1->chkGridCalcPlaca->SetChecked(false); });
    if (!Headless().boxes.empty()) std::printf("  boxes: %s\n", Headless().Describe().c_str());

    DestroyTessaronForms();
    ShutdownQtBackend();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int div = 150;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--div" && i + 1 < argc)
            div = std::atoi(argv[++i]);
        else if (a == "--frames" && i + 1 < argc)
            frame_dir = fs::absolute(argv[++i]).string();
        else {
            std::fprintf(stderr, "usage: bench_display [--div N] [--frames DIR]\n");
            return 2;
        }
    }
    if (!frame_dir.empty()) fs::create_directories(frame_dir);
    const fs::path dir =
        fs::temp_directory_path() / ("tessaron-bench-display-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir); // the run writes its result files here

    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_FONT_DPI", "120", 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    if (!start_xvfb()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    const int status = run(div, dir, qt_argc, qt_argv);
    std::fflush(stdout);
    stop_xvfb();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir, ec);
    // GLUT keeps a connection of its own to the server that is gone now: end
    // here, before anything at exit looks at it.
    std::_Exit(status);
}
