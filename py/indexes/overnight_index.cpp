/*
 * Binds the overnight index base and three rate families to Python. Each family constructor hands
 * the curve's handle and the settings to its core factory and stores the resulting shared index in
 * inner, which the base's fixing and add_fixing go through. Estr and Eonia copy that pointer into
 * own for their own methods, so a fixing added through the base and one read through the family
 * reach the same core index. Fixing reads end in read_fixing, which runs them under the date
 * guard.
 */
#include "py/indexes/overnight_index.hpp"

#include <cmath>
#include <utility>

#include "core/indexes/ibor/eonia.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "py/indexes/currency.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace overnight_index_binding {

constexpr const char* CLASS_DOC = R"(The base of the overnight index families.

It has no constructor, since the core builds an overnight index only
through a family factory such as Estr; it exists so that OISRateHelper and
MakeOis name one type and accept any family. The shared fixing accessors and
historical updates live on the base.)";

constexpr const char* ESTR_DOC = R"(Estr(curve, settings)
--

The euro short-term rate (ESTR), an overnight index.

Build an ESTR index forwarding off curve.

Args:
    curve (YieldTermStructure | None): The forwarding curve; None leaves the
        forwarding handle empty.
    settings (Settings): The evaluation date and stored fixings.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when curve
        follows another Settings object (a curve over helpers priced on it,
        or one whose reference date moves with its evaluation date).)";

constexpr const char* EONIA_DOC = R"(Eonia(curve, settings)
--

The euro overnight index average (Eonia).

Build an Eonia index; None leaves its forwarding handle empty.

Args:
    curve (YieldTermStructure | None): The forwarding curve.
    settings (Settings): The evaluation date and stored fixings.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when curve
        follows another Settings object (a curve over helpers priced on it,
        or one whose reference date moves with its evaluation date).)";

constexpr const char* SOFR_DOC = R"(Sofr(curve, settings)
--

The secured overnight financing rate (SOFR).

Construct SOFR with an optional forecast curve.

Args:
    curve (YieldTermStructure | None): The forwarding curve.
    settings (Settings): The evaluation date and stored fixings.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when curve
        follows another Settings object (a curve over helpers priced on it,
        or one whose reference date moves with its evaluation date).)";

// The signature line, the two dashes and the blank line after them follow CPython's text signature
// form, so they must stay intact for introspection to show the parameters. No separate name is
// passed in create_type; the Python name stands only in this text.
constexpr const char* FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing=False)
--

Read a historical fixing or forecast through this index's curve.)";

constexpr const char* ADD_FIXING_DOC = R"(add_fixing($self, date, value)
--

Add a finite historical fixing shared by indices with this name/settings.)";

// The flag shows no default here, in step with estr_fixing, which takes a plain bool; the base and
// Eonia take an Opt and show False.
constexpr const char* ESTR_FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing)
--

Return the index fixing for fixing_date.

A future date is forecast off the forwarding curve, a past one read from
the stored fixings.

Args:
    fixing_date (Date): The date read or forecast.
    forecast_todays_fixing (bool): Whether a fixing dated today is forecast
        rather than looked up.

Returns:
    float: The fixing rate.

Raises:
    OrvaneError: If the fixing date is not a valid one, the evaluation date
        is unset, a past fixing is missing from the store, or the forwarding
        handle is empty on a forecast.)";

constexpr const char* EONIA_FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing=False)
--

Read a stored fixing or forecast from the retained forwarding curve.)";

constexpr const char* FIXING_DAYS_DOC = R"(fixing_days($self)
--

Return the zero-day fixing lag.)";

constexpr const char* CURRENCY_DOC = R"(currency($self)
--

Return the EUR currency.)";

constexpr const char* FIXING_CALENDAR_DOC = R"(fixing_calendar($self)
--

Return the TARGET fixing calendar.)";

constexpr const char* DAY_COUNTER_DOC = R"(day_counter($self)
--

Return the Actual360 day counter.)";

// Takes the core index by reference, so the base can pass inner and the families own. Reading or
// forecasting does date work that can stop fatally, and the guard turns such a stop into an
// OrvaneError.
double read_fixing(const OvernightIndex& index, Date fixing_date, bool forecast_todays_fixing) {
    return guarded_date_call([&] { return index.fixing(fixing_date, forecast_todays_fixing); });
}

