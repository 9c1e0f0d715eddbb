// Point location and interpolation of a nodal field at a point of the deck.
//
// The field is fitted, element by element, by a polynomial in the global
// coordinates through the element's nodal values: x y, x, y, 1 for the 4-node
// element, x^2 y, x y^2, x^2, y^2, x y, x, y, 1 for the 8-node element. The
// fit takes the nodal value at every node of the element. Both sets of
// monomials are closed under shifts and scalings of x and y, so the fit is made
// in coordinates centred on the element and scaled by its size: the same
// polynomial, without the rounding of large coordinates (an element at 1000 m
// would fit x^2 y ~ 1e9 against 1).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "fem/kernel/element.h"
#include "influence/influence.h"

int sign_of(double v) {
    if (v < 0) return -1;
    if (v > 0) return 1;
    return 0;
}

bool point_in_element(const TMatriz& NOS, const TVetorI& nodes, double x, double y) {
    if (nodes.size() < 4 || std::isnan(x) || std::isnan(y)) return false;
    double px[4], py[4];
    for (int a = 0; a < 4; ++a) {
        const int32_t node = nodes[a];
        if (node < 0 || static_cast<std::size_t>(node) >= NOS.size() || NOS[node].size() < 2)
            return false;
        px[a] = NOS[node][0];
        py[a] = NOS[node][1];
    }
    // On a side: collinear with it within the rounding of the cross product,
    // and within the side's bounding box.
    for (int a = 0; a < 4; ++a) {
        const int b = (a + 1) % 4;
        const double dx = px[b] - px[a], dy = py[b] - py[a];
        const double rx = x - px[a], ry = y - py[a];
        const double cross = dx * ry - dy * rx;
        const double rounding = 8 * DBL_EPSILON * (std::fabs(dx * ry) + std::fabs(dy * rx));
        if (std::fabs(cross) <= rounding && x >= std::min(px[a], px[b]) &&
            x <= std::max(px[a], px[b]) && y >= std::min(py[a], py[b]) &&
            y <= std::max(py[a], py[b]))
            return true;
    }
    // Inside: an odd number of sides crossed by the ray from the point towards +x.
    bool inside = false;
    for (int a = 0; a < 4; ++a) {
        const int b = (a + 1) % 4;
        if ((py[a] > y) != (py[b] > y)) {
            const double at = px[a] + (y - py[a]) * (px[b] - px[a]) / (py[b] - py[a]);
            if (x < at) inside = !inside;
        }
    }
    return inside;
}

namespace {

// The element map and its derivatives at (xi, eta) from the geometry
// coefficients over 1, xi, eta, xi eta, xi^2, eta^2, xi^2 eta, xi eta^2.
void map_point(const TVetorE& c, int n, double xi, double eta, double& v, double& d_xi,
               double& d_eta) {
    v = c[0] + c[1] * xi + c[2] * eta + c[3] * xi * eta;
    d_xi = c[1] + c[3] * eta;
    d_eta = c[2] + c[3] * xi;
    if (n == quadratic_nodes) {
        v += c[4] * xi * xi + c[5] * eta * eta + c[6] * xi * xi * eta + c[7] * xi * eta * eta;
        d_xi += 2 * c[4] * xi + 2 * c[6] * xi * eta + c[7] * eta * eta;
        d_eta += 2 * c[5] * eta + c[6] * xi * xi + 2 * c[7] * xi * eta;
    }
}

} // namespace

void natural_coordinates(double& CSI, double& ETA, const TVetorE& COORDX, const TVetorE& COORDY,
                         int n, double x, double y) {
    TVetorE COEFX, COEFY;
    element_coefficients(COEFX, COEFY, COORDX, COORDY, n);
    double xi = 0, eta = 0;
    for (int iteration = 0; iteration < 50; ++iteration) {
        double X, X_xi, X_eta, Y, Y_xi, Y_eta;
        map_point(COEFX, n, xi, eta, X, X_xi, X_eta);
        map_point(COEFY, n, xi, eta, Y, Y_xi, Y_eta);
        const double det = X_xi * Y_eta - X_eta * Y_xi;
        if (det == 0 || !std::isfinite(det)) break;
        const double fx = X - x, fy = Y - y;
        const double step_xi = (Y_eta * fx - X_eta * fy) / det;
        const double step_eta = (X_xi * fy - Y_xi * fx) / det;
        if (!std::isfinite(step_xi) || !std::isfinite(step_eta)) break;
        // Kept near the element so that a curved map cannot send it away.
        xi = std::clamp(xi - step_xi, -2.0, 2.0);
        eta = std::clamp(eta - step_eta, -2.0, 2.0);
        if (std::fabs(step_xi) + std::fabs(step_eta) < 1e-15) break;
    }
    CSI = std::clamp(xi, -1.0, 1.0);
    ETA = std::clamp(eta, -1.0, 1.0);
}

