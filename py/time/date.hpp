// Python classes of the `time` submodule: Date, Period and the four time
// enumerations, with their conversions to the core and the date guards every
// binding that rolls or advances dates reuses.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/time/compounding.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"
#include "py/toolkit/enums.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/instance.hpp"
#include "support/fatal.hpp"

namespace orvane::py {

// A valid date in 1901-2199, never null.
struct PyDate {
    static constexpr const char* python_module = "orvane.time";
    static constexpr const char* python_name = "Date";
    static PyTypeObject* create_type();
    Date inner;
};

// A period in days, weeks, months or years.
struct PyPeriod {
    static constexpr const char* python_module = "orvane.time";
    static constexpr const char* python_name = "Period";
    static PyTypeObject* create_type();
    Period inner;
};

// Python integer values, fixed and append-only; they differ from the core's
// where noted in the conversions below.
enum class PyFrequency : std::uint8_t { Annual = 0, Semiannual = 1, Quarterly = 2, Monthly = 3 };
enum class PyCompounding : std::uint8_t {
    Simple = 0,
    Compounded = 1,
    Continuous = 2,
    SimpleThenCompounded = 3,
    CompoundedThenSimple = 4,
};
enum class PyBusinessDayConvention : std::uint8_t {
    ModifiedFollowing = 0,
    Following = 1,
    Unadjusted = 2,
    Preceding = 3,
    ModifiedPreceding = 4,
    HalfMonthModifiedFollowing = 5,
    Nearest = 6,
};
enum class PyDateGeneration : std::uint8_t {
    Backward = 0,
    Forward = 1,
    Zero = 2,
    ThirdWednesday = 3,
    ThirdWednesdayInclusive = 4,
    Twentieth = 5,
    TwentiethIMM = 6,
    OldCDS = 7,
    CDS = 8,
    CDS2015 = 9,
};

template <>
struct EnumTraits<PyFrequency> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyCompounding> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyBusinessDayConvention> {
    static const EnumDef def;
};
template <>
struct EnumTraits<PyDateGeneration> {
    static const EnumDef def;
};

// Annual, Semiannual, Quarterly, Monthly -> core 1, 2, 4, 12.
Frequency frequency_to_inner(PyFrequency f);
// The inverse; any other core frequency fails with OrvaneError
// "frequency {} is not exposed to Python" (ErrorAlreadySet is thrown).
PyFrequency frequency_from_inner(Frequency f);

DateGeneration date_generation_to_inner(PyDateGeneration g);
PyDateGeneration date_generation_from_inner(DateGeneration g);

// The Python members are numbered differently from the core's (Python
// ModifiedFollowing 0 is the core's 1, Following 0 <-> 1, Unadjusted 2 <-> 4,
// Preceding 3 <-> 2, ModifiedPreceding 4 <-> 3; the last two agree).
BusinessDayConvention business_day_convention_to_inner(PyBusinessDayConvention c);
PyBusinessDayConvention business_day_convention_from_inner(BusinessDayConvention c);

// Compounding keeps the core's values.
Compounding compounding_to_inner(PyCompounding c);
PyCompounding compounding_from_inner(Compounding c);

// A Date argument as the core date (thread-checked and borrowed while read);
// sequences of dates convert element by element.
template <>
struct Arg<Date> {
    static Date load(PyObject* o, const char* arg) { return Ref<PyDate>::acquire(o, arg)->inner; }
};

// A core date result as a new Date object, so date lists and (date, value)
// pairs convert as they stand.
template <>
struct ToPython<Date> {
    static PyObject* convert(Date d) { return to_python(PyDate{d}); }
};

// "Date(5, 3, 2024)": the form Python messages show a date in.
std::string date_python_repr(Date d);

// The unit named exactly "Days", "Weeks", "Months" or "Years", else
// OrvaneError "unknown time unit {}, expected one of Days, Weeks, Months, Years".
TimeUnit time_unit_from_name(std::string_view unit);

// ---- guarded date arithmetic --------------------------------------------------

// The date of a serial computed in 64 bits, or OrvaneError
// "date arithmetic result serial {} outside [367, 109574]".
Date date_from_serial_checked(std::int64_t serial);

// Runs a core date operation whose preconditions the binding has checked; a
// FatalError that still escapes becomes a plain OrvaneError, never a fault.
template <class F>
decltype(auto) guarded_date_call(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const FatalError& e) {
        throw_plain_error(e.text());
    }
}

}  // namespace orvane::py
