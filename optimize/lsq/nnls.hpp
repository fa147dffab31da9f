// Non-negative least squares by the active-set algorithm of Lawson and
// Hanson (Solving Least Squares Problems, ch. 23).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "optimize/lsq/householder.hpp"
#include "optimize/lsq/result.hpp"

namespace orvane::opt::lsq {

struct NnlsSolution {
    std::vector<double> x;       // n entries, all non-negative
    double residual = 0.0;       // norm of b - A x
    std::size_t iterations = 0;  // accepted entering columns
};

struct PassiveSolution {
    std::vector<double> z;  // n entries, 0 outside the passive set
    bool full_rank = false; // the passive columns have full column rank
};

// The least-squares solution over the passive columns of A only, factored
// afresh at every call.
[[nodiscard]] PassiveSolution solve_passive(const LsqMatrix& a, std::span<const double> b,
                                            const std::vector<bool>& passive);

// Minimises the norm of A x - b subject to x >= 0. Fails with IterationLimit
// when more than 3n columns enter the passive set.
[[nodiscard]] LsqResult<NnlsSolution> nnls(const LsqMatrix& a, std::span<const double> b);

}  // namespace orvane::opt::lsq
