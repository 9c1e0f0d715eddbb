// What "Abrir" of a project file costs: the time until the program answers
// again, the boxes it shows, and the process's memory after it (and its peak),
// then the same for "Novo". Headless by default; with --window in the main
// window on the X display that DISPLAY names (run it under xvfb-run), with
// every input window shown, as a user has them.
//
//   bench_abrir FILE [--window]
//   bench_abrir --deck N FILE
//
// --deck writes a project of N x N 4-node elements with the program's own
// "Salvar como" (one slab 10 x 10 m, a material and a distributed load row per
// element, supports on two sides: 53 MB at 950) and ends. Other files to try
// are made by hand or by a script, such as hundreds of megabytes of empty
// lines under a wild count.
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_deck.h"
#include "model/Tessaron.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/gl/gl_binding.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_backend.h"
#include "platform/rtl.h"
#include "support/builders.h"
#include "view/main.h"

using bench::Clock;
using bench::ms_between;
using bench::status_kb;

namespace {

bool window = false;

void settle() {
    if (!window) return;
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void measure(const char* step, const std::function<void()>& action) {
    settle();
    const auto t0 = Clock::now();
    action();
    settle();
    const double ms = ms_between(t0, Clock::now());
    std::printf("%-8s %10.1f ms  RSS %8.1f MB  peak %8.1f MB\n", step, ms,
                status_kb("VmRSS") / 1024.0, status_kb("VmHWM") / 1024.0);
    if (!Headless().boxes.empty()) std::printf("  boxes: %s\n", Headless().Describe().c_str());
    Headless().boxes.clear();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::string file;
    int deck = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--deck" && i + 1 < argc)
            deck = std::atoi(argv[++i]);
        else if (a == "--window")
            window = true;
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = std::filesystem::absolute(a).string();
        else {
            std::fprintf(stderr, "usage: bench_abrir FILE [--window]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: bench_abrir FILE [--window]\n");
        return 2;
    }
    if (deck > 0) {
        bench::save_deck(deck, false, file);
        return 0;
    }
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    if (window) {
        std::string error;
        if (!tgl::LoadDefaultLibraries(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Application->Scaled = true;
        InstallQtBackend(qt_argc, qt_argv);
    }
    Application->Initialize();
    SetDecimalSeparator('.');
    CreateTessaronForms();
    if (window) {
        Form1->OnShow = nullptr; // no About box
        Form1->Show();
        if (!QTest::qWaitForWindowExposed(tqt::WidgetOf(*Form1))) {
            std::fprintf(stderr, "the main window did not show\n");
            return 1;
        }
        for (TForm* f : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form4),
                         static_cast<TForm*>(Form5), static_cast<TForm*>(Form6)})
            f->Show();
        SetDialogService(nullptr); // boxes answered by the headless service
    }
    std::printf("%s, %s\n", file.c_str(), window ? "in the window" : "headless");
    measure("start", [] {});
    measure("Abrir", [&] {
        Headless().files.push_back(file);
        Form1->Abrir1->Click();
    });
    std::printf("  caption %s; rows %d %d %d %d %d; %d nodes, %d elements\n",
                Form1->Caption().c_str(), Form2->GridLajes->RowCount(),
                Form4->GridMateriais->RowCount(), Form5->GridCContorno->RowCount(),
                Form6->GridConcentrada->RowCount(), Form6->GridDistribuida->RowCount(),
                Form1->model.NNOS, Form1->model.NELEM);
    measure("Novo", [] { Form1->Novo1->Click(); });
    DestroyTessaronForms();
    if (window) ShutdownQtBackend();
    return 0;
}
