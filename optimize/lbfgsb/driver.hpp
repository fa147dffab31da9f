// The box arithmetic of the L-BFGS-B driver.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "optimize/lbfgsb/geometry.hpp"
#include "optimize/problem.hpp"

namespace orvane::opt::lbfgsb {

// The box of a run (all -inf / +inf without bounds) and x0 clipped into it.
struct ProjectedStart {
    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<double> x;
};
[[nodiscard]] ProjectedStart projected_start(const Problem& problem);

// The largest absolute component of P(x - g) - x: how far a steepest-descent
// step moves before the box stops it (0 for an empty vector).
[[nodiscard]] double projected_norm(std::span<const double> x, std::span<const double> g, const Box& box) noexcept;

// The largest step along d that stays in the box, capped at 1e10, and whether
// a finite bound set it.
struct StepLimit {
    double largest;
    bool bound_limited;
};
[[nodiscard]] StepLimit largest_step(std::span<const double> x, std::span<const double> d, const Box& box) noexcept;

}  // namespace orvane::opt::lbfgsb
