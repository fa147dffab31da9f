/*
 * Checks curve node dates while turning them into times, and compiles the node store for its four
 * interpolators.
 */
#include "core/termstructures/interpolated_curve.hpp"

#include "core/error.hpp"
#include "core/math/comparison.hpp"

namespace orvane {

namespace interpolated_curve_detail {

std::vector<Real> times_from_dates(std::span<const Date> dates, Date reference, const DayCounter& day_counter) {
    ORV_REQUIRE(!dates.empty(), "no dates given");
    std::vector<Real> times;
    times.reserve(dates.size());
    times.push_back(day_counter.year_fraction(reference, dates[0]));
    for (std::size_t i = 1; i < dates.size(); ++i) {
        ORV_REQUIRE(dates[i] > dates[i - 1], "dates not sorted: {} passed after {}", dates[i], dates[i - 1]);
        const Real t = day_counter.year_fraction(reference, dates[i]);
        // Increasing dates can still share a time: under 30/360 from a reference on the 30th, the
        // 30th and 31st of a later month both count as day 30. Interpolation would then face an
        // interval of zero width.
        ORV_REQUIRE(!close(t, times.back()),
                    "two passed dates ({} and {}) correspond to the same time under this curve's day count "
                    "convention ({})",
                    dates[i - 1], dates[i], day_counter);
        times.push_back(t);
    }
    return times;
}

void fail_not_set_up() { ORV_FAIL("interpolation not set up: call setup_interpolation first"); }

}  // namespace interpolated_curve_detail

// These match the extern template declarations in the header, so other sources link to them.
template class InterpolatedCurve<Linear>;
template class InterpolatedCurve<LogLinear>;
template class InterpolatedCurve<Cubic>;
template class InterpolatedCurve<BackwardFlat>;

}  // namespace orvane
