// Least squares under linear inequality constraints (LSI, through the
// least-distance problem and NNLS) and under equality and inequality
// constraints (LSEI, reduced to LSI in the null space of the equalities);
// Lawson and Hanson, ch. 20 and 23, and Kraft's SLSQP report (1988).
#pragma once

#include <span>
#include <vector>

#include "optimize/lsq/householder.hpp"
#include "optimize/lsq/result.hpp"

namespace orvane::opt::lsq {

struct Lsq {
    std::vector<double> x;
    // One per constraint row: the equality rows first (lsei), then the
    // inequality rows, each in their given order. They satisfy
    // E'(E x - f) = C' (equality multipliers) + G' (inequality multipliers),
    // the inequality multipliers being non-negative.
    std::vector<double> multipliers;
    double residual = 0.0;  // norm of E x - f
};

// Minimises the norm of E x - f subject to G x >= h row by row. E must have
// full column rank (else RankDeficient); inconsistent rows give Incompatible.
[[nodiscard]] LsqResult<Lsq> lsi(const LsqMatrix& e, std::span<const double> f, const LsqMatrix& g,
                                 std::span<const double> h);

// Minimises the norm of E x - f subject to C x = d and G x >= h. C must have
// full row rank (else RankDeficient); failures of the reduced lsi pass through.
[[nodiscard]] LsqResult<Lsq> lsei(const LsqMatrix& c, std::span<const double> d, const LsqMatrix& e,
                                  std::span<const double> f, const LsqMatrix& g, std::span<const double> h);

}  // namespace orvane::opt::lsq
