/*
 * Lets Python query caplet volatility surfaces, take smiles out of them and build flat ones. A
 * query passes through one template, which follows the surface's handle at that moment and runs
 * the core call under the date guard, so a changed quote or evaluation date shows in the next
 * answer. A smile section is read directly instead and keeps the state of the moment it was taken.
 * The four ways to build a flat surface meet in wrap, and the two moving ones also attach a record
 * of calendar, Settings and settlement days. The extrapolation switch is state inside the shared
 * surface, so setting it affects its other users.
 */
#include "py/termstructures/optionlet_volatility.hpp"

#include <cstdint>
#include <memory>
#include <utility>

#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/volatility_type.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace optionlet_volatility_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* BASE_DOC = R"(The shared base of every caplet/floorlet volatility surface.

It answers volatility, Black variance and the lognormal displacement. Unlike
the swaption surfaces it has a single option axis: a query takes one option
tenor (or date) and a strike. It has no constructor of its own: surfaces are
built through its subclasses, and the cap/floor engines and the Black IBOR
coupon pricer accept any of them.)";

// Shared by the three queries that take a strike. The leading newline puts a blank line between
// the Returns entry and Raises.
#define ORV_OUTSIDE_RAISES                                                                         \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: If the query falls outside the grid and extrapolation is\n"                  \
    "        not allowed."

// The same tenor can mean another date later. With the reference date on 1 March, a one-month
// tenor points to 1 April; once a moving surface has gone on to 2 March it points to 2 April,
// before any roll for holidays.
constexpr const char* VOLATILITY_DOC =
    "volatility($self, option_tenor, strike, extrapolate=False)\n--\n\n"
    "Return the caplet volatility for an option tenor and strike.\n\n"
    "The tenor resolves against the surface's reference date and calendar.\n\nArgs:\n"
    "    option_tenor (Period): The time to the option date.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the surface's range.\n\n"
    "Returns:\n    float: The volatility, in whichever type the surface quotes.\n" ORV_OUTSIDE_RAISES;

// Here the date stays fixed and the option time changes instead: on a moving surface the time to a
// given fixing date shrinks as the evaluation date advances.
constexpr const char* VOLATILITY_DATE_DOC =
    "volatility_date($self, option_date, strike, extrapolate=False)\n--\n\n"
    "Return the caplet volatility for an option date and strike.\n\n"
    "The form the optionlet stripper and the cap/floor engines use, addressing\n"
    "the surface by a coupon's fixing date.\n\nArgs:\n"
    "    option_date (Date): The option (fixing) date.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the surface's range.\n\n"
    "Returns:\n    float: The volatility, in whichever type the surface quotes.\n" ORV_OUTSIDE_RAISES;

// A volatility of 0.20 at an option time of 2 years gives 0.20 * 0.20 * 2 = 0.08. This query takes
// a tenor only; for a date, take smile_section_date and ask the section for its variance.
constexpr const char* BLACK_VARIANCE_DOC =
    "black_variance($self, option_tenor, strike, extrapolate=False)\n--\n\n"
    "Return the Black variance, the squared volatility times option time.\n\nArgs:\n"
    "    option_tenor (Period): The time to the option date.\n"
    "    strike (float): The strike.\n"
    "    extrapolate (bool): Whether to answer outside the surface's range.\n\n"
    "Returns:\n    float: The squared volatility times the option time.\n" ORV_OUTSIDE_RAISES;

// Starts inside the Args section, so a docstring that uses it must end with the entry for its own
// expiry argument. That entry is what differs between the time, date and tenor forms.
#define ORV_SMILE_TAIL                                                                             \
    "    extrapolate (bool): Whether to answer outside the surface's range.\n\n"                   \
    "Returns:\n    OptionletSmileSection: The smile at that expiry, as it is now.\n"               \
    "\nRaises:\n"                                                                                  \
    "    OrvaneError: On a negative time, or outside the surface's range\n"                        \
    "        without extrapolation."

// The number is passed on as the option time, so it must already be measured with the surface's
// day counter: 182 days are 182/365 = 0.4986 under Actual/365 and 182/360 = 0.5056 under
// Actual/360.
constexpr const char* SMILE_SECTION_DOC =
    "smile_section($self, option_time, extrapolate=False)\n--\n\n"
    "Snapshot the volatility smile at an option time.\n\nArgs:\n"
    "    option_time (float): The option time, in years from the reference date.\n" ORV_SMILE_TAIL;

constexpr const char* SMILE_SECTION_DATE_DOC =
    "smile_section_date($self, option_date, extrapolate=False)\n--\n\n"
    "Snapshot the volatility smile at an option date.\n\nArgs:\n"
    "    option_date (Date): The option date.\n" ORV_SMILE_TAIL;

