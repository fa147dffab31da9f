/*
 * Exposes swaption volatility surfaces to Python: a base type that answers queries, plus a
 * constant surface and a tenor grid that add ways to build one. The building functions turn Python
 * arguments into core values, check or convert nested lists first, call a core factory and hand
 * the resulting shared pointer to wrap, which stores it in the object's vol_handle. The query
 * functions go the other way, through query, which follows that handle on each call and forwards
 * to the core structure. The handle is therefore the state that building and querying share, and
 * queries need no knowledge of which factory made the surface. The create_type functions at the
 * end pair each function with its docstring to form the Python classes.
 */
#include "py/termstructures/swaption_volatility.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/volatility_type.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/grid.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace swaption_volatility_binding {

constexpr const char* BASE_DOC = R"(The shared base of every swaption volatility surface.

It answers volatility, Black variance and lognormal shift addressed by option
and swap tenor (or by option date and swap length). It has no constructor of
its own: surfaces are built through its subclasses, and swaption engines and
cubes accept any of them.)";

// The first line, closed by the "--" line and a blank one, is the form from which CPython derives
// __text_signature__, so inspect and help can show the parameters. The raw string must open
// directly with the method name: a leading newline would stop the signature being recognised.
// $self marks the bound instance and is dropped from what the user sees.
constexpr const char* VOLATILITY_DOC = R"(volatility($self, option_tenor, swap_tenor, strike, extrapolate=False)
--

Return the volatility for an option tenor, swap tenor and strike.

Args:
    option_tenor (Period): The time to the option date, rolled on the
        surface's calendar and business-day convention.
    swap_tenor (Period): The length of the underlying swap.
    strike (float): The strike.
    extrapolate (bool): Whether to answer outside the surface's grid.

Returns:
    float: The volatility, in whichever type the surface quotes.

Raises:
    OrvaneError: If the query falls outside the grid and extrapolation is
        not allowed.)";

constexpr const char* BLACK_VARIANCE_DOC = R"(black_variance($self, option_tenor, swap_tenor, strike, extrapolate=False)
--

Return the Black variance, the squared volatility times option time.

Args:
    option_tenor (Period): The time to the option date.
    swap_tenor (Period): The length of the underlying swap.
    strike (float): The strike.
    extrapolate (bool): Whether to answer outside the surface's grid.

Returns:
    float: The squared volatility times the option time.

Raises:
    OrvaneError: If the query falls outside the grid and extrapolation is
        not allowed.)";

constexpr const char* VOLATILITY_DATE_DOC = R"(volatility_date($self, option_date, swap_length, strike, extrapolate=False)
--

Return volatility at an explicit option date and swap length in years.

Args:
    option_date (Date): The option date.
    swap_length (float): The swap length in years, positive.
    strike (float): The strike.
    extrapolate (bool): Whether to answer outside the surface's grid.

Returns:
    float: The volatility, in whichever type the surface quotes.

Raises:
    OrvaneError: If the swap length is not positive, or the query falls
        outside the grid and extrapolation is not allowed.)";

constexpr const char* SHIFT_DOC = R"(shift($self, option_date, swap_length, extrapolate=False)
--

Return the lognormal shift, in the date form.

Args:
    option_date (Date): The option date.
    swap_length (float): The swap length in years, positive.
    extrapolate (bool): Whether to answer outside the surface's grid.

Returns:
    float: The lognormal shift.

Raises:
    OrvaneError: On a normal-volatility surface, where a shift has no
        meaning, and on an out-of-grid query without extrapolation.)";

constexpr const char* REFERENCE_DATE_DOC = R"(reference_date($self)
--

Return the date every option time is measured from.

Pinned at construction on a fixed-reference surface; derived from the
evaluation date of its settings on a moving one, so it follows a later
set_evaluation_date.

Returns:
    Date: The reference date.

Raises:
    OrvaneError: On a moving surface whose settings carry no evaluation
        date.)";

