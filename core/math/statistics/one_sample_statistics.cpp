/*
 * Computes one statistic, chosen by a numeric selector, from a complete sample. Selector, lengths,
 * observations, weights, total weight and parameter are checked in that order before anything is
 * loaded. A local accumulator then receives the sample, and a dispatcher calls the matching
 * measure, first testing for data in the tail where several of the downside measures need it. No
 * state survives the call.
 */
#include "core/math/statistics/one_sample_statistics.hpp"

#include <cmath>
#include <cstddef>

#include "core/error.hpp"
#include "core/math/statistics/risk_statistics.hpp"

namespace orvane {

namespace one_sample_detail {

using S = OneSampleStatistic;

void require_parameter(S statistic, Real parameter) {
    // NaN fails every one of these checks. Statistics that fall to the default take no parameter,
    // so even a NaN passes for them.
    switch (statistic) {
        case S::ValueAtRisk:
        case S::ExpectedShortfall:
        case S::PotentialUpside:
            ORV_REQUIRE(std::isfinite(parameter) && parameter >= 0.9 && parameter < 1.0,
                        "confidence must be in [0.9, 1)");
            break;
        case S::Regret:
        case S::Shortfall:
        case S::AverageShortfall:
            ORV_REQUIRE(std::isfinite(parameter), "target must be finite");
            break;
        case S::Percentile:
        case S::TopPercentile:
            ORV_REQUIRE(std::isfinite(parameter) && parameter > 0.0 && parameter <= 1.0,
                        "percentile must be in (0, 1]");
            break;
        default: break;
    }
}

void require_positive_tail(const RiskStatistics& s, Real target) {
    ORV_REQUIRE(has_positive_weight_below(s, target), "no positive-weight data below the target");
}

Real finite_mean(const RiskStatistics& s) {
    // Finite observations can still overflow when summed; the check keeps such a mean from
    // becoming the target of the semi-variance tail test.
    const Real m = s.mean();
    ORV_REQUIRE(std::isfinite(m), "statistic result is nonfinite");
    return m;
}

Real run(RiskStatistics& s, S statistic, Real parameter) {
    switch (statistic) {
        case S::Mean: return s.mean();
        case S::Variance: return s.variance();
        case S::StandardDeviation: return s.standard_deviation();
        case S::Percentile: return s.percentile(parameter);
        case S::ValueAtRisk: return s.value_at_risk(parameter);
        case S::ExpectedShortfall: {
            const Real var = s.value_at_risk(parameter);
            // The value at risk is a loss, so its sign is flipped to get a threshold among the
            // observations: a value of 5 means a threshold of -5.
            ORV_REQUIRE(has_positive_weight_below(s, -var), "no positive-weight data below the value-at-risk threshold");
            return s.expected_shortfall(parameter);
        }
        case S::SemiVariance: require_positive_tail(s, finite_mean(s)); return s.semi_variance();
        case S::SemiDeviation: require_positive_tail(s, finite_mean(s)); return s.semi_deviation();
        // Downside variance is the regret about a target of 0, and the deviation below is its
        // square root.
        case S::DownsideVariance: require_positive_tail(s, 0.0); return s.regret(0.0);
        case S::DownsideDeviation: require_positive_tail(s, 0.0); return std::sqrt(s.regret(0.0));
        case S::Regret: require_positive_tail(s, parameter); return s.regret(parameter);
        case S::PotentialUpside: return s.potential_upside(parameter);
        case S::Shortfall: return s.shortfall(parameter);
        case S::AverageShortfall: require_positive_tail(s, parameter); return s.average_shortfall(parameter);
        case S::TopPercentile: return s.top_percentile(parameter);
    }
    // Every enumerator returns above, so a selector accepted by evaluate_batch does not get here.
    return 0.0;
}

}  // namespace one_sample_detail

Real evaluate_batch(std::span<const Real> observations, std::optional<std::span<const Real>> weights,
                    std::uint8_t selector, Real parameter) {
    namespace d = one_sample_detail;
    // Relies on the enumerators running from 0 without gaps and on TopPercentile being the last; a
    // statistic appended after it must move this bound, or it would be refused.
    ORV_REQUIRE(selector <= static_cast<std::uint8_t>(OneSampleStatistic::TopPercentile),
                "unknown statistic selector {}", selector);
    const auto statistic = static_cast<OneSampleStatistic>(selector);
    const std::size_t n = observations.size();
    ORV_REQUIRE(n > 0, "empty sample set");
    ORV_REQUIRE(!weights || weights->size() == n, "observation and weight lengths differ");
    for (std::size_t i = 0; i < n; ++i)
        ORV_REQUIRE(std::isfinite(observations[i]), "nonfinite observation at index {}", i);
    // Without weights each observation counts 1.0, so the total is the count.
    Real total = static_cast<Real>(n);
    if (weights) {
        for (std::size_t i = 0; i < n; ++i) {
            const Real w = (*weights)[i];
            ORV_REQUIRE(std::isfinite(w) && w >= 0.0, "invalid weight at index {}", i);
        }
        total = 0.0;
        for (const Real w : *weights) total += w;
    }
    // Individually valid weights can still fail together: all zeros leave nothing to divide by,
    // and very large ones can sum to infinity.
    ORV_REQUIRE(std::isfinite(total) && total > 0.0, "total weight must be finite and positive");
    d::require_parameter(statistic, parameter);

    RiskStatistics s;
    s.reserve(n);
    // The default of 1.0 matches the total taken above for an unweighted sample.
    for (std::size_t i = 0; i < n; ++i) s.add_weighted(observations[i], weights ? (*weights)[i] : 1.0);
    const Real result = d::run(s, statistic, parameter);
    // Finite input does not guarantee a finite result, since squares and products may overflow.
    ORV_REQUIRE(std::isfinite(result), "statistic result is nonfinite");
    return result;
}

}  // namespace orvane
