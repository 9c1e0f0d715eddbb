// Helpers of the influence-surface tests: small decks typed through the
// windows, and a surface put straight into RES.
#pragma once

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/builders.h"
#include "support/files.h"
#include "view/main.h"

namespace influence_support {

// A rectangle a x b in div_x x div_y elements of the chosen order, one
// material (E = 1e4, nu = 0.3), h = 0.1, hard simple support.
inline void Deck(bool quadratic, double a, double b, int div_x, int div_y) {
    using namespace builders;
    UseQuadratic(quadratic);
    InsertRectangle(0, 0, a, b, div_x, div_y, 0.1);
    MaterialOfSlab(0, "10000", "0.3");
    HardSimpleSupport();
}

// The elements holding node N, found by scanning the mesh here.
inline std::vector<int> ElementsAt(int N) {
    std::vector<int> out;
    for (int e = 0; e < Form1->model.NELEM; ++e)
        for (int32_t node : Form1->model.ELEM[e])
            if (node == N) {
                out.push_back(e);
                break;
            }
    return out;
}

// The texts of a combo box's items.
inline std::vector<std::string> Items(const TComboBox* combo) {
    return combo->Items().Items();
}

// "média" followed by the element numbers.
inline std::vector<std::string> ElementList(const std::vector<int>& elements) {
    std::vector<std::string> out{"média"};
    for (int e : elements)
        out.push_back(std::to_string(e));
    return out;
}

// A surface of the current mesh with value(n) at node n, as a run leaves it.
template <class F> inline void PutSurface(F value) {
    Form1->results.RES.assign(3 * static_cast<size_t>(Form1->model.NNOS), 0.0);
    for (int n = 0; n < Form1->model.NNOS; ++n)
        Form1->results.RES[3 * n] = value(n);
    Form1->surface.surface_mesh_version = Form1->model.MESHVERSION;
}

} // namespace influence_support