int32_t element_at(const PlateModel& m, double x, double y) {
    int32_t result = -1;
    const int32_t count = std::min<int32_t>(m.NELEM, int32_t(m.ELEM.size()));
    for (int32_t e = 0; e < count; ++e)
        if (point_in_element(m.NOS, m.ELEM[e], x, y)) result = e;
    return result;
}

double field_value(const PlateModel& m, int n, int32_t e, double x, double y,
                   const TVetorE& LISTAGEM, bool& singular) {
    if (n != linear_nodes && n != quadratic_nodes) return 0;
    if (e < 0 || e >= int32_t(m.ELEM.size())) return 0;
    const TMatriz& NOS = m.NOS;
    const TVetorI& nodes = m.ELEM[e];
    if (nodes.size() < static_cast<std::size_t>(n)) return 0;
    for (int j = 0; j < n; ++j)
        if (nodes[j] < 0 || static_cast<std::size_t>(nodes[j]) >= LISTAGEM.size() ||
            static_cast<std::size_t>(nodes[j]) >= NOS.size())
            return 0;
    // Centre and half size of the element's corners.
    double xmin = NOS[nodes[0]][0], xmax = xmin, ymin = NOS[nodes[0]][1], ymax = ymin;
    for (int j = 1; j < 4; ++j) {
        xmin = std::min(xmin, NOS[nodes[j]][0]);
        xmax = std::max(xmax, NOS[nodes[j]][0]);
        ymin = std::min(ymin, NOS[nodes[j]][1]);
        ymax = std::max(ymax, NOS[nodes[j]][1]);
    }
    const double xc = (xmin + xmax) / 2, yc = (ymin + ymax) / 2;
    double size = std::max(xmax - xmin, ymax - ymin) / 2;
    if (!(size > 0) || !std::isfinite(size)) size = 1;
    TMatriz MA(static_cast<std::size_t>(n), TVetorE(static_cast<std::size_t>(n)));
    MATRIZ_COL_EQUC(MA, n, n, n - 1, 1);
    TVetorE rhs(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double xj = (NOS[nodes[j]][0] - xc) / size, yj = (NOS[nodes[j]][1] - yc) / size;
        if (n == linear_nodes) {
            MA[j][0] = xj * yj;
            MA[j][1] = xj;
            MA[j][2] = yj;
        } else {
            MA[j][0] = xj * xj * yj;
            MA[j][1] = xj * yj * yj;
            MA[j][2] = xj * xj;
            MA[j][3] = yj * yj;
            MA[j][4] = xj * yj;
            MA[j][5] = xj;
            MA[j][6] = yj;
        }
        rhs[j] = LISTAGEM[nodes[j]];
    }
    if (!INVERSA(MA, n)) {
        singular = true;
        TVetorE COORDX, COORDY, N;
        element_coordinates(COORDX, COORDY, NOS, nodes, n);
        double CSI = 0, ETA = 0;
        natural_coordinates(CSI, ETA, COORDX, COORDY, n, x, y);
        shape_functions(N, n, CSI, ETA);
        double v = 0;
        for (int j = 0; j < n; ++j)
            v += N[j] * rhs[j];
        return v;
    }
    TVetorE c(static_cast<std::size_t>(n));
    MULTV(c, MA, rhs, n, n);
    const double u = (x - xc) / size, v = (y - yc) / size;
    if (n == linear_nodes) return c[0] * u * v + c[1] * u + c[2] * v + c[3];
    return c[0] * u * u * v + c[1] * u * v * v + c[2] * u * u + c[3] * v * v + c[4] * u * v +
           c[5] * u + c[6] * v + c[7];
}
