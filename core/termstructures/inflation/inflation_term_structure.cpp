/*
 * Implements the rate lookups of zero-coupon and year-on-year inflation curves, with the range
 * checks and seasonality handling they share. A lookup by date moves to the start of the index
 * period, checks the range, asks the concrete curve for a rate and applies any seasonality. A
 * lookup by time checks the range and returns the curve's rate uncorrected. The seasonality sits
 * in a replaceable cell, and observers are notified after a replacement has been accepted.
 */
#include "core/termstructures/inflation/inflation_term_structure.hpp"

#include <cmath>
#include <exception>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"

namespace orvane {

// ---- InflationTermStructureBase ---------------------------------------------

InflationTermStructureBase::InflationTermStructureBase(TermStructureBase term_structure,
                                                       std::optional<Real> base_rate,
                                                       std::shared_ptr<const Seasonality> seasonality,
                                                       Date base_date, Frequency frequency)
    : term_structure_(std::move(term_structure)),
      base_rate_(base_rate),
      seasonality_(std::make_unique<Cell<std::shared_ptr<const Seasonality>>>(std::move(seasonality))),
      base_date_(base_date),
      frequency_(frequency) {}

InflationTermStructureBase InflationTermStructureBase::with_reference_date(
    Date reference_date, Date base_date, Frequency frequency, DayCounter day_counter, std::optional<Real> base_rate,
    std::shared_ptr<const Seasonality> seasonality) {
    return InflationTermStructureBase(
        TermStructureBase::with_reference_date(reference_date, std::nullopt, std::move(day_counter)), base_rate,
        std::move(seasonality), base_date, frequency);
}

// ---- InflationTermStructure -------------------------------------------------

Real InflationTermStructure::base_rate() const {
    const std::optional<Real>& rate = inflation_base().base_rate();
    ORV_REQUIRE(rate.has_value(), "base rate not available");
    return *rate;
}

// Returns a copy of the pointer, so the caller keeps the object alive without holding the cell
// borrowed, even if the seasonality is replaced meanwhile.
std::shared_ptr<const Seasonality> InflationTermStructure::seasonality() const {
    return *inflation_base().seasonality_cell().borrow();
}

bool InflationTermStructure::has_seasonality() const {
    return *inflation_base().seasonality_cell().borrow() != nullptr;
}

void InflationTermStructure::set_seasonality(std::shared_ptr<const Seasonality> seasonality) const {
    auto& cell = inflation_base().seasonality_cell();
    // The new value goes in before it is checked because check_seasonality() reads the cell. The
    // mutable borrow ends with this statement, leaving the cell free for that read.
    std::shared_ptr<const Seasonality> previous = std::exchange(*cell.borrow_mut(), std::move(seasonality));
    try {
        check_seasonality();
    } catch (...) {
        // A rejected seasonality must not stay behind: later date-based rates
        // would use it while dependants keep values computed without it.
        std::exchange(*cell.borrow_mut(), std::move(previous));
        throw;
    }
    // The old one is released only now, outside the cell.
    previous.reset();
    // Reached only once the check has passed, so a rejected seasonality sends no notification from
    // here. Passing null removes the correction and still notifies.
    update_after_seasonality_change();
}

void InflationTermStructure::check_seasonality() const {
    const std::shared_ptr<const Seasonality> s = seasonality();
    if (!s) return;
    ORV_REQUIRE(s->is_consistent(as_inflation_term_structure()),
                "Seasonality inconsistent with inflation term structure");
}

void InflationTermStructure::update_after_seasonality_change() const {
    const ObserverPtr updater = base().updater();
    // A busy updater is in the middle of forwarding already; tell the
    // observers directly rather than lose the news.
    if (!updater.try_update()) base().observable()->notify_observers();
}

// Both ends are inclusive. Extrapolation, by argument or by the curve's own setting, lifts only
// the upper limit; a date before the base date fails regardless, and max_date() is not consulted
// when extrapolating.
void InflationTermStructure::check_inflation_range_date(Date date, bool extrapolate) const {
    const Date base = try_base_date();
    ORV_REQUIRE(date >= base, "date ({}) is before base date ({})", date, base);
    if (extrapolate || allows_extrapolation()) return;
    const Date last = max_date();
    ORV_REQUIRE(date <= last, "date ({}) is past max curve date ({})", date, last);
}

void InflationTermStructure::check_inflation_range_time(Real time, bool extrapolate) const {
    // The lower limit is the base date's time, not zero: a base date before the reference date
    // normally gives a negative time, and times from there up to zero are valid.
    const Real base_time = time_from_reference(try_base_date());
    ORV_REQUIRE(!std::isnan(time) && time >= base_time, "time ({}) is before base date", time);
    if (extrapolate || allows_extrapolation()) return;
    const Real last = time_from_reference(max_date());
    ORV_REQUIRE(!(last < time), "time ({}) is past max curve time ({})", time, last);
}

// ---- rates ------------------------------------------------------------------

Real ZeroInflationTermStructure::zero_rate_date(Date date, bool extrapolate) const {
    // All dates in one period share the same uncorrected rate: with monthly periods, 20 May is
    // read at 1 May. The range check also uses the period start, so 20 May passes when the last
    // curve date is 1 May, but fails when the base date is 15 May.
    const Date first = inflation_period(date, frequency()).first;
    check_inflation_range_date(first, extrapolate);
    const Real t = time_from_reference(first);
    const Real rate = zero_rate_impl(t);
    // The correction receives the original date, not the period start used for the curve lookup.
    if (const auto s = seasonality()) return s->correct_zero_rate(date, rate, as_inflation_term_structure());
    return rate;
}

// Uses `t` as given, without moving to a period start or applying seasonality, so it can differ
// from zero_rate_date() for the same day.
Real ZeroInflationTermStructure::zero_rate(Real t, bool extrapolate) const {
    check_inflation_range_time(t, extrapolate);
    return zero_rate_impl(t);
}

// Follows the same steps as zero_rate_date(), but seasonality is applied through
// correct_yoy_rate(); keep the period and range rules of the two in step.
Real YoYInflationTermStructure::yoy_rate_date(Date date, bool extrapolate) const {
    const Date first = inflation_period(date, frequency()).first;
    check_inflation_range_date(first, extrapolate);
    const Real t = time_from_reference(first);
    const Real rate = yoy_rate_impl(t);
    if (const auto s = seasonality()) return s->correct_yoy_rate(date, rate, as_inflation_term_structure());
    return rate;
}

// As with zero_rate(), the result carries no seasonality; callers needing the corrected rate must
// go through the date version.
Real YoYInflationTermStructure::yoy_rate(Real t, bool extrapolate) const {
    check_inflation_range_time(t, extrapolate);
    return yoy_rate_impl(t);
}

}  // namespace orvane