// The class docstring carries the constructor's signature, so it starts with the class name and
// has no $self. The stated default of shift=0.0 is only text here; constant_new supplies it
// through value_or(0.0), and the two have to be changed together.
constexpr const char* CONSTANT_DOC =
    R"(ConstantSwaptionVolatility(reference_date, calendar, business_day_convention, volatility, day_counter, volatility_type, shift=0.0)
--

A single volatility with no option-time, swap-length or strike dependence.

Build the surface at a fixed volatility.

The volatility is copied into a quote nobody else can reach.

Args:
    reference_date (Date): The date every option time is measured from.
    calendar (Calendar): The calendar option tenors are rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (float): The volatility answered everywhere.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): The quoting convention.
    shift (float): The lognormal shift.)";

// This becomes a static method, so the signature has no $self and its first parameter is a real
// argument. The public name with_quote is spelled only here, since the C++ function is called
// constant_with_quote and the registration passes no separate name; treat the first word as part
// of the interface.
constexpr const char* CONSTANT_WITH_QUOTE_DOC =
    R"(with_quote(reference_date, calendar, business_day_convention, volatility, day_counter, volatility_type, shift=0.0)
--

Build the surface reading its volatility from a live quote.

Args:
    reference_date (Date): The date every option time is measured from.
    calendar (Calendar): The calendar option tenors are rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (SimpleQuote): The volatility, read at every query.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): The quoting convention.
    shift (float): The lognormal shift.

Returns:
    ConstantSwaptionVolatility: The surface.)";

constexpr const char* CONSTANT_MOVING_DOC =
    R"(moving(settlement_days, calendar, business_day_convention, volatility, day_counter, volatility_type, settings, shift=0.0)
--

Build the surface with a reference date floating off the evaluation date.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days and option tenors are
        rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (float): The volatility answered everywhere.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): The quoting convention.
    settings (Settings): The settings supplying the evaluation date.
    shift (float): The lognormal shift.

Returns:
    ConstantSwaptionVolatility: The moving surface.)";

constexpr const char* CONSTANT_MOVING_WITH_QUOTE_DOC =
    R"(moving_with_quote(settlement_days, calendar, business_day_convention, volatility, day_counter, volatility_type, settings, shift=0.0)
--

Build the moving surface reading its volatility from a live quote.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days and option tenors are
        rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (SimpleQuote): The volatility, read at every query.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): The quoting convention.
    settings (Settings): The settings supplying the evaluation date.
    shift (float): The lognormal shift.

Returns:
    ConstantSwaptionVolatility: The moving surface.)";

// A macro rather than a constant, because adjacent string literals are joined only when they are
// literals, not pointers. It opens at day_counter and runs straight from volatility_type to
// shifts, so it fits only signatures with that order. The two forms that take settings between
// those parameters write the lines out in full.
#define ORV_MATRIX_TAIL                                                                            \
    "    day_counter (DayCounter): The day count turning dates into times.\n"                      \
    "    volatility_type (VolatilityType): The quoting convention.\n"                              \
    "    shifts (Sequence[Sequence[float]] | None): The lognormal shifts, in the\n"                \
    "        shape of volatilities; None means zero everywhere.\n"                                  \
    "    flat_extrapolation (bool): Whether a query past the grid takes the\n"                      \
    "        nearest edge or corner volatility.\n"
// The leading newline makes the blank line before "Raises:", as the text in front of it ends with
// a single newline. "Volatilities first" reflects the order in the building functions, which
// process the volatility grid before the shifts; swapping those steps would make this sentence
// untrue.
#define ORV_MATRIX_RAISES                                                                          \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: If a grid is empty or ragged (volatilities first), or on\n"                   \
    "        a grid whose shape or axes do not fit."

