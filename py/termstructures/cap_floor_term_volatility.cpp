/*
 * Exposes two quoted cap volatility objects to Python: a surface by cap tenor and strike, and an
 * at-the-money curve by tenor alone. Each can be pinned to a reference date or float off the
 * evaluation date of a settings object; the surface takes plain numbers or live quotes, the curve
 * only quotes. Construction turns Python rows and periods into core values and builds the core
 * object while the calendar guard is active. Queries go to that core object under a date guard,
 * because a tenor or a moving reference date may still have to be rolled then.
 */
#include "py/termstructures/cap_floor_term_volatility.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/grid.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace cap_floor_term_volatility_binding {

// ---- docstrings ------------------------------------------------------------------

#define ORV_SURFACE_ARGS                                                                           \
    "    calendar (Calendar): The calendar cap tenors are rolled on.\n"                            \
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"                  \
    "    option_tenors (Sequence[Period]): The cap lengths, one per row,\n"                        \
    "        strictly increasing.\n"                                                               \
    "    strikes (Sequence[float]): The strikes, one per column, strictly\n"                       \
    "        increasing.\n"
// Adjacent string literals are joined by the compiler, so these macros can be pasted into a
// docstring. Each fragment carries its own line breaks: this one opens with a newline, to leave a
// blank line before its heading, and has none at its end, so it has to come last.
#define ORV_SURFACE_RAISES                                                                         \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: On an empty or ragged grid, on a grid whose shape does not\n"                \
    "        match the tenors and strikes, and on a non-increasing tenor or\n"                     \
    "        strike axis."

constexpr const char* SURFACE_DOC =
    "CapFloorTermVolSurface(reference_date, calendar, business_day_convention, option_tenors, strikes, "
    "volatilities, day_counter)\n--\n\n"
    "The market cap/floor TERM-volatility surface, bicubic over an option-tenor by strike grid.\n\n"
    "It is the flat volatility of a whole cap by cap length, the way caps are\n"
    "quoted, not the volatility of its caplets: it is the optionlet stripper's\n"
    "input and not an OptionletVolatilityStructure. volatilities has a row per\n"
    "option tenor and a column per strike; both axes must be strictly\n"
    "increasing. __init__ and with_quotes pin the reference date; moving and\n"
    "moving_with_quotes float it settlement_days off the evaluation date and are\n"
    "what the optionlet stripping runs on, because the stripped-optionlet\n"
    "adapter reads its settlement days back off this surface and a\n"
    "pinned-reference surface has none.\n\n"
    "Build the surface on a pinned reference date over fixed volatilities.\n"
    "No later mutation can reach the grid.\n\nArgs:\n"
    "    reference_date (Date): The date every cap length runs from.\n" ORV_SURFACE_ARGS
    "    volatilities (Sequence[Sequence[float]]): One row per option tenor.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n" ORV_SURFACE_RAISES;

constexpr const char* SURFACE_WITH_QUOTES_DOC =
    "with_quotes(reference_date, calendar, business_day_convention, option_tenors, strikes, volatilities, "
    "day_counter)\n--\n\n"
    "Build the pinned-reference surface over live quotes.\n\nArgs:\n"
    "    reference_date (Date): The date every cap length runs from.\n" ORV_SURFACE_ARGS
    "    volatilities (Sequence[Sequence[SimpleQuote]]): One row per option\n"
    "        tenor, each quote read live.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n\n"
    "Returns:\n    CapFloorTermVolSurface: The surface.\n" ORV_SURFACE_RAISES;

// The moving forms replace the reference date with a count of business days and add a settings
// object at the end. Example: with 2 settlement days and an evaluation date on a Monday in a week
// without holidays, cap lengths run from Wednesday.
constexpr const char* SURFACE_MOVING_DOC =
    "moving(settlement_days, calendar, business_day_convention, option_tenors, strikes, volatilities, "
    "day_counter, settings)\n--\n\n"
    "Build a surface whose reference date floats off the evaluation date.\n\nArgs:\n"
    "    settlement_days (int): The business days the reference date sits past\n"
    "        the evaluation date.\n" ORV_SURFACE_ARGS
    "    volatilities (Sequence[Sequence[float]]): One row per option tenor.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n"
    "    settings (Settings): The settings supplying the evaluation date.\n\n"
    "Returns:\n    CapFloorTermVolSurface: The moving surface.\n" ORV_SURFACE_RAISES;

