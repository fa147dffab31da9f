// The conventions every leg builder shares: per-period vectors, payment and
// ex-coupon dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"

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

}  // namespace orvane::leg_conventions
