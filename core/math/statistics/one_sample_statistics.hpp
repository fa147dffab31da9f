// One statistic of a one-dimensional, optionally weighted sample in a single
// call: the whole input and the statistic's parameter are validated, the
// observations loaded into a RiskStatistics, the measure run and its result
// checked finite. Backs the one-sample functions of the Python statistics
// submodule.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/types.hpp"

namespace orvane {

// The statistics of evaluate_batch, by selector; the values are fixed.
enum class OneSampleStatistic : std::uint8_t {
    Mean = 0,
    Variance = 1,
    StandardDeviation = 2,
    Percentile = 3,            // probability in (0, 1]
    ValueAtRisk = 4,           // confidence in [0.9, 1)
    ExpectedShortfall = 5,     // confidence in [0.9, 1)
    SemiVariance = 6,
    SemiDeviation = 7,
    DownsideVariance = 8,      // regret about 0
    DownsideDeviation = 9,
    Regret = 10,               // finite target
    PotentialUpside = 11,      // confidence in [0.9, 1)
    Shortfall = 12,            // finite target
    AverageShortfall = 13,     // finite target
    TopPercentile = 14,        // probability in (0, 1]
};

// `parameter` is the probability, confidence or target of the selected
// statistic, ignored by those without one. Without weights every
// observation weighs 1.0.
Real evaluate_batch(std::span<const Real> observations, std::optional<std::span<const Real>> weights,
                    std::uint8_t selector, Real parameter);

}  // namespace orvane
