// Supports on the coordinate list and the load vector.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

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

namespace {

// The parts of the plate: every node of an element with stiffness gets the
// smallest node number of its part; every other node -1.
std::vector<int32_t> part_of_nodes(const PlateModel& m, int n) {
    const std::size_t nodes = static_cast<std::size_t>(m.NNOS > 0 ? m.NNOS : 0);
    std::vector<int32_t> parent(nodes, -1);
    const auto root = [&parent](int32_t a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    const std::size_t elements = static_cast<std::size_t>(m.NELEM > 0 ? m.NELEM : 0);
    for (std::size_t e = 0; e < elements && e < m.E.size() && e < m.H.size(); ++e) {
        if (m.E[e] == 0 || m.H[e] == 0) continue;
        int32_t first = -1;
        for (int a = 0; a < n; ++a) {
            const int32_t node = m.ELEM[e][a];
            if (parent[node] < 0) parent[node] = node;
            if (first < 0) {
                first = root(node);
                continue;
            }
            // The smaller number becomes the root, so a part's root is its lowest node.
            const int32_t r = root(node);
            if (r < first) {
                parent[first] = r;
                first = r;
            } else if (r > first) {
                parent[r] = first;
            }
        }
    }
    for (std::size_t a = 0; a < nodes; ++a)
        if (parent[a] >= 0) parent[a] = root(static_cast<int32_t>(a));
    return parent;
}

// Whether the 3 x 3 Gram matrix G of a part's restraints has full rank: a
// pivoted Cholesky elimination whose every pivot stays above rounding.
// Restraints that allow a motion give exact zeros there, up to the rounding
// of node coordinates on a line.
bool full_rank(double G[3][3]) {
    const double scale = G[0][0] + G[1][1] + G[2][2];
    if (!(scale > 0)) return false;
    bool used[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        int p = -1;
        for (int i = 0; i < 3; ++i)
            if (!used[i] && (p < 0 || G[i][i] > G[p][p])) p = i;
        if (!(G[p][p] > 1e-12 * scale)) return false;
        used[p] = true;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (!used[i] && !used[j]) G[i][j] -= G[i][p] * G[p][j] / G[p][p];
    }
    return true;
}

} // namespace

int32_t plate_parts(const PlateModel& m, int n) {
    const std::vector<int32_t> part = part_of_nodes(m, n);
    int32_t parts = 0;
    for (std::size_t a = 0; a < part.size(); ++a)
        if (part[a] == static_cast<int32_t>(a)) ++parts;
    return parts;
}

int32_t node_of_part_free_to_move(const PlateModel& m, const std::vector<char>& restrained, int n) {
    const std::vector<int32_t> part = part_of_nodes(m, n);
    const std::size_t nodes = part.size();
    // Each part's box, so that its coordinates enter the rank test as numbers
    // of order 1 about its centre, whatever the units and the place.
    struct Box {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        double G[3][3] = {};
    };
    std::vector<Box> box(nodes);
    for (std::size_t a = 0; a < nodes; ++a) {
        if (part[a] < 0) continue;
        Box& b = box[static_cast<std::size_t>(part[a])];
        const double x = m.NOS[a][0], y = m.NOS[a][1];
        if (part[a] == static_cast<int32_t>(a)) {
            b.x0 = b.x1 = x;
            b.y0 = b.y1 = y;
        }
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
    }
    // The motion's coefficients (a, b', c') of w = a + b' u + c' v, with u, v
    // the coordinates about the box's centre in half its size. A restrained w
    // asks (1, u, v) . (a, b', c') = 0; a restrained rotation about x asks
    // c' = 0, about y b' = 0.
    for (std::size_t a = 0; a < nodes; ++a) {
        if (part[a] < 0) continue;
        Box& b = box[static_cast<std::size_t>(part[a])];
        const double half = std::max(b.x1 - b.x0, b.y1 - b.y0) / 2;
        const double size = half > 0 ? half : 1;
        const double u = (m.NOS[a][0] - (b.x0 + b.x1) / 2) / size;
        const double v = (m.NOS[a][1] - (b.y0 + b.y1) / 2) / size;
        const double rows[3][3] = {{1, u, v}, {0, 0, 1}, {0, 1, 0}};
        for (int c = 0; c < 3; ++c) {
            if (!restrained[3 * a + static_cast<std::size_t>(c)]) continue;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    b.G[i][j] += rows[c][i] * rows[c][j];
        }
    }
    for (std::size_t a = 0; a < nodes; ++a)
        if (part[a] == static_cast<int32_t>(a) && !full_rank(box[a].G))
            return static_cast<int32_t>(a);
    return -1;
}

int64_t loaded_unknown_without_stiffness(const PlateModel& m) {
    const std::size_t unknowns = 3 * static_cast<std::size_t>(m.NNOS > 0 ? m.NNOS : 0);
    const std::size_t entries = static_cast<std::size_t>(m.NNULL > 0 ? m.NNULL : 0);
    std::vector<char> stiff(unknowns, 0);
    for (std::size_t i = 0; i < entries; ++i)
        if (m.KTV[i] != 0) stiff[m.KTL[i]] = 1;
    for (std::size_t d = 0; d < unknowns && d < m.PZ.size(); ++d)
        if (m.PZ[d] != 0 && !stiff[d]) return static_cast<int64_t>(d);
    return -1;
}