// Joined literals get no separator, so each piece has to bring its own newline, and the split
// signature keeps a trailing space before each break. The "\n--\n\n" after the closing parenthesis
// is the same signature marker that the raw strings spell as separate lines.
constexpr const char* MATRIX_DOC =
    "SwaptionVolatilityMatrix(reference_date, calendar, business_day_convention, option_tenors, swap_tenors, "
    "volatilities, day_counter, volatility_type, shifts=None, flat_extrapolation=False)\n--\n\n"
    "An at-the-money volatility grid, bilinear over an option-tenor x swap-tenor lattice.\n\n"
    "The constructor copies the volatilities, so later edits of the list are\n"
    "not seen. The strike of a query is range-tested and then ignored.\n\nArgs:\n"
    "    reference_date (Date): The date every option time is measured from.\n"
    "    calendar (Calendar): The calendar option tenors are rolled on.\n"
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"
    "    option_tenors (Sequence[Period]): The option axis, one per row.\n"
    "    swap_tenors (Sequence[Period]): The swap axis, one per column.\n"
    "    volatilities (Sequence[Sequence[float]]): One row per option tenor.\n" ORV_MATRIX_TAIL ORV_MATRIX_RAISES;

// The word settings sits before shifts in this Python signature, although the core factory
// receives it after the shifts. Keep the documented order matched to the parameters of
// matrix_moving, not to the core call inside it.
constexpr const char* MATRIX_MOVING_DOC =
    "moving(calendar, business_day_convention, option_tenors, swap_tenors, volatilities, day_counter, "
    "volatility_type, settings, shifts=None, flat_extrapolation=False)\n--\n\n"
    "Build a grid whose reference date floats off the evaluation date.\n\nArgs:\n"
    "    calendar (Calendar): The calendar option tenors are rolled on.\n"
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"
    "    option_tenors (Sequence[Period]): The option axis, one per row.\n"
    "    swap_tenors (Sequence[Period]): The swap axis, one per column.\n"
    "    volatilities (Sequence[Sequence[SimpleQuote]]): One row per option\n"
    "        tenor, each quote read live.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n"
    "    volatility_type (VolatilityType): The quoting convention.\n"
    "    settings (Settings): The settings supplying the evaluation date.\n"
    "    shifts (Sequence[Sequence[float]] | None): The lognormal shifts, in the\n"
    "        shape of volatilities; None means zero everywhere.\n"
    "    flat_extrapolation (bool): Whether a query past the grid takes the\n"
    "        nearest edge or corner volatility.\n\n"
    "Returns:\n    SwaptionVolatilityMatrix: The moving grid.\n" ORV_MATRIX_RAISES;

constexpr const char* MATRIX_FIXED_QUOTES_DOC =
    "fixed_quotes(reference_date, calendar, business_day_convention, option_tenors, swap_tenors, volatilities, "
    "day_counter, volatility_type, shifts=None, flat_extrapolation=False)\n--\n\n"
    "Build a fixed-reference grid retaining live volatility quotes.\n\nArgs:\n"
    "    reference_date (Date): The date every option time is measured from.\n"
    "    calendar (Calendar): The calendar option tenors are rolled on.\n"
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"
    "    option_tenors (Sequence[Period]): The option axis, one per row.\n"
    "    swap_tenors (Sequence[Period]): The swap axis, one per column.\n"
    "    volatilities (Sequence[Sequence[SimpleQuote]]): One row per option\n"
    "        tenor, each quote read live.\n" ORV_MATRIX_TAIL
    "\nReturns:\n    SwaptionVolatilityMatrix: The grid.\n" ORV_MATRIX_RAISES;

constexpr const char* MATRIX_MOVING_MATRIX_DOC =
    "moving_matrix(calendar, business_day_convention, option_tenors, swap_tenors, volatilities, day_counter, "
    "volatility_type, settings, shifts=None, flat_extrapolation=False)\n--\n\n"
    "Build a moving-reference grid from copied volatility values.\n\nArgs:\n"
    "    calendar (Calendar): The calendar option tenors are rolled on.\n"
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"
    "    option_tenors (Sequence[Period]): The option axis, one per row.\n"
    "    swap_tenors (Sequence[Period]): The swap axis, one per column.\n"
    "    volatilities (Sequence[Sequence[float]]): One row per option tenor.\n"
    "    day_counter (DayCounter): The day count turning dates into times.\n"
    "    volatility_type (VolatilityType): The quoting convention.\n"
    "    settings (Settings): The settings supplying the evaluation date.\n"
    "    shifts (Sequence[Sequence[float]] | None): The lognormal shifts, in the\n"
    "        shape of volatilities; None means zero everywhere.\n"
    "    flat_extrapolation (bool): Whether a query past the grid takes the\n"
    "        nearest edge or corner volatility.\n\n"
    "Returns:\n    SwaptionVolatilityMatrix: The moving grid.\n" ORV_MATRIX_RAISES;

