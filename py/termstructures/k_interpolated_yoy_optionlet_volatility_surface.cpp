/*
 * Lets Python strip year-on-year optionlet volatilities from a cap/floor price surface and query
 * the result. Construction passes the market inputs to the core, which strips at once, so bad
 * quotes fail there and not at the first read. Later calls forward to that one core object. Those
 * that move dates run under the date guard and raise on failure, except max_date, which turns a
 * date it cannot compute into None. The strike bounds involve no date and are forwarded directly.
 */
#include "py/termstructures/k_interpolated_yoy_optionlet_volatility_surface.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "py/indexes/inflation_index.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/termstructures/yoy_cap_floor_term_price_surface.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace k_interpolated_yoy_optionlet_volatility_surface_binding {

// The evaluation date must be set on the shared Settings before construction, since the reference
// date is derived from it. The index and the price surface are tied to that same object, not
// merely to an equal date.
constexpr const char* CLASS_DOC =
    R"(KInterpolatedYoYOptionletVolatilitySurface(settlement_days, calendar, business_day_convention, day_counter, observation_lag, cap_floor_prices, index, nominal_term_structure, slope, settings)
--

Year-on-year optionlet volatilities stripped from a cap/floor price surface.

For every strike of the price surface's strike union, construction strips
the optionlet volatilities that reprice the quoted caps and floors through
a unit-displaced engine (lognormal in 1 + rate) on index and
nominal_term_structure. A query reads one slice across those strikes at a
date and interpolates it linearly in strike; the last slice is cached. The
reference date is the evaluation date of settings advanced by
settlement_days business days on calendar, so that date must be set before
construction. The surface never extrapolates.

Each strike's first volatility, the one that reprices its shortest quote, is
searched between 0.001% and 8% only: a quote that needs more is refused with
its maturity, strike and quote, though a higher volatility might match it.

Args:
    settlement_days (int): Business days from the evaluation date to the
        reference date.
    calendar (Calendar): The calendar the reference date rolls on.
    business_day_convention (BusinessDayConvention): The surface's roll.
    day_counter (DayCounter): The day count of slice times.
    observation_lag (Period): The surface's own observation lag.
    cap_floor_prices (YoYCapFloorTermPriceSurface): The quotes stripped.
    index (YoYInflationIndex): The index the stripping engine forecasts on.
    nominal_term_structure (YieldTermStructure): The stripping engine's
        discounting curve.
    slope (float): The volatility slope of the first stripped maturity.
    settings (Settings): The evaluation date the reference date follows; it
        must be the very object index and cap_floor_prices were built on.

Raises:
    OrvaneError: If index or cap_floor_prices was built on another Settings
        object ("surface and index must share settings"), if
        nominal_term_structure follows another ("nominal curve and index must
        share settings", from the stripping engine), if no evaluation date is
        set, or if the price surface's calculations or the stripping fail.)";

// The text before "--" is what CPython shows as the call signature, so it has to match the
// parameters of the bound function.
constexpr const char* VOLATILITY_DOC = R"(volatility($self, date, strike)
--

Return the optionlet volatility at date and strike.

The date is moved back by the surface's observation lag onto the first day
of its inflation period and checked against base_date(), max_date() and
[min_strike(), max_strike()] (the bounds included). The slice read is that
of the reference date advanced by the observed date's whole years from it,
then by the remaining fraction of a year in days of 365.

Args:
    date (Date): The optionlet's fixing date.
    strike (float): The strike.

Returns:
    float: The slice's linear interpolation at strike.

Raises:
    OrvaneError: If no evaluation date is set, the observed date is before
        the base date or past the max date, the strike is outside the
        strike union, or the lag leaves the date range.)";

constexpr const char* D_SLICE_DOC = R"(d_slice($self, date)
--

Return the stripped slice at exactly date.

No lag, period snapping or range check is applied: each strike's stripped
curve is read at date as given.

Args:
    date (Date): The slice date.

Returns:
    tuple[list[float], list[float]]: The price surface's strike union and
        one volatility per strike.

Raises:
    OrvaneError: If a strike curve cannot be read at date.)";

constexpr const char* BASE_DATE_DOC = R"(base_date($self)
--

Return the reference date less the observation lag, on the first day of its inflation period.

Returns:
    Date: The base date.

Raises:
    OrvaneError: If no evaluation date is set.)";

constexpr const char* MAX_DATE_DOC = R"(max_date($self)
--

Return the reference date advanced by the price surface's last maturity.

Returns:
    Date | None: The max date, or None when no evaluation date is set.)";

constexpr const char* MIN_STRIKE_DOC = R"(min_strike($self)
--

Return the lowest strike of the price surface's strike union.

Returns:
    float: The first strike.)";

constexpr const char* MAX_STRIKE_DOC = R"(max_strike($self)
--

Return the highest strike of the price surface's strike union.

Returns:
    float: The last strike.)";

