/*
 * Turns a swap's maturity, observation lag and index frequency into the earliest, latest and
 * pillar dates for its bootstrap helper. The lagged maturity selects one index period, and the
 * interpolation and pillar choice decide which dates are taken from it. For Linear observation the
 * lag must also pass a check against index availability before the dates are returned.
 */
#include "core/termstructures/inflation/inflation_helper.hpp"

#include <optional>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"

namespace orvane {

namespace inflation_helper_detail {

CoreError no_evaluation_date() {
    return ORV_ERROR("no evaluation date set: the helper's swap starts at it");
}

}  // namespace inflation_helper_detail

InflationHelperDates inflation_helper_dates(Date maturity, const Period& swap_obs_lag, Frequency frequency,
                                            const Period& availability_lag, CpiInterpolationType interpolation,
                                            Pillar pillar, Date custom_pillar_date) {
    const Date lagged = subtract_within_range(maturity, swap_obs_lag);
    const auto [first, last] = inflation_period(lagged, frequency);
    if (interpolation == CpiInterpolationType::Flat) return {first, first, first};

    // With monthly periods, a 15 June maturity and a 3 month lag give 1 March and 1 April. The
    // pillar starts null.
    InflationHelperDates dates{first, advance_within_range(last, 1, TimeUnit::Days), Date()};
    switch (pillar) {
        case Pillar::MaturityDate: dates.pillar = dates.latest; break;
        case Pillar::LastRelevantDate: {
            const auto [p0, p1] = inflation_period(maturity, frequency);
            const Date next = advance_within_range(p1, 1, TimeUnit::Days);
            // 16 June gives 15 / 30 = 0.5 and still takes `first`; 17 June gives 16 / 30 and
            // leaves the pillar null.
            const Real position = static_cast<Real>(maturity - p0) / static_cast<Real>(next - p0);
            // in the period's second half the pillar reads as the latest date
            if (position <= 0.5) dates.pillar = first;
            break;
        }
        case Pillar::CustomDate:
            dates.pillar = resolve_pillar(pillar, custom_pillar_date, dates.earliest, dates.latest, dates.latest);
            break;
    }

    const Period index_period(frequency);
    const Period difference = swap_obs_lag - index_period;
    const std::optional<bool> shorter = less(difference, availability_lag);
    const std::optional<bool> longer = less(availability_lag, difference);
    // Equal periods pass because both comparisons answer false: 3M - 1M against 2M. If neither
    // comparison has an answer, the lag is refused.
    const bool consistent = shorter.has_value() ? (!*shorter && longer.has_value()) : longer.value_or(false);
    ORV_REQUIRE(consistent,
                "inconsistency between swap observation lag {}, index period {} and index availability {}: need "
                "(obsLag-index period) >= availLag",
                swap_obs_lag, index_period, availability_lag);
    return dates;
}

}  // namespace orvane