constexpr const char* SURFACE_MOVING_WITH_QUOTES_DOC =
    "moving_with_quotes(settlement_days, calendar, business_day_convention, option_tenors, strikes, "
    "volatilities, day_counter, settings)\n--\n\n"
    "Build the floating-reference surface over live quotes.\n\nArgs:\n"
    "    settlement_days (int): The business days the reference date sits past\n"
    "        the evaluation date.\n" ORV_SURFACE_ARGS
    "    volatilities (Sequence[Sequence[SimpleQuote]]): One row per option\n"
    "        tenor, each quote read live.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n"
    "    settings (Settings): The settings supplying the evaluation date.\n\n"
    "Returns:\n    CapFloorTermVolSurface: The moving surface.\n" ORV_SURFACE_RAISES;

#undef ORV_SURFACE_ARGS
#undef ORV_SURFACE_RAISES

#define ORV_QUERY_RAISES                                                                           \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: If the query falls outside the grid and extrapolation is\n"                  \
    "        not allowed."

constexpr const char* SURFACE_VOLATILITY_DOC =
    "volatility($self, option_tenor, strike, extrapolate=False)\n--\n\n"
    "Return the flat cap volatility for a cap tenor and strike.\n\n"
    "The tenor resolves on the surface's own calendar and business-day\n"
    "convention.\n\nArgs:\n"
    "    option_tenor (Period): The cap length.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the grid.\n\n"
    "Returns:\n    float: The term volatility.\n" ORV_QUERY_RAISES;

constexpr const char* SURFACE_VOLATILITY_DATE_DOC =
    "volatility_date($self, end_date, strike, extrapolate=False)\n--\n\n"
    "Return the flat cap volatility for a cap end date and strike.\n\nArgs:\n"
    "    end_date (Date): The cap's end date.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the grid.\n\n"
    "Returns:\n    float: The term volatility.\n" ORV_QUERY_RAISES;

// The length is already a time, so the caller has to measure it with the surface's day count. With
// Actual/365 (Fixed), for example, an end 730 days after the reference date is 730 / 365 = 2.0.
constexpr const char* SURFACE_VOLATILITY_TIME_DOC =
    "volatility_time($self, length, strike, extrapolate=False)\n--\n\n"
    "Return the flat cap volatility for a cap end time and strike.\n\nArgs:\n"
    "    length (float): A year fraction off the reference date in the\n"
    "        surface's own day count.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the grid.\n\n"
    "Returns:\n    float: The term volatility.\n" ORV_QUERY_RAISES;

// The curve has no strike axis and takes only quotes, so both of its constructors can share this
// whole block. It ends in a newline, which lets the moving form add its settings entry directly
// after it.
#define ORV_CURVE_ARGS                                                                             \
    "    calendar (Calendar): The calendar cap tenors are rolled on.\n"                            \
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"                  \
    "    option_tenors (Sequence[Period]): The cap lengths, strictly increasing.\n"                \
    "    volatilities (Sequence[SimpleQuote]): One ATM volatility per tenor,\n"                    \
    "        each read live.\n"                                                                    \
    "    day_counter (DayCounter): The day count turning dates into times.\n"
#define ORV_CURVE_RAISES                                                                           \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: With fewer than two tenors and quotes, on tenors that are\n"                 \
    "        not increasing or leave the supported date range."

constexpr const char* CURVE_DOC =
    "CapFloorTermVolCurve(reference_date, calendar, business_day_convention, option_tenors, volatilities, "
    "day_counter)\n--\n\n"
    "ATM cap term volatilities with live quotes and fixed or moving dates.\n\n"
    "Build a fixed-reference ATM curve from retained live quotes.\n\nArgs:\n"
    "    reference_date (Date): The date every cap length runs from.\n" ORV_CURVE_ARGS ORV_CURVE_RAISES;

constexpr const char* CURVE_MOVING_DOC =
    "moving(settlement_days, calendar, business_day_convention, option_tenors, volatilities, day_counter, "
    "settings)\n--\n\n"
    "Build a moving-reference ATM curve from retained live quotes.\n\nArgs:\n"
    "    settlement_days (int): The business days the reference date sits past\n"
    "        the evaluation date.\n" ORV_CURVE_ARGS
    "    settings (Settings): The settings supplying the evaluation date.\n\n"
    "Returns:\n    CapFloorTermVolCurve: The moving curve.\n" ORV_CURVE_RAISES;

#undef ORV_CURVE_ARGS
#undef ORV_CURVE_RAISES

constexpr const char* CURVE_VOLATILITY_DOC =
    "volatility($self, option_tenor, extrapolate=False)\n--\n\n"
    "Return the ATM term volatility at a cap tenor.\n\nArgs:\n"
    "    option_tenor (Period): The cap length.\n"
    "    extrapolate (bool): Whether to answer outside the curve's range.\n\n"
    "Returns:\n    float: The term volatility.\n" ORV_QUERY_RAISES;

#undef ORV_QUERY_RAISES

constexpr const char* CURVE_OPTION_TIMES_DOC = R"(option_times($self)
--

Return the node times measured from the current reference date.

Returns:
    list[float]: One time per option tenor.

