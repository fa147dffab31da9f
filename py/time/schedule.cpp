/*
 * Builds coupon schedules for Python and answers questions about IMM dates. A schedule is made in
 * one pass: the ends are compared and checked against the calendar, the Python enumerations are
 * translated to the core's, and the core builder then runs inside the calendar's guard. The
 * finished schedule is stored with its calendar, and size, date and dates read from it without
 * changing it. The two IMM functions use no schedule and are published as module functions through
 * the entry functions at the end.
 */
#include "py/time/schedule.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "core/time/imm.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace schedule_binding {

// The defaults written in this signature are text only; schedule_new applies the real ones, so the
// two have to be changed together.
constexpr const char* SCHEDULE_DOC =
    R"(Schedule(start, end, frequency, calendar, convention, rule=DateGeneration.Forward, termination_convention=None)
--

A sequence of coupon dates built through MakeSchedule.

termination_convention rolls the last date only and defaults to convention.
Credit conventions need the two to differ: a credit helper leaves its
maturity unadjusted while paying Following.

Args:
    start (Date): The effective date.
    end (Date): The termination date, strictly after start.
    frequency (Frequency): The tenor: one year, six, three or one month.
    calendar (Calendar): The calendar the dates are rolled on.
    convention (BusinessDayConvention): The roll of every date but the last.
    rule (DateGeneration): The generation rule; DateGeneration.Forward when
        omitted.
    termination_convention (BusinessDayConvention | None): The roll of the
        last date; None means convention.

Raises:
    OrvaneError: If start is not before end, if a date lies outside the years
        whose holidays the calendar knows or the generation steps out of
        1901-2199, or if the dates collapse into a single date.)";

constexpr const char* SIZE_DOC = R"(size($self)
--

The number of dates, one more than the number of periods.

Returns:
    int: The number of dates.)";

constexpr const char* DATE_DOC = R"(date($self, i)
--

The i-th date, counted from 0.

Args:
    i (int): The index, from 0 to size() - 1.

Returns:
    Date: The date at that index.

Raises:
    OrvaneError: If i is not below size().)";

constexpr const char* DATES_DOC = R"(dates($self)
--

All dates, from the effective date to the termination date.

Returns:
    list[Date]: A new list of the dates in order.)";

constexpr const char* IS_IMM_DATE_DOC = R"(is_imm_date(date, main_cycle=False)
--

Whether date is an IMM date.

An IMM date is the third Wednesday of a month; in the main cycle only of
March, June, September or December.

Args:
    date (Date): The date to test.
    main_cycle (bool): Whether only the quarterly months count.

Returns:
    bool: True when date is an IMM date.)";

constexpr const char* NEXT_IMM_DATE_DOC = R"(next_imm_date(date, main_cycle=False)
--

The next IMM date strictly following date.

Args:
    date (Date): The date to search from.
    main_cycle (bool): Whether to search March, June, September and December
        only.

Returns:
    Date: The first IMM date after date.

Raises:
    OrvaneError: If that date would fall after 31 December 2199 (date on or
        after 18 December 2199).)";

PySchedule schedule_new(const PyDate& start, const PyDate& end, PyFrequency frequency, const PyCalendar& calendar,
                        PyBusinessDayConvention convention, Opt<PyDateGeneration> rule,
                        Opt<std::optional<PyBusinessDayConvention>> termination_convention) {
    // Equal dates are refused as well, since a schedule needs at least one period.
    if (!(start.inner < end.inner))
        throw_plain_error(fmt("schedule start ({}) is not strictly before end ({})", start.inner, end.inner));
    // Both ends are checked before the builder runs, and it is given the dates returned here.
    const Date effective = calendar.checked(start.inner, "schedule");
    const Date termination = calendar.checked(end.inner, "schedule");
    const BusinessDayConvention c = business_day_convention_to_inner(convention);
    // The outer level is empty when the argument was omitted, the inner one when None was passed;
    // either way the last date takes the general convention. With ModifiedFollowing (Python 0) and
    // no termination convention, c and tc are both the core's 1.
    const BusinessDayConvention tc = (termination_convention && *termination_convention)
                                         ? business_day_convention_to_inner(**termination_convention)
                                         : c;
    const DateGeneration r = date_generation_to_inner(rule.value_or(PyDateGeneration::Forward));
    // The generator rolls dates on the calendar up to and past the ends (the
    // termination roll may reach the next year) and steps a tenor beyond
    // them; guarded() reports both as OrvaneError, as it does a degenerate
    // result, instead of the core's fatal stop.
    Schedule schedule = calendar.guarded("roll to", [&](const Calendar& cal) {
        // The builder uses the calendar handed in by guarded(), not the Python object's own.
        // End-of-month rolling is fixed to off and is not offered as an argument.
        return MakeSchedule()
            .with_effective_date(effective)
            .with_termination_date(termination)
            .with_frequency(frequency_to_inner(frequency))
            .with_calendar(cal)
            .with_convention(c)
            .with_termination_convention(tc)
            .with_rule(r)
            .with_end_of_month(false)
            .build();
    });
    return PySchedule(std::move(schedule), calendar);
}

