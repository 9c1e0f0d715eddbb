// Mesh generation of one square slab of N x N divisions (N = 50 to 400) for
// both element orders, through the slabs window with no desktop backend. The
// redraw calls at the end of a run go to the no-op GL entries.
#include <benchmark/benchmark.h>

#include <string>

#include "model/Tessaron.h"
#include "model/geometria.h"
#include "model/opcoes.h"
#include "platform/controls.h"
#include "view/main.h"

namespace {

void Setup(int divisions, bool quadratic) {
    if (!Form1) CreateTessaronForms();
    TStringGrid* g = Form2->GridLajes;
    g->SetRowCount(2);
    if (quadratic)
        Form3->rbtQIF->SetChecked(true);
    else
        Form3->rbtLIF->SetChecked(true);
    g->SetRowCount(3);
    const char* corners[8] = {"0", "0", "10000", "0", "10000", "10000", "0", "10000"};
    g->SetCells(0, 1, "L1");
    for (int c = 0; c < 8; ++c)
        g->SetCells(1 + c, 1, corners[c]);
    g->SetCells(9, 1, std::to_string(divisions));
    g->SetCells(10, 1, std::to_string(divisions));
    g->SetCells(11, 1, "20");
}

void BM_GeradorMalha(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool quadratic = state.range(1) != 0;
    Setup(n, quadratic);
    for (auto _ : state) {
        Form2->GeradorMalha(nullptr);
        benchmark::DoNotOptimize(Form1->model.NNOS);
    }
    state.counters["nodes"] = Form1->model.NNOS;
    state.counters["elements"] = Form1->model.NELEM;
}

BENCHMARK(BM_GeradorMalha)
    ->ArgsProduct({{50, 100, 200, 400}, {0, 1}})
    ->ArgNames({"div", "quadratic"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