Raises:
    OrvaneError: On a moving curve whose settings carry no evaluation date.)";

// ---- construction ----------------------------------------------------------------

constexpr const char* GRID = "cap/floor term volatility grid";

using Periods = std::vector<Ref<PyPeriod>>;
using NumberRows = std::vector<std::vector<double>>;
using QuoteRows = std::vector<std::vector<Ref<PySimpleQuote>>>;
using Quotes = std::vector<Ref<PySimpleQuote>>;

// Copies each core period out of its Python wrapper, keeping order and length, so the core
// receives no Python objects. The order is not checked here: tenors of 1Y, 2Y, 2Y pass through and
// are refused by the core as not strictly increasing.
std::vector<Period> periods_of(const Periods& periods) {
    std::vector<Period> out;
    out.reserve(periods.size());
    for (const auto& p : periods) out.push_back(p->inner);
    return out;
}

// The check must come first, so that an empty or ragged grid is refused before its rows are
// converted. It sees only the rows; whether they match the tenors and strikes is left to the core.
// With 2 tenors and 3 strikes, a grid of 3 rows by 2 columns passes here and is refused when the
// surface is built.
CapFloorTermVolSurface::QuoteMatrix quote_matrix(const QuoteRows& rows) {
    check_grid(rows, GRID);
    return quote_handle_rows(rows);
}

PyCapFloorTermVolSurface surface_new(Date reference_date, const PyCalendar& calendar,
                                     PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                     std::vector<double> strikes, NumberRows volatilities,
                                     const PyDayCounter& day_counter) {
    // Converted outside the calendar guard, so a malformed grid is reported before the calendar is
    // used at all. The numbers are copied into the matrix, which cuts the link to the Python rows.
    const Matrix vols = matrix_from_rows(volatilities, GRID);
    // The guard lends the core calendar to the lambda. The surface is built entirely inside it,
    // because building may roll the cap tenors on that calendar and a roll can leave the supported
    // dates.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        // The lambda captures by reference and moves strikes out, so it can run only once; a
        // second run would find the strike axis already gone.
        return PyCapFloorTermVolSurface{CapFloorTermVolSurface::with_reference_date_from_matrix(
            reference_date, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), std::move(strikes), vols, day_counter.inner)};
    });
}

// Follows the same path as surface_new, except that the grid holds handles to the caller's quotes
// and not their values, so a quote changed later shows up in later queries.
PyCapFloorTermVolSurface surface_with_quotes(Date reference_date, const PyCalendar& calendar,
                                             PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                             std::vector<double> strikes, QuoteRows volatilities,
                                             const PyDayCounter& day_counter) {
    auto vols = quote_matrix(volatilities);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        // The core names its factories the other way round from Python: with_reference_date and
        // moving take quote handles, while the forms ending in _from_matrix take numbers.
        return PyCapFloorTermVolSurface{CapFloorTermVolSurface::with_reference_date(
            reference_date, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), std::move(strikes), std::move(vols), day_counter.inner)};
    });
}

// The settings object goes to the core because the reference date is not fixed here: it follows
// the evaluation date and shifts when that date does. settlement_days is unsigned, so no count can
// place the reference date before the evaluation date.
PyCapFloorTermVolSurface surface_moving(std::uint32_t settlement_days, const PyCalendar& calendar,
                                        PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                        std::vector<double> strikes, NumberRows volatilities,
                                        const PyDayCounter& day_counter, const PySettings& settings) {
    const Matrix vols = matrix_from_rows(volatilities, GRID);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return PyCapFloorTermVolSurface{CapFloorTermVolSurface::moving_from_matrix(
            settlement_days, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), std::move(strikes), vols, day_counter.inner, settings.inner)};
    });
}

// Combines both live inputs, so a result can change because a quote moved or because the
// evaluation date did.
PyCapFloorTermVolSurface surface_moving_with_quotes(std::uint32_t settlement_days, const PyCalendar& calendar,
                                                    PyBusinessDayConvention business_day_convention,
                                                    Periods option_tenors, std::vector<double> strikes,
                                                    QuoteRows volatilities, const PyDayCounter& day_counter,
                                                    const PySettings& settings) {
    auto vols = quote_matrix(volatilities);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return PyCapFloorTermVolSurface{CapFloorTermVolSurface::moving(
            settlement_days, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), std::move(strikes), std::move(vols), day_counter.inner, settings.inner)};
    });
}

// There is no grid check here, as a single list cannot be ragged. The core refuses fewer than two
// tenors or quotes, so an empty list fails at construction and not in a later query.
PyCapFloorTermVolCurve curve_new(Date reference_date, const PyCalendar& calendar,
                                 PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                 Quotes volatilities, const PyDayCounter& day_counter) {
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return PyCapFloorTermVolCurve{CapFloorTermVolCurve::with_reference_date(
            reference_date, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), quote_handles(volatilities), day_counter.inner)};
    });
}