constexpr const char* MATRIX_WITH_OPTION_DATES_DOC =
    "with_option_dates(reference_date, calendar, business_day_convention, option_dates, swap_tenors, "
    "volatilities, day_counter, volatility_type, shifts=None, flat_extrapolation=False)\n--\n\n"
    "Build a fixed-reference grid with explicit option dates.\n\nArgs:\n"
    "    reference_date (Date): The date every option time is measured from.\n"
    "    calendar (Calendar): The surface's calendar.\n"
    "    business_day_convention (BusinessDayConvention): The roll convention.\n"
    "    option_dates (Sequence[Date]): The option axis, one per row, after the\n"
    "        reference date and increasing.\n"
    "    swap_tenors (Sequence[Period]): The swap axis, one per column.\n"
    "    volatilities (Sequence[Sequence[float]]): One row per option date.\n" ORV_MATRIX_TAIL
    "\nReturns:\n    SwaptionVolatilityMatrix: The grid.\n" ORV_MATRIX_RAISES;

#undef ORV_MATRIX_TAIL
#undef ORV_MATRIX_RAISES

// Every query reads the live structure; a tenor or a moving reference date
// rolled past the calendar's known years raises OrvaneError.
template <class F>
decltype(auto) query(const PySwaptionVolatilityStructure& self, F&& f) {
    // The link is followed inside the guarded callable on each call, so nothing is cached between
    // queries and any date error raised while rolling falls within the guard. decltype(auto)
    // passes on exactly what f returns; a callback returning a reference would hand out a
    // reference into the core structure, so the callbacks below return by value.
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.vol_handle.current_link()); });
}

// Tenor form of the query: the core turns the two periods into an option date and swap length, for
// example 1Y into 5Y, before looking up the strike. An omitted extrapolate becomes false, so
// leaving the grid has to be asked for explicitly.
double volatility(const PySwaptionVolatilityStructure& self, const PyPeriod& option_tenor, const PyPeriod& swap_tenor,
                  double strike, Opt<bool> extrapolate) {
    return query(self, [&](const SwaptionVolatilityStructure& v) {
        return v.volatility_tenors(option_tenor.inner, swap_tenor.inner, strike, extrapolate.value_or(false));
    });
}
// Takes the same address as volatility but returns variance, which grows with option time: a
// volatility of 0.20 at 2 years gives 0.20 * 0.20 * 2 = 0.08. Callers who need a volatility back
// must divide by time and take the root.
double black_variance(const PySwaptionVolatilityStructure& self, const PyPeriod& option_tenor,
                      const PyPeriod& swap_tenor, double strike, Opt<bool> extrapolate) {
    return query(self, [&](const SwaptionVolatilityStructure& v) {
        return v.black_variance_tenors(option_tenor.inner, swap_tenor.inner, strike, extrapolate.value_or(false));
    });
}
// Date form of the query: the option date is passed on unchanged and the swap length is a number
// of years, so 5.0 stands where the tenor form would take a 5Y period. It calls the core's plain
// volatility rather than volatility_tenors.
double volatility_date(const PySwaptionVolatilityStructure& self, Date option_date, double swap_length,
                       double strike, Opt<bool> extrapolate) {
    return query(self, [&](const SwaptionVolatilityStructure& v) {
        return v.volatility(option_date, swap_length, strike, extrapolate.value_or(false));
    });
}
// Has no strike parameter because the shift is addressed by option date and swap length alone.
// There is no tenor form here, so a caller holding periods has to turn them into a date and a year
// count first.
double shift(const PySwaptionVolatilityStructure& self, Date option_date, double swap_length, Opt<bool> extrapolate) {
    return query(self, [&](const SwaptionVolatilityStructure& v) {
        return v.shift(option_date, swap_length, extrapolate.value_or(false));
    });
}
// Goes through query even though it takes no address, because a moving surface works out this date
// from the evaluation date and a calendar, which can fail. The lambda's plain return type also
// makes it yield a copy of the date, never a reference.
Date reference_date(const PySwaptionVolatilityStructure& self) {
    return query(self, [](const SwaptionVolatilityStructure& v) { return v.reference_date(); });
}

