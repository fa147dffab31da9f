/*
 * Builds a zero-coupon inflation curve straight from given nodes: the node store is constructed
 * first, the base record is derived from its first date, and the curve takes both over.
 */
#include "core/termstructures/inflation/interpolated_zero_inflation_curve.hpp"

#include <optional>
#include <utility>

namespace orvane {

template <Interpolator I>
std::shared_ptr<InterpolatedZeroInflationCurve<I>> InterpolatedZeroInflationCurve<I>::make(
    Date reference_date, std::vector<Date> dates, std::vector<Real> rates, Frequency frequency,
    DayCounter day_counter, std::shared_ptr<const Seasonality> seasonality) {
    
    // day_counter is passed without a move because the base record below still needs it.
    InflationNodes<I> nodes(reference_date, std::move(dates), std::move(rates), day_counter,
                            "zero inflation data < -100 %");
    const Date base_date = nodes.dates().front();
    // The nullopt leaves the base rate unset: the first node's rate stays in the nodes and is not
    // recorded as a base rate.
    InflationTermStructureBase base = InflationTermStructureBase::with_reference_date(
        reference_date, base_date, frequency, std::move(day_counter), std::nullopt, std::move(seasonality));
    auto curve = std::make_shared<InterpolatedZeroInflationCurve>(Key(), std::move(nodes), std::move(base));
    curve->check_seasonality();
    return curve;
}

template <Interpolator I>
InterpolatedZeroInflationCurve<I>::InterpolatedZeroInflationCurve(Key, InflationNodes<I> nodes,
                                                                  InflationTermStructureBase base)
    : nodes_(std::move(nodes)), base_(std::move(base)) {}

// The template bodies live in this source file, so a further interpolator needs its own
// instantiation here to link.
template class InterpolatedZeroInflationCurve<Linear>;

}  // namespace orvane
