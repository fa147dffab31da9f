/*
 * Binds a core calendar to Python together with the range of years it can answer for. A PyCalendar
 * holds the plain core calendar next to a year-checked form of it, which throws HorizonReached for
 * a year out of range. A query first passes its input dates through checked(); questions confined
 * to those dates then go to the plain calendar, while adjust and advance, which can reach other
 * dates, run on the checked form through guarded_date(). Both routes word a refused year with
 * horizon_message. Equality, hash and repr rest on the calendar's name.
 */
#include "py/time/calendar.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "py/time/calendar_markets.hpp"
#include "py/toolkit/siphash.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace calendar_binding {

// "cannot {verb} a date in {year}: the holidays of {name} are tabulated only
// through {last}" past the last year, "... are available only from {first}"
// before the first.
std::string horizon_message(std::string_view verb, std::int32_t year, const Calendar& calendar,
                            std::int32_t first_year, std::optional<std::int32_t> last_year) {
    // An absent last_year means no upper bound, so this branch is skipped and the message below is
    // the one left.
    if (last_year && year > *last_year)
        return fmt("cannot {} a date in {}: the holidays of {} are tabulated only through {}", verb, year,
                   calendar.name(), *last_year);
    // Reached by elimination: the year is not tested against first_year here, so callers must
    // already know that it lies outside the span.
    return fmt("cannot {} a date in {}: the holidays of {} are available only from {}", verb, year, calendar.name(),
               first_year);
}

// A calendar answering only inside its span of years: a question about any
// other year throws HorizonReached, which names the year reached, before the
// market's own rules could stop fatally on it. Should it escape a binding
// that does not catch it, it still reads as the guard's message.
class HorizonImpl final : public CalendarImpl {
public:
    // Takes its own Calendar, so a core object that keeps the wrapper does not depend on the
    // PyCalendar it came from.
    HorizonImpl(Calendar inner, std::int32_t first_year, std::optional<std::int32_t> last_year)
        : inner_(std::move(inner)), first_year_(first_year), last_year_(last_year) {}

    // Passing the inner name through makes the wrapped calendar indistinguishable by name from the
    // plain one, in messages as well as in comparisons.
    [[nodiscard]] std::string name() const override { return inner_.name(); }
    [[nodiscard]] bool is_business_day(Date d) const override {
        // Must come before the inner call, so that the market's rules are not asked about a year
        // outside the span.
        require_known(d);
        return inner_.is_business_day(d);
    }
    // A bare weekday belongs to no year, so there is nothing to check and the question goes
    // straight to the inner implementation.
    [[nodiscard]] bool is_weekend(Weekday w) const override { return inner_.impl().is_weekend(w); }
    [[nodiscard]] bool is_weekend_on(Date d) const override {
        // Unlike the weekday form, this answer depends on the date, so it gets the same year check
        // as is_business_day.
        require_known(d);
        return inner_.is_weekend_on(d);
    }

private:
    // Both bounds are inclusive: with a span of 2004 to 2026, the years 2004 and 2026 pass, while
    // 2003 and 2027 throw. The exception carries the year, so that PyCalendar::guarded can word
    // the message again with the verb of the operation under way in place of "look up".
    void require_known(Date d) const {
        const std::int32_t year = d.year();
        if (year < first_year_ || (last_year_ && year > *last_year_)) [[unlikely]]
            throw HorizonReached(year, horizon_message("look up", year, inner_, first_year_, last_year_));
    }

    Calendar inner_;
    std::int32_t first_year_;
    std::optional<std::int32_t> last_year_;
};

Calendar behind_year_check(const Calendar& calendar, std::int32_t first_year,
                           std::optional<std::int32_t> last_year) {
    // With no limit at either end the check could not fire, so the calendar is returned as it is
    // and its calls skip the extra layer. One limit is enough to need the wrapper.
    if (first_year <= Date::MIN_YEAR && !last_year) return calendar;
    return Calendar::from_impl(std::make_shared<const HorizonImpl>(calendar, first_year, last_year));
}

constexpr const char* CALENDAR_DOC = "A business-day calendar.";

// The first line and the "--" line follow CPython's convention for built-in docstrings: the text
// before the marker becomes the signature shown by inspect, the rest becomes __doc__. The
// docstrings of the methods below keep the same layout.
constexpr const char* NULL_CALENDAR_DOC = R"(null_calendar()
--

The calendar holding no holidays at all.

Every day, Saturdays and Sundays included, is a business day.

Returns:
    Calendar: The null calendar.)";

constexpr const char* WEEKENDS_ONLY_DOC = R"(weekends_only()
--

The calendar whose only holidays are Saturdays and Sundays.

No other day is a holiday. It is the calendar the ISDA CDS conventions roll
on; neither the null calendar (no holidays at all) nor a national calendar
(public holidays too) can stand in for it.

