// The interfaces shared by the statistics accumulators, as concepts: code that
// accumulates samples (Monte Carlo models, sequence statistics) is written
// against these, not against one accumulator.
#pragma once

#include <concepts>
#include <cstddef>

#include "core/types.hpp"

namespace orvane {

// Weighted observations in, moments out.
template <class S>
concept Statistics = requires(S s, const S cs, Real x) {
    s.add_weighted(x, x);
    { cs.weight_sum() } -> std::convertible_to<Real>;
    { cs.samples() } -> std::convertible_to<std::size_t>;
    { cs.variance() } -> std::convertible_to<Real>;
    { cs.error_estimate() } -> std::convertible_to<Real>;
    { cs.skewness() } -> std::convertible_to<Real>;
    { cs.kurtosis() } -> std::convertible_to<Real>;
    { cs.min() } -> std::convertible_to<Real>;
    { cs.max() } -> std::convertible_to<Real>;
    s.reset();
};

template <class S>
concept MeanStdDev = requires(const S cs) {
    { cs.mean() } -> std::convertible_to<Real>;
    { cs.standard_deviation() } -> std::convertible_to<Real>;
};

// Percentiles may reorder the stored samples, so they need a mutable object.
template <class S>
concept EmpiricalStatistics = requires(S s, Real p) {
    { s.percentile(p) } -> std::convertible_to<Real>;
    { s.top_percentile(p) } -> std::convertible_to<Real>;
};

}  // namespace orvane
