// The program's own linear system solved directly, to judge what a run shows.
//
// A run hands the conjugate-gradient solver the stiffness coordinate list
// (KTL, KTC, KTV, NNULL entries, duplicates summed) and a right-hand side over
// 3 NNOS unknowns (3n w, 3n+1 rotation about x, 3n+2 rotation about y), after
// the supports: a restrained unknown's row and column are zero and its load
// is 0, and the solver leaves it at its start value 1e-20. Here the same list
// and loads are taken from the windows' own steps, factored by a sparse
// Cholesky (Eigen's SimplicialLDLT) with a 1 on each restrained diagonal, and
// the solution goes through the program's own recovery of the nodal results.
// A test then compares the results a run shows with these:
//
//   err_q = max over nodes |q - q*| / max over nodes |q*|
//
// for q in w, Mx, My, Mxy (and for each adjoint row's surface w), which is
// unit-free and says how far the field is off relative to its largest value.
//
// Use (every function takes the forms as the tests create them):
//
//   const direct_solve::PlateSystem sys = direct_solve::capture_plate_system();
//   const direct_solve::DirectSolver solver(sys);
//   const direct_solve::NodalFields exact =
//       direct_solve::recover_fields(Form1->model, Form1->element_nodes(), solver.solve(sys.PZ));
//   builders::RunPlate();
//   const direct_solve::FieldErrors e = direct_solve::field_errors(
//       direct_solve::shown_fields(Form1->results, Form1->model.NNOS), exact);
//   EXPECT_LE(e.worst(), 0.01);
//
// and for an influence surface (node text, cmbVariavelM item; item 0 "média"):
//
//   const direct_solve::PlateSystem s = direct_solve::capture_surface_system("12", 0);
//   const TMatriz rows = direct_solve::surface_rows(direct_solve::DirectSolver(s), s);
//   ... the surface run ...
//   direct_solve::relative_max_error(direct_solve::shown_surface(Form1->results, NNOS),
//                                    direct_solve::chosen_surface(rows, 0));
//   // each row, with the result files on:
//   direct_solve::read_surface_file(influence_file_name(0), NNOS)[W] against rows[W]
//
// The capture builds the list anew, so it serves after a failed run too (which
// releases its list). A test program that includes this header links
// Eigen3::Eigen.
//
// The capture runs the windows' steps in order (material, stiffness list, loads,
// supports) outside a run: the list it builds is the one a run builds, bit for
// bit, and it leaves the model's list and loads filled as a run would. Call it
// before or after a run, never during one.
#pragma once

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fem/analysis.h"
#include "influence/influence.h"
#include "model/condicoescontorno.h"
#include "numerics/Funcoes.h"
#include "results/internal_forces.h"
#include "results/plate_results.h"
#include "view/main.h"