// Node times are relative to a reference date that can shift, so the same tenors can give slightly
// different times, and so different interpolated values, after the evaluation date moves.
PyCapFloorTermVolCurve curve_moving(std::uint32_t settlement_days, const PyCalendar& calendar,
                                    PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                    Quotes volatilities, const PyDayCounter& day_counter,
                                    const PySettings& settings) {
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return PyCapFloorTermVolCurve{CapFloorTermVolCurve::moving(
            settlement_days, cal, business_day_convention_to_inner(business_day_convention),
            periods_of(option_tenors), quote_handles(volatilities), day_counter.inner, settings.inner)};
    });
}

// ---- queries ---------------------------------------------------------------------

// A tenor or a moving reference date rolled past the calendar's known years
// raises OrvaneError.
double surface_volatility(const PyCapFloorTermVolSurface& self, const PyPeriod& option_tenor, double strike,
                          Opt<bool> extrapolate) {
    // An omitted flag counts as false, so a query outside the grid raises unless the caller asks
    // for extrapolation.
    return guarded_date_call(
        [&] { return self.inner->volatility_tenor(option_tenor.inner, strike, extrapolate.value_or(false)); });
}
// The end date is passed on as given, with no business-day roll in this binding; only the tenor
// query applies the surface's roll convention.
double surface_volatility_date(const PyCapFloorTermVolSurface& self, Date end_date, double strike,
                               Opt<bool> extrapolate) {
    return guarded_date_call(
        [&] { return self.inner->volatility_date(end_date, strike, extrapolate.value_or(false)); });
}
// No date is passed in, yet the date guard stays: on a moving surface the core may still have to
// work out the reference date before it can place the length among the tenors.
double surface_volatility_time(const PyCapFloorTermVolSurface& self, double length, double strike,
                               Opt<bool> extrapolate) {
    return guarded_date_call(
        [&] { return self.inner->volatility_time(length, strike, extrapolate.value_or(false)); });
}

double curve_volatility(const PyCapFloorTermVolCurve& self, const PyPeriod& option_tenor, Opt<bool> extrapolate) {
    // The core query takes a strike, but the curve has no strike axis and its Python signature
    // offers none, so a fixed 0.0 is passed. The answer is still the at-the-money volatility, not
    // that of a cap struck at zero.
    return guarded_date_call(
        [&] { return self.inner->volatility_tenor(option_tenor.inner, 0.0, extrapolate.value_or(false)); });
}
// The result is a snapshot. On a moving curve it belongs to the evaluation date in force at the
// call, so a list kept across a date change may no longer match the nodes.
std::vector<double> curve_option_times(const PyCapFloorTermVolCurve& self) {
    return guarded_date_call([&] { return self.inner->option_times(); });
}

}  // namespace cap_floor_term_volatility_binding

// A Python class has a single constructor, so the pinned numeric form takes __init__ and the other
// three become static factories returning a finished surface. The builder is given only a function
// and its docstring, and the Python name, such as volatility for surface_volatility, appears
// nowhere but at the head of that docstring, so that first word must stay exact.
PyTypeObject* PyCapFloorTermVolSurface::create_type() {
    namespace b = cap_floor_term_volatility_binding;
    return ClassBuilder<PyCapFloorTermVolSurface>(b::SURFACE_DOC)
        .init<&b::surface_new>()
        .static_method<&b::surface_with_quotes>(b::SURFACE_WITH_QUOTES_DOC)
        .static_method<&b::surface_moving>(b::SURFACE_MOVING_DOC)
        .static_method<&b::surface_moving_with_quotes>(b::SURFACE_MOVING_WITH_QUOTES_DOC)
        .method<&b::surface_volatility>(b::SURFACE_VOLATILITY_DOC)
        .method<&b::surface_volatility_date>(b::SURFACE_VOLATILITY_DATE_DOC)
        .method<&b::surface_volatility_time>(b::SURFACE_VOLATILITY_TIME_DOC)
        .create();
}

// The curve needs just one factory besides __init__, since it has no numeric form. Its docstrings
// and functions are paired by hand, so a changed parameter list has to be changed in both places.
PyTypeObject* PyCapFloorTermVolCurve::create_type() {
    namespace b = cap_floor_term_volatility_binding;
    return ClassBuilder<PyCapFloorTermVolCurve>(b::CURVE_DOC)
        .init<&b::curve_new>()
        .static_method<&b::curve_moving>(b::CURVE_MOVING_DOC)
        .method<&b::curve_volatility>(b::CURVE_VOLATILITY_DOC)
        .method<&b::curve_option_times>(b::CURVE_OPTION_TIMES_DOC)
        .create();
}

}  // namespace orvane::py
