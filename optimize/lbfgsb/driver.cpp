/*
 * Does the coordinate-wise arithmetic that keeps an iterate inside its box: clipping a start,
 * measuring how far a descent step can move, and limiting the step along a direction.
 */
#include "optimize/lbfgsb/driver.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::opt::lbfgsb {

ProjectedStart projected_start(const Problem& problem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::size_t n = problem.x0.size();
    ProjectedStart out;
    if (problem.bounds) {
        out.lower = problem.bounds->lower;
        out.upper = problem.bounds->upper;
    } else {
        out.lower.assign(n, -inf);
        out.upper.assign(n, inf);
    }
    out.x.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.x[i] = std::min(std::max(problem.x0[i], out.lower[i]), out.upper[i]);
    return out;
}

double projected_norm(std::span<const double> x, std::span<const double> g, const Box& box) noexcept {
    double largest = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Descent moves against g, so a positive entry is held by the lower bound and the others
        // by the upper. With x = 1, lower = 0 and g = 3 the component counts 1, not 3.
        const double room = g[i] > 0.0 ? std::max(x[i] - box.lower[i], 0.0) : std::max(box.upper[i] - x[i], 0.0);
        largest = std::max(largest, std::min(std::fabs(g[i]), room));
    }
    return largest;
}

StepLimit largest_step(std::span<const double> x, std::span<const double> d, const Box& box) noexcept {
    StepLimit limit{1e10, false};
    for (std::size_t i = 0; i < x.size(); ++i) {
        double ratio = std::numeric_limits<double>::infinity();
        if (d[i] > 0.0) ratio = (box.upper[i] - x[i]) / d[i];
        else if (d[i] < 0.0) ratio = (box.lower[i] - x[i]) / d[i];
        else continue;
        // An infinite bound gives an infinite ratio and leaves the 1e10 cap in place.
        if (std::isfinite(ratio) && ratio <= limit.largest) {
            limit.largest = ratio;
            limit.bound_limited = true;
        }
    }
    return limit;
}

}  // namespace orvane::opt::lbfgsb
