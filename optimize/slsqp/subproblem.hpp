// The quadratic subproblem of an SLSQP iteration, posed as a constrained
// least-squares problem (Kraft 1988): the direction d minimising
// 1/2 d'Bd + g.d under the linearised constraints and the step bounds, and,
// when those are inconsistent, the relaxed problem with one more variable.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "optimize/lsq/householder.hpp"
#include "optimize/objective.hpp"

namespace orvane::opt::slsqp {

// Constraint rows of width reals each, one after another: a row r with
// right-hand side h stands for r . z >= h (or = h for equality rows).
struct Rows {
    std::vector<double> data;
    std::vector<double> rhs;
    std::size_t width = 0;

    explicit Rows(std::size_t w) : width(w) {}

    [[nodiscard]] std::size_t count() const noexcept { return rhs.size(); }
    // Appends a zero row with right-hand side h and returns it for filling.
    std::span<double> push(double h);
    // For each coordinate i, e_i >= lo_i when lo_i is finite, then
    // -e_i >= -up_i when up_i is finite (full width, zero elsewhere).
    void push_bounds(std::span<const double> lo, std::span<const double> up);
    // The rows as a matrix (the rows are moved out).
    [[nodiscard]] lsq::LsqMatrix take_matrix();
};

struct SubproblemSolution {
    std::vector<double> d;            // n reals, the search direction
    std::vector<double> multipliers;  // m reals, in component order
    double relaxation = 0.0;          // in [0, 1]; 0 without relaxation
};

namespace subproblem {

// The linearisation at the current point: objective gradient g (n), the m
// constraint values c with their kinds, the jacobian A (m x n, row by row)
// and the step bounds lo and up (n each, infinities allowed).
struct Input {
    std::span<const double> g;
    std::span<const double> c;
    std::span<const double> a;
    std::span<const ConstraintKind> kinds;
    std::span<const double> lo;
    std::span<const double> up;
};

// l is the Cholesky factor of B (n x n, row by row). Multipliers follow the
// convention B d + g = sum of multiplier * row, so an inequality multiplier is
// non-negative. Nothing when even the relaxed problem cannot be solved.
[[nodiscard]] std::optional<SubproblemSolution> solve(std::span<const double> l, const Input& in);

}  // namespace subproblem

}  // namespace orvane::opt::slsqp
