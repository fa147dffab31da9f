/*
 * Divides the day count by 360; the optional last day enters through day_count.
 */
#include "core/time/daycounters/actual360.hpp"

#include <memory>

namespace orvane {

DayCounter Actual360::make() { return with_last_day(false); }

DayCounter Actual360::with_last_day(bool include_last_day) {
    return DayCounter(std::make_shared<const Actual360>(include_last_day));
}

std::string Actual360::name() const { return include_last_day_ ? "Actual/360 (inc)" : "Actual/360"; }

// The extra day is added to the signed difference: 30 days become 31, -30 become -29, and equal
// dates give 1.
std::int32_t Actual360::day_count(Date d1, Date d2) const { return (d2 - d1) + (include_last_day_ ? 1 : 0); }

Real Actual360::year_fraction(Date d1, Date d2, std::optional<Date>, std::optional<Date>) const {
    return static_cast<Real>(day_count(d1, d2)) / 360.0;
}

}  // namespace orvane
