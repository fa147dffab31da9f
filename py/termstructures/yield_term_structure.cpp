/*
 * Gives Python the query methods that the concrete curve classes inherit from YieldTermStructure.
 * The rate, discount and date queries go through query, which follows the object's handle to its
 * current curve and calls it under guarded_date_call; the extrapolation members reach the curve
 * directly. No result is kept here, so each call asks the curve as it then stands. The base
 * registers no constructor, so a subclass has to fill the handle before a query is made.
 */
#include "py/termstructures/yield_term_structure.hpp"

#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

namespace yield_term_structure_binding {

// The text starts without a signature line, as there is no constructor to describe.
constexpr const char* CLASS_DOC = R"(Shared base for every yield curve: discount factors, zero and forward rates.

Concrete curves subclass it and supply only their constructor; the whole
query surface is inherited. It has no constructor of its own. Every binding
that needs a discount or forwarding curve takes a YieldTermStructure and
shares its curve, so later changes (the extrapolation flag included) are
seen by everything built on it. Times are year fractions under the curve's
own day counter; rates are continuously compounded at annual frequency.)";

// The default shown in the signature is text; the one that takes effect is value_or(false) in
// discount, and the two have to agree. The same holds for the next three texts.
constexpr const char* DISCOUNT_DOC = R"(discount($self, t, extrapolate=False)
--

Return the discount factor at year-fraction t.

Args:
    t (float): The time, a year fraction under the curve's day counter.
    extrapolate (bool): Allow a time past the curve's range for this call.

Returns:
    float: The discount factor.

Raises:
    OrvaneError: If t is negative or NaN, or past the curve's range while
        neither extrapolate nor the curve's own extrapolation flag allows it.)";

constexpr const char* DISCOUNT_DATE_DOC = R"(discount_date($self, date, extrapolate=False)
--

Return the discount factor from date back to the reference date.

Args:
    date (Date): The date discounted from.
    extrapolate (bool): Allow a date past the curve's range for this call.

Returns:
    float: The discount factor.

Raises:
    OrvaneError: If date is before the reference date, or past the range
        while extrapolation is not allowed.)";

constexpr const char* ZERO_RATE_DOC = R"(zero_rate($self, t, extrapolate=False)
--

Return the continuously-compounded zero rate at t.

Args:
    t (float): The time, a year fraction under the curve's day counter.
    extrapolate (bool): Allow a time past the curve's range for this call.

Returns:
    float: The zero rate, continuously compounded at annual frequency.

Raises:
    OrvaneError: If t is out of range and extrapolation is not allowed.)";

constexpr const char* FORWARD_RATE_DOC = R"(forward_rate($self, t1, t2, extrapolate=False)
--

Return the continuously-compounded forward rate between t1 and t2.

Args:
    t1 (float): The start time.
    t2 (float): The end time (t1 for the instantaneous forward).
    extrapolate (bool): Allow times past the curve's range for this call.

Returns:
    float: The forward rate, continuously compounded at annual frequency.

Raises:
    OrvaneError: If either time is past the range and extrapolation is not
        allowed.)";

constexpr const char* REFERENCE_DATE_DOC = R"(reference_date($self)
--

Return the date at which the discount factor is 1.0.

Returns:
    Date: The reference date.

Raises:
    OrvaneError: On a curve whose reference date moves with an evaluation
        date that is not set.)";

constexpr const char* MAX_DATE_DOC = R"(max_date($self)
--

Return the latest date for which the curve can return values.

Returns:
    Date: The curve's maximum date.)";

constexpr const char* ALLOWS_EXTRAPOLATION_DOC = R"(allows_extrapolation($self)
--

Return True when extrapolation is enabled on the curve itself.

Returns:
    bool: The curve's extrapolation flag.)";

constexpr const char* ENABLE_EXTRAPOLATION_DOC = R"(enable_extrapolation($self)
--

Allow extrapolation past the maximum date and time.

The flag belongs to the shared curve: every object built on it sees it.)";

constexpr const char* DISABLE_EXTRAPOLATION_DOC = R"(disable_extrapolation($self)
--

Forbid extrapolation past the maximum date and time.

