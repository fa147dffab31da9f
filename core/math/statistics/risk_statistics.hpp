// RiskStatistics: downside and tail measures over the samples of a
// GeneralStatistics. Observations are profits (losses negative); value at
// risk and expected shortfall are reported as positive losses.
#pragma once

#include "core/math/statistics/general_statistics.hpp"
#include "core/types.hpp"

namespace orvane {

// Confidence levels of the tail measures must lie in [0.9, 1.0).
void require_var_percentile(Real confidence);

// Whether some stored sample lies strictly below `target` with a positive
// weight: the tail measures divide by the weight of such samples.
[[nodiscard]] bool has_positive_weight_below(const GeneralStatistics& s, Real target) noexcept;

class RiskStatistics : public GeneralStatistics {
public:
    // regret about the weighted mean.
    [[nodiscard]] Real semi_variance() const;
    [[nodiscard]] Real semi_deviation() const;
    // Count-corrected second moment about `target` of the samples strictly
    // below it (zero-weight ones count in N).
    [[nodiscard]] Real regret(Real target) const;
    // -min(percentile(1 - c), 0): -0.0 when the percentile is not negative.
    [[nodiscard]] Real value_at_risk(Real confidence);
    // max(percentile(c), 0).
    [[nodiscard]] Real potential_upside(Real confidence);
    // Minus the weighted mean of the samples strictly below min(percentile(1 - c), 0).
    [[nodiscard]] Real expected_shortfall(Real confidence);
    // Weight share of the samples strictly below `target`.
    [[nodiscard]] Real shortfall(Real target) const;
    // Weighted mean distance below `target` of the samples strictly below it.
    [[nodiscard]] Real average_shortfall(Real target) const;
};

static_assert(Statistics<RiskStatistics> && MeanStdDev<RiskStatistics> && EmpiricalStatistics<RiskStatistics>);

}  // namespace orvane
