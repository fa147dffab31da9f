/*
 * Turns dated zero rates into continuously compounded yields and answers discount factors from
 * them. The factory checks the input, maps dates to times from the first date, converts the
 * yields, builds the interpolation and only then constructs the curve. Queries afterwards only
 * read those nodes, with one formula up to the last node and another beyond it.
 */
#include "core/termstructures/yield/zero_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/time/interest_rate.hpp"

namespace orvane {

template <class I>
std::shared_ptr<InterpolatedZeroCurve<I>> InterpolatedZeroCurve<I>::with_compounding(
    std::vector<Date> dates, std::vector<Real> yields, DayCounter day_counter, std::optional<Calendar> calendar,
    Compounding compounding, Frequency frequency) {
    ORV_REQUIRE(dates.size() >= 2, "not enough input dates given");
    ORV_REQUIRE(yields.size() == dates.size(), "dates/data count mismatch");
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, dates[0], day_counter);
    if (compounding != Compounding::Continuous) {
        for (std::size_t i = 0; i < yields.size(); ++i) {
            // The first node sits at time 0: its rate is converted over one day.
            const Real t = i == 0 ? 1.0 / 365.0 : times[i];
            // Over a zero time every rate compounds to 1, so the first quote could not be
            // recovered without a positive t.
            const InterestRate rate(day_counter, compounding, frequency, yields[i]);
            // A simple 5% at t = 2 compounds to 1.10, so ln(1.10) / 2, about 4.77%, replaces the
            // quote in place.
            yields[i] = rate.equivalent_rate(Compounding::Continuous, Frequency::NoFrequency, t).rate();
        }
    }
    InterpolatedCurve<I> nodes(std::move(times), std::move(yields));
    // The interpolation must be built after the conversion, since discount_impl reads its values
    // as continuous yields.
    nodes.setup_interpolation();
    // dates[0] is read here, before the next statement moves the vector away; day_counter can be
    // moved because the time and yield conversions are done.
    TermStructureBase base =
        TermStructureBase::with_reference_date(dates[0], std::move(calendar), std::move(day_counter));
    return std::make_shared<InterpolatedZeroCurve>(Key(), std::move(dates), std::move(nodes), std::move(base));
}

template <class I>
InterpolatedZeroCurve<I>::InterpolatedZeroCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes,
                                                TermStructureBase base)
    : dates_(std::move(dates)), nodes_(std::move(nodes)), base_(std::move(base)) {}

template <class I>
Real InterpolatedZeroCurve<I>::discount_impl(Real t) const {
    if (t == 0.0) return 1.0;
    const auto& interpolation = nodes_.interpolation();
    const Real last_time = nodes_.times().back();
    if (t <= last_time) {
        const Real z = interpolation.value(t);
        return std::exp(-z * t);
    }
    // Flat instantaneous forward f_T = z_T + T z'(T) beyond the last node.
    const Real last_yield = nodes_.data().back();
    // With a last yield of 3% at T = 10 and a slope of 0.001, the forward is 0.03 + 10 * 0.001 =
    // 4%.
    const Real last_forward = last_yield + last_time * interpolation.derivative(last_time);
    // Averages the two stretches by length: at t = 20 those numbers give (10 * 0.03 + 10 * 0.04) /
    // 20 = 3.5%. At t = last_time it equals last_yield, so the discount factor does not jump.
    const Real z = (last_time * last_yield + (t - last_time) * last_forward) / t;
    return std::exp(-z * t);
}

// The member definitions live in this source file, so a further selector needs its own
// instantiation here and an extern declaration in the header.
template class InterpolatedZeroCurve<Linear>;
template class InterpolatedZeroCurve<Cubic>;

}  // namespace orvane
