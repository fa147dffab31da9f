/*
 * Builds the Python cap/floor price surface and forwards its queries to the core object held in
 * inner. Construction turns the two nested price lists into matrices and the Python periods into
 * core ones, then hands everything over without interpolating a price. The three queries that take
 * a date run under guarded_date_call, because the core does its deferred calculations inside the
 * first of them; strikes and maturities read what was quoted and go unguarded.
 */
#include "py/termstructures/yoy_cap_floor_term_price_surface.hpp"

#include <cstdint>
#include <vector>

#include "py/indexes/inflation_index.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/grid.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace yoy_cap_floor_term_price_surface_binding {

// The signature lists the arguments in the order of surface_new's parameters. They can be passed
// by position, so both lists have to change together.
constexpr const char* CLASS_DOC =
    R"(YoYCapFloorTermPriceSurface(fixing_days, yy_lag, yoy_index, interpolation, nominal_term_structure, day_counter, calendar, business_day_convention, c_strikes, f_strikes, cf_maturities, c_price, f_price, settings)
--

The quoted year-on-year cap/floor price grid, bicubic-interpolated over
strike and maturity with a cubic ATM swap rate curve through the cap/floor
intersections.

Row i of c_price holds the prices of cap strike i, one column per maturity
in cf_maturities; f_price likewise for the floor strikes. Construction only
checks and stores the quotes. The first price or rate query finds, for
every maturity, the strike where the cap and floor prices meet, draws the
ATM curve through those strikes and bootstraps a year-on-year curve off it;
later queries reuse those results. The reference date is the evaluation
date of settings (no settlement days), so that date must be set before the
first query.

The nodes sit at the reference date plus each maturity, unadjusted: a
maturity that business_day_convention rolls (a 5-year quote from 15 April
2024 falls on Sunday 15 April 2029) is read as quoted at the unadjusted
date; the rolled date (Monday 16 April) reads the interpolation, not the
quote.

Args:
    fixing_days (int): The fixing days of the quoted instruments.
    yy_lag (Period): The observation lag of the quoted instruments.
    yoy_index (YoYInflationIndex): The index the instruments fix on.
    interpolation (CpiInterpolationType): How the index is observed.
    nominal_term_structure (YieldTermStructure): The discounting curve.
    day_counter (DayCounter): The day count of maturity times.
    calendar (Calendar): The calendar the reference date rolls on.
    business_day_convention (BusinessDayConvention): The quotes' roll.
    c_strikes (Sequence[float]): The cap strikes, one per c_price row.
    f_strikes (Sequence[float]): The floor strikes, one per f_price row.
    cf_maturities (Sequence[Period]): The maturities, one per column,
        positive and increasing.
    c_price (Sequence[Sequence[float]]): The cap prices, positive and not
        rising with strike.
    f_price (Sequence[Sequence[float]]): The floor prices, positive and not
        falling with strike.
    settings (Settings): The evaluation date the reference date follows; it
        must be the very object yoy_index was built on.

Raises:
    OrvaneError: If a grid has no row, an empty first row or rows of
        different lengths, if yoy_index was built on another Settings
        object ("surface and index must share settings"), if
        nominal_term_structure follows another ("surface and nominal curve
        must share settings"), or if the quotes
        fail the surface's checks (too few strikes or maturities, shapes
        that do not match, maturities not increasing, prices not positive or
        not monotonic in strike, a strike union of fewer than three
        strikes).)";

// Floor strikes 0.01, 0.02, 0.03 with cap strikes 0.03, 0.04 give 0.01, 0.02, 0.03, 0.04: the cap
// strike 0.03 is left out because it lies within 1e-7 of the last floor strike.
constexpr const char* STRIKES_DOC = R"(strikes($self)
--

Return the strike union: every floor strike, then the cap strikes above them.

A cap strike within 1e-7 of the last floor strike, or below it, is left
out. Nothing is calculated.

Returns:
    list[float]: The strikes, strictly increasing.)";

constexpr const char* MATURITIES_DOC = R"(maturities($self)
--

Return the quoted maturities, one per grid column.

Returns:
    list[Period]: New Period objects.)";

constexpr const char* CAP_PRICE_DOC = R"(cap_price($self, date, strike)
--

Return the interpolated cap price at date and strike.

The bicubic cap-price interpolation at the time of date from the reference
date and strike, extrapolated beyond the grid.

Args:
    date (Date): The cap's maturity date.
    strike (float): The strike.

Returns:
    float: The cap price.

Raises:
    OrvaneError: If no evaluation date is set or the first-read
        calculations fail.)";

constexpr const char* FLOOR_PRICE_DOC = R"(floor_price($self, date, strike)
--

Return the interpolated floor price at date and strike.

The bicubic floor-price interpolation at the time of date from the
reference date and strike, extrapolated beyond the grid.

Args:
    date (Date): The floor's maturity date.
    strike (float): The strike.

Returns:
    float: The floor price.

Raises:
    OrvaneError: If no evaluation date is set or the first-read
        calculations fail.)";

// The default is True, against False in the yield curve queries, and has to match value_or(true)
// in atm_yoy_swap_rate.
constexpr const char* ATM_YOY_SWAP_RATE_DOC = R"(atm_yoy_swap_rate($self, date, extrapolate=True)
--

Return the at-the-money year-on-year swap rate at date.

Read off the cubic curve through the strikes where the cap and floor prices
meet, one per quoted maturity.

Args:
    date (Date): The swap's maturity date.
    extrapolate (bool): Whether a date outside the quoted maturities is
        answered.

