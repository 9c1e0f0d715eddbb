// Elements and small dense linear algebra shared by the kernel tests.
#pragma once

#include "fem/kernel/element.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One element: its order and node coordinates in local node order.
struct Element {
    std::string name;
    int n;
    TVetorE x, y;
    // Whether a constant-curvature state (quadratic w, linear rotations)
    // strains the element without shear. True for MITC4 on any shape, whose
    // tied mid-side strains are exact for it; for the serendipity element only
    // on a parallelogram with straight sides, since on other shapes its
    // interpolation lacks the xi^2 eta^2 term that a quadratic w needs.
    bool constant_moment_exact = true;
};

// Corners as given; for n = 8 the mid-side nodes at the side midpoints,
// then moved by the offsets (dx, dy) per mid-side node (curved sides).
inline Element make_element(std::string name, int n, std::vector<std::pair<double, double>> corners,
                            std::vector<std::pair<double, double>> mid_offsets = {}) {
    Element e{std::move(name), n, {}, {}, true};
    for (auto [cx, cy] : corners) {
        e.x.push_back(cx);
        e.y.push_back(cy);
    }
    if (n == quadratic_nodes) {
        const double skew = (e.x[2] - e.x[3]) - (e.x[1] - e.x[0]);
        const double skew_y = (e.y[2] - e.y[3]) - (e.y[1] - e.y[0]);
        e.constant_moment_exact =
            std::fabs(skew) + std::fabs(skew_y) < 1e-12 && mid_offsets.empty();
        for (int s = 0; s < 4; ++s) {
            const int a = s, b = (s + 1) % 4;
            double dx = 0, dy = 0;
            if (!mid_offsets.empty()) std::tie(dx, dy) = mid_offsets[s];
            e.x.push_back(0.5 * (e.x[a] + e.x[b]) + dx);
            e.y.push_back(0.5 * (e.y[a] + e.y[b]) + dy);
        }
    }
    return e;
}

// A general convex quadrilateral with no two sides parallel.
inline std::vector<std::pair<double, double>> distorted_corners() {
    return {{0, 0}, {2, 0.2}, {2.3, 1.9}, {-0.1, 1.5}};
}

inline std::vector<Element> sample_elements() {
    return {
        make_element("linear square", linear_nodes, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}),
        make_element("linear distorted", linear_nodes, distorted_corners()),
        make_element("quadratic skewed", quadratic_nodes,
                     {{0, 0}, {1.6, 0.3}, {2.1, 1.4}, {0.5, 1.1}}),
        make_element("quadratic distorted", quadratic_nodes, distorted_corners()),
        make_element("quadratic curved", quadratic_nodes, distorted_corners(),
                     {{0.05, -0.12}, {0.1, 0.05}, {-0.08, 0.1}, {-0.1, -0.04}}),
    };
}

inline Element element_named(const std::string& name) {
    for (const Element& e : sample_elements())
        if (e.name == name) return e;
    return {};
}

// The same element numbered clockwise: local corners 0, 3, 2, 1 and mid-side
// nodes 7, 6, 5, 4 of the counter-clockwise numbering. The point (xi, eta) of
// the clockwise element is the point (eta, xi) of the original.
inline std::vector<int> clockwise_order(int n) {
    if (n == quadratic_nodes) return {0, 3, 2, 1, 7, 6, 5, 4};
    return {0, 3, 2, 1};
}

inline Element renumbered(const Element& e, const std::vector<int>& order) {
    Element r{e.name + " renumbered", e.n, {}, {}, e.constant_moment_exact};
    for (int a : order) {
        r.x.push_back(e.x[a]);
        r.y.push_back(e.y[a]);
    }
    return r;
}

// Nodal vector (w, theta_x, theta_y per node) of a field given at (x, y).
using Field = std::function<void(double x, double y, double& w, double& thx, double& thy)>;

inline TVetorE nodal_vector(const Element& e, const Field& f) {
    TVetorE v(3 * e.n, 0.0);
    for (int a = 0; a < e.n; ++a)
        f(e.x[a], e.y[a], v[3 * a], v[3 * a + 1], v[3 * a + 2]);
    return v;
}

// Thin-plate field w = (A x^2 + B y^2)/2 + Cxy x y with the rotations of zero
// transverse shear (theta_x = dw/dy, theta_y = -dw/dx): curvatures
// (A, B, 2 Cxy) everywhere.
inline Field constant_curvature(double A, double B, double Cxy) {
    return [=](double x, double y, double& w, double& thx, double& thy) {
        w = 0.5 * (A * x * x + B * y * y) + Cxy * x * y;
        thx = B * y + Cxy * x;
        thy = -(A * x + Cxy * y);
    };
}

inline double max_abs(const TMatriz& M) {
    double m = 0;
    for (const auto& row : M)
        for (double v : row)
            m = std::max(m, std::fabs(v));
    return m;
}

inline TVetorE mat_vec(const TMatriz& M, const TVetorE& v) {
    TVetorE r(M.size(), 0.0);
    for (std::size_t i = 0; i < M.size(); ++i)
        for (std::size_t j = 0; j < v.size(); ++j)
            r[i] += M[i][j] * v[j];
    return r;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations.
inline std::vector<double> symmetric_eigenvalues(TMatriz A) {
    const int n = static_cast<int>(A.size());
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q)
                off += A[p][q] * A[p][q];
        if (off < 1e-30 * (max_abs(A) * max_abs(A) + 1e-300)) break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                if (A[p][q] == 0) continue;
                const double theta = (A[q][q] - A[p][p]) / (2 * A[p][q]);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double akp = A[k][p], akq = A[k][q];
                    A[k][p] = c * akp - s * akq;
                    A[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = A[p][k], aqk = A[q][k];
                    A[p][k] = c * apk - s * aqk;
                    A[q][k] = s * apk + c * aqk;
                }
            }
        }
    }
    std::vector<double> ev(n);
    for (int i = 0; i < n; ++i)
        ev[i] = A[i][i];
    std::sort(ev.begin(), ev.end());
    return ev;
}

// Solves A x = b by Gaussian elimination with partial pivoting.
inline TVetorE dense_solve(TMatriz A, TVetorE b) {
    const int n = static_cast<int>(b.size());
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
        std::swap(A[k], A[p]);
        std::swap(b[k], b[p]);
        for (int i = k + 1; i < n; ++i) {
            const double f = A[i][k] / A[k][k];
            for (int j = k; j < n; ++j)
                A[i][j] -= f * A[k][j];
            b[i] -= f * b[k];
        }
    }
    TVetorE x(n, 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < n; ++j)
            s -= A[i][j] * x[j];
        x[i] = s / A[i][i];
    }
    return x;
}

} // namespace fixtures
