// Date and Period: the guard in front of the core time model. Every Python
// Date is valid (1901-2199, never null); constructor arguments and arithmetic
// results are checked here, so no core precondition is ever reached.
#include "py/time/date.hpp"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "py/toolkit/toolkit.hpp"
#include "py/toolkit/siphash.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace time_binding {

// CPython reads the text up to the "--" line as the call signature, so the first line must keep
// the class name, the parenthesised parameters and the separator below it.
constexpr const char* DATE_DOC = R"(Date(day, month, year)
--

A calendar date with a validation guard.

Every constructor and every arithmetic result is tested against the supported
range, 1 January 1901 to 31 December 2199, before the core library is reached,
so an out-of-range date is an error of the call, never a fault of the library.

Args:
    day (int): The day of the month, from 1 to the month's length.
    month (int): The month, from 1 to 12.
    year (int): The year, from 1901 to 2199.

Raises:
    OrvaneError: If the month, the year or the day is out of range.)";

// The unit is listed by name because it is passed as a string, not as an enumeration member.
constexpr const char* PERIOD_DOC = R"(Period(n, unit)
--

A signed length in one calendar unit (unit: Days, Weeks, Months, Years).)";

// The checks run in the order the later calls need: the month before month_from_ordinal, month and
// year before month_length, and the day last because its upper bound depends on both. Date(29, 2,
// 2023) finds a length of 28 and fails with "day 29 outside [1, 28] for month 2 of 2023"; with
// 2024 the length is 29 and it passes.
PyDate date_new(std::int32_t day, std::int32_t month, std::int32_t year) {
    if (month < 1 || month > 12) throw_plain_error(fmt("month {} outside [1, 12]", month));
    if (year < Date::MIN_YEAR || year > Date::MAX_YEAR)
        throw_plain_error(fmt("year {} outside [{}, {}]", year, Date::MIN_YEAR, Date::MAX_YEAR));
    const Month m = month_from_ordinal(month);
    const std::int32_t length = Date::month_length(m, year);
    if (day < 1 || day > length)
        throw_plain_error(fmt("day {} outside [1, {}] for month {} of {}", day, length, month, year));
    return PyDate{Date(day, m, year)};
}

std::int32_t date_day(const PyDate& self) { return self.inner.day_of_month(); }
std::int32_t date_month(const PyDate& self) { return static_cast<std::int32_t>(self.inner.month()); }
std::int32_t date_year(const PyDate& self) { return self.inner.year(); }

std::string date_repr(const PyDate& self) { return date_python_repr(self.inner); }

// Hashes the serial number, split by shifts into four bytes with the lowest first, so the bytes do
// not depend on the machine's byte order. Serial 367 is 0x16F and gives 6F 01 00 00.
Py_hash_t date_hash(const PyDate& self) {
    const auto serial = static_cast<std::uint32_t>(self.inner.serial_number());
    const std::array<unsigned char, 4> bytes = {static_cast<unsigned char>(serial), static_cast<unsigned char>(serial >> 8),
                                                static_cast<unsigned char>(serial >> 16),
                                                static_cast<unsigned char>(serial >> 24)};
    return zero_key_hash(bytes.data(), bytes.size());
}

bool date_eq(const PyDate& a, const PyDate& b) { return a.inner == b.inner; }

