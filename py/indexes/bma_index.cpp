/*
 * Exposes a weekly municipal rate index to Python as a thin layer over a shared core object.
 * Construction joins an optional forwarding curve with a settings object, and later calls go
 * through that core index. Most date-based calls run inside guarded_date_call, while clearing the
 * history and testing for a stored fixing go directly to the settings, using the index name as the
 * key. Fixings therefore live in the settings and not in the Python object, and results are
 * wrapped as new Python dates and calendars.
 */
#include "py/indexes/bma_index.hpp"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/settings.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

namespace bma_index_binding {

constexpr const char* CLASS_DOC = R"(BMAIndex(forwarding, settings)
--

Weekly SIFMA municipal index retaining its curve and settings history.

It fixes once a week, on Wednesday or the first business day after it, and
each fixing applies from its value date to the next fixing's.

Create an index with a retained curve and settings history.

Args:
    forwarding (YieldTermStructure | None): The curve forecasts read; None
        leaves the index without one, and every forecast then fails.
    settings (Settings): The evaluation date and the fixing history the
        index keeps its fixings in.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when
        forwarding follows another Settings object (a curve over helpers
        priced on it, or one whose reference date moves with its evaluation
        date).)";

// The False shown in the signature is only text; fixing() applies the real default with
// value_or(false), so the two must agree.
constexpr const char* FIXING_DOC = R"(fixing($self, date, forecast_todays_fixing=False)
--

Read a historical fixing or forecast a future fixing.

Args:
    date (Date): A valid fixing date.
    forecast_todays_fixing (bool): Whether a fixing dated today is forecast
        rather than read from the history.

Returns:
    float: The fixing.

Raises:
    OrvaneError: For an invalid fixing date, a missing evaluation date, a
        missing past fixing, or a failed forecast.)";

constexpr const char* ADD_FIXING_DOC = R"(add_fixing($self, date, value)
--

Store a valid weekly fixing in the retained settings history.

Raises:
    OrvaneError: "fixing must be finite" for a NaN or infinite value (the
        history is untouched), a null date, a date that is not a valid
        fixing date, or a different value already stored for the date.)";

constexpr const char* VALUE_DATE_DOC = R"(value_date($self, date)
--

First value date for the given weekly fixing.

Returns:
    Date: The fixing date advanced by the index's fixing days.

Raises:
    OrvaneError: "{date} is not a valid fixing date".)";

constexpr const char* PAST_FIXING_DOC = R"(past_fixing($self, date)
--

Stored fixing without forecasting; None denotes absent history.

Returns:
    float | None: The stored fixing.

Raises:
    OrvaneError: For a date that is not a valid fixing date.)";

constexpr const char* CLEAR_FIXINGS_DOC = R"(clear_fixings($self)
--

Remove this index history and invalidate all retained consumers.

Every index sharing the name and the Settings loses the history.)";

// The date expected here is a value date, not a fixing date. From a fixing date, call value_date
// first and pass its result on.
constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self, date)
--

Maturity of the weekly rate starting on the value date.

Returns:
    Date: The value date of the next weekly fixing.

Raises:
    OrvaneError: For a date outside the supported range.)";

constexpr const char* FIXING_CALENDAR_DOC = R"(fixing_calendar($self)
--

Calendar used for fixing, value-date and maturity conventions.

Returns:
    Calendar: A new calendar on a copy of the index's fixing calendar.)";

constexpr const char* FIXING_SCHEDULE_DOC = R"(fixing_schedule($self, start, end)
--

Copy of fixing dates bracketing both dates.

Returns:
    list[Date]: The weekly fixing dates from the one on or before start to
        the one after end.

Raises:
    OrvaneError: "fixing schedule start is after end", or dates outside the
        supported range.)";

constexpr const char* IS_VALID_DOC = R"(is_valid_fixing_date($self, date)
--

Whether the date is the week's valid municipal fixing day.

Returns:
    bool: True for the week's fixing day.)";

constexpr const char* HAS_HISTORICAL_DOC = R"(has_historical_fixing($self, date)
--

Whether this settings history contains the date.

Returns:
    bool: True when a fixing is stored for the date (no validity check).)";