Returns:
    Calendar: The weekends-only calendar.)";

// The default shown in this signature is plain text; the value really used is the value_or in
// joint(), so the two must be changed together.
constexpr const char* JOINT_DOC = R"(joint(calendars, rule="JoinHolidays")
--

A calendar combining several calendars under one rule.

Under "JoinHolidays" a day is a business day only when it is one on every
member; under "JoinBusinessDays" when it is one on at least one member. The
joint calendar knows holidays only for the years all its members know.

Args:
    calendars (Sequence[Calendar]): The members, in order; at least one.
    rule (str): "JoinHolidays" or "JoinBusinessDays"; matched ignoring case.

Returns:
    Calendar: The joint calendar.

Raises:
    OrvaneError: If rule is not one of the two names (tested first), or if
        calendars is empty.)";

constexpr const char* NAME_DOC = "The calendar's name, as the core reports it.";

// $self marks the bound first argument in CPython's signature text; the static methods above have
// none.
constexpr const char* IS_BUSINESS_DAY_DOC = R"(is_business_day($self, date)
--

Whether date is a business day on this calendar.

Args:
    date (Date): The date to test.

Returns:
    bool: True when date is neither a weekend day nor a holiday.

Raises:
    OrvaneError: If date lies outside the years whose holidays the calendar
        knows.)";

constexpr const char* IS_HOLIDAY_DOC = R"(is_holiday($self, date)
--

Whether date is a holiday on this calendar, weekends included.

Args:
    date (Date): The date to test.

Returns:
    bool: True when date is not a business day.

Raises:
    OrvaneError: If date lies outside the years whose holidays the calendar
        knows.)";

constexpr const char* IS_WEEKEND_DOC = R"(is_weekend($self, date)
--

Whether date falls on this calendar's weekend, which depends on the date and not only its weekday for a market whose weekend moved over time.

A market answers with the weekend in force on that date.

Args:
    date (Date): The date to test.

Returns:
    bool: True when date is a weekend day of the market.

Raises:
    OrvaneError: If date lies outside the years whose holidays the calendar
        knows.)";

constexpr const char* ADJUST_DOC = R"(adjust($self, date, convention)
--

Roll a date to the nearest business day.

Args:
    date (Date): The date to roll; a business day is returned unchanged.
    convention (BusinessDayConvention): The rolling rule.

Returns:
    Date: The rolled date.

Raises:
    OrvaneError: If date, or a date the roll reaches, lies outside the years
        whose holidays the calendar knows or outside 1901-2199.)";

constexpr const char* ADVANCE_DOC = R"(advance($self, date, n, unit, convention, end_of_month)
--

Advance a date by n units and adjust the result.

Days move over business days; weeks, months and years move on the calendar
and the result is rolled under convention, with the end-of-month rule for
months and years when end_of_month is set.

Args:
    date (Date): The start date.
    n (int): The signed number of units.
    unit (str): "Days", "Weeks", "Months" or "Years" (case-sensitive).
    convention (BusinessDayConvention): The rolling rule of the result.
    end_of_month (bool): Whether a month-end start stays at month ends.

Returns:
    Date: The advanced date.

Raises:
    OrvaneError: If unit is unknown (tested first), or if date, a date the
        step reaches or the result lies outside the years whose holidays the
        calendar knows or outside 1901-2199.)";

// The True and False defaults repeat the value_or calls in business_days_between() and have to
// stay equal to them.
constexpr const char* BUSINESS_DAYS_BETWEEN_DOC =
    R"(business_days_between($self, from_date, to_date, include_first=True, include_last=False)
--

The number of business days between two dates.

Args:
    from_date (Date): The first date.
    to_date (Date): The second date.
    include_first (bool): Whether from_date counts when it is a business day.
    include_last (bool): Whether to_date counts when it is a business day.

Returns:
    int: The count, negated when from_date is later than to_date.

Raises:
    OrvaneError: If either date lies outside the years whose holidays the
        calendar knows.)";

constexpr const char* HOLIDAY_LIST_DOC = R"(holiday_list($self, from_date, to_date, include_weekends=False)
--

The holidays between two dates, both inclusive.

Args:
    from_date (Date): The first date of the range.
    to_date (Date): The last date of the range.
    include_weekends (bool): Whether weekend days are listed too.

Returns:
    list[Date]: The holidays in date order.

Raises:
    OrvaneError: If either date lies outside the years whose holidays the
        calendar knows, or if to_date is earlier than from_date.)";

// ---- constructors ------------------------------------------------------------

PyCalendar null_calendar() { return PyCalendar(NullCalendar::make()); }
PyCalendar weekends_only() { return PyCalendar(WeekendsOnly::make()); }

