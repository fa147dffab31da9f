/*
 * Reads inflation figures for a date through an observation lag, flat or blended. interpolated
 * does the read for either kind of index; interpolated_published follows the same branches but
 * asks needs_forecast instead of reading, so the two must change together. The year-on-year
 * functions share one more choice: a linear read of a ratio index with history at the date works
 * from the underlying price levels, and lagged_yoy_blend returns nothing there because no rates
 * are blended.
 */
#include "core/indexes/cpi.hpp"

#include "core/error.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

namespace cpi_detail {

// The lagged figure blended towards the next period's by the date's position
// in its own period; `figure` reads one period start.
template <class Index>
Real interpolated(const Index& index, Date date, const Period& lag, CpiInterpolationType interpolation) {
    // The lagged date picks the figures, while the unlagged date sets the weight. With monthly
    // periods and a three-month lag, 16 April reads January and February and weights February by
    // 15/30; figures of 100 and 102 give 101.
    const auto [lagged_first, lagged_last] = index.base().period(subtract_within_range(date, lag));
    const Real f0 = index.fixing(lagged_first);
    if (interpolation == CpiInterpolationType::Flat) return f0;
    const auto [own_first, own_last] = index.base().period(date);
    // The weight would be zero here, so the next period's figure is not requested and need not be
    // available.
    if (date == own_first) return f0;
    const Real f1 = index.fixing(advance_within_range(lagged_last, 1, TimeUnit::Days));
    // Days in the date's own period, without forming the day after it.
    const std::int32_t length = (own_last - own_first) + 1;
    return Cpi::blend(f0, f1, static_cast<Real>(date - own_first), static_cast<Real>(length));
}

// Whether `interpolated` reads history for every period it reads.
template <class Index>
bool interpolated_published(const Index& index, Date date, const Period& lag, CpiInterpolationType interpolation) {
    const auto [lagged_first, lagged_last] = index.base().period(subtract_within_range(date, lag));
    if (index.needs_forecast(lagged_first)) return false;
    if (interpolation == CpiInterpolationType::Flat) return true;
    const Date own_first = index.base().period(date).first;
    if (date == own_first) return true;
    // Asked only where the next figure carries weight, matching the early returns of interpolated.
    return !index.needs_forecast(advance_within_range(lagged_last, 1, TimeUnit::Days));
}

}  // namespace cpi_detail

Real Cpi::lagged_fixing(const ZeroInflationIndex& index, Date date, const Period& observation_lag,
                        CpiInterpolationType interpolation) {
    ORV_REQUIRE(!date.is_null(), "null lagged fixing date");
    return cpi_detail::interpolated(index, date, observation_lag, interpolation);
}

Real Cpi::lagged_yoy_rate(const YoYInflationIndex& index, Date date, const Period& observation_lag,
                          CpiInterpolationType interpolation) {
    ORV_REQUIRE(!date.is_null(), "null lagged fixing date");
    // The history test uses the observation date itself, not the lagged one; the same condition
    // appears in the two functions below and has to stay equal in all three.
    if (interpolation == CpiInterpolationType::Linear && index.ratio() && !index.needs_forecast(date)) {
        const ZeroInflationIndex& underlying = *index.underlying();
        const Real now = lagged_fixing(underlying, date, observation_lag, CpiInterpolationType::Linear);
        const Real year_before = lagged_fixing(underlying, subtract_within_range(date, Period(1, TimeUnit::Years)),
                                               observation_lag, CpiInterpolationType::Linear);
        // Levels are interpolated first and divided afterwards: 103 against 100 gives 0.03.
        // Blending two yearly rates would in general give another number.
        return now / year_before - 1.0;
    }
    return cpi_detail::interpolated(index, date, observation_lag, interpolation);
}

bool Cpi::lagged_yoy_rate_published(const YoYInflationIndex& index, Date date, const Period& observation_lag,
                                    CpiInterpolationType interpolation) {
    ORV_REQUIRE(!date.is_null(), "null lagged fixing date");
    if (interpolation == CpiInterpolationType::Linear && index.ratio() && !index.needs_forecast(date)) {
        const ZeroInflationIndex& underlying = *index.underlying();
        // The rate needs both price levels, so an unpublished figure at either end makes it
        // unknown.
        return cpi_detail::interpolated_published(underlying, date, observation_lag, interpolation) &&
               cpi_detail::interpolated_published(underlying,
                                                  subtract_within_range(date, Period(1, TimeUnit::Years)),
                                                  observation_lag, interpolation);
    }
    return cpi_detail::interpolated_published(index, date, observation_lag, interpolation);
}

std::optional<Cpi::Blend> Cpi::lagged_yoy_blend(const YoYInflationIndex& index, Date date,
                                                const Period& observation_lag, CpiInterpolationType interpolation) {
    ORV_REQUIRE(!date.is_null(), "null lagged fixing date");
    if (interpolation == CpiInterpolationType::Flat) return std::nullopt;
    if (index.ratio() && !index.needs_forecast(date)) return std::nullopt;
    const auto [own_first, own_last] = index.base().period(date);
    if (date == own_first) return std::nullopt;
    const auto [lagged_first, lagged_last] = index.base().period(subtract_within_range(date, observation_lag));
    // Holds period starts, not figures, so the caller reads the index itself. The first day was
    // excluded above, so elapsed runs from 1 to length - 1 and both figures carry weight.
    return Blend{lagged_first, advance_within_range(lagged_last, 1, TimeUnit::Days),
                 static_cast<Real>(date - own_first), static_cast<Real>((own_last - own_first) + 1)};
}

}  // namespace orvane