Returns:
    float: The ATM swap rate.

Raises:
    OrvaneError: If no evaluation date is set, the first-read calculations
        fail, or extrapolate is False and date lies outside the curve.)";

using Periods = std::vector<Ref<PyPeriod>>;
using PriceRows = std::vector<std::vector<double>>;

// Both grids carry the message of the shared volatility-grid check.
constexpr const char* PRICE_GRID = "cap/floor term volatility grid";

// The interpolation choice reaches the core as one bool, true for Linear and false for anything
// else, so a further enum value would be treated as not linear. The nominal curve comes as a
// handle that shares its link with the Python curve, so later changes to that curve reach the
// surface. settings has to be the very object yoy_index was built on; another one with the same
// evaluation date is refused.
PyYoYCapFloorTermPriceSurface surface_new(std::uint32_t fixing_days, const PyPeriod& yy_lag,
                                          const PyYoYInflationIndex& yoy_index,
                                          PyCpiInterpolationType interpolation, CurveArg nominal_term_structure,
                                          const PyDayCounter& day_counter, const PyCalendar& calendar,
                                          PyBusinessDayConvention business_day_convention,
                                          std::vector<double> c_strikes, std::vector<double> f_strikes,
                                          Periods cf_maturities, PriceRows c_price, PriceRows f_price,
                                          const PySettings& settings) {
    // Both grids are converted before the core is called, so an empty or ragged one is reported
    // ahead of the core's own checks. Only the shape within a grid is judged at this point; the
    // match with strikes and maturities is left to the core. With 3 cap strikes, 2 floor strikes
    // and 4 maturities, c_price is 3 rows of 4 and f_price 2 rows of 4.
    Matrix cap_prices = matrix_from_rows(c_price, PRICE_GRID);
    // Cap and floor data have the same types, so the compiler would not catch a swap: caps come
    // before floors in the strikes and in the matrices.
    Matrix floor_prices = matrix_from_rows(f_price, PRICE_GRID);
    std::vector<Period> maturities;
    maturities.reserve(cf_maturities.size());
    // The list order is the column order: maturity j belongs to column j of both matrices, so
    // sorting or filtering here would attach prices to the wrong maturities.
    for (const auto& p : cf_maturities) maturities.push_back(p->inner);
    // The guarded calendar: the reference date rolls on it at every query.
    return PyYoYCapFloorTermPriceSurface{InterpolatedYoYCapFloorTermPriceSurface::make(
        fixing_days, yy_lag.inner, yoy_index.inner, interpolation == PyCpiInterpolationType::Linear,
        std::move(nominal_term_structure.handle), day_counter.inner, calendar.guarded_calendar(),
        business_day_convention_to_inner(business_day_convention), std::move(c_strikes), std::move(f_strikes),
        std::move(maturities), std::move(cap_prices), std::move(floor_prices), settings.inner)};
}

// Returns by value, so a caller who edits the resulting list does not touch the surface. The
// strikes depend on the quotes alone and can be read before an evaluation date is set.
std::vector<double> strikes(const PyYoYCapFloorTermPriceSurface& self) { return self.inner->strikes(); }

std::vector<PyPeriod> maturities(const PyYoYCapFloorTermPriceSurface& self) {
    std::vector<PyPeriod> out;
    // Each period is wrapped in a new Python-side object. These are the tenors as quoted; no date
    // is rolled, hence no guard.
    for (const Period& p : self.inner->maturities()) out.push_back(PyPeriod{p});
    return out;
}

// The first query rolls the reference date and advances it by the
// maturities: a date leaving the supported range is an OrvaneError.
double cap_price(const PyYoYCapFloorTermPriceSurface& self, Date date, double strike) {
    // No extrapolation flag is passed, as a date or strike off the grid is answered too. A caller
    // who wants quoted ranges only has to test them first.
    return guarded_date_call([&] { return self.inner->cap_price(date, strike); });
}

// Whichever of the three date queries comes first runs the calculations the others then reuse, so
// a failure there can surface here even if the floor prices are not its cause.
double floor_price(const PyYoYCapFloorTermPriceSurface& self, Date date, double strike) {
    return guarded_date_call([&] { return self.inner->floor_price(date, strike); });
}

// With quotes out to 10 years, an 11-year date is answered by default and refused only when the
// caller passes False.
double atm_yoy_swap_rate(const PyYoYCapFloorTermPriceSurface& self, Date date, Opt<bool> extrapolate) {
    return guarded_date_call([&] { return self.inner->atm_yoy_swap_rate(date, extrapolate.value_or(true)); });
}

}  // namespace yoy_cap_floor_term_price_surface_binding

// Registered without subclassable, unlike YieldTermStructure. Each function stands beside its text
// and nothing here compares the two, so a changed parameter or default has to be carried into the
// text's signature line by hand.
PyTypeObject* PyYoYCapFloorTermPriceSurface::create_type() {
    namespace b = yoy_cap_floor_term_price_surface_binding;
    return ClassBuilder<PyYoYCapFloorTermPriceSurface>(b::CLASS_DOC)
        .init<&b::surface_new>()
        .method<&b::strikes>(b::STRIKES_DOC)
        .method<&b::maturities>(b::MATURITIES_DOC)
        .method<&b::cap_price>(b::CAP_PRICE_DOC)
        .method<&b::floor_price>(b::FLOOR_PRICE_DOC)
        .method<&b::atm_yoy_swap_rate>(b::ATM_YOY_SWAP_RATE_DOC)
        .create();
}

}  // namespace orvane::py
