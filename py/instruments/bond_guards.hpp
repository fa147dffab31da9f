// Guarded bond date arithmetic and the shared checks of the bond and
// cash-flow bindings.
//
// The core calendar routines treat a date outside 1901-2199, or outside a
// market calendar's tabulated years, as a broken precondition. The bond
// bindings compute every date they need here first: each date visited goes
// through the Python calendar's guard (under "price a bond"), so a problem
// is an OrvaneError, never a fatal stop in the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/time_unit.hpp"
#include "py/time/calendar.hpp"

namespace orvane::py {

// The operation words of the calendar guard's messages for bond dates.
inline constexpr std::string_view BOND_DATE_VERB = "price a bond";

// x when finite; OrvaneError "bond amount must be finite" otherwise.
double bond_finite(double x);

// The solver-setting check of the bond analytics: "bond amount must be
// finite" for a non-finite accuracy or guess, then "accuracy and maximum
// evaluations must be positive".
void analytical_solver(std::size_t max_evaluations, double accuracy, double guess);

// Calendar::adjust with every visited date guarded: "null bond date", "bond
// date outside supported range" or the calendar guard's message.
Date bond_adjust(const PyCalendar& calendar, Date date, BusinessDayConvention convention);

// Calendar::advance with every visited date guarded; n = 0 is bond_adjust
// whatever the unit. Adds "bond period overflow", "bond period outside
// supported years" and "unsupported bond period unit".
Date bond_advance(const PyCalendar& calendar, Date date, std::int64_t n, TimeUnit unit,
                  BusinessDayConvention convention, bool end_of_month);

}  // namespace orvane::py