namespace direct_solve {

// The value the solver starts every unknown at, which a restrained one keeps.
inline constexpr double start_value = 1e-20;

// The program's system as a run hands it to the solver, supports imposed.
struct PlateSystem {
    int32_t unknowns = 0; // 3 NNOS
    CoordIndices KTL, KTC;
    CoordValues KTV;
    int32_t NNULL = 0;
    std::vector<char> restrained; // one flag per unknown
    TVetorE PZ;                   // the plate's loads (restrained entries 0)
    // The load rows of an influence-surface run (restrained entries 0), in row
    // order, and the element of each row.
    TMatriz adjoint_rows;
    TVetorI adjoint_elements;
};

namespace detail {

inline void copy_list(PlateSystem& s, const PlateModel& m) {
    s.unknowns = 3 * std::max(m.NNOS, 0);
    s.NNULL = std::max(m.NNULL, 0);
    const std::size_t entries = static_cast<std::size_t>(s.NNULL);
    s.KTL.assign(m.KTL.begin(), m.KTL.begin() + static_cast<std::ptrdiff_t>(entries));
    s.KTC.assign(m.KTC.begin(), m.KTC.begin() + static_cast<std::ptrdiff_t>(entries));
    s.KTV.assign(m.KTV.begin(), m.KTV.begin() + static_cast<std::ptrdiff_t>(entries));
}

// The supports as a run imposes them: flags read from the supports window,
// restrained loads zeroed, restrained rows and columns of the list zeroed.
inline std::vector<char> impose_window_supports(PlateModel& m) {
    std::vector<char> restrained = free_unknowns(m.NNOS);
    Form5->read_supports([&m, &restrained](int32_t node, int component) {
        restrain_unknown(m, restrained, node, component);
    });
    impose_supports(m, restrained);
    return restrained;
}

// Material and stiffness list of the current tables, options and mesh.
inline void build_list(TForm1& f) {
    f.AplicaMaterial(nullptr);
    f.MatrizDeRigidez(nullptr);
}

} // namespace detail

// The plate run's system: the list and PZ after the supports.
inline PlateSystem capture_plate_system(TForm1& f = *Form1) {
    detail::build_list(f);
    f.VetorForcasNodais(nullptr);
    PlateSystem s;
    s.restrained = detail::impose_window_supports(f.model);
    detail::copy_list(s, f.model);
    s.PZ.assign(f.model.PZ.begin(), f.model.PZ.end());
    s.PZ.resize(static_cast<std::size_t>(s.unknowns), 0.0);
    return s;
}

// An influence-surface run's system for the node text and variable (0 Mx, 1 My,
// 2 Qxz, 3 Qyz; the items of cmbVariavelM): the list after the supports and one
// load row per element at the node, restrained entries 0. The window's choice of
// the run to come is put back as it was; the rows are left empty, as a run
// leaves them.
inline PlateSystem capture_surface_system(const std::string& node_text, int variable,
                                          TForm1& f = *Form1) {
    detail::build_list(f);
    const TForm1::InfluenceChoice kept = f.influence_choice;
    f.influence_choice.node_text = node_text;
    f.influence_choice.variable = variable;
    f.VetorForcasNodaisAdjointMethod(nullptr);
    f.influence_choice = kept;
    PlateSystem s;
    s.restrained = detail::impose_window_supports(f.model);
    detail::copy_list(s, f.model);
    const std::size_t unknowns = static_cast<std::size_t>(s.unknowns);
    s.PZ.assign(unknowns, 0.0);
    for (int32_t W = 0; W < f.surface.NRESADJOINT; ++W) {
        TVetorE row = f.surface.PZADJOINT[static_cast<std::size_t>(W)];
        row.resize(unknowns, 0.0);
        for (std::size_t i = 0; i < unknowns; ++i)
            if (s.restrained[i]) row[i] = 0.0;
        s.adjoint_rows.push_back(std::move(row));
    }
    s.adjoint_elements = f.surface.adjoint_elements;
    TMatriz().swap(f.surface.PZADJOINT);
    f.surface.NRESADJOINT = 0;
    return s;
}

// A sparse LDL^T factorisation of the list's matrix, restrained unknowns given
// a 1 on the diagonal. Without flags, an unknown whose row holds no entry other
// than 0 counts as restrained (which is what the supports leave). The solver
// keeps a copy of the list for its refinement steps.
class DirectSolver {
  public:
    DirectSolver(const CoordIndices& KTL, const CoordIndices& KTC, const CoordValues& KTV,
                 int32_t NNULL, int32_t unknowns, std::vector<char> restrained = {})
        : KTL_(KTL.begin(), KTL.begin() + std::ptrdiff_t(std::max(NNULL, 0))),
          KTC_(KTC.begin(), KTC.begin() + std::ptrdiff_t(std::max(NNULL, 0))),
          KTV_(KTV.begin(), KTV.begin() + std::ptrdiff_t(std::max(NNULL, 0))),
          entries_(static_cast<std::size_t>(std::max(NNULL, 0))),
          n_(static_cast<std::size_t>(std::max(unknowns, 0))), restrained_(std::move(restrained)) {
        if (restrained_.size() != n_) {
            restrained_.assign(n_, 1);
            for (std::size_t j = 0; j < entries_; ++j)
                if (KTV_[j] != 0) restrained_[static_cast<std::size_t>(KTL_[j])] = 0;
        }
        std::vector<Eigen::Triplet<double>> triplets;
        triplets.reserve(entries_ + n_);
        for (std::size_t j = 0; j < entries_; ++j)
            if (KTV_[j] != 0) triplets.emplace_back(KTL_[j], KTC_[j], KTV_[j]);
        for (std::size_t i = 0; i < n_; ++i)
            if (restrained_[i]) triplets.emplace_back(int(i), int(i), 1.0);
        const Eigen::Index size = static_cast<Eigen::Index>(n_);
        Eigen::SparseMatrix<double> K(size, size);
        K.setFromTriplets(triplets.begin(), triplets.end()); // duplicates summed
        ldlt_.compute(K);
        ok_ = ldlt_.info() == Eigen::Success && n_ > 0;
        if (ok_) {
            // A positive definite matrix has every pivot above 0. (No relative
            // bound: on the thinnest plates the pivots of bending and of shear
            // lie 1E13 and more apart.)
            const auto D = ldlt_.vectorD();
            ok_ = D.allFinite() && D.minCoeff() > 0;
        }
    }

