/*
 * Turns dated volatilities into nodes of total variance and answers queries from a straight line
 * between them. The factory checks the input and builds the nodes once; queries then only read
 * them. Volatility is derived from variance, so both follow the same path: the interpolation up to
 * the last node, the chosen extrapolation rule past it.
 */
#include "core/termstructures/volatility/black_variance_curve.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "core/error.hpp"

namespace orvane {

// Extends the line through (t1, v1) and (t2, v2). With nodes (1, 0.04) and (2, 0.08), t = 3 gives
// 0.04 + 2 * 0.04 / 1 = 0.12. Since v2 >= v1, the result cannot fall below v2 by more than
// rounding.
Real linear_extrapolation(Real t, Real t1, Real t2, Real v1, Real v2) {
    ORV_REQUIRE(t > 0.0, "t must be greater than 0.0");
    ORV_REQUIRE(t > t2, "t must be greater than times[1]");
    ORV_REQUIRE(t2 > t1, "times must be sorted");
    ORV_REQUIRE(v2 >= v1, "variances must be non-decreasing");
    return v1 + ((t - t1) * (v2 - v1)) / (t2 - t1);
}

std::shared_ptr<BlackVarianceCurve> BlackVarianceCurve::with_interpolator(
    Date reference_date, std::span<const Date> dates, std::span<const Real> black_vol_curve, DayCounter day_counter,
    bool force_monotone_variance, BlackVolTimeExtrapolation time_extrapolation) {
    ORV_REQUIRE(dates.size() == black_vol_curve.size(), "mismatch between date vector and black vol vector");
    // Must precede the reads of dates[0] and dates.back(), which are undefined on an empty span.
    ORV_REQUIRE(!dates.empty(), "no dates given");
    ORV_REQUIRE(dates[0] > reference_date, "cannot have dates[0] <= referenceDate");

    TermStructureBase base = TermStructureBase::with_reference_date(reference_date, std::nullopt, day_counter);
    // Refuses a null reference date, which no year fraction could start from.
    const Date reference = base.reference_date();

    std::vector<Real> times(dates.size() + 1);
    std::vector<Real> variances(dates.size() + 1);
    times[0] = 0.0;
    variances[0] = 0.0;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const Real t = day_counter.year_fraction(reference, dates[i]);
        // times[i] is the previous node because the pinned zero shifts the nodes by one. The test
        // is on times, not dates: two different dates that the day counter maps to one time are
        // refused, as they would make a segment of zero width.
        ORV_REQUIRE(!std::isnan(t) && t > times[i], "dates must be sorted unique!");
        const Real vol = black_vol_curve[i];
        const Real v = vol * (vol * t);
        // Volatility may fall as long as variance does not: 0.2 at t = 1 gives 0.04, and 0.15 at t
        // = 2 gives 0.045, which passes, while 0.1 at t = 2 gives 0.02 and fails. Without the flag
        // such a drop is stored, and LinearVariance refuses it later if it lies in the last
        // segment.
        if (force_monotone_variance)
            ORV_REQUIRE(!std::isnan(v) && v >= variances[i], "variance must be non-decreasing");
        times[i + 1] = t;
        variances[i + 1] = v;
    }
    LinearInterpolation interpolation(std::move(times), std::move(variances));
    return std::make_shared<BlackVarianceCurve>(Key(), std::move(base), std::move(interpolation), dates.back(),
                                                time_extrapolation);
}

BlackVarianceCurve::BlackVarianceCurve(Key, TermStructureBase base, LinearInterpolation interpolation,
                                       Date max_date, BlackVolTimeExtrapolation time_extrapolation)
    : base_(std::move(base)),
      interpolation_(std::move(interpolation)),
      max_date_(max_date),
      time_extrapolation_(time_extrapolation) {}

Real BlackVarianceCurve::black_variance_impl(Real t, Real) const {
    // A time below 0 reaches the interpolation, which refuses it.
    if (t <= interpolation_.x().back()) [[likely]]
        return interpolation_.value(t);
    return extrapolated_variance(t);
}

Real BlackVarianceCurve::extrapolated_variance(Real t) const {
    const std::span<const Real> x = interpolation_.x();
    const Real last = x.back();
    switch (time_extrapolation_) {
        case BlackVolTimeExtrapolation::FlatVolatility:
            // Variance grows in proportion to time: 0.08 at a last node of 2 becomes 3 * 0.04 =
            // 0.12 at t = 3.
            return t * (interpolation_.value(last) / last);
        case BlackVolTimeExtrapolation::UseInterpolator:
            // Leaves the switch for the failure below it.
            break;
        case BlackVolTimeExtrapolation::LinearVariance: {
            // With a single date the previous node is the pinned zero, and the
            // answer is the flat-volatility one.
            const Real previous = x[x.size() - 2];
            return linear_extrapolation(t, previous, last, interpolation_.value(previous),
                                        interpolation_.value(last));
        }
    }
    ORV_FAIL(
        "UseInterpolator time extrapolation needs an extrapolating interpolation, which the interpolation layer "
        "does not expose yet");
}

Real BlackVarianceCurve::black_vol_impl(Real t, Real strike) const {
    // Variance at 0 is 0, so dividing by t itself would be 0 / 0. A tiny time on the first segment
    // gives the slope there, which is the first node's squared volatility.
    const Real time = t == 0.0 ? SMALL_TIME : t;
    return std::sqrt(black_variance_impl(time, strike) / time);
}

}  // namespace orvane
