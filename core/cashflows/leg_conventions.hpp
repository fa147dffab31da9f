// The conventions every leg builder shares: per-period vectors and their
// counts, payment and ex-coupon dates, stub reference periods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane::leg_conventions {

// Element i of a per-period vector; past its end, the last element; absent
// for an empty vector.
template <class T>
[[nodiscard]] std::optional<T> element(const std::vector<T>& values, std::size_t i) {
    if (values.empty()) return std::nullopt;
    return i < values.size() ? values[i] : values.back();
}

// The accrual end advanced by the lag in business days under the payment
// adjustment, without end-of-month rule.
[[nodiscard]] inline Date payment_date(const Calendar& calendar, Date accrual_end, std::int32_t lag,
                                       BusinessDayConvention adjustment) {
    return calendar.advance(accrual_end, lag, TimeUnit::Days, adjustment, false);
}

// The payment date moved back by the ex-coupon period, when one is set.
[[nodiscard]] inline std::optional<Date> ex_coupon_date(const std::optional<Period>& period, const Calendar& calendar,
                                                        Date payment, BusinessDayConvention convention,
                                                        bool end_of_month) {
    if (!period) return std::nullopt;
    return calendar.advance(payment, -period->length(), period->unit(), convention, end_of_month);
}

// "schedule with {} date(s) spans no period" for fewer than two dates.
void require_periods(std::size_t dates);
// "too many {what} ({}), only {} required" for a vector longer than n.
void require_at_most(const char* what, std::size_t size, std::size_t periods);

// The lengths of a leg's per-period vectors; a kind the leg lacks is empty.
struct PerPeriodCounts {
    std::size_t notionals = 0;
    std::size_t gearings = 0;
    std::size_t spreads = 0;
    std::size_t caps = 0;
    std::size_t floors = 0;
};

// The number of periods of a schedule of `dates` dates, once every vector
// fits them: require_periods, then require_at_most for the notionals,
// gearings, spreads, caps and floors, in that order.
[[nodiscard]] std::size_t checked_periods(std::size_t dates, const PerPeriodCounts& counts);

// One schedule tenor before `end`, or after `start`, on the schedule's
// calendar: where a stub's reference period starts or ends.
[[nodiscard]] Date tenor_before(const Schedule& schedule, Date end, BusinessDayConvention convention,
                                bool end_of_month);
[[nodiscard]] Date tenor_after(const Schedule& schedule, Date start, BusinessDayConvention convention,
                               bool end_of_month);

struct ReferencePeriod {
    Date start;
    Date end;
};

// The reference period of period i of the IBOR, overnight and year-on-year
// legs: its accrual dates, except that when the schedule has a tenor and
// regularity flags an irregular first period starts a tenor before its end
// and an irregular last one ends a tenor after its start (a single period
// can get both), rolled by `convention` without end-of-month rule.
[[nodiscard]] ReferencePeriod stub_reference_period(const Schedule& schedule, std::size_t i,
                                                    BusinessDayConvention convention);

}  // namespace orvane::leg_conventions
