/*
 * Exposes the core day-count conventions to Python as one class whose instances come from static
 * factories. A factory wraps a core counter in PyDayCounter, and year_fraction, repr, hash and
 * equality all forward to that wrapped counter, which they leave unchanged. create_type registers
 * the free functions on the class. The special methods are registered twice, as documented methods
 * and as type slots, so both registrations have to keep using the same underlying functions.
 */
#include "py/time/day_counter.hpp"

#include <string>

#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/siphash.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace daycounter_binding {

// There is no signature block here, since create_type registers static factories and no init
// function.
constexpr const char* DAY_COUNTER_DOC = R"(A day-count convention.

Day counters come from the static methods, one per convention; they turn two
dates into a year fraction and are passed to curves, indexes, legs and engines.)";

constexpr const char* ACTUAL360_DOC = R"(actual360()
--

The Actual/360 convention.

Returns:
    DayCounter: An Actual/360 day counter.)";

constexpr const char* ACTUAL365_FIXED_DOC = R"(actual365_fixed()
--

The Actual/365 (Fixed) convention.

Returns:
    DayCounter: An Actual/365 (Fixed) day counter.)";

constexpr const char* ACTUAL_ACTUAL_ISDA_DOC = R"(actual_actual_isda()
--

The Actual/Actual (ISDA) convention.

Returns:
    DayCounter: An Actual/Actual day counter on the ISDA convention.)";

constexpr const char* THIRTY360_BOND_BASIS_DOC = R"(thirty360_bond_basis()
--

The 30/360 (Bond Basis) convention.

Returns:
    DayCounter: A 30/360 day counter on the bond-basis convention.)";

// The $self marker tells CPython's signature parser that the first parameter is the bound
// instance, so help() leaves it out.
constexpr const char* YEAR_FRACTION_DOC = R"(year_fraction($self, d1, d2)
--

The period [d1, d2] as a fraction of a year under this convention.

Args:
    d1 (Date): The start of the period.
    d2 (Date): The end of the period.

Returns:
    float: The year fraction between the two dates.)";

constexpr const char* REPR_DOC = R"(__repr__($self)
--

Return the day counter and its convention name.

Returns:
    str: The day counter as DayCounter(name).)";

constexpr const char* HASH_DOC = R"(__hash__($self)
--

Hashes the convention name, the field equality compares.

Returns:
    int: The hash of the convention name, so equal day counters hash equal.)";

constexpr const char* EQ_DOC = R"(__eq__($self, other)
--

Equality by convention name, so two independently built Actual360s
are equal.)";

// The factories build a fresh PyDayCounter per call. Equality therefore has to compare the wrapped
// counters and not the identity of the Python objects.
PyDayCounter actual360() { return PyDayCounter{Actual360::make()}; }
PyDayCounter actual365_fixed() { return PyDayCounter{Actual365Fixed::make()}; }
PyDayCounter actual_actual_isda() {
    return PyDayCounter{ActualActual::with_convention(ActualActual::Convention::ISDA)};
}
PyDayCounter thirty360_bond_basis() {
    return PyDayCounter{Thirty360::with_convention(Thirty360::Convention::BondBasis)};
}

// The order of d1 and d2 is not checked here; they go to the core as given. Both are already
// inside the supported range, because a PyDate is range-checked when it is built.
double year_fraction(const PyDayCounter& self, const PyDate& d1, const PyDate& d2) {
    return self.inner.year_fraction(d1.inner, d2.inner);
}

std::string day_counter_repr(const PyDayCounter& self) { return fmt("DayCounter({})", self.inner.name()); }

// Counters that compare equal must yield the same name, or dict and set lookups would miss them.
Py_hash_t day_counter_hash(const PyDayCounter& self) {
    // the name's bytes and a 0xFF terminator, as a string field hashes
    std::string bytes = self.inner.name();
    // The byte 0xFF cannot occur in UTF-8 text, so it marks the end of the name unambiguously.
    bytes.push_back('\xff');
    return zero_key_hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool day_counter_eq(const PyDayCounter& a, const PyDayCounter& b) { return a.inner == b.inner; }

// The documented __eq__; the == operator itself runs through the slot.
PyObject* day_counter_eq_method(const PyDayCounter& self, PyObject* other) {
    // For a foreign type the answer is NotImplemented and not False, which leaves the other
    // operand its turn. The test also has to come before the unchecked acquire below, which relies
    // on the type being right.
    if (!is_instance<PyDayCounter>(other)) Py_RETURN_NOTIMPLEMENTED;
    auto rhs = Ref<PyDayCounter>::acquire_unchecked(other);
    // The method must return a reference the caller owns, hence Py_NewRef on the shared True and
    // False objects.
    return Py_NewRef(day_counter_eq(self, *rhs) ? Py_True : Py_False);
}

}  // namespace daycounter_binding

PyTypeObject* PyDayCounter::create_type() {
    namespace b = daycounter_binding;
    // The slots are what repr(), hash() and == use; the method entries for the same functions
    // carry the docstrings.
    return ClassBuilder<PyDayCounter>(b::DAY_COUNTER_DOC)
        .static_method<&b::actual360>(b::ACTUAL360_DOC)
        .static_method<&b::actual365_fixed>(b::ACTUAL365_FIXED_DOC)
        .static_method<&b::actual_actual_isda>(b::ACTUAL_ACTUAL_ISDA_DOC)
        .static_method<&b::thirty360_bond_basis>(b::THIRTY360_BOND_BASIS_DOC)
        .method<&b::year_fraction>(b::YEAR_FRACTION_DOC)
        .method<&b::day_counter_repr>(b::REPR_DOC)
        .method<&b::day_counter_hash>(b::HASH_DOC)
        .method<&b::day_counter_eq_method>(b::EQ_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::day_counter_repr>))
        .slot(Py_tp_hash, reinterpret_cast<void*>(&hash_slot<&b::day_counter_hash>))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&equality_slot<&b::day_counter_eq>))
        .without_gc()
        .create();
}

}  // namespace orvane::py
