// Supports on the coordinate list and the load vector.
#include <cstddef>

#include "fem/analysis.h"

std::vector<char> free_unknowns(int32_t NNOS) {
    return std::vector<char>(3 * static_cast<std::size_t>(NNOS > 0 ? NNOS : 0), 0);
}

void restrain_unknown(PlateModel& m, std::vector<char>& restrained, int32_t node, int component) {
    if (node < 0 || node >= m.NNOS) return; // not a node of the current mesh
    const std::size_t dof = 3 * static_cast<std::size_t>(node) + component;
    if (dof < m.PZ.size()) m.PZ[dof] = 0;
    if (dof < restrained.size()) restrained[dof] = 1;
}

void impose_supports(PlateModel& m, const std::vector<char>& restrained) {
    // One flag per unknown instead of comparing every entry with every
    // restrained unknown: the same entries become 0.
    const std::size_t entries = static_cast<std::size_t>(m.NNULL > 0 ? m.NNULL : 0);
    for (std::size_t i = 0; i < entries; ++i)
        if (restrained[m.KTL[i]] || restrained[m.KTC[i]]) m.KTV[i] = 0;
}