// settlement_days is unsigned, so a negative number of days cannot reach the core. The nominal
// curve is taken by value, which allows its handle to be moved on; the other objects are borrowed
// from Python and their inner parts are passed along.
PyKInterpolatedYoYOptionletVolatilitySurface surface_new(
    std::uint32_t settlement_days, const PyCalendar& calendar, PyBusinessDayConvention business_day_convention,
    const PyDayCounter& day_counter, const PyPeriod& observation_lag,
    const PyYoYCapFloorTermPriceSurface& cap_floor_prices, const PyYoYInflationIndex& index,
    CurveArg nominal_term_structure, double slope, const PySettings& settings) {
    // The engine, stripper and relinkable handle are wired by the core, so
    // the handle starts empty and only the stripper relinks it.
    return guarded_date_call([&] {
        // The core's argument order differs from Python's: slope comes before the index and the
        // nominal curve here, but after them in the Python signature. The calendar is passed in
        // its guarded form, so a year it does not cover stops the call in a way that the guard,
        // and the handler in max_date, can catch.
        return PyKInterpolatedYoYOptionletVolatilitySurface{KInterpolatedYoYOptionletVolatilitySurface::make(
            settlement_days, calendar.guarded_calendar(), business_day_convention_to_inner(business_day_convention),
            day_counter.inner, observation_lag.inner, cap_floor_prices.inner, slope, index.inner,
            std::move(nominal_term_structure.handle), settings.inner)};
    });
}

// Every query rolls the reference date and moves dates by lags and years:
// a date leaving the supported range is an OrvaneError, never a fault.
double volatility(const PyKInterpolatedYoYOptionletVolatilitySurface& self, Date date, double strike) {
    // With a three-month lag and monthly periods, 17 May 2027 becomes 17 February and then 1
    // February 2027. From a reference date of 1 January 2025 that is two whole years plus 31 days,
    // so the slice lies two years and 31/365, about 0.085 of a year, after the reference date.
    return guarded_date_call([&] { return self.inner->volatility(date, strike); });
}

std::pair<std::vector<double>, std::vector<double>> d_slice(const PyKInterpolatedYoYOptionletVolatilitySurface& self,
                                                            Date date) {
    // Reads the strikes at the given date with none of the steps volatility takes first, so the
    // same date passed to both usually reads different slices. The first vector holds the strikes
    // and the second the volatilities, matched by position.
    return guarded_date_call([&] { return self.inner->d_slice(date); });
}

// Moves with the evaluation date, as the reference date does. A reference date of 15 May 2025 with
// a three-month lag and monthly periods gives 1 February 2025. Without an evaluation date this
// raises, whereas max_date returns None.
Date base_date(const PyKInterpolatedYoYOptionletVolatilitySurface& self) {
    return guarded_date_call([&] { return self.inner->base_date(); });
}

// A Python Date is never null: a max date that cannot be computed is None.
std::optional<Date> max_date(const PyKInterpolatedYoYOptionletVolatilitySurface& self) {
    // Declared outside the try block so that the null check after it can still read the result.
    Date last;
    try {
        // Called without guarded_date_call, which would turn the stop into an OrvaneError before
        // the handler below could answer with None. Only FatalError is caught, so other exceptions
        // still reach the caller.
        last = self.inner->max_date();
    } catch (const FatalError&) {
        // the guarded calendar refusing the evaluation date's year
        return std::nullopt;
    }
    // The second way to None: with no evaluation date the core returns a null date instead of
    // stopping, and a null date must not be handed to Python.
    if (last.is_null()) return std::nullopt;
    return last;
}

// No date is rolled or moved here, so the guard is not needed. This is the lower bound that
// volatility accepts, with the bound itself included.
double min_strike(const PyKInterpolatedYoYOptionletVolatilitySurface& self) { return self.inner->min_strike(); }

// Upper counterpart of min_strike. The strikes come from the price surface's union, so both bounds
// are strikes that were stripped, and volatility refuses anything beyond them.
double max_strike(const PyKInterpolatedYoYOptionletVolatilitySurface& self) { return self.inner->max_strike(); }

}  // namespace k_interpolated_yoy_optionlet_volatility_surface_binding

PyTypeObject* PyKInterpolatedYoYOptionletVolatilitySurface::create_type() {
    namespace b = k_interpolated_yoy_optionlet_volatility_surface_binding;
    // The class is registered with a constructor and no bound base, so it does not share an
    // interface with other volatility surfaces on the Python side.
    return ClassBuilder<PyKInterpolatedYoYOptionletVolatilitySurface>(b::CLASS_DOC)
        .init<&b::surface_new>()
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::d_slice>(b::D_SLICE_DOC)
        .method<&b::base_date>(b::BASE_DATE_DOC)
        .method<&b::max_date>(b::MAX_DATE_DOC)
        .method<&b::min_strike>(b::MIN_STRIKE_DOC)
        .method<&b::max_strike>(b::MAX_STRIKE_DOC)
        .create();
}

}  // namespace orvane::py
