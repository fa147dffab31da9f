/*
 * Derives discounts from instantaneous forwards at dated nodes, as the exponential of minus their
 * integral from the first date. The factory prepares the interpolation once, and each query then
 * reads its primitive.
 */
#include "core/termstructures/yield/forward_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

template <class I>
std::shared_ptr<InterpolatedForwardCurve<I>> InterpolatedForwardCurve<I>::with_calendar(
    std::vector<Date> dates, std::vector<Real> forwards, DayCounter day_counter, std::optional<Calendar> calendar) {
    // This must precede the use of dates[0] below. Forwards have no sign check: a negative one
    // makes the discount grow with time.
    ORV_REQUIRE(!dates.empty(), "not enough input dates given");
    ORV_REQUIRE(forwards.size() == dates.size(), "dates/data count mismatch");
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, dates[0], day_counter);
    InterpolatedCurve<I> nodes(std::move(times), std::move(forwards));
    nodes.setup_interpolation();
    TermStructureBase base =
        TermStructureBase::with_reference_date(dates[0], std::move(calendar), std::move(day_counter));
    return std::make_shared<InterpolatedForwardCurve>(Key(), std::move(dates), std::move(nodes), std::move(base));
}

template <class I>
InterpolatedForwardCurve<I>::InterpolatedForwardCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes,
                                                      TermStructureBase base)
    : dates_(std::move(dates)), nodes_(std::move(nodes)), base_(std::move(base)) {}

template <class I>
Real InterpolatedForwardCurve<I>::discount_impl(Real t) const {
    // At zero the division by t below would be 0 / 0, a NaN.
    if (t == 0.0) return 1.0;
    const auto& interpolation = nodes_.interpolation();
    // Backward-flat forwards of 2%, 3% and 4% at times 0, 1 and 2 integrate to 0.03 + 0.04 = 0.07
    // at t = 2; t = 3 adds another 0.04, giving exp(-0.11), about 0.896.
    const Real last_time = nodes_.times().back();
    // The integral of the forward from 0 to t; flat at the last forward beyond T.
    const Real integral = t <= last_time
                              ? interpolation.primitive(t)
                              : interpolation.primitive(last_time) + (t - last_time) * nodes_.data().back();
    // Dividing and multiplying by t passes through the average rate; simplifying it to the bare
    // integral could change the last digits.
    return std::exp(-(integral / t) * t);
}

template class InterpolatedForwardCurve<BackwardFlat>;

}  // namespace orvane
