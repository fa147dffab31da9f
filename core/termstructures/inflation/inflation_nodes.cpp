/*
 * Validates dated rates and turns them into a ready interpolated curve, so a constructed node
 * store can be queried at once. The constructor keeps the dates and hands them to a checking
 * function, which converts them to times and sets up the interpolation.
 */
#include "core/termstructures/inflation/inflation_nodes.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

namespace inflation_nodes_detail {

template <Interpolator I>
InterpolatedCurve<I> checked_nodes(Date reference_date, const std::vector<Date>& dates, std::vector<Real> rates,
                                   const DayCounter& day_counter, std::string_view bad_rate_message) {
    ORV_REQUIRE(dates.size() >= 2, "too few dates: {}", dates.size());
    ORV_REQUIRE(rates.size() == dates.size(), "indices/dates count mismatch: {} vs {}", rates.size(), dates.size());
    // Starts at 1 because the first rate is exempt; the count checks above keep the indexing in
    // range.
    for (std::size_t i = 1; i < rates.size(); ++i)
        ORV_REQUIRE(rates[i] > -1.0, "{}", bad_rate_message);  // NaN fails too
    for (const Date d : dates) ORV_REQUIRE(!d.is_null(), "null curve date");
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, reference_date, day_counter);
    InterpolatedCurve<I> curve(std::move(times), std::move(rates));
    curve.setup_interpolation();
    return curve;
}

}  // namespace inflation_nodes_detail

// `dates_` is declared before `curve_`, so it is already filled when the checks read it. Swapping
// the members would pass them an unconstructed vector.
template <Interpolator I>
InflationNodes<I>::InflationNodes(Date reference_date, std::vector<Date> dates, std::vector<Real> rates,
                                  const DayCounter& day_counter, std::string_view bad_rate_message)
    : dates_(std::move(dates)),
      curve_(inflation_nodes_detail::checked_nodes<I>(reference_date, dates_, std::move(rates), day_counter,
                                                      bad_rate_message)) {}

template class InflationNodes<Linear>;

}  // namespace orvane
