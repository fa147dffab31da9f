// The small predicates that market holiday rules are written in, over the
// fields of a date taken once per query (DayFields, core/time/calendar_impl.hpp).
#pragma once

#include <cstdint>

#include "core/time/calendar_impl.hpp"
#include "core/time/date.hpp"

namespace orvane::market_rules {

[[nodiscard]] inline bool is_saturday_or_sunday(Weekday w) noexcept {
    return w == Weekday::Saturday || w == Weekday::Sunday;
}

[[nodiscard]] inline bool on(const DayFields& f, std::int32_t dd, Month mm) noexcept {
    return f.day == dd && f.month == mm;
}

// The given weekday on a day of the month from `first` to `last` (the n-th
// weekday of a month lies on days 7n - 6 to 7n, the last one on days
// length - 6 to length).
[[nodiscard]] inline bool weekday_between(const DayFields& f, Weekday w, std::int32_t first, std::int32_t last,
                                          Month mm) noexcept {
    return f.weekday == w && f.day >= first && f.day <= last && f.month == mm;
}

[[nodiscard]] inline bool monday_between(const DayFields& f, std::int32_t first, std::int32_t last,
                                         Month mm) noexcept {
    return weekday_between(f, Weekday::Monday, first, last, mm);
}

// A holiday on dd mm, observed on the Friday before when it is a Saturday and
// on the Monday after when it is a Sunday; dd must have both neighbours in its
// month.
[[nodiscard]] inline bool observed_fri_mon(const DayFields& f, std::int32_t dd, Month mm) noexcept {
    return f.month == mm && (f.day == dd || (f.day == dd - 1 && f.weekday == Weekday::Friday) ||
                             (f.day == dd + 1 && f.weekday == Weekday::Monday));
}

// A holiday on dd mm, observed on the Monday after when it is a Sunday.
[[nodiscard]] inline bool observed_mon(const DayFields& f, std::int32_t dd, Month mm) noexcept {
    return f.month == mm && (f.day == dd || (f.day == dd + 1 && f.weekday == Weekday::Monday));
}

// A holiday on dd mm with a Monday substitute: when it falls on a Saturday or
// a Sunday, the Monday after it is a holiday too; dd + 2 must be in its month.
[[nodiscard]] inline bool with_monday_substitute(const DayFields& f, std::int32_t dd, Month mm) noexcept {
    return f.month == mm &&
           (f.day == dd || ((f.day == dd + 1 || f.day == dd + 2) && f.weekday == Weekday::Monday));
}

}  // namespace orvane::market_rules