// An int operand that fits 32 bits, or nothing (the operation is then not
// implemented and Python raises TypeError).
bool day_count(PyObject* obj, std::int32_t& out) {
    // bool is a subclass of int and passes this test, so True counts as one day.
    if (!PyLong_Check(obj)) return false;
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(obj, &overflow);
    // -1 is both a valid value and the error return, so the pending exception tells them apart. A
    // value too large for long long sets the overflow flag without raising, and the next line
    // handles it.
    if (v == -1 && PyErr_Occurred()) throw ErrorAlreadySet{};
    if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

PyObject* date_add(const PyDate& self, PyObject* other) {
    std::int32_t n = 0;
    if (!day_count(other, n)) Py_RETURN_NOTIMPLEMENTED;
    // Widened before adding: serial 109574 plus 2147483647 would overflow 32 bits, whereas the
    // 64-bit sum reaches the range check intact.
    const std::int64_t serial = std::int64_t{self.inner.serial_number()} + n;
    return make_instance<PyDate>(PyDate{date_from_serial_checked(serial)});
}

// The right operand decides the meaning: a Date gives the signed number of days between the two as
// an int, and a 32-bit int gives the Date that many days earlier.
PyObject* date_subtract(const PyDate& self, PyObject* other) {
    if (is_instance<PyDate>(other)) {
        auto rhs = Ref<PyDate>::acquire_unchecked(other);
        return PyLong_FromLong(self.inner - rhs->inner);
    }
    std::int32_t n = 0;
    if (!day_count(other, n)) Py_RETURN_NOTIMPLEMENTED;
    // In 64 bits this also holds for n = -2147483648, whose negation has no 32-bit value.
    const std::int64_t serial = std::int64_t{self.inner.serial_number()} - n;
    return make_instance<PyDate>(PyDate{date_from_serial_checked(serial)});
}

PyPeriod period_new(std::int32_t n, std::string_view unit) { return PyPeriod{Period(n, time_unit_from_name(unit))}; }

// Shows the length and unit as stored, whereas period_hash works on the normalised form.
std::string period_repr(const PyPeriod& self) {
    return fmt("Period({}, {})", self.inner.length(), time_unit_name(self.inner.unit()));
}

Py_hash_t period_hash(const PyPeriod& self) {
    // the normalised period: length as 4 little-endian bytes, unit as 8
    const Period p = self.inner.normalized();
    // A negative length wraps to its two's complement pattern, so -1 is hashed as FF FF FF FF.
    const auto length = static_cast<std::uint32_t>(p.length());
    const auto unit = static_cast<std::uint64_t>(p.unit());
    std::array<unsigned char, 12> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[4 + i] = static_cast<unsigned char>(unit >> (8 * i));
    return zero_key_hash(bytes.data(), bytes.size());
}

bool period_eq(const PyPeriod& a, const PyPeriod& b) { return a.inner == b.inner; }

}  // namespace time_binding

std::string date_python_repr(Date d) {
    return fmt("Date({}, {}, {})", d.day_of_month(), static_cast<int>(d.month()), d.year());
}

TimeUnit time_unit_from_name(std::string_view unit) {
    // matched exactly: the unit names are case-sensitive
    constexpr std::array<std::pair<std::string_view, TimeUnit>, 4> units = {{
        {"Days", TimeUnit::Days},
        {"Weeks", TimeUnit::Weeks},
        {"Months", TimeUnit::Months},
        {"Years", TimeUnit::Years},
    }};
    for (const auto& [name, u] : units)
        if (unit == name) return u;
    // Reached when no name matched, for instance with "days" or an empty string.
    throw_plain_error(fmt("unknown time unit {}, expected one of Days, Weeks, Months, Years", quote(unit)));
}

Date date_from_serial_checked(std::int64_t serial) {
    // Both bounds are inclusive, and the test runs on the 64-bit value so that the cast below
    // cannot change it. Going one day back from serial 367 gives 366, which is refused.
    if (serial < Date::MIN_SERIAL || serial > Date::MAX_SERIAL)
        throw_plain_error(fmt("date arithmetic result serial {} outside [{}, {}]", serial, Date::MIN_SERIAL,
                              Date::MAX_SERIAL));
    return Date::from_serial(static_cast<Date::serial_type>(serial));
}

PyTypeObject* PyDate::create_type() {
    namespace b = time_binding;
    // Hash and comparison slots belong together: CPython makes a type unhashable when it sets
    // tp_richcompare without tp_hash.
    return ClassBuilder<PyDate>(b::DATE_DOC)
        .init<&b::date_new>()
        .property<&b::date_day>("day", "The day of the month.")
        .property<&b::date_month>("month", "The month, from 1 to 12.")
        .property<&b::date_year>("year", "The year.")
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::date_repr>))
        .slot(Py_tp_hash, reinterpret_cast<void*>(&hash_slot<&b::date_hash>))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&equality_slot<&b::date_eq>))
        .slot(Py_nb_add, reinterpret_cast<void*>(&binary_slot<&b::date_add>))
        .slot(Py_nb_subtract, reinterpret_cast<void*>(&binary_slot<&b::date_subtract>))
        .without_gc()
        .create();
}

PyTypeObject* PyPeriod::create_type() {
    namespace b = time_binding;
    return ClassBuilder<PyPeriod>(b::PERIOD_DOC)
        .init<&b::period_new>()
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::period_repr>))
        .slot(Py_tp_hash, reinterpret_cast<void*>(&hash_slot<&b::period_hash>))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&equality_slot<&b::period_eq>))
        .without_gc()
        .create();
}

}  // namespace orvane::py