constexpr const char* SMILE_SECTION_TENOR_DOC =
    "smile_section_tenor($self, option_tenor, extrapolate=False)\n--\n\n"
    "Snapshot the volatility smile at an option tenor.\n\nArgs:\n"
    "    option_tenor (Period): The time to the option date.\n" ORV_SMILE_TAIL;

#undef ORV_OUTSIDE_RAISES
#undef ORV_SMILE_TAIL

// The shift is what lets a lognormal model take negative rates: a forward of -0.005 with a
// displacement of 0.01 enters the formula as 0.005, which has a logarithm.
constexpr const char* DISPLACEMENT_DOC = R"(displacement($self)
--

Return the lognormal shift applied to forwards and strikes.

It is what BlackCapFloorEngine checks a caller-supplied displacement
against; zero for the unshifted lognormal and the normal model.

Returns:
    float: The displacement.)";

constexpr const char* REFERENCE_DATE_DOC = R"(reference_date($self)
--

Return the date every option time is measured from.

Pinned at construction on fixed-reference surfaces; derived from the
Settings evaluation date (settlement days on the calendar) on moving ones,
so it follows a later set_evaluation_date.

Returns:
    Date: The reference date.

Raises:
    OrvaneError: On a moving surface whose Settings has no evaluation date.)";

constexpr const char* ALLOWS_EXTRAPOLATION_DOC = R"(allows_extrapolation($self)
--

Return whether the surface answers dates and times beyond its maximum.

Returns:
    bool: The surface's extrapolation switch.)";

// The switch stays on until disable_extrapolation is called. To reach past the end in a single
// query, pass extrapolate=True to that query instead, which leaves other users of the surface
// alone.
constexpr const char* ENABLE_EXTRAPOLATION_DOC = R"(enable_extrapolation($self)
--

Allow extrapolation past the maximum date and time.

A stripped surface ends at its last optionlet fixing, so a cap whose last
caplet fixes there queries the boundary. The switch lives in the shared
surface: every engine using it sees the change.)";

constexpr const char* DISABLE_EXTRAPOLATION_DOC = R"(disable_extrapolation($self)
--

Forbid extrapolation past the maximum date and time.)";

// The displacement default in this signature, and in the three below, is only text. The value used
// is the 0.0 that each building function fills in for itself, so a new default has to be changed
// in all of these places.
constexpr const char* CONSTANT_DOC =
    R"(ConstantOptionletVolatility(reference_date, calendar, business_day_convention, volatility, day_counter, volatility_type, displacement=0.0)
--

A single caplet volatility with no option-time or strike dependence.

The constructor and with_quote pin the reference date, so every option time
runs from reference_date; moving and moving_with_quote float it off the
Settings evaluation date.

Build the surface at a fixed volatility. The number is wrapped in an
internal quote the caller cannot later mutate. Nothing is validated: a NaN
or negative volatility or displacement is stored unchanged.

Args:
    reference_date (Date): The date every option time is measured from.
    calendar (Calendar): The calendar option tenors are rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (float): The volatility answered everywhere.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): Whether the volatility is
        shifted-lognormal or normal.
    displacement (float): The lognormal shift applied to forwards and
        strikes.)";

constexpr const char* CONSTANT_WITH_QUOTE_DOC =
    R"(with_quote(reference_date, calendar, business_day_convention, volatility, day_counter, volatility_type, displacement=0.0)
--

Build the surface reading its volatility from a live quote.

A later set_value on the quote notifies the surface's observers (engines,
coupon pricers).

Args:
    reference_date (Date): The date every option time is measured from.
    calendar (Calendar): The calendar option tenors are rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (SimpleQuote): The volatility, read at every query.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): Whether the quote is
        shifted-lognormal or normal.
    displacement (float): The lognormal shift applied to forwards and
        strikes.

Returns:
    ConstantOptionletVolatility: The surface.)";

// With settlement_days 2 and an evaluation date on a Friday, the reference date is the following
// Tuesday, provided Monday and Tuesday are business days on the calendar. With 1 May a holiday on
// that Monday it would be Wednesday.
constexpr const char* CONSTANT_MOVING_DOC =
    R"(moving(settlement_days, calendar, business_day_convention, volatility, day_counter, volatility_type, settings, displacement=0.0)
--

Build the surface with a reference date floating off the evaluation date.

