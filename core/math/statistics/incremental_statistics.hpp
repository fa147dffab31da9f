// IncrementalStatistics: running weighted central moments, extremes and
// downside sums updated one observation at a time, in fixed memory. A plain
// value: copying it copies the whole state without allocating.
#pragma once

#include <cstdint>

#include "core/math/statistics/statistics_concepts.hpp"
#include "core/types.hpp"

namespace orvane {

class IncrementalStatistics {
public:
    // Refuses a NaN value and a weight that is not >= 0 (NaN included).
    void add_weighted(Real value, Real weight);
    void reset() noexcept { *this = IncrementalStatistics(); }

    [[nodiscard]] std::uint64_t samples() const noexcept { return n_; }
    [[nodiscard]] Real weight_sum() const noexcept { return w_; }
    [[nodiscard]] std::uint64_t downside_samples() const noexcept { return downside_n_; }
    [[nodiscard]] Real downside_weight_sum() const noexcept { return downside_w_; }

    [[nodiscard]] Real mean() const;
    [[nodiscard]] Real variance() const;
    [[nodiscard]] Real standard_deviation() const;
    [[nodiscard]] Real error_estimate() const;
    [[nodiscard]] Real skewness() const;
    // Excess kurtosis.
    [[nodiscard]] Real kurtosis() const;
    [[nodiscard]] Real min() const;
    [[nodiscard]] Real max() const;
    // Count-corrected second moment about 0 of the negative observations.
    [[nodiscard]] Real downside_variance() const;
    [[nodiscard]] Real downside_deviation() const;

    // Every running value finite: an update can overflow the higher moments
    // long before the observations themselves are out of range.
    [[nodiscard]] bool has_finite_state() const noexcept;

private:
    std::uint64_t n_ = 0;
    Real w_ = 0.0;
    Real mean_ = 0.0;
    Real m2_ = 0.0;
    Real m3_ = 0.0;
    Real m4_ = 0.0;
    Real min_ = 0.0;
    Real max_ = 0.0;
    std::uint64_t downside_n_ = 0;
    Real downside_w_ = 0.0;
    Real downside_sum_ = 0.0;
};

static_assert(Statistics<IncrementalStatistics> && MeanStdDev<IncrementalStatistics>);

}  // namespace orvane