The flag belongs to the shared curve: every object built on it sees it.)";

// Queries of any curve (bootstrapped ones roll dates while calculating): a
// fatal stop in a date roll becomes OrvaneError, never a fault.
template <class F>
decltype(auto) query(const PyYieldTermStructure& self, F&& f) {
    // The link is followed inside the guard and anew on each call. decltype(auto) passes on
    // exactly what f returns, references included, so f must not return a reference to one of its
    // own locals.
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.handle.current_link()); });
}

// False, the fallback, only withholds permission for this call: a time past the range is still
// answered if the curve's own flag allows it.
double discount(const PyYieldTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const YieldTermStructure& c) { return c.discount(t, extrapolate.value_or(false)); });
}

double discount_date(const PyYieldTermStructure& self, Date date, Opt<bool> extrapolate) {
    return query(self, [&](const YieldTermStructure& c) { return c.discount_date(date, extrapolate.value_or(false)); });
}

// The core answers with a rate object, and rate() takes the bare number out, which has a meaning
// only under the convention fixed here. A result of 0.05 at t = 2 stands for a discount factor of
// exp(-0.1), about 0.9048. The frequency has no effect on a continuous rate but has to be passed.
double zero_rate(const PyYieldTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const YieldTermStructure& c) {
        return c.zero_rate(t, Compounding::Continuous, Frequency::Annual, extrapolate.value_or(false)).rate();
    });
}

// Discount factors of 0.95 at t1 = 1 and 0.90 at t2 = 2 give ln(0.95 / 0.90) / 1, about 0.0541.
// Equal times are passed on unchanged, since the core answers them with the instantaneous forward.
double forward_rate(const PyYieldTermStructure& self, double t1, double t2, Opt<bool> extrapolate) {
    return query(self, [&](const YieldTermStructure& c) {
        return c.forward_rate(t1, t2, Compounding::Continuous, Frequency::Annual, extrapolate.value_or(false))
            .rate();
    });
}

// Guarded although it takes no argument: on a curve that moves with the evaluation date, the query
// itself may have to roll a date.
PyDate reference_date(const PyYieldTermStructure& self) {
    return PyDate{query(self, [](const YieldTermStructure& c) { return c.reference_date(); })};
}

PyDate max_date(const PyYieldTermStructure& self) {
    return PyDate{query(self, [](const YieldTermStructure& c) { return c.max_date(); })};
}

// Reads a flag and rolls no date, so it does without query and its guard.
bool allows_extrapolation(const PyYieldTermStructure& self) {
    return self.handle.current_link()->allows_extrapolation();
}

// A const self can still change the curve, because the constness covers the Python object's handle
// and not the curve behind it.
void enable_extrapolation(const PyYieldTermStructure& self) { self.handle.current_link()->enable_extrapolation(); }

void disable_extrapolation(const PyYieldTermStructure& self) { self.handle.current_link()->disable_extrapolation(); }

}  // namespace yield_term_structure_binding

// subclassable opens the type as a base for the concrete curves, and leaving out init keeps it
// without a constructor. A query added here reaches the subclasses by inheritance.
PyTypeObject* PyYieldTermStructure::create_type() {
    namespace b = yield_term_structure_binding;
    return ClassBuilder<PyYieldTermStructure>(b::CLASS_DOC)
        .subclassable()
        .method<&b::discount>(b::DISCOUNT_DOC)
        .method<&b::discount_date>(b::DISCOUNT_DATE_DOC)
        .method<&b::zero_rate>(b::ZERO_RATE_DOC)
        .method<&b::forward_rate>(b::FORWARD_RATE_DOC)
        .method<&b::reference_date>(b::REFERENCE_DATE_DOC)
        .method<&b::max_date>(b::MAX_DATE_DOC)
        .method<&b::allows_extrapolation>(b::ALLOWS_EXTRAPOLATION_DOC)
        .method<&b::enable_extrapolation>(b::ENABLE_EXTRAPOLATION_DOC)
        .method<&b::disable_extrapolation>(b::DISABLE_EXTRAPOLATION_DOC)
        .create();
}

}  // namespace orvane::py