The reference date is the evaluation date advanced by settlement_days
business days on calendar, so it follows a later set_evaluation_date.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days and option tenors are
        rolled on.
    business_day_convention (BusinessDayConvention): The roll convention.
    volatility (float): The volatility answered everywhere.
    day_counter (DayCounter): The day count turning dates into times.
    volatility_type (VolatilityType): Whether the volatility is
        shifted-lognormal or normal.
    settings (Settings): The settings supplying the evaluation date.
    displacement (float): The lognormal shift applied to forwards and
        strikes.

Returns:
    ConstantOptionletVolatility: The moving surface.)";

// The two live inputs act separately: the quote sets the level of the volatility, Settings moves
// the date from which option times run. Neither change needs a new surface.
constexpr const char* CONSTANT_MOVING_WITH_QUOTE_DOC =
    R"(moving_with_quote(settlement_days, calendar, business_day_convention, volatility, day_counter, volatility_type, settings, displacement=0.0)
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
    volatility_type (VolatilityType): Whether the quote is
        shifted-lognormal or normal.
    settings (Settings): The settings supplying the evaluation date.
    displacement (float): The lognormal shift applied to forwards and
        strikes.

Returns:
    ConstantOptionletVolatility: The moving surface.)";

// The class has no constructor in Python; sections come from the three smile_section methods of a
// surface.
constexpr const char* SMILE_DOC = "A snapshot of one optionlet expiry's volatility smile.";

// The expiry was settled when the section was taken, so the strike is the only argument, and there
// is no extrapolate flag at this point.
constexpr const char* SMILE_VOLATILITY_DOC = R"(volatility($self, strike)
--

Return volatility at a strike.

Args:
    strike (float): The strike.

Returns:
    float: The volatility.)";

// For a section taken at 0.5 years with a volatility of 0.20 at the strike, the variance is 0.20 *
// 0.20 * 0.5 = 0.02.
constexpr const char* SMILE_VARIANCE_DOC = R"(variance($self, strike)
--

Return variance at a strike.

Args:
    strike (float): The strike.

Returns:
    float: The volatility squared times the exercise time.)";

constexpr const char* SMILE_EXERCISE_TIME_DOC = R"(exercise_time($self)
--

Return the exercise time.

Returns:
    float: The option time the section was taken at.)";

// ---- queries ---------------------------------------------------------------------

// Every query reads the live structure; a tenor or a moving reference date
// rolled past the calendar's known years raises OrvaneError.
template <class F>
decltype(auto) query(const PyOptionletVolatilityStructure& self, F&& f) {
    // The handle is followed anew on each call and f gets a reference to the structure behind it,
    // valid for the length of the call. decltype(auto) passes on whatever f returns, including
    // nothing for the two extrapolation switches. The callers' lambdas return values, so no
    // reference to the structure leaves the guard.
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.handle.current_link()); });
}

double volatility(const PyOptionletVolatilityStructure& self, const PyPeriod& option_tenor, double strike,
                  Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        // The tenor is turned into a date inside this core call, which is why it must happen
        // within query: a roll past the calendar's years then becomes a Python exception.
        return v.volatility_tenor(option_tenor.inner, strike, extrapolate.value_or(false));
    });
}
double volatility_date(const PyOptionletVolatilityStructure& self, Date option_date, double strike,
                       Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        // No tenor is resolved here, but a moving surface still has to work out its reference date
        // to get the option time, so the guard is needed all the same.
        return v.volatility_date(option_date, strike, extrapolate.value_or(false));
    });
}
double black_variance(const PyOptionletVolatilityStructure& self, const PyPeriod& option_tenor, double strike,
                      Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        return v.black_variance_tenor(option_tenor.inner, strike, extrapolate.value_or(false));
    });
}
PyOptionletSmileSection smile_section(const PyOptionletVolatilityStructure& self, double option_time,
                                      Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        // The returned object holds the section and no link to the Python surface. After a quote
        // or the evaluation date has changed, a new section has to be taken to see the effect.
        return PyOptionletSmileSection{v.smile_section(option_time, extrapolate.value_or(false))};
    });
}
PyOptionletSmileSection smile_section_date(const PyOptionletVolatilityStructure& self, Date option_date,
                                           Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        // A date is turned into a time against the reference date at the moment of the call. Two
        // sections for the same date, taken on either side of a change of evaluation date on a
        // moving surface, have different exercise times.
        return PyOptionletSmileSection{v.smile_section_date(option_date, extrapolate.value_or(false))};
    });
}
PyOptionletSmileSection smile_section_tenor(const PyOptionletVolatilityStructure& self, const PyPeriod& option_tenor,
                                            Opt<bool> extrapolate) {
    return query(self, [&](const OptionletVolatilityStructure& v) {
        // Like volatility, this form rolls the tenor from the current reference date, so it
        // depends on the calendar as well as on the day counter.
        return PyOptionletSmileSection{v.smile_section_tenor(option_tenor.inner, extrapolate.value_or(false))};
    });
}
double displacement(const PyOptionletVolatilityStructure& self) {
    return query(self, [](const OptionletVolatilityStructure& v) { return v.displacement(); });
}
Date reference_date(const PyOptionletVolatilityStructure& self) {
    // On a moving surface this is a computation, not a stored field: it needs an evaluation date
    // in Settings and a roll over the settlement days, and either can fail.
    return query(self, [](const OptionletVolatilityStructure& v) { return v.reference_date(); });
}
bool allows_extrapolation(const PyOptionletVolatilityStructure& self) {
    return query(self, [](const OptionletVolatilityStructure& v) { return v.allows_extrapolation(); });
}
void enable_extrapolation(const PyOptionletVolatilityStructure& self) {
    // Works through a const reference because the core method is itself const, although it changes
    // the switch. A const surface is therefore no promise that its extrapolation setting stays
    // put.
    query(self, [](const OptionletVolatilityStructure& v) { v.enable_extrapolation(); });
}
void disable_extrapolation(const PyOptionletVolatilityStructure& self) {
    query(self, [](const OptionletVolatilityStructure& v) { v.disable_extrapolation(); });
}

