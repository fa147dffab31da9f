/*
 * Builds the Python FlatHazardRate class over the core curve of the same name. Six binding
 * functions take converted Python arguments, call the matching core factory and pass its result to
 * wrap, which puts it behind the base's handle; from then on queries go through the base. The
 * three pinned forms call the core directly, while the three moving forms do so inside
 * calendar.guarded, because their reference date is found by rolling on a calendar. create_type
 * registers one function as the constructor and five as static methods.
 */
#include "py/termstructures/flat_hazard_rate.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace flat_hazard_rate_binding {

// CPython reads a text signature from a docstring that starts with the class name and an opening
// parenthesis and ends that part with a "--" line and a blank line. Text placed before the
// signature, or a lost blank line, would leave help() without it.
constexpr const char* CLASS_DOC = R"(FlatHazardRate(reference_date, hazard_rate, day_counter)
--

A credit curve quoting one hazard rate for every maturity.

Its survival probability is the closed form exp(-h t). Quote-backed forms
retain the caller's SimpleQuote, so a later set_value on it moves the curve;
rate-backed forms wrap the value in a fresh, un-retained quote, so the rate
never changes. The moving forms fix the reference date settlement_days
business days past the evaluation date carried by settings.

Args:
    reference_date (Date): The date times are measured from.
    hazard_rate (SimpleQuote): The hazard rate, kept by the caller, so a later
        set_value moves the curve.
    day_counter (DayCounter): The day count turning dates into times.)";

// The signature has no $self, because create_type registers with_rate as a static method and no
// instance exists yet.
constexpr const char* WITH_RATE_DOC = R"(with_rate(reference_date, rate, day_counter)
--

Build a curve at a fixed rate, on a pinned reference date.

Args:
    reference_date (Date): The date times are measured from.
    rate (float): The hazard rate, wrapped in a fresh, un-retained quote.
    day_counter (DayCounter): The day count turning dates into times.

Returns:
    FlatHazardRate: The curve at that rate.)";

// The "=None" here is text. What lets the argument be left out is the JumpDates type, so a change
// of default has to be made in both places.
constexpr const char* WITH_JUMPS_DOC = R"(with_jumps(reference_date, hazard_rate, day_counter, jumps, jump_dates=None)
--

Build a fixed-reference curve retaining multiplicative survival jump quotes.

Empty jump_dates selects consecutive year-end dates; jumps apply strictly after their date.

Args:
    reference_date (Date): The date times are measured from.
    hazard_rate (SimpleQuote): The hazard rate, kept by the caller, so a later
        set_value moves the curve.
    day_counter (DayCounter): The day count turning dates into times.
    jumps (Sequence[SimpleQuote]): One survival factor in (0, 1] per jump,
        each quote retained and read at every query.
    jump_dates (Sequence[Date] | None): The jump dates, one per jump, in the
        order of jumps; None or empty selects 31 December of the reference
        date's year and of the following years.

Returns:
    FlatHazardRate: The curve with its jumps.

Raises:
    OrvaneError: If jumps and jump_dates are both given and differ in
        length, if jump_dates is given without jumps, or if the automatic
        year-end dates pass 31 December 2199.)";

// The arguments are listed in the order of the parameters of moving() below, and the two have to
// stay in step.
constexpr const char* MOVING_DOC = R"(moving(settlement_days, calendar, hazard_rate, day_counter, settings)
--

Build a curve reading its hazard rate live, on a floating reference date.

The reference date sits settlement_days business days past the evaluation
date, so a query made before settings carries one raises rather than falling
back to a system clock.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days are counted on.
    hazard_rate (SimpleQuote): The hazard rate, kept by the caller, so a later
        set_value moves the curve.
    day_counter (DayCounter): The day count turning dates into times.
    settings (Settings): The explicit settings supplying the evaluation date.

Returns:
    FlatHazardRate: The moving curve.)";

constexpr const char* MOVING_WITH_RATE_DOC = R"(moving_with_rate(settlement_days, calendar, rate, day_counter, settings)
--

Build a curve at a fixed rate, on a floating reference date.

As moving(), a query made before settings carries an evaluation date raises.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days are counted on.
    rate (float): The hazard rate, wrapped in a fresh, un-retained quote.
    day_counter (DayCounter): The day count turning dates into times.
    settings (Settings): The explicit settings supplying the evaluation date.

Returns:
    FlatHazardRate: The moving curve at that rate.)";

// Automatic dates are worked out once. With two jumps and a reference date in 2024 they are 31
// December 2024 and 31 December 2025, and they stay there when the evaluation date moves into
// 2025.
constexpr const char* MOVING_WITH_JUMPS_DOC =
    R"(moving_with_jumps(settlement_days, calendar, hazard_rate, day_counter, settings, jumps, jump_dates=None)
--

Build a moving-reference curve with retained jump quotes and fixed jump dates.

The jump dates stay where they are given, or where they were computed at
construction, while the reference date follows the evaluation date.

Args:
    settlement_days (int): The business days the reference date sits past
        the evaluation date.
    calendar (Calendar): The calendar those days are counted on.
    hazard_rate (SimpleQuote): The hazard rate, kept by the caller, so a later
        set_value moves the curve.
    day_counter (DayCounter): The day count turning dates into times.
    settings (Settings): The explicit settings supplying the evaluation date.
    jumps (Sequence[SimpleQuote]): One survival factor in (0, 1] per jump,
        each quote retained and read at every query.
    jump_dates (Sequence[Date] | None): The jump dates, one per jump; None or
        empty selects 31 December of the reference date's year and of the
        following years, computed now.

