// GeneralStatistics: every weighted observation is kept, so that moments and
// the empirical distribution (percentiles, tail measures) can be read from
// the same store. The accumulator of the Monte Carlo machinery.
#pragma once

#include <cstddef>
#include <vector>

#include "core/math/statistics/statistics_concepts.hpp"
#include "core/types.hpp"

namespace orvane {

struct WeightedSample {
    Real value;
    Real weight;
};

class GeneralStatistics {
public:
    // Refuses a NaN value and a weight that is not >= 0 (NaN included);
    // infinite values and weights are accepted.
    void add_weighted(Real value, Real weight);
    // Room for `additional` further samples; std::bad_alloc when the store
    // would exceed the machine's memory.
    void reserve(std::size_t additional);
    // Removes every sample and releases the storage.
    void reset();

    [[nodiscard]] std::size_t samples() const noexcept { return samples_.size(); }
    // Summed in storage order from -0.0: an empty accumulator gives -0.0.
    [[nodiscard]] Real weight_sum() const noexcept;

    // The moments recompute their sums from the stored samples, in storage
    // order, on every call.
    [[nodiscard]] Real mean() const;
    [[nodiscard]] Real variance() const;
    [[nodiscard]] Real standard_deviation() const;
    [[nodiscard]] Real error_estimate() const;
    [[nodiscard]] Real skewness() const;
    // Excess kurtosis.
    [[nodiscard]] Real kurtosis() const;
    // Over every stored sample, whatever its weight.
    [[nodiscard]] Real min() const;
    [[nodiscard]] Real max() const;

    // The smallest stored value at which the cumulative weight from below
    // reaches p times the total weight; p in (0, 1]. Sorts the samples in
    // place on the first call after an add.
    [[nodiscard]] Real percentile(Real p);
    // The same walk from the largest value down.
    [[nodiscard]] Real top_percentile(Real p);

    // The stored samples: insertion order until a percentile-type query
    // sorts them, ascending afterwards.
    [[nodiscard]] const std::vector<WeightedSample>& data() const noexcept { return samples_; }
    [[nodiscard]] bool is_sorted() const noexcept { return sorted_; }

protected:
    // Checks p and a positive total weight, sorts when needed; returns p * W.
    Real percentile_target(Real p);

private:
    struct Moments {
        Real n, w, m2, m3, m4;
    };
    // The mean, then the central sums up to `order` (2, 3 or 4).
    [[nodiscard]] Moments central_moments(int order) const;

    std::vector<WeightedSample> samples_;
    bool sorted_ = true;
};

static_assert(Statistics<GeneralStatistics> && MeanStdDev<GeneralStatistics> &&
              EmpiricalStatistics<GeneralStatistics>);

}  // namespace orvane