double smile_volatility(const PyOptionletSmileSection& self, double strike) {
    // The smile readers do without query: they hold the section itself, so there is no handle to
    // follow and no tenor or reference date to roll.
    return self.section->volatility(strike);
}
double smile_variance(const PyOptionletSmileSection& self, double strike) { return self.section->variance(strike); }
double smile_exercise_time(const PyOptionletSmileSection& self) { return self.section->exercise_time(); }

// ---- ConstantOptionletVolatility -------------------------------------------------

PyConstantOptionletVolatility wrap(std::shared_ptr<OptionletVolatilityStructure> vol,
                                   std::shared_ptr<const MovingOptionletReference> moving = nullptr) {
    // The common last step of the four building functions. Leaving out the second argument marks a
    // pinned surface, whose moving_metadata stays null; code that reads the field must allow for
    // that.
    PyConstantOptionletVolatility out;
    // The vol pointer is moved into the new handle, so the wrapper needs no second owner of its
    // own.
    out.handle = Handle<OptionletVolatilityStructure>(std::move(vol));
    out.moving_metadata = std::move(moving);
    return out;
}

std::shared_ptr<const MovingOptionletReference> moving_record(const PyCalendar& calendar, const PySettings& settings,
                                                              std::uint32_t settlement_days) {
    // The record is built with braces first and then moved into make_shared, since make_shared
    // initialises with parentheses, which an aggregate accepts only from C++20 on. settings.inner
    // is a shared pointer, so the record sees later changes of the evaluation date, while the
    // calendar and the day count are fixed copies.
    return std::make_shared<const MovingOptionletReference>(
        MovingOptionletReference{calendar, settings.inner, settlement_days});
}

PyConstantOptionletVolatility constant_new(Date reference_date, const PyCalendar& calendar,
                                           PyBusinessDayConvention business_day_convention, double volatility,
                                           const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                           Opt<double> displacement) {
    // The reference date is given, so no date has to be rolled to build the surface.
    // guarded_calendar supplies the calendar on which later tenor queries roll. The result gets no
    // moving record, as there is no movement to check.
    return wrap(ConstantOptionletVolatility::make(reference_date, calendar.guarded_calendar(),
                                                  business_day_convention_to_inner(business_day_convention),
                                                  volatility, day_counter.inner, to_core(volatility_type),
                                                  displacement.value_or(0.0)));
}

PyConstantOptionletVolatility constant_with_quote(Date reference_date, const PyCalendar& calendar,
                                                  PyBusinessDayConvention business_day_convention,
                                                  QuoteArg volatility, const PyDayCounter& day_counter,
                                                  PyVolatilityType volatility_type, Opt<double> displacement) {
    // The quote's handle is passed on instead of its present value, which is what keeps the
    // surface live. Reading the number here would turn this into the plain constructor.
    return wrap(ConstantOptionletVolatility::with_quote(
        reference_date, calendar.guarded_calendar(), business_day_convention_to_inner(business_day_convention),
        volatility.handle, day_counter.inner, to_core(volatility_type), displacement.value_or(0.0)));
}

