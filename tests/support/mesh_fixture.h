// A mesh written straight into the main window's model, for tests of one
// analysis step on a handful of elements whose numbers are known by hand.
#pragma once

#include <cstddef>
#include <vector>

#include "model/opcoes.h"
#include "support/builders.h"
#include "view/main.h"

namespace builders {

// Nodes (x, y), elements (4 or 8 node numbers), the thickness, E and nu of
// every element. Chooses the element order in the options window.
inline void SetUniformMesh(const std::vector<std::vector<double>>& nodes,
                           const std::vector<std::vector<int32_t>>& elements, double h = 1,
                           double e = 12, double nu = 0) {
    Form1->model.NOS = nodes;
    Form1->model.ELEM = elements;
    Form1->model.NNOS = static_cast<int32_t>(nodes.size());
    Form1->model.NELEM = static_cast<int32_t>(elements.size());
    Form1->model.H.assign(elements.size(), h);
    Form1->model.E.assign(elements.size(), e);
    Form1->model.NI.assign(elements.size(), nu);
    const bool quadratic = !elements.empty() && elements[0].size() == 8;
    if (quadratic)
        Form3->rbtQIF->Click();
    else
        Form3->rbtLIF->Click();
}

// The same with the elements' numbers varied: h, E and nu for element 0, and
// VariedThickness, VariedModulus and VariedPoisson of them for the others. A
// mesh of one element is the same either way.
inline void SetMesh(const std::vector<std::vector<double>>& nodes,
                    const std::vector<std::vector<int32_t>>& elements, double h = 1, double e = 12,
                    double nu = 0) {
    SetUniformMesh(nodes, elements, h, e, nu);
    for (std::size_t I = 0; I < elements.size(); ++I) {
        Form1->model.H[I] = VariedThickness(h, I);
        Form1->model.E[I] = VariedModulus(e, I);
        Form1->model.NI[I] = VariedPoisson(nu, I);
    }
}

// The square with corners (+-1, +-1), counter-clockwise; for 8 nodes with the
// mid-side nodes at the midpoints.
inline void UnitSquare(int n) {
    if (n == 4) {
        SetMesh({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {{0, 1, 2, 3}});
    } else {
        SetMesh({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}},
                {{0, 1, 2, 3, 4, 5, 6, 7}});
    }
}

// The matrix the coordinate list stands for, summed into a dense matrix.
inline std::vector<std::vector<double>> Assembled() {
    const std::size_t dofs = 3 * static_cast<std::size_t>(Form1->model.NNOS);
    std::vector<std::vector<double>> K(dofs, std::vector<double>(dofs, 0.0));
    for (int32_t i = 0; i < Form1->model.NNULL; ++i)
        K[Form1->model.KTL[i]][Form1->model.KTC[i]] += Form1->model.KTV[i];
    return K;
}

} // namespace builders
