/*
 * Builds a year-on-year inflation curve straight from given nodes: make checks the dates and rates
 * by constructing the node store, takes the base date and base rate from the first node, and only
 * then creates the curve.
 */
#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"

#include <optional>
#include <utility>

namespace orvane {

template <Interpolator I>
std::shared_ptr<InterpolatedYoYInflationCurve<I>> InterpolatedYoYInflationCurve<I>::make(
    Date reference_date, std::vector<Date> dates, std::vector<Real> rates, Frequency frequency,
    DayCounter day_counter, std::shared_ptr<const Seasonality> seasonality) {
    // Copied now because rates is moved into the nodes below. An empty vector gives nullopt, since
    // calling front() on it would be undefined.
    const std::optional<Real> first_rate = rates.empty() ? std::nullopt : std::optional<Real>(rates.front());
    InflationNodes<I> nodes(reference_date, std::move(dates), std::move(rates), day_counter,
                            "year-on-year inflation data < -100 %");
    // Read from the nodes, as the dates argument has been moved from.
    const Date base_date = nodes.dates().front();
    InflationTermStructureBase base = InflationTermStructureBase::with_reference_date(
        reference_date, base_date, frequency, std::move(day_counter), first_rate, std::move(seasonality));
    auto curve = std::make_shared<InterpolatedYoYInflationCurve>(Key(), std::move(nodes), std::move(base));
    // Needs the finished curve, whose base date and frequency a seasonality may be checked
    // against; if it throws, the caller gets no curve.
    curve->check_seasonality();
    return curve;
}

template <Interpolator I>
InterpolatedYoYInflationCurve<I>::InterpolatedYoYInflationCurve(Key, InflationNodes<I> nodes,
                                                                InflationTermStructureBase base)
    : nodes_(std::move(nodes)), base_(std::move(base)) {}

template class InterpolatedYoYInflationCurve<Linear>;

}  // namespace orvane