PyConstantOptionletVolatility constant_moving(std::uint32_t settlement_days, const PyCalendar& calendar,
                                              PyBusinessDayConvention business_day_convention, double volatility,
                                              const PyDayCounter& day_counter, PyVolatilityType volatility_type,
                                              const PySettings& settings, Opt<double> displacement) {
    // The reference date of this surface comes from rolling settlement_days on the calendar, so
    // the build runs inside the calendar's own guard, which supplies cal. The record is made in
    // the same lambda, so an exception from either step leaves no surface behind.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        // The core surface and the record must get the same calendar, Settings and settlement
        // days. If they differed, a check based on the record would test another reference date
        // than the one the surface uses.
        return wrap(ConstantOptionletVolatility::moving(
                        settlement_days, cal, business_day_convention_to_inner(business_day_convention), volatility,
                        day_counter.inner, to_core(volatility_type), settings.inner, displacement.value_or(0.0)),
                    moving_record(calendar, settings, settlement_days));
    });
}

PyConstantOptionletVolatility constant_moving_with_quote(std::uint32_t settlement_days, const PyCalendar& calendar,
                                                         PyBusinessDayConvention business_day_convention,
                                                         QuoteArg volatility, const PyDayCounter& day_counter,
                                                         PyVolatilityType volatility_type, const PySettings& settings,
                                                         Opt<double> displacement) {
    // Follows constant_moving step by step, with a quote handle in place of the number. A change
    // to one belongs in the other as well: without moving_record this surface would look pinned to
    // code that reads moving_metadata.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap(ConstantOptionletVolatility::moving_with_quote(
                        settlement_days, cal, business_day_convention_to_inner(business_day_convention),
                        volatility.handle, day_counter.inner, to_core(volatility_type), settings.inner,
                        displacement.value_or(0.0)),
                    moving_record(calendar, settings, settlement_days));
    });
}

}  // namespace optionlet_volatility_binding

PyTypeObject* PyOptionletVolatilityStructure::create_type() {
    namespace b = optionlet_volatility_binding;
    // Marked subclassable because the concrete surfaces derive from it, and registered without
    // init, so Python cannot build a bare one with no structure behind its handle. A query added
    // here reaches the derived surfaces too, the stripped adapter included.
    return ClassBuilder<PyOptionletVolatilityStructure>(b::BASE_DOC)
        .subclassable()
        .method<&b::volatility>(b::VOLATILITY_DOC)
        .method<&b::volatility_date>(b::VOLATILITY_DATE_DOC)
        .method<&b::black_variance>(b::BLACK_VARIANCE_DOC)
        .method<&b::smile_section>(b::SMILE_SECTION_DOC)
        .method<&b::smile_section_date>(b::SMILE_SECTION_DATE_DOC)
        .method<&b::smile_section_tenor>(b::SMILE_SECTION_TENOR_DOC)
        .method<&b::displacement>(b::DISPLACEMENT_DOC)
        .method<&b::reference_date>(b::REFERENCE_DATE_DOC)
        .method<&b::allows_extrapolation>(b::ALLOWS_EXTRAPOLATION_DOC)
        .method<&b::enable_extrapolation>(b::ENABLE_EXTRAPOLATION_DOC)
        .method<&b::disable_extrapolation>(b::DISABLE_EXTRAPOLATION_DOC)
        .create();
}

PyTypeObject* PyConstantOptionletVolatility::create_type() {
    namespace b = optionlet_volatility_binding;
    // Adds only ways to build a flat surface. The constructor covers the pinned number; the other
    // three variants are static methods because a Python class has a single constructor, and all
    // of them return this same class.
    return ClassBuilder<PyConstantOptionletVolatility>(b::CONSTANT_DOC)
        .init<&b::constant_new>()
        .static_method<&b::constant_with_quote>(b::CONSTANT_WITH_QUOTE_DOC)
        .static_method<&b::constant_moving>(b::CONSTANT_MOVING_DOC)
        .static_method<&b::constant_moving_with_quote>(b::CONSTANT_MOVING_WITH_QUOTE_DOC)
        .create();
}

PyTypeObject* PyOptionletSmileSection::create_type() {
    namespace b = optionlet_volatility_binding;
    // Without init, a section can come only from C++ code that has a real one to wrap. The C++
    // names carry the prefix smile_ to stay apart from the surface function volatility in the same
    // namespace; the docstrings give the shorter Python names.
    return ClassBuilder<PyOptionletSmileSection>(b::SMILE_DOC)
        .method<&b::smile_volatility>(b::SMILE_VOLATILITY_DOC)
        .method<&b::smile_variance>(b::SMILE_VARIANCE_DOC)
        .method<&b::smile_exercise_time>(b::SMILE_EXERCISE_TIME_DOC)
        .create();
}

}  // namespace orvane::py