Returns:
    FlatHazardRate: The moving curve with its jumps.

Raises:
    OrvaneError: If jumps and jump_dates are both given and differ in
        length, if jump_dates is given without jumps, or if the year-end
        dates are needed while settings carries no evaluation date.)";

using JumpQuotes = std::vector<Ref<PySimpleQuote>>;
using JumpDates = Opt<std::optional<std::vector<Date>>>;

// None, omitted or empty: no dates (the core then picks year ends).
std::vector<Date> dates_of(JumpDates& dates) {
    // The outer test covers an omitted argument and the inner one an explicit None, so both must
    // pass before the double dereference. The vector is moved out of the caller's object, which is
    // why the parameter is a non-const reference and why one JumpDates can be consumed only once.
    // An empty list takes this branch too and gives the same empty result as the line below.
    if (dates && *dates) return std::move(**dates);
    return {};
}

// Shared last step of the six forms. PyFlatHazardRate adds no field to its base, so the handle is
// all that has to be filled.
PyFlatHazardRate wrap(std::shared_ptr<FlatHazardRate> curve) {
    PyFlatHazardRate out;
    // The pointer is converted to the base curve type and its ownership moves into the handle. No
    // typed pointer is kept, since no method here reads anything specific to FlatHazardRate.
    out.handle = Handle<DefaultProbabilityTermStructure>(std::move(curve));
    return out;
}

// The constructor form: pinned date, live quote. It passes on the handle inside the caller's
// quote, not its current value, and that link is what lets a later set_value reach the curve.
PyFlatHazardRate flat_hazard_rate_new(Date reference_date, QuoteArg hazard_rate,
                                      const PyDayCounter& day_counter) {
    return wrap(FlatHazardRate::make(reference_date, hazard_rate.handle, day_counter.inner));
}

PyFlatHazardRate with_rate(Date reference_date, double rate, const PyDayCounter& day_counter) {
    // The core takes the rate last, while Python callers give it second.
    return wrap(FlatHazardRate::with_rate(reference_date, day_counter.inner, rate));
}

// Jumps multiply the closed form. At a rate of 0.02, survival at time 5 is exp(-0.1), about
// 0.9048; one jump of 0.95 dated before then lowers it to about 0.8596.
PyFlatHazardRate with_jumps(Date reference_date, QuoteArg hazard_rate,
                            const PyDayCounter& day_counter, JumpQuotes jumps, JumpDates jump_dates) {
    // Lengths are not compared here. Quotes and dates go down as given, and an empty date vector
    // is the signal for automatic year ends.
    return wrap(FlatHazardRate::with_jumps(reference_date, hazard_rate.handle, day_counter.inner,
                                           quote_handles(jumps), dates_of(jump_dates)));
}

// The moving forms keep the calendar behind its year check: a reference date
// rolled past the calendar's known years, now or at a later query, raises
// OrvaneError instead of reaching the market's tables.
PyFlatHazardRate moving(std::uint32_t settlement_days, const PyCalendar& calendar, QuoteArg hazard_rate,
                        const PyDayCounter& day_counter, const PySettings& settings) {
    // The lambda must use cal, the calendar handed in by the guard, because the core keeps it for
    // later rolls. The unguarded calendar would lose the year check on those later queries.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap(FlatHazardRate::moving(settlement_days, cal, hazard_rate.handle, day_counter.inner,
                                           settings.inner));
    });
}

PyFlatHazardRate moving_with_rate(std::uint32_t settlement_days, const PyCalendar& calendar, double rate,
                                  const PyDayCounter& day_counter, const PySettings& settings) {
    // Same guard as moving(), but the core's order differs: day counter and settings come before
    // the rate.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap(FlatHazardRate::moving_with_rate(settlement_days, cal, day_counter.inner, settings.inner, rate));
    });
}

PyFlatHazardRate moving_with_jumps(std::uint32_t settlement_days, const PyCalendar& calendar,
                                   QuoteArg hazard_rate, const PyDayCounter& day_counter,
                                   const PySettings& settings, JumpQuotes jumps, JumpDates jump_dates) {
    // The lambda captures jump_dates by reference and dates_of moves the vector out of it, so the
    // body can do its work only once. A second run would find the dates gone and ask for automatic
    // year ends instead.
    return calendar.guarded("roll to", [&](const Calendar& cal) {
        return wrap(FlatHazardRate::moving_with_jumps(settlement_days, cal, hazard_rate.handle, day_counter.inner,
                                                      settings.inner, quote_handles(jumps),
                                                      dates_of(jump_dates)));
    });
}

}  // namespace flat_hazard_rate_binding

// Registers the six functions with their docs. The alternative forms are static methods, so they
// receive no class argument and return a PyFlatHazardRate by value.
PyTypeObject* PyFlatHazardRate::create_type() {
    namespace b = flat_hazard_rate_binding;
    return ClassBuilder<PyFlatHazardRate>(b::CLASS_DOC)
        .init<&b::flat_hazard_rate_new>()
        .static_method<&b::with_rate>(b::WITH_RATE_DOC)
        .static_method<&b::with_jumps>(b::WITH_JUMPS_DOC)
        .static_method<&b::moving>(b::MOVING_DOC)
        .static_method<&b::moving_with_rate>(b::MOVING_WITH_RATE_DOC)
        .static_method<&b::moving_with_jumps>(b::MOVING_WITH_JUMPS_DOC)
        .create();
}

}  // namespace orvane::py
