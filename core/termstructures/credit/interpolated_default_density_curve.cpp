/*
 * Builds and evaluates a credit curve from dated default densities. The factory validates the
 * input, turns dates into times from the first date and prepares the interpolation before
 * constructing the curve. Density queries read that interpolation, while survival queries
 * integrate it.
 */
#include "core/termstructures/credit/interpolated_default_density_curve.hpp"

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/error.hpp"

namespace orvane {

namespace {
// The fewest nodes each interpolation is built on.
template <class I>
constexpr std::size_t MIN_DATES = std::is_same_v<I, BackwardFlat> ? 1 : 2;
}  // namespace

template <class I>
std::shared_ptr<InterpolatedDefaultDensityCurve<I>> InterpolatedDefaultDensityCurve<I>::with_calendar(
    std::vector<Date> dates, std::vector<Real> densities, DayCounter day_counter, std::optional<Calendar> calendar) {
    // This comes first because dates[0] is read below.
    ORV_REQUIRE(dates.size() >= MIN_DATES<I>, "not enough input dates given");
    ORV_REQUIRE(densities.size() == dates.size(), "dates/data count mismatch");
    for (const Real d : densities)
        ORV_REQUIRE(std::isfinite(d) && d >= 0.0, "default densities must be finite and nonnegative");
    for (const Date d : dates) ORV_REQUIRE(!d.is_null(), "null curve date");
    // The times are computed while dates and day_counter are still intact; both are moved away
    // further down.
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, dates[0], day_counter);
    InterpolatedCurve<I> nodes(std::move(times), std::move(densities));
    nodes.setup_interpolation();
    TermStructureBase base =
        TermStructureBase::with_reference_date(dates[0], std::move(calendar), std::move(day_counter));
    return std::make_shared<InterpolatedDefaultDensityCurve>(Key(), std::move(dates), std::move(nodes),
                                                             std::move(base));
}

template <class I>
InterpolatedDefaultDensityCurve<I>::InterpolatedDefaultDensityCurve(Key, std::vector<Date> dates,
                                                                    InterpolatedCurve<I> nodes,
                                                                    TermStructureBase base)
    : dates_(std::move(dates)), nodes_(std::move(nodes)), base_(std::move(base)) {}

template <class I>
Real InterpolatedDefaultDensityCurve<I>::survival_probability_impl(Real t) const {
    // With a constant density of 0.03 and the last node at 5, t = 6 gives 1 - (0.15 + 0.03) =
    // 0.82. At t = 40 the integral is 1.2, so survival is 0 and the hazard rate reports 0, though
    // the density still reads 0.03.
    return survival_from_density_nodes(nodes_.interpolation(), t);
}

template <class I>
Real InterpolatedDefaultDensityCurve<I>::default_density_impl(Real t) const {
    // A NaN t reads the last node.
    return nodes_.interpolation().value(std::fmin(t, nodes_.times().back()));
}

// The member bodies live in this source, so a further selector needs its own instantiation.
template class InterpolatedDefaultDensityCurve<BackwardFlat>;
template class InterpolatedDefaultDensityCurve<Linear>;

}  // namespace orvane