// Turns a core surface into the Python type named by the caller. Py cannot be deduced from the
// argument, so each call spells it out, and it has to be default constructible with a vol_handle
// member. The factory's pointer converts to the base structure here, which means later calls reach
// the surface only through the base interface. Ownership moves into the handle.
template <class Py>
Py wrap(std::shared_ptr<SwaptionVolatilityStructure> vol) {
    Py out;
    out.vol_handle = Handle<SwaptionVolatilityStructure>(std::move(vol));
    return out;
}

using Periods = std::vector<Ref<PyPeriod>>;
using NumberRows = std::vector<std::vector<double>>;
using QuoteRowsArg = std::vector<std::vector<Ref<PySimpleQuote>>>;
using ShiftsArg = Opt<std::optional<NumberRows>>;

// Copies the core period out of each Python object, keeping order, count and duplicates. Position
// matters: option tenor i belongs to row i and swap tenor j to column j. The axis lengths are not
// compared with the grid here.
std::vector<Period> periods_of(const Periods& periods) {
    std::vector<Period> out;
    out.reserve(periods.size());
    for (const auto& p : periods) out.push_back(p->inner);
    return out;
}

// Label handed to the grid helpers for volatility input, both for plain numbers and for quotes, so
// that it can be told apart from the shift grid, which has a label of its own.
constexpr const char* VOLATILITY_GRID = "swaption volatility grid";
constexpr const char* SHIFT_GRID = "swaption shift grid";

// The argument has two layers: the outer one is empty when shifts is omitted, the inner one when
// None is passed, and both cases give a default Matrix, standing for zero shift everywhere. An
// empty list is neither case, so [] still goes to matrix_from_rows and is treated as a supplied
// grid.
Matrix shift_matrix(const ShiftsArg& shifts) {
    if (shifts && *shifts) return matrix_from_rows(**shifts, SHIFT_GRID);
    return Matrix();
}

// Counterpart of shift_matrix for the factories that take nested rows instead of a Matrix. The
// parameter is a non-const reference because the rows are moved out of it, so call it once per
// argument and do not read the shifts afterwards.
SwaptionVolatilityMatrix::ShiftRows shift_rows(ShiftsArg& shifts) {
    if (shifts && *shifts) {
        // The check runs before the move, while the rows are still in place. Nothing later in this
        // function looks at their shape, so dropping it would pass a ragged list straight on.
        check_grid(**shifts, SHIFT_GRID);
        return std::move(**shifts);
    }
    // No rows at all means no shifts were given; it is returned for both an omitted argument and
    // None.
    return {};
}

// Replaces each Python quote by its handle while keeping the layout: a 2 by 3 input gives two rows
// of three handles, with cell [i][j] unchanged in position. The shape check comes first, so the
// copying loop only sees a grid that passed it.
SwaptionVolatilityMatrix::QuoteRows quote_rows(const QuoteRowsArg& rows) {
    check_grid(rows, VOLATILITY_GRID);
    SwaptionVolatilityMatrix::QuoteRows out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        // This reference to the new row is used only until the next emplace_back, and the reserve
        // above already keeps the outer vector from reallocating during the loop.
        auto& handles = out.emplace_back();
        handles.reserve(row.size());
        // Stores the handle and not the current number, which is what lets the surface see later
        // changes of a quote. The same quote may fill several cells; each then gets a handle from
        // that one quote.
        for (const auto& q : row) handles.push_back(q->handle());
    }
    return out;
}