    explicit DirectSolver(const PlateSystem& s)
        : DirectSolver(s.KTL, s.KTC, s.KTV, s.NNULL, s.unknowns, s.restrained) {}

    // False when the matrix is not positive definite (no unique solution).
    bool ok() const { return ok_; }

    // The solution of K x = y, y's restrained entries taken as 0 and x's given
    // the solver's start value. Two steps of iterative refinement against the
    // list itself (so the solution is that of the very matrix the solver
    // multiplies by); last_correction() tells how much the last one changed.
    TVetorE solve(const TVetorE& y) const {
        TVetorE x(n_, std::numeric_limits<double>::quiet_NaN());
        if (!ok_) return x;
        const Eigen::Index size = static_cast<Eigen::Index>(n_);
        Eigen::VectorXd b(size), r(size);
        for (std::size_t i = 0; i < n_; ++i)
            b[Eigen::Index(i)] = restrained_[i] || i >= y.size() ? 0.0 : y[i];
        Eigen::VectorXd v = ldlt_.solve(b);
        last_correction_ = 1;
        for (int step = 0; step < 2; ++step) {
            r = b;
            for (std::size_t j = 0; j < entries_; ++j)
                r[KTL_[j]] -= KTV_[j] * v[KTC_[j]];
            for (std::size_t i = 0; i < n_; ++i)
                if (restrained_[i]) r[Eigen::Index(i)] = 0;
            const Eigen::VectorXd dv = ldlt_.solve(r);
            v += dv;
            const double largest = v.cwiseAbs().maxCoeff();
            last_correction_ = largest > 0 ? dv.cwiseAbs().maxCoeff() / largest : 0;
        }
        for (std::size_t i = 0; i < n_; ++i)
            x[i] = restrained_[i] ? start_value : v[Eigen::Index(i)];
        return x;
    }

    // max |dx| / max |x| of the last refinement step of the last solve: an
    // estimate of the direct solution's own relative error.
    double last_correction() const { return last_correction_; }

    const std::vector<char>& restrained() const { return restrained_; }

  private:
    std::vector<int32_t> KTL_, KTC_;
    std::vector<double> KTV_;
    std::size_t entries_, n_;
    std::vector<char> restrained_;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt_;
    bool ok_ = false;
    mutable double last_correction_ = 0;
};

// The nodal fields that the results view shows: w and the averaged moments.
struct NodalFields {
    TVetorE w, Mx, My, Mxy;
};

// What a plate run shows: its DZ and VMT.
inline NodalFields shown_fields(const PlateResults& r, int32_t NNOS) {
    NodalFields f;
    const std::size_t nodes = static_cast<std::size_t>(std::max(NNOS, 0));
    if (r.DZ.size() < nodes || r.VMT.size() < 3 * nodes) return f;
    f.w.assign(r.DZ.begin(), r.DZ.begin() + static_cast<std::ptrdiff_t>(nodes));
    for (std::size_t a = 0; a < nodes; ++a) {
        f.Mx.push_back(r.VMT[3 * a]);
        f.My.push_back(r.VMT[3 * a + 1]);
        f.Mxy.push_back(r.VMT[3 * a + 2]);
    }
    return f;
}

// The program's own recovery from a solution RES (3 NNOS): nodal unknowns,
// the element loop of internal forces and their nodal averages, as a plate run
// does it. The model must hold the run's mesh, E, NI, H and KAPPA; n is the
// element order (4 or 8).
inline NodalFields recover_fields(const PlateModel& m, int n, const TVetorE& RES) {
    PlateResults r;
    r.RES = RES;
    size_nodal_results(r, m.NNOS);
    nodal_unknowns(r, m.NNOS);
    NodalCounts counts;
    prepare_sign_lists(r, counts, m.NNOS);
    element_internal_forces(r, counts, m, n, nullptr, nullptr);
    average_nodal_results(r, counts, m.NNOS);
    return shown_fields(r, m.NNOS);
}

// max |q - q*| / max |q*| over the nodes; infinity when the sizes differ or a
// value is not finite; 0 when both are 0 everywhere.
inline double relative_max_error(const TVetorE& q, const TVetorE& exact) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (q.size() != exact.size()) return inf;
    double diff = 0, size = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (!std::isfinite(q[i]) || !std::isfinite(exact[i])) return inf;
        diff = std::max(diff, std::fabs(q[i] - exact[i]));
        size = std::max(size, std::fabs(exact[i]));
    }
    if (diff == 0) return 0;
    return size > 0 ? diff / size : inf;
}