// The span of the joint calendar is the overlap of its members' spans: the latest first year and
// the earliest last year. Members known for 2004-2026, 2000-2027 and every year give 2004-2026. If
// the spans do not overlap, say 2010 onwards and up to 2005, the result is first 2010 and last
// 2005, and each year then fails one of the two bounds in checked().
PyCalendar joint(std::vector<Ref<PyCalendar>> calendars, Opt<std::string_view> rule_name) {
    constexpr std::pair<std::string_view, JointCalendarRule> rules[] = {
        {"JoinHolidays", JointCalendarRule::JoinHolidays},
        {"JoinBusinessDays", JointCalendarRule::JoinBusinessDays},
    };
    const std::string_view given = rule_name.value_or("JoinHolidays");
    // The case-insensitive match accepts "joinholidays" as well; surrounding spaces are not
    // trimmed and make the name unknown.
    const auto match = std::find_if(std::begin(rules), std::end(rules),
                                    [&](const auto& r) { return equal_ignoring_ascii_case(r.first, given); });
    // The accepted names are spelled out by hand here and must follow the rules table. This test
    // precedes the one for an empty list, so a call wrong in both ways reports the rule.
    if (match == std::end(rules)) throw_unknown_name("joint-calendar rule", given, "JoinHolidays, JoinBusinessDays");
    if (calendars.empty()) throw_plain_error("a joint calendar needs at least one calendar");

    std::vector<Calendar> members;
    members.reserve(calendars.size());
    // Starting from the lowest year a Date can have lets members without a lower limit leave the
    // maximum untouched.
    std::int32_t first_year = Date::MIN_YEAR;
    std::optional<std::int32_t> last_year;
    for (const auto& c : calendars) {
        // The plain calendars are joined, not their checked forms: the PyCalendar built below puts
        // one check with the combined span around the whole.
        members.push_back(c->inner());
        first_year = std::max(first_year, c->first_year());
        // A member without a last year sets no upper limit and is passed over; the first one that
        // has a limit starts the minimum.
        if (const auto last = c->last_year()) last_year = last_year ? std::min(*last_year, *last) : *last;
    }
    // match is a real table entry by now, because an unknown rule has already thrown.
    return PyCalendar(JointCalendar::make(std::move(members), match->second), first_year, last_year);
}

// ---- queries -------------------------------------------------------------------

std::string name(const PyCalendar& self) { return self.calendar().name(); }

// The input date is the sole date in question, so once checked() has let it through the plain
// calendar can answer without the year check.
bool is_business_day(const PyCalendar& self, const PyDate& date) {
    return self.calendar().is_business_day(self.checked(date.inner, "test"));
}

bool is_holiday(const PyCalendar& self, const PyDate& date) {
    return self.calendar().is_holiday(self.checked(date.inner, "test"));
}

// Asks by date and not by weekday, so a market whose weekend moved answers with the one in force
// on that day.
bool is_weekend(const PyCalendar& self, const PyDate& date) {
    return self.calendar().is_weekend_on(self.checked(date.inner, "test"));
}

// Two verbs tell the cases apart: an input outside the span is refused with "adjust", a date
// reached while rolling with "roll to". A roll from 31 December of the last known year into
// January, for instance, is refused with the second.
PyDate adjust(const PyCalendar& self, const PyDate& date, PyBusinessDayConvention convention) {
    const Date d = self.checked(date.inner, "adjust");
    const BusinessDayConvention c = business_day_convention_to_inner(convention);
    return PyDate{self.guarded_date("roll to", [&](const Calendar& cal) { return cal.adjust(d, c); })};
}

PyDate advance(const PyCalendar& self, const PyDate& date, std::int32_t n, std::string_view unit,
               PyBusinessDayConvention convention, bool end_of_month) {
    // Resolved before the date is checked, so an unknown unit is reported first even when the date
    // is bad as well.
    const TimeUnit u = time_unit_from_name(unit);
    const Date d = self.checked(date.inner, "advance");
    const BusinessDayConvention c = business_day_convention_to_inner(convention);
    // guarded_date also checks the final date, which covers a result whose year the calendar was
    // not asked about during the step. The lambda may capture by reference because it is run
    // before the call returns.
    return PyDate{
        self.guarded_date("advance to", [&](const Calendar& cal) { return cal.advance(d, n, u, c, end_of_month); })};
}

std::int32_t business_days_between(const PyCalendar& self, const PyDate& from_date, const PyDate& to_date,
                                   Opt<bool> include_first, Opt<bool> include_last) {
    // Checking the two ends is enough: the span is one unbroken run of years, so the dates between
    // them lie inside it too. The ends may come in either order.
    const Date from = self.checked(from_date.inner, "count business days from");
    const Date to = self.checked(to_date.inner, "count business days to");
    return self.calendar().business_days_between(from, to, include_first.value_or(true),
                                                 include_last.value_or(false));
}