// Fixed reference date and fixed number. The calendar is passed in as the result of
// guarded_calendar() and the factory call itself is not wrapped, unlike in the moving builders;
// tenor rolling happens later, under the guard in query.
PyConstantSwaptionVolatility constant_new(Date reference_date, const PyCalendar& calendar,
                                          PyBusinessDayConvention business_day_convention, double volatility,
                                          const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                          Opt<double> shift) {
    return wrap<PyConstantSwaptionVolatility>(ConstantSwaptionVolatility::make(
        reference_date, calendar.guarded_calendar(), business_day_convention_to_inner(business_day_convention),
        volatility, day_counter.inner, to_core(volatility_type), shift.value_or(0.0)));
}

// Same as constant_new except that the volatility is a quote. Passing volatility.handle instead of
// a value is the whole difference: if the quote goes from 0.20 to 0.25, the next query answers
// 0.25 without a rebuild.
PyConstantSwaptionVolatility constant_with_quote(Date reference_date, const PyCalendar& calendar,
                                                 PyBusinessDayConvention business_day_convention, QuoteArg volatility,
                                                 const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                                 Opt<double> shift) {
    return wrap<PyConstantSwaptionVolatility>(ConstantSwaptionVolatility::with_quote(
        reference_date, calendar.guarded_calendar(), business_day_convention_to_inner(business_day_convention),
        volatility.handle, day_counter.inner, to_core(volatility_type), shift.value_or(0.0)));
}

// The reference date is derived, not given: with a calendar closed only at weekends,
// settlement_days of 2 and a Friday evaluation date, it falls on Tuesday. The count is unsigned,
// so the reference date cannot be placed before the evaluation date.
PyConstantSwaptionVolatility constant_moving(std::uint32_t settlement_days, const PyCalendar& calendar,
                                             PyBusinessDayConvention business_day_convention, double volatility,
                                             const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                             const PySettings& settings, Opt<double> shift) {
    // The factory runs inside the calendar's guard, so a calendar failure during construction is
    // handled under the "roll to" label. Capturing by reference is sound because the callback's
    // result is what this function returns, so it has run before the arguments go out of scope.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PyConstantSwaptionVolatility>(ConstantSwaptionVolatility::moving(
            settlement_days, cal, business_day_convention_to_inner(business_day_convention), volatility,
            day_counter.inner, to_core(volatility_type), settings.inner, shift.value_or(0.0)));
    });
}

// Combines both live inputs: the evaluation date from settings moves the reference date, and the
// quote handle moves the volatility. Either can change after construction without a new surface.
PyConstantSwaptionVolatility constant_moving_with_quote(std::uint32_t settlement_days, const PyCalendar& calendar,
                                                        PyBusinessDayConvention business_day_convention,
                                                        QuoteArg volatility, const PyDayCounter& day_counter,
                                                        PyVolatilityType volatility_type, const PySettings& settings,
                                                        Opt<double> shift) {
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PyConstantSwaptionVolatility>(ConstantSwaptionVolatility::moving_with_quote(
            settlement_days, cal, business_day_convention_to_inner(business_day_convention), volatility.handle,
            day_counter.inner, to_core(volatility_type), settings.inner, shift.value_or(0.0)));
    });
}