struct FieldErrors {
    double w = 0, Mx = 0, My = 0, Mxy = 0;
    double moments() const { return std::max({Mx, My, Mxy}); }
    double worst() const { return std::max(w, moments()); }
};

inline FieldErrors field_errors(const NodalFields& shown, const NodalFields& exact) {
    return {relative_max_error(shown.w, exact.w), relative_max_error(shown.Mx, exact.Mx),
            relative_max_error(shown.My, exact.My), relative_max_error(shown.Mxy, exact.Mxy)};
}

// ------------------------------------------------------------------ surfaces

// The w entries (one per node) of each adjoint row's direct solution.
inline TMatriz surface_rows(const DirectSolver& solver, const PlateSystem& s) {
    TMatriz out;
    for (const TVetorE& row : s.adjoint_rows) {
        const TVetorE x = solver.solve(row);
        TVetorE w(x.size() / 3);
        for (std::size_t a = 0; a < w.size(); ++a)
            w[a] = x[3 * a];
        out.push_back(std::move(w));
    }
    return out;
}

// The surface of item k of cmbElemento as the run chooses it: k >= 1 row k - 1,
// k = 0 the mean of the rows (each divided by the count, summed in row order).
inline TVetorE chosen_surface(const TMatriz& rows, int k) {
    if (rows.empty()) return {};
    if (k >= 1 && static_cast<std::size_t>(k) <= rows.size())
        return rows[static_cast<std::size_t>(k - 1)];
    const double count = static_cast<double>(rows.size());
    TVetorE mean(rows[0].size(), 0.0);
    for (std::size_t a = 0; a < mean.size(); ++a)
        for (const TVetorE& row : rows)
            mean[a] += row[a] / count;
    return mean;
}

// The surface a run shows: the w entries of RES (empty when there is none).
inline TVetorE shown_surface(const PlateResults& r, int32_t NNOS) {
    const std::size_t nodes = static_cast<std::size_t>(std::max(NNOS, 0));
    if (r.RES.size() != 3 * nodes) return {};
    TVetorE w(nodes);
    for (std::size_t a = 0; a < nodes; ++a)
        w[a] = r.RES[3 * a];
    return w;
}

// Each row's surface as the run wrote it to its file (the result files on):
// after the header, per node its number, one value per row and their mean.
// Returns the rows (the mean dropped); empty when the file cannot be read.
inline TMatriz read_surface_file(const std::string& path, int32_t NNOS) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    TMatriz columns;
    for (int32_t n = 0; n < NNOS; ++n) {
        if (!std::getline(in, line)) return {};
        std::istringstream fields(line);
        long node = -1;
        fields >> node;
        std::vector<double> values;
        for (std::string word; fields >> word;)
            values.push_back(std::strtod(word.c_str(), nullptr));
        if (node != n || values.size() < 2) return {};
        values.pop_back(); // the mean
        if (columns.empty()) columns.assign(values.size(), TVetorE(static_cast<std::size_t>(NNOS)));
        if (values.size() != columns.size()) return {};
        for (std::size_t W = 0; W < values.size(); ++W)
            columns[W][static_cast<std::size_t>(n)] = values[W];
    }
    return columns;
}

} // namespace direct_solve