// The curve handle is moved out of the argument, which must not be used afterwards. Any error from
// BMAIndex::make leaves before a PyBMAIndex exists.
PyBMAIndex bma_index_new(OptionalCurveArg forwarding, const PySettings& settings) {
    return PyBMAIndex{BMAIndex::make(std::move(forwarding.handle), settings.inner)};
}

// The call is made inside a lambda so that guarded_date_call surrounds the whole core computation;
// its return value is handed back as the fixing.
double fixing(const PyBMAIndex& self, Date date, Opt<bool> forecast_todays_fixing) {
    return guarded_date_call([&] { return self.inner->fixing(date, forecast_todays_fixing.value_or(false)); });
}

// The finite check comes first, so NaN or an infinity is refused before the core or the history is
// reached. If both the value and the date are bad, the caller sees the message about the value.
void add_fixing(const PyBMAIndex& self, Date date, double value) {
    if (!std::isfinite(value)) throw_plain_error("fixing must be finite");
    guarded_date_call([&] { self.inner->add_fixing(date, value); });
}

PyDate value_date(const PyBMAIndex& self, Date date) {
    return PyDate{guarded_date_call([&] { return self.inner->value_date(date); })};
}

// An empty optional means that nothing is stored for the date, which keeps a missing fixing
// distinct from a stored 0.0.
std::optional<double> past_fixing(const PyBMAIndex& self, Date date) {
    return guarded_date_call([&] { return self.inner->past_fixing(date); });
}

// Clears by name and not by object, so it removes the same entry that has_historical_fixing looks
// up, including fixings added through another index with that name and settings.
void clear_fixings(const PyBMAIndex& self) { self.inner->settings()->clear_fixing(self.inner->name()); }

PyDate maturity_date(const PyBMAIndex& self, Date date) {
    return PyDate{guarded_date_call([&] { return self.inner->maturity_date(date); })};
}

// Takes no date and so needs no guard.
PyCalendar fixing_calendar(const PyBMAIndex& self) { return PyCalendar(self.inner->fixing_calendar()); }

// The schedule stays in a named local, so it is alive while the loop reads its dates. Only that
// core call can meet a bad range, so it alone is guarded; the loop then wraps each date in its own
// PyDate, in schedule order.
std::vector<PyDate> fixing_schedule(const PyBMAIndex& self, Date start, Date end) {
    const Schedule schedule = guarded_date_call([&] { return self.inner->fixing_schedule(start, end); });
    std::vector<PyDate> dates;
    dates.reserve(schedule.size());
    for (const Date d : schedule.dates()) dates.push_back(PyDate{d});
    return dates;
}

bool is_valid_fixing_date(const PyBMAIndex& self, Date date) {
    return guarded_date_call([&] { return self.inner->valid_fixing_date(date); });
}

// Looks straight into the history without asking whether the date is a valid fixing day. A date
// that past_fixing rejects with an error can simply give False here.
bool has_historical_fixing(const PyBMAIndex& self, Date date) {
    return self.inner->settings()->fixing(self.inner->name(), date).has_value();
}

}  // namespace bma_index_binding

// Each method entry pairs a function with its doc by hand, and the signature line in the doc must
// match that function's parameters. The `$self` in those lines marks the bound instance, which
// inspect.signature leaves out of the displayed parameters.
PyTypeObject* PyBMAIndex::create_type() {
    namespace b = bma_index_binding;
    return ClassBuilder<PyBMAIndex>(b::CLASS_DOC)
        .init<&b::bma_index_new>()
        .method<&b::fixing>(b::FIXING_DOC)
        .method<&b::add_fixing>(b::ADD_FIXING_DOC)
        .method<&b::value_date>(b::VALUE_DATE_DOC)
        .method<&b::past_fixing>(b::PAST_FIXING_DOC)
        .method<&b::clear_fixings>(b::CLEAR_FIXINGS_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::fixing_calendar>(b::FIXING_CALENDAR_DOC)
        .method<&b::fixing_schedule>(b::FIXING_SCHEDULE_DOC)
        .method<&b::is_valid_fixing_date>(b::IS_VALID_DOC)
        .method<&b::has_historical_fixing>(b::HAS_HISTORICAL_DOC)
        .create();
}

}  // namespace orvane::py
