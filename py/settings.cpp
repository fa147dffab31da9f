/*
 * Exposes the core settings object to Python as the Settings class. A PySettings holds just a
 * handle, inner, and the bound functions forward to it, so the wrapper caches no setting and a
 * read reports what the core object currently holds. Change detection and observer notification
 * for the evaluation date are likewise left to the core object. create_type ties these functions
 * and their docstrings to the Python type.
 */
#include "py/settings.hpp"

#include <optional>

#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace settings_binding {

// The docstrings here open with a signature line, then a line holding two dashes and a blank line.
// CPython splits text in this form into __text_signature__ and __doc__; if the layout is broken or
// the name differs from the Python one, the signature stays in the help text and introspection
// loses it.
constexpr const char* SETTINGS_DOC = R"(Settings()
--

The explicit, non-global evaluation-date store.

There is no global singleton: the exact settings object passed to a
construction is the one it reads, so instruments built against different
Settings do not see each other's evaluation date.)";

constexpr const char* SET_EVALUATION_DATE_DOC = R"(set_evaluation_date($self, date)
--

Set the evaluation date, notifying observers if it changed.

The new date is in place before the notification goes out, so an observer
that recomputes on the update reads the date that triggered it.

Args:
    date (time.Date): The new evaluation date. Observers are notified only
        when it differs from the date already set.)";

constexpr const char* USING_AT_PAR_COUPONS_DOC = R"(using_at_par_coupons($self)
--

Return whether Ibor coupons use par forecasting (the default).)";

constexpr const char* SET_USING_AT_PAR_COUPONS_DOC = R"(set_using_at_par_coupons($self, value)
--

Select par or indexed Ibor coupon forecasting before constructing instruments.

This setting does not invalidate already cached prices.)";

constexpr const char* INCLUDE_REFERENCE_DATE_EVENTS_DOC = R"(include_reference_date_events($self)
--

Return the default reference-date event policy.)";

constexpr const char* SET_INCLUDE_REFERENCE_DATE_EVENTS_DOC = R"(set_include_reference_date_events($self, value)
--

Set the default inclusion of reference-date events for pricing engines.)";

constexpr const char* INCLUDE_TODAYS_CASH_FLOWS_DOC = R"(include_todays_cash_flows($self)
--

Return the current setting for cash flows on today's date.

Returns:
    bool | None: The setting, or None while it is unset (never set, or
        cleared).)";

constexpr const char* SET_INCLUDE_TODAYS_CASH_FLOWS_DOC = R"(set_include_todays_cash_flows($self, value)
--

Set whether cash flows on today's date enter an NPV; None clears.

The flag is three-valued: True or False decides the question outright, and
None restores the unset state in which each pricing site applies its own
default. The argument is required, so clearing always takes an explicit None.

Args:
    value (bool | None): The setting, or None to clear it.)";

// Python's Settings() takes no arguments and gets its inner object from Settings::make().
PySettings settings_new() { return PySettings{Settings::make()}; }

// Takes a const wrapper although it changes state: the write goes to the object behind inner, not
// to the handle. The same holds for the other setters. The date is forwarded even when it equals
// the current one, since the comparison is not made here.
void set_evaluation_date(const PySettings& self, const PyDate& date) { self.inner->set_evaluation_date(date.inner); }

bool using_at_par_coupons(const PySettings& self) { return self.inner->using_at_par_coupons(); }
void set_using_at_par_coupons(const PySettings& self, bool value) { self.inner->set_using_at_par_coupons(value); }

bool include_reference_date_events(const PySettings& self) { return self.inner->include_reference_date_events(); }
void set_include_reference_date_events(const PySettings& self, bool value) {
    self.inner->set_include_reference_date_events(value);
}

// The optional carries three states to Python: True, False and None. Reducing it to a plain bool
// would make an unset flag look like an explicit False, and the two mean different things to
// pricing code.
std::optional<bool> include_todays_cash_flows(const PySettings& self) {
    return self.inner->include_todays_cash_flows();
}
// An empty optional is passed on as it is, because it is the clearing request: after False the
// getter gives False, and after None it gives None again.
void set_include_todays_cash_flows(const PySettings& self, std::optional<bool> value) {
    self.inner->set_include_todays_cash_flows(value);
}

}  // namespace settings_binding

// Methods are registered without a separate name string, unlike a property. The function's
// identifier and the signature line of its docstring both spell the name, so rename them together.
PyTypeObject* PySettings::create_type() {
    namespace b = settings_binding;
    return ClassBuilder<PySettings>(b::SETTINGS_DOC)
        .init<&b::settings_new>()
        .method<&b::set_evaluation_date>(b::SET_EVALUATION_DATE_DOC)
        .method<&b::using_at_par_coupons>(b::USING_AT_PAR_COUPONS_DOC)
        .method<&b::set_using_at_par_coupons>(b::SET_USING_AT_PAR_COUPONS_DOC)
        .method<&b::include_reference_date_events>(b::INCLUDE_REFERENCE_DATE_EVENTS_DOC)
        .method<&b::set_include_reference_date_events>(b::SET_INCLUDE_REFERENCE_DATE_EVENTS_DOC)
        .method<&b::include_todays_cash_flows>(b::INCLUDE_TODAYS_CASH_FLOWS_DOC)
        .method<&b::set_include_todays_cash_flows>(b::SET_INCLUDE_TODAYS_CASH_FLOWS_DOC)
        .create();
}

}  // namespace orvane::py