// An omitted flag becomes false, so a fixing dated today is looked up and not forecast. Sofr has
// no fixing of its own and answers through this one.
double fixing(const PyOvernightIndex& self, Date fixing_date, Opt<bool> forecast_todays_fixing) {
    return read_fixing(*self.inner, fixing_date, forecast_todays_fixing.value_or(false));
}

// The finite check comes first, so a NaN or an infinity raises ValueError with nothing stored. The
// index can change although self is const, because constness covers the shared pointer and not
// what it points to.
void add_fixing(const PyOvernightIndex& self, Date date, double value) {
    if (!std::isfinite(value)) throw_error(PyExc_ValueError, "fixing must be finite");
    // The core takes a batch, here a span of one. A span does not own its elements, so the pair is
    // a named local that lives until the call returns.
    const std::pair<Date, double> pair{date, value};
    guarded_date_call([&] { self.inner->add_fixings(std::span(&pair, 1)); });
}

double estr_fixing(const PyEstr& self, Date fixing_date, bool forecast_todays_fixing) {
    return read_fixing(*self.own, fixing_date, forecast_todays_fixing);
}

double eonia_fixing(const PyEonia& self, Date fixing_date, Opt<bool> forecast_todays_fixing) {
    return read_fixing(*self.own, fixing_date, forecast_todays_fixing.value_or(false));
}
// This and the next three getters ask the core index, while their docstrings name fixed results;
// those texts hold only as long as the core Eonia keeps these conventions.
std::uint32_t eonia_fixing_days(const PyEonia& self) { return self.own->fixing_days(); }
PyCurrency eonia_currency(const PyEonia& self) { return PyCurrency{self.own->currency()}; }
PyCalendar eonia_fixing_calendar(const PyEonia& self) { return PyCalendar(self.own->fixing_calendar()); }
PyDayCounter eonia_day_counter(const PyEonia& self) { return PyDayCounter{self.own->day_counter()}; }

PyEstr estr_new(OptionalCurveArg curve, const PySettings& settings) {
    PyEstr e;
    e.inner = OvernightIndex::make(Estr::make(std::move(curve.handle), settings.inner));
    // Must follow the assignment to inner: in the other order own would stay null and estr_fixing
    // would dereference it. The copy adds a reference and builds no second index.
    e.own = e.inner;
    return e;
}

PyEonia eonia_new(OptionalCurveArg curve, const PySettings& settings) {
    PyEonia e;
    e.inner = OvernightIndex::make(Eonia::make(std::move(curve.handle), settings.inner));
    e.own = e.inner;
    return e;
}

PySofr sofr_new(OptionalCurveArg curve, const PySettings& settings) {
    PySofr s;
    s.inner = OvernightIndex::make(Sofr::make(std::move(curve.handle), settings.inner));
    return s;
}

}  // namespace overnight_index_binding

PyTypeObject* PyOvernightIndex::create_type() {
    namespace b = overnight_index_binding;
    // No init is registered, so the base cannot be built directly. It must be subclassable because
    // Estr, Eonia and Sofr name it as their bound_base.
    return ClassBuilder<PyOvernightIndex>(b::CLASS_DOC)
        .subclassable()
        .method<&b::fixing>(b::FIXING_DOC)
        .method<&b::add_fixing>(b::ADD_FIXING_DOC)
        .create();
}

PyTypeObject* PyEstr::create_type() {
    namespace b = overnight_index_binding;
    return ClassBuilder<PyEstr>(b::ESTR_DOC).init<&b::estr_new>().method<&b::estr_fixing>(b::ESTR_FIXING_DOC).create();
}

PyTypeObject* PyEonia::create_type() {
    namespace b = overnight_index_binding;
    return ClassBuilder<PyEonia>(b::EONIA_DOC)
        .init<&b::eonia_new>()
        .method<&b::eonia_fixing>(b::EONIA_FIXING_DOC)
        .method<&b::eonia_fixing_days>(b::FIXING_DAYS_DOC)
        .method<&b::eonia_currency>(b::CURRENCY_DOC)
        .method<&b::eonia_fixing_calendar>(b::FIXING_CALENDAR_DOC)
        .method<&b::eonia_day_counter>(b::DAY_COUNTER_DOC)
        .create();
}

PyTypeObject* PySofr::create_type() {
    namespace b = overnight_index_binding;
    return ClassBuilder<PySofr>(b::SOFR_DOC).init<&b::sofr_new>().create();
}

}  // namespace orvane::py
