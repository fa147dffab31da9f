#include "core/time/calendar.hpp"

#include <utility>

#include "core/time/period.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace calendar_detail {

inline void require_date(Date d) { ORV_ASSERT(!d.is_null(), "null date"); }

}  // namespace calendar_detail

Calendar::Calendar(std::shared_ptr<const CalendarImpl> impl, std::shared_ptr<HolidaySetCell> added,
                   std::shared_ptr<HolidaySetCell> removed) noexcept
    : impl_(std::move(impl)), added_(std::move(added)), removed_(std::move(removed)) {}

Calendar Calendar::from_impl(std::shared_ptr<const CalendarImpl> impl) {
    ORV_ASSERT(impl != nullptr, "calendar rule object required");
    return Calendar(std::move(impl), shared_mut(HolidaySet{}), shared_mut(HolidaySet{}));
}

bool Calendar::has_constant_rules() const {
    return added_->borrow()->empty() && removed_->borrow()->empty() && impl_->has_constant_rules();
}

bool Calendar::is_business_day(Date d) const {
    {
        const auto added = added_->borrow();
        if (!added->empty() && added->contains(d)) return false;
    }
    {
        const auto removed = removed_->borrow();
        if (!removed->empty() && removed->contains(d)) return true;
    }
    return impl_->business_day(d);
}

Date Calendar::adjust(Date d, BusinessDayConvention c) const {
    calendar_detail::require_date(d);
    using C = BusinessDayConvention;
    if (c == C::Unadjusted || is_business_day(d)) return d;
    switch (c) {
        case C::Following:
        case C::ModifiedFollowing:
        case C::HalfMonthModifiedFollowing: {
            Date d1 = d;
            do d1 += 1;
            while (is_holiday(d1));
            if (c == C::Following) return d1;
            // Month tests by day counts: d's fields are read once.
            const DayFields f = day_fields(d);
            const std::int32_t day1 = f.day + (d1 - d);  // d1's day when it is in d's month
            if (day1 > Date::month_length(f.month, f.year)) return adjust(d, C::Preceding);
            if (c == C::HalfMonthModifiedFollowing && f.day <= 15 && day1 > 15) return adjust(d, C::Preceding);
            return d1;
        }
        case C::Preceding:
        case C::ModifiedPreceding: {
            Date d1 = d;
            do d1 -= 1;
            while (is_holiday(d1));
            if (c == C::ModifiedPreceding && d - d1 >= d.day_of_month()) return adjust(d, C::Following);
            return d1;
        }
        case C::Nearest: {
            Date forward = d, backward = d;
            while (is_holiday(forward) && is_holiday(backward)) {
                forward += 1;
                backward -= 1;
            }
            return is_holiday(forward) ? backward : forward;
        }
        case C::Unadjusted: break;
    }
    fatal("unknown business day convention");
}

Date Calendar::advance(Date d, std::int32_t n, TimeUnit unit, BusinessDayConvention c, bool eom) const {
    calendar_detail::require_date(d);
    if (n == 0) return adjust(d, c);
    switch (unit) {
        case TimeUnit::Days: {
            Date d1 = d;
            const std::int32_t step = n > 0 ? 1 : -1;
            for (std::int64_t left = n > 0 ? std::int64_t{n} : -std::int64_t{n}; left > 0; --left) {
                d1 += step;
                while (is_holiday(d1)) d1 += step;
            }
            return d1;
        }
        case TimeUnit::Weeks: return adjust(d.advance(n, TimeUnit::Weeks), c);
        case TimeUnit::Months:
        case TimeUnit::Years: {
            const Date d1 = d.advance(n, unit);
            if (!eom) return adjust(d1, c);
            if (c == BusinessDayConvention::Unadjusted) return d.is_end_of_month() ? d1.end_of_month() : d1;
            return is_end_of_month(d) ? end_of_month(d1) : adjust(d1, c);
        }
        default:
            // Date::advance owns the message for units finer than days.
            return d.advance(n, unit);
    }
}

Date Calendar::advance_by_period(Date d, const Period& p, BusinessDayConvention c, bool eom) const {
    return advance(d, p.length(), p.unit(), c, eom);
}

Date Calendar::end_of_month(Date d) const {
    calendar_detail::require_date(d);
    Date last = d.end_of_month();
    while (is_holiday(last)) last -= 1;
    return last;
}

bool Calendar::is_end_of_month(Date d) const {
    calendar_detail::require_date(d);
    return d >= end_of_month(d);
}

std::int32_t Calendar::count_business_days(std::int32_t begin, std::int32_t end) const {
    std::int32_t count = 0;
    for (std::int32_t s = begin; s < end; ++s)
        if (is_business_day(Date::from_serial(s))) ++count;
    return count;
}

std::int32_t Calendar::business_days_between(Date from, Date to, bool include_first, bool include_last) const {
    if (from < to) {
        const std::int32_t begin = from.serial_number() + (include_first ? 0 : 1);
        return count_business_days(begin, to.serial_number()) + (include_last && is_business_day(to) ? 1 : 0);
    }
    if (from > to) {
        const std::int32_t begin = to.serial_number() + (include_last ? 0 : 1);
        return -(count_business_days(begin, from.serial_number()) + (include_first && is_business_day(from) ? 1 : 0));
    }
    return include_first && include_last && is_business_day(from) ? 1 : 0;
}

std::vector<Date> Calendar::business_day_list(Date from, Date to) const {
    std::vector<Date> result;
    for (std::int32_t s = from.serial_number(); s <= to.serial_number(); ++s) {
        const Date d = Date::from_serial(s);
        if (is_business_day(d)) result.push_back(d);
    }
    return result;
}

std::vector<Date> Calendar::holiday_list(Date from, Date to, bool include_weekends) const {
    std::vector<Date> result;
    for (std::int32_t s = from.serial_number(); s <= to.serial_number(); ++s) {
        const Date d = Date::from_serial(s);
        if (is_holiday(d) && (include_weekends || !impl_->is_weekend_on(d))) result.push_back(d);
    }
    return result;
}

}  // namespace orvane
