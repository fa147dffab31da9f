/*
 * Answers discounts by interpolating between dated nodes, and by exponential decay beyond the last
 * one. The factory checks the inputs, measures times from the first date and sets up the
 * interpolation before the nodes move into the curve, so queries only read finished state.
 */
#include "core/termstructures/yield/discount_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

template <class I>
std::shared_ptr<InterpolatedDiscountCurve<I>> InterpolatedDiscountCurve<I>::make(std::vector<Date> dates,
                                                                                 std::vector<Real> discounts,
                                                                                 DayCounter day_counter,
                                                                                 std::optional<Calendar> calendar) {
    ORV_REQUIRE(dates.size() >= 2, "not enough input dates given");
    ORV_REQUIRE(discounts.size() == dates.size(), "dates/data count mismatch");
    ORV_REQUIRE(discounts[0] == 1.0,
                "the first discount must be == 1.0 to flag the corresponding date as reference date");
    // Entry 0 was checked above. Zero is refused too, since log-linear interpolation needs a
    // logarithm and the extrapolation divides by the last discount; a NaN also fails the
    // comparison.
    for (std::size_t i = 1; i < discounts.size(); ++i) ORV_REQUIRE(discounts[i] > 0.0, "negative discount");
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, dates[0], day_counter);
    InterpolatedCurve<I> nodes(std::move(times), std::move(discounts));
    nodes.setup_interpolation();
    TermStructureBase base =
        TermStructureBase::with_reference_date(dates[0], std::move(calendar), std::move(day_counter));
    return std::make_shared<InterpolatedDiscountCurve>(Key(), std::move(dates), std::move(nodes), std::move(base));
}

template <class I>
InterpolatedDiscountCurve<I>::InterpolatedDiscountCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes,
                                                        TermStructureBase base)
    : dates_(std::move(dates)), nodes_(std::move(nodes)), base_(std::move(base)) {}

template <class I>
Real InterpolatedDiscountCurve<I>::discount_impl(Real t) const {
    const auto& interpolation = nodes_.interpolation();
    const Real last_time = nodes_.times().back();
    if (t <= last_time) return interpolation.value(t);
    // Flat instantaneous forward -D'(T)/D(T) beyond the last node.
    const Real last_discount = interpolation.value(last_time);
    // With D = 0.90 and slope -0.027 at T = 5, the forward is 0.03, so t = 7 gives 0.90 *
    // exp(-0.06), about 0.848.
    const Real slope = interpolation.derivative(last_time);
    return last_discount * std::exp((t - last_time) * slope / last_discount);
}

// The member bodies are visible only here, so another selector needs its own instantiation,
// matched by an extern declaration in the header.
template class InterpolatedDiscountCurve<LogLinear>;
template class InterpolatedDiscountCurve<Cubic>;

}  // namespace orvane
