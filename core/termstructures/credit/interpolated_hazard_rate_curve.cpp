/*
 * Builds and evaluates a credit curve from dated hazard rates. The factory validates the input,
 * turns dates into times from the first date and prepares the interpolation before constructing
 * the curve. Queries combine the interpolated rate with the survival probability derived from the
 * same nodes.
 */
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

template <class I>
std::shared_ptr<InterpolatedHazardRateCurve<I>> InterpolatedHazardRateCurve<I>::with_calendar(
    std::vector<Date> dates, std::vector<Real> hazard_rates, DayCounter day_counter,
    std::optional<Calendar> calendar) {
    // One date is enough, but an empty list must be refused before dates[0] is read.
    ORV_REQUIRE(!dates.empty(), "not enough input dates given");
    ORV_REQUIRE(hazard_rates.size() == dates.size(), "dates/data count mismatch");
    // NaN fails the comparison; an infinite rate is left to the interpolation.
    for (const Real r : hazard_rates) ORV_REQUIRE(r >= 0.0, "negative hazard rate");
    // A null first date would otherwise become the reference date.
    for (const Date d : dates) ORV_REQUIRE(!d.is_null(), "null curve date");
    // This needs dates and day_counter before they are moved from below.
    std::vector<Real> times = InterpolatedCurve<I>::times_from_dates(dates, dates[0], day_counter);
    InterpolatedCurve<I> nodes(std::move(times), std::move(hazard_rates));
    nodes.setup_interpolation();
    TermStructureBase base =
        TermStructureBase::with_reference_date(dates[0], std::move(calendar), std::move(day_counter));
    return std::make_shared<InterpolatedHazardRateCurve>(Key(), std::move(dates), std::move(nodes),
                                                         std::move(base));
}

template <class I>
InterpolatedHazardRateCurve<I>::InterpolatedHazardRateCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes,
                                                            TermStructureBase base)
    : dates_(std::move(dates)), nodes_(std::move(nodes)), base_(std::move(base)) {}

template <class I>
Real InterpolatedHazardRateCurve<I>::rate_at(Real t) const {
    // Capping the time holds the last rate beyond the last node: with that node at 5, t = 7 reads
    // the rate at 5. fmin also sends a NaN t to the last node.
    return nodes_.interpolation().value(std::fmin(t, nodes_.times().back()));
}

template <class I>
Real InterpolatedHazardRateCurve<I>::survival_probability_impl(Real t) const {
    return survival_probability_from_nodes(nodes_.interpolation(), t);
}

template <class I>
Real InterpolatedHazardRateCurve<I>::default_density_impl(Real t) const {
    const Real rate = rate_at(t);
    // Density is hazard rate times survival: a rate of 0.02 with survival 0.9 gives 0.018.
    return rate * survival_probability_from_nodes(nodes_.interpolation(), t);
}

template <class I>
Real InterpolatedHazardRateCurve<I>::hazard_rate_impl(Real t) const {
    // Skips the inherited division of density by survival, so the rate is still reported where
    // survival has reached 0.
    return rate_at(t);
}

template class InterpolatedHazardRateCurve<BackwardFlat>;

}  // namespace orvane