std::size_t size(const PySchedule& self) { return self.schedule().size(); }

// The index is tested here because the core access below takes it as given. A schedule of four
// periods has five dates: index 4 is the last, and 5 fails with "out of range [0, 5)".
PyDate date(const PySchedule& self, std::size_t i) {
    const std::size_t n = self.schedule().size();
    if (i >= n) throw_plain_error(fmt("schedule date index {} out of range [0, {})", i, n));
    return PyDate{self.schedule()[i]};
}

// Copies the dates into a new vector, so changing the resulting list leaves the schedule
// untouched.
std::vector<PyDate> dates(const PySchedule& self) {
    std::vector<PyDate> out;
    out.reserve(self.schedule().size());
    for (const Date d : self.schedule().dates()) out.push_back(PyDate{d});
    return out;
}

// An omitted main_cycle means False, so the third Wednesday of any month counts, as the
// docstring's signature says.
bool is_imm_date(const PyDate& date, Opt<bool> main_cycle) {
    return imm::is_imm_date(date.inner, main_cycle.value_or(false));
}

PyDate next_imm_date(const PyDate& date, Opt<bool> main_cycle) {
    // The third Wednesday of December 2199 is the last IMM date of either
    // cycle inside the date range.
    static const Date last = Date::nth_weekday(3, Weekday::Wednesday, Month::December, Date::MAX_YEAR);
    // The comparison includes equality because the result must be strictly later. 17 December 2199
    // still yields the 18th, while the 18th itself would lead into 2200 and is refused.
    if (date.inner >= last)
        throw_plain_error(fmt("the next IMM date after {} would fall after 31 December 2199",
                              date_python_repr(date.inner)));
    const bool main = main_cycle.value_or(false);
    // The check above should keep the search in range; should the core still raise a FatalError,
    // the guard turns it into an OrvaneError.
    return PyDate{guarded_date_call([&] { return imm::next_date(date.inner, main); })};
}

}  // namespace schedule_binding

PyTypeObject* PySchedule::create_type() {
    namespace b = schedule_binding;
    // No repr, hash or comparison slot is registered here, unlike for Date and Period.
    return ClassBuilder<PySchedule>(b::SCHEDULE_DOC)
        .init<&b::schedule_new>()
        .method<&b::size>(b::SIZE_DOC)
        .method<&b::date>(b::DATE_DOC)
        .method<&b::dates>(b::DATES_DOC)
        .without_gc()
        .create();
}

// Wraps the typed function as a Python callable with its docstring and module name. The unnamed
// parameter is not used.
PyObject* is_imm_date_entry(PyObject*) {
    return function_entry<&schedule_binding::is_imm_date>(schedule_binding::IS_IMM_DATE_DOC, "orvane.time");
}

// Follows the same pattern as is_imm_date_entry; the docstring passed must be the one whose
// signature names this function.
PyObject* next_imm_date_entry(PyObject*) {
    return function_entry<&schedule_binding::next_imm_date>(schedule_binding::NEXT_IMM_DATE_DOC, "orvane.time");
}

}  // namespace orvane::py
