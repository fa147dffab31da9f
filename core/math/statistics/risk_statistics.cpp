/*
 * Computes downside and tail measures in single passes over the stored weighted samples. "Below"
 * is a strict comparison, so a sample equal to the target or threshold stays out. The measures
 * that take a confidence check it first and then read a percentile from the base class, while
 * semi_deviation goes through semi_variance to regret.
 */
#include "core/math/statistics/risk_statistics.hpp"

#include <cmath>
#include <cstddef>

#include "core/error.hpp"

namespace orvane {

void require_var_percentile(Real confidence) {
    ORV_REQUIRE(confidence >= 0.9 && confidence < 1.0, "percentile ({}) out of range [0.9, 1.0)", confidence);
}

bool has_positive_weight_below(const GeneralStatistics& s, Real target) noexcept {
    for (const auto& x : s.data())
        if (x.value < target && x.weight > 0.0) return true;
    return false;
}

Real RiskStatistics::semi_variance() const {
    ORV_REQUIRE(samples() > 0, "empty sample set");
    return regret(mean());
}

Real RiskStatistics::semi_deviation() const { return std::sqrt(semi_variance()); }

Real RiskStatistics::regret(Real target) const {
    std::size_t below = 0;
    Real squares = 0.0;
    Real weights = 0.0;
    for (const auto& s : data()) {
        if (s.value < target) {
            ++below;
            const Real d = s.value - target;
            squares += s.weight * (d * d);
            weights += s.weight;
        }
    }
    // The correction n / (n - 1) needs at least two samples below. With unit weights, samples -1,
    // -3 and 2 and target 0 give n = 2, squares = 10 and weights = 2, so the result is 2 / 1 * 10
    // / 2 = 10.
    ORV_REQUIRE(below > 1, "samples under target <= 1: insufficient");
    const Real n = static_cast<Real>(below);
    return n / (n - 1.0) * squares / weights;
}

Real RiskStatistics::value_at_risk(Real confidence) {
    require_var_percentile(confidence);
    return -std::fmin(percentile(1.0 - confidence), 0.0);
}

Real RiskStatistics::potential_upside(Real confidence) {
    require_var_percentile(confidence);
    return std::fmax(percentile(confidence), 0.0);
}

Real RiskStatistics::expected_shortfall(Real confidence) {
    require_var_percentile(confidence);
    ORV_REQUIRE(samples() > 0, "empty sample set");
    // Capping the threshold at 0 keeps gains out of the tail. With threshold -2, samples -5
    // (weight 1) and -3 (weight 3) average to -14 / 4 = -3.5, reported as 3.5.
    const Real threshold = std::fmin(percentile(1.0 - confidence), 0.0);
    std::size_t below = 0;
    Real weighted_values = 0.0;
    Real weights = 0.0;
    for (const auto& s : data()) {
        if (s.value < threshold) {
            ++below;
            weighted_values += s.weight * s.value;
            weights += s.weight;
        }
    }
    // When the percentile equals the smallest sample, nothing lies strictly below it and the call
    // ends here.
    ORV_REQUIRE(below > 0, "no data below the target");
    return -std::fmin(weighted_values / weights, 0.0);
}

Real RiskStatistics::shortfall(Real target) const {
    ORV_REQUIRE(samples() > 0, "empty sample set");
    Real below = 0.0;
    Real total = 0.0;
    for (const auto& s : data()) {
        if (s.value < target) below += s.weight;
        total += s.weight;
    }
    return below / total;
}

Real RiskStatistics::average_shortfall(Real target) const {
    std::size_t below = 0;
    Real distances = 0.0;
    Real weights = 0.0;
    for (const auto& s : data()) {
        if (s.value < target) {
            ++below;
            distances += (target - s.value) * s.weight;
            weights += s.weight;
        }
    }
    ORV_REQUIRE(below > 0, "no data below the target");
    return distances / weights;
}

}  // namespace orvane
