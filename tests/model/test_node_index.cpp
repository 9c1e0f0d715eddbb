// The node search of the mesh generator against the plain scan it stands
// for, on point sets that defeat a uniform grid: coordinates out to the end of
// the doubles, around the size where cell numbers stop being exact, tolerances
// of very different sizes, and many coincident points. The search must find
// the scan's node and compare each query with a few nodes only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/node_index.h"

namespace {

struct Query {
    double x, y, tx, ty;
};

int32_t Scan(const TMatriz& nodes, const Query& q) {
    for (size_t z = 0; z < nodes.size(); ++z)
        if (std::fabs(q.x - nodes[z][0]) < q.tx && std::fabs(q.y - nodes[z][1]) < q.ty)
            return int32_t(z);
    return -1;
}

// Points taken as the mesh generator takes them: a point that no earlier node
// matches becomes a node. Then every point is looked up again with the
// second tolerance, as the element pass does.
struct Case {
    std::string name;
    std::vector<Query> points;
    double lookup = 2; // the lookup tolerance, in units of each point's own
};

uint32_t g_seed = 7;
double Uniform(double lo, double hi) {
    g_seed = g_seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * double(g_seed >> 8) / double(1u << 24);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // A slab side at 1E308 beside one at 150: columns of equal x, y spread
    // over the whole range of doubles.
    Case far{"far", {}};
    for (int k = 0; k <= 10; ++k)
        for (int j = 0; j <= 1000; ++j)
            far.points.push_back(
                {50.0 * k, 1e308 * (k / 10.0) * (1 - j / 1000.0) + 0.15 * j, 0.05, 0.0375});
    cases.push_back(far);
    // Both signs, every binade: doubles spaced by their own ulps, and their
    // neighbours, with tolerances around those spacings.
    Case binades{"binades", {}};
    for (int e = -1070; e <= 1020; e += 7)
        for (double sign : {-1.0, 1.0}) {
            const double v = sign * std::ldexp(1.0, e);
            const double up = std::nextafter(v, 2 * v), down = std::nextafter(v, 0.0);
            for (double x : {v, up, down, std::nextafter(up, 2 * v)})
                binades.points.push_back({x, -x, std::fabs(up - v) * Uniform(0.3, 3),
                                          std::fabs(up - v) * Uniform(0.3, 3)});
        }
    cases.push_back(binades);
    // Around 2^54 cells of side 2 (tolerance 0.25 to 0.5), where cell
    // numbers turn into the coordinates themselves.
    Case edge{"edge", {}};
    for (int i = -300; i <= 300; ++i) {
        const double v = std::ldexp(1.0, 55) + 4.0 * i;
        edge.points.push_back({v, -v, Uniform(0.26, 8), Uniform(0.26, 8)});
        edge.points.push_back({std::nextafter(v, 0.0), v, 4.5, 0.3});
    }
    cases.push_back(edge);
    // Overlapping grids of very different fineness over one square, each
    // with its tolerance at a quarter of its spacing, coarse over fine and
    // fine over coarse, then grid points again (they merge).
    Case mixed{"mixed", {}};
    const auto grid = [&mixed](int n, double shift) {
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k)
                mixed.points.push_back(
                    {k / double(n) + shift, j / double(n) - shift, 0.25 / n, 0.25 / n});
    };
    grid(4, 0.001);
    grid(100, 0);
    grid(5, 0.0013);
    grid(20, 0.0007);
    for (int i = 0; i < 5000; ++i)
        mixed.points.push_back(mixed.points[size_t(Uniform(0, double(mixed.points.size())))]);
    cases.push_back(mixed);
    return cases;
}

TEST(NodeIndex, FindsThePlainScansNodeWithAFewComparisonsPerQuery) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TMatriz nodes;
        NodeIndex index(nodes);
        std::vector<Query> queries;
        for (const Query& p : c.points) {
            const int32_t z = index.Find(p.x, p.y, p.tx, p.ty);
            ASSERT_EQ(z, Scan(nodes, p)) << p.x << " " << p.y;
            if (z < 0) nodes.push_back({p.x, p.y});
            queries.push_back({p.x, p.y, c.lookup * p.tx, c.lookup * p.ty});
        }
        for (const Query& q : queries)
            ASSERT_EQ(index.Find(q.x, q.y, q.tx, q.ty), Scan(nodes, q)) << q.x << " " << q.y;
        const double per_query = double(index.Visits()) / double(2 * c.points.size());
        EXPECT_LT(per_query, 16) << nodes.size() << " nodes";
    }
}

TEST(NodeIndex, EmptyOrNonFiniteBoxesAndPointsMatchNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMatriz nodes = {{0, 0}, {inf, 0}, {nan, 1}, {1, 1}};
    NodeIndex index(nodes);
    EXPECT_EQ(index.Find(0, 0, 0.5, 0.5), 0);
    EXPECT_EQ(index.Find(1, 1, 0.5, 0.5), 3);
    EXPECT_EQ(index.Find(0, 0, 0, 0.5), -1);
    EXPECT_EQ(index.Find(0, 0, nan, 0.5), -1);
    EXPECT_EQ(index.Find(inf, 0, 0.5, 0.5), -1);
    EXPECT_EQ(index.Find(nan, 1, 0.5, 0.5), -1);
    EXPECT_EQ(index.Find(0.9, 0.9, inf, inf), 0); // no cell is that wide: the scan
}

} // namespace