std::vector<PyDate> holiday_list(const PyCalendar& self, const PyDate& from_date, const PyDate& to_date,
                                 Opt<bool> include_weekends) {
    const Date from = self.checked(from_date.inner, "list holidays from");
    const Date to = self.checked(to_date.inner, "list holidays to");
    // Equal dates pass and make a range of one day. The test follows both date checks, so a null
    // or out-of-span date is reported before a reversed range.
    if (to < from)
        throw_plain_error(fmt("'from' date ({}) must be equal to or earlier than 'to' date ({})",
                              date_python_repr(from), date_python_repr(to)));
    const std::vector<Date> holidays = self.calendar().holiday_list(from, to, include_weekends.value_or(false));
    std::vector<PyDate> out;
    out.reserve(holidays.size());
    for (const Date h : holidays) out.push_back(PyDate{h});
    return out;
}

std::string calendar_repr(const PyCalendar& self) { return fmt("Calendar({})", self.calendar().name()); }

// Hashes the same name that calendar_eq compares, so equal calendars have equal hashes. The span
// takes no part in either; if equality ever looks at more than the name, the hash may still use
// the name alone, but not the other way round.
Py_hash_t calendar_hash(const PyCalendar& self) {
    // the name's bytes and a 0xFF terminator, as a string field hashes
    std::string bytes = self.calendar().name();
    bytes.push_back('\xff');
    return zero_key_hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool calendar_eq(const PyCalendar& a, const PyCalendar& b) { return a.calendar().name() == b.calendar().name(); }

}  // namespace calendar_binding

// Members are initialised in declaration order, so calendar_ is ready when guarded_ is made from
// it. guarded_ must read the member and not the parameter, which has been moved from by then.
PyCalendar::PyCalendar(Calendar calendar, std::int32_t first_year, std::optional<std::int32_t> last_year)
    : calendar_(std::move(calendar)),
      guarded_(calendar_binding::behind_year_check(calendar_, first_year, last_year)),
      first_year_(first_year),
      last_year_(last_year) {}

Date PyCalendar::checked(Date d, std::string_view verb) const {
    // The null date is turned away before its year is asked for.
    if (d.is_null()) throw_plain_error(fmt("cannot {} the null date", verb));
    const std::int32_t year = d.year();
    // The order of the two bounds does not matter here, since horizon_message works out for itself
    // which one was crossed.
    if ((last_year_ && year > *last_year_) || year < first_year_) refuse(verb, year);
    return d;
}

void PyCalendar::refuse(std::string_view verb, std::int32_t year) const {
    throw_plain_error(calendar_binding::horizon_message(verb, year, calendar_, first_year_, last_year_));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    // Equal lengths are what allows one index to run over both strings below.
    if (a.size() != b.size()) return false;
    // Folds by arithmetic on A-Z, for example 'S' (83) to 's' (115), and so does not depend on the
    // C locale as tolower would.
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

void throw_unknown_name(std::string_view label, std::string_view given, std::string_view names) {
    throw_plain_error(fmt("unknown {} {}, expected one of {}", label, quote(given), names));
}

PyTypeObject* PyCalendar::create_type() {
    namespace b = calendar_binding;
    ClassBuilder<PyCalendar> builder(b::CALENDAR_DOC);
    // The static methods are registered in two steps, because add_market_constructors takes the
    // builder by reference and cannot sit inside the chain.
    builder.static_method<&b::null_calendar>(b::NULL_CALENDAR_DOC)
        .static_method<&b::weekends_only>(b::WEEKENDS_ONLY_DOC)
        .static_method<&b::joint>(b::JOINT_DOC);
    add_market_constructors(builder);
    // Hash and comparison are set together: CPython does not inherit a hash for a type that
    // defines its own comparison. The type can do without garbage collection because a PyCalendar
    // holds core calendars and years, no Python objects that could form a cycle.
    return builder.property<&b::name>("name", b::NAME_DOC)
        .method<&b::is_business_day>(b::IS_BUSINESS_DAY_DOC)
        .method<&b::is_holiday>(b::IS_HOLIDAY_DOC)
        .method<&b::is_weekend>(b::IS_WEEKEND_DOC)
        .method<&b::adjust>(b::ADJUST_DOC)
        .method<&b::advance>(b::ADVANCE_DOC)
        .method<&b::business_days_between>(b::BUSINESS_DAYS_BETWEEN_DOC)
        .method<&b::holiday_list>(b::HOLIDAY_LIST_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::calendar_repr>))
        .slot(Py_tp_hash, reinterpret_cast<void*>(&hash_slot<&b::calendar_hash>))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&equality_slot<&b::calendar_eq>))
        .without_gc()
        .create();
}

}  // namespace orvane::py