// Builds the grid from plain numbers with a fixed reference date. Two option tenors and three swap
// tenors need volatilities of the form [[a, b, c], [d, e, f]], one inner list per option tenor.
PySwaptionVolatilityMatrix matrix_new(Date reference_date, const PyCalendar& calendar,
                                      PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                      Periods swap_tenors, NumberRows volatilities, const PyDayCounter& day_counter,
                                      PyVolatilityType volatility_type, ShiftsArg shifts, Opt<bool> flat_extrapolation) {
    // The lists are converted before the calendar guard is entered, volatilities ahead of shifts.
    // If both are malformed, the error is therefore about the volatilities, as the docstring
    // promises.
    const Matrix vols = matrix_from_rows(volatilities, VOLATILITY_GRID);
    // Within this function the name shift means this matrix and hides the query function shift
    // declared above.
    const Matrix shift = shift_matrix(shifts);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PySwaptionVolatilityMatrix>(SwaptionVolatilityMatrix::make_with(
            reference_date, cal, business_day_convention_to_inner(business_day_convention), periods_of(option_tenors),
            periods_of(swap_tenors), vols, day_counter.inner, to_core(volatility_type), shift,
            flat_extrapolation.value_or(false)));
    });
}

// Takes quotes, whereas constant_moving takes a number: for the grid, plain values with a moving
// reference date go through matrix_moving_matrix. Keep this in mind when adding a builder, since
// the same Python name, moving, covers different inputs on the two classes.
PySwaptionVolatilityMatrix matrix_moving(const PyCalendar& calendar, PyBusinessDayConvention business_day_convention,
                                         Periods option_tenors, Periods swap_tenors, QuoteRowsArg volatilities,
                                         const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                         const PySettings& settings, ShiftsArg shifts, Opt<bool> flat_extrapolation) {
    // Not const, because the handles are moved into the factory below. Converting them out here
    // also means a bad grid raises before any calendar work starts.
    auto vols = quote_rows(volatilities);
    auto shift = shift_rows(shifts);
    // The callback moves vols and shift out of the enclosing function, so it can do its work only
    // once; a second run would pass emptied rows.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PySwaptionVolatilityMatrix>(SwaptionVolatilityMatrix::moving_with(
            cal, business_day_convention_to_inner(business_day_convention), periods_of(option_tenors),
            periods_of(swap_tenors), std::move(vols), day_counter.inner, to_core(volatility_type), std::move(shift),
            settings.inner, flat_extrapolation.value_or(false)));
    });
}

// The reference date stays put while the volatilities remain live, which is why it uses quote_rows
// and shift_rows like matrix_moving but takes a date in place of settings.
PySwaptionVolatilityMatrix matrix_fixed_quotes(Date reference_date, const PyCalendar& calendar,
                                               PyBusinessDayConvention business_day_convention, Periods option_tenors,
                                               Periods swap_tenors, QuoteRowsArg volatilities,
                                               const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                               ShiftsArg shifts, Opt<bool> flat_extrapolation) {
    auto vols = quote_rows(volatilities);
    auto shift = shift_rows(shifts);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PySwaptionVolatilityMatrix>(SwaptionVolatilityMatrix::fixed_quotes(
            reference_date, cal, business_day_convention_to_inner(business_day_convention), periods_of(option_tenors),
            periods_of(swap_tenors), std::move(vols), day_counter.inner, to_core(volatility_type), std::move(shift),
            flat_extrapolation.value_or(false)));
    });
}

// Moves the reference date but freezes the volatilities: the numbers are copied into a Matrix, so
// only the evaluation date can change the surface's answers afterwards. It shares its conversion
// steps with matrix_new and its date source with matrix_moving.
PySwaptionVolatilityMatrix matrix_moving_matrix(const PyCalendar& calendar,
                                                PyBusinessDayConvention business_day_convention,
                                                Periods option_tenors, Periods swap_tenors, NumberRows volatilities,
                                                const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                                const PySettings& settings, ShiftsArg shifts,
                                                Opt<bool> flat_extrapolation) {
    const Matrix vols = matrix_from_rows(volatilities, VOLATILITY_GRID);
    const Matrix shift = shift_matrix(shifts);
    // Mind the argument order in the call below: settings.inner follows the shifts here, while
    // ConstantSwaptionVolatility::moving takes it before the shift.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PySwaptionVolatilityMatrix>(SwaptionVolatilityMatrix::moving_matrix(
            cal, business_day_convention_to_inner(business_day_convention), periods_of(option_tenors),
            periods_of(swap_tenors), vols, day_counter.inner, to_core(volatility_type), shift, settings.inner,
            flat_extrapolation.value_or(false)));
    });
}

// The option axis is given as dates, which go to the factory as they are, with no periods_of step;
// only the swap axis is still made of tenors. Three option dates need three volatility rows. The
// dates are moved inside the callback, so it too must run only once.
PySwaptionVolatilityMatrix matrix_with_option_dates(Date reference_date, const PyCalendar& calendar,
                                                    PyBusinessDayConvention business_day_convention,
                                                    std::vector<Date> option_dates, Periods swap_tenors,
                                                    NumberRows volatilities, const PyDayCounter& day_counter,
                                                    PyVolatilityType volatility_type, ShiftsArg shifts,
                                                    Opt<bool> flat_extrapolation) {
    const Matrix vols = matrix_from_rows(volatilities, VOLATILITY_GRID);
    const Matrix shift = shift_matrix(shifts);
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap<PySwaptionVolatilityMatrix>(SwaptionVolatilityMatrix::with_option_dates(
            reference_date, cal, business_day_convention_to_inner(business_day_convention), std::move(option_dates),
            periods_of(swap_tenors), vols, day_counter.inner, to_core(volatility_type), shift,
            flat_extrapolation.value_or(false)));
    });
}

}  // namespace swaption_volatility_binding

// The query functions are registered here alone; the two classes below add only ways to build a
// surface. No init is registered, which is why the docstring says the base has no constructor, and
// subclassable lets other types derive from it. A new query belongs here if it should work on both
// surfaces.
PyTypeObject* PySwaptionVolatilityStructure::create_type() {
    namespace b = swaption_volatility_binding;
    return ClassBuilder<PySwaptionVolatilityStructure>(b::BASE_DOC)
        .subclassable()
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::black_variance>(b::BLACK_VARIANCE_DOC)
        .method<&b::volatility_date>(b::VOLATILITY_DATE_DOC)
        .method<&b::shift>(b::SHIFT_DOC)
        .method<&b::reference_date>(b::REFERENCE_DATE_DOC)
        .create();
}

// The init function serves the ordinary constructor call, and the static methods return finished
// instances of the same type. They differ in whether the reference date and the volatility are
// fixed or live, giving four combinations. Each function must stay paired with its own docstring,
// as that text shows users the argument order.
PyTypeObject* PyConstantSwaptionVolatility::create_type() {
    namespace b = swaption_volatility_binding;
    return ClassBuilder<PyConstantSwaptionVolatility>(b::CONSTANT_DOC)
        .init<&b::constant_new>()
        .static_method<&b::constant_with_quote>(b::CONSTANT_WITH_QUOTE_DOC)
        .static_method<&b::constant_moving>(b::CONSTANT_MOVING_DOC)
        .static_method<&b::constant_moving_with_quote>(b::CONSTANT_MOVING_WITH_QUOTE_DOC)
        .create();
}

// Four of the five builders cover fixed or moving reference dates with copied numbers or live
// quotes: init is fixed with numbers, moving is live in both, fixed_quotes is live in volatility
// only, and moving_matrix is live in date only. The fifth, with_option_dates, is fixed with
// numbers but takes dates as its option axis.
PyTypeObject* PySwaptionVolatilityMatrix::create_type() {
    namespace b = swaption_volatility_binding;
    return ClassBuilder<PySwaptionVolatilityMatrix>(b::MATRIX_DOC)
        .init<&b::matrix_new>()
        .static_method<&b::matrix_moving>(b::MATRIX_MOVING_DOC)
        .static_method<&b::matrix_fixed_quotes>(b::MATRIX_FIXED_QUOTES_DOC)
        .static_method<&b::matrix_moving_matrix>(b::MATRIX_MOVING_MATRIX_DOC)
        .static_method<&b::matrix_with_option_dates>(b::MATRIX_WITH_OPTION_DATES_DOC)
        .create();
}

}  // namespace orvane::py
