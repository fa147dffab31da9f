/*
 * Answers whether a date is a business day and builds rolling, stepping, counting and listing on
 * that one test. is_business_day consults the two shared holiday sets before the market's rule, so
 * an edit to a set reaches every copy of the calendar and all the methods here. Rolling searches
 * day by day from the given date, while advance moves the date first and then either adjusts it or
 * applies the end-of-month rule. Counts and lists walk serial numbers.
 */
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
    // The sets can be filled later through their shared cells, so the answer holds only for the
    // moment of the call.
    return added_->borrow()->empty() && removed_->borrow()->empty() && impl_->has_constant_rules();
}

bool Calendar::is_business_day(Date d) const {
    {
        // A date in both sets is a holiday, because this test comes first. Each block ends its
        // borrow before the rule is asked.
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
    // A business day returns before the convention is examined, so the cases below can assume that
    // d is a holiday.
    if (c == C::Unadjusted || is_business_day(d)) return d;
    switch (c) {
        case C::Following: {
            Date d1 = d;
            do d1 += 1;
            while (is_holiday(d1));
            return d1;
        }
        case C::ModifiedFollowing:
        case C::HalfMonthModifiedFollowing: {
            // Only the rest of d's month (or of its first half) can hold the
            // answer; when it holds no business day the answer is Preceding,
            // whatever the next month's days are, so they are never asked.
            const DayFields f = day_fields(d);
            // For a holiday on the 14th, the half-month form tries only the 15th; from the 16th on
            // it searches to the month's end like ModifiedFollowing.
            const std::int32_t last_day =
                c == C::HalfMonthModifiedFollowing && f.day <= 15 ? 15 : Date::month_length(f.month, f.year);
            Date d1 = d;
            // On the last allowed day the loop does not run, so d1 never steps past the limit.
            for (std::int32_t day = f.day + 1; day <= last_day; ++day)
                if (is_business_day(d1 += 1)) return d1;
            return adjust(d, C::Preceding);
        }
        case C::Preceding: {
            Date d1 = d;
            do d1 -= 1;
            while (is_holiday(d1));
            return d1;
        }
        case C::ModifiedPreceding: {
            // The same for the start of d's month: the previous month is never asked.
            Date d1 = d;
            for (std::int32_t day = d.day_of_month() - 1; day >= 1; --day)
                if (is_business_day(d1 -= 1)) return d1;
            // For a holiday on the 2nd with the 1st also closed, the search moves forward from the
            // 2nd.
            return adjust(d, C::Following);
        }
        case C::Nearest: {
            // A date outside 1901-2199 does not exist, so it is no business
            // day: at the ends of the range only the other side is searched.
            const std::int32_t s = d.serial_number();
            // Tests both sides at distance k, forward first, so ties go to the later date: a
            // closed Wednesday between open days rolls to Thursday. With weekends closed, Saturday
            // rolls to Friday and Sunday to Monday.
            for (std::int32_t k = 1;; ++k) {
                const bool has_forward = s + k <= Date::MAX_SERIAL;
                const bool has_backward = s - k >= Date::MIN_SERIAL;
                // Here s + k is beyond MAX_SERIAL, so from_serial raises Date's range message
                // instead of giving a date.
                if (!has_forward && !has_backward) return Date::from_serial(s + k);  // no business day at all
                if (has_forward && is_business_day(Date::from_serial(s + k))) return Date::from_serial(s + k);
                if (has_backward && is_business_day(Date::from_serial(s - k))) return Date::from_serial(s - k);
            }
        }
        case C::Unadjusted: break;
    }
    fatal("unknown business day convention");
}

Date Calendar::advance(Date d, std::int32_t n, TimeUnit unit, BusinessDayConvention c, bool eom) const {
    calendar_detail::require_date(d);
    // A zero step is a plain adjustment in every unit, even for days, and eom is ignored.
    if (n == 0) return adjust(d, c);
    switch (unit) {
        case TimeUnit::Days: {
            Date d1 = d;
            const std::int32_t step = n > 0 ? 1 : -1;
            // Counting in 64 bits lets the most negative n be negated, which would overflow in 32.
            for (std::int64_t left = n > 0 ? std::int64_t{n} : -std::int64_t{n}; left > 0; --left) {
                // Each pass lands on a business day. With weekends closed, Friday plus 2 days
                // gives Monday, then Tuesday; Saturday plus 1 gives Monday, with no adjustment of
                // the start first.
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
            // Without adjustment the rule compares and returns calendar month ends, so the result
            // may be a holiday.
            if (c == BusinessDayConvention::Unadjusted) return d.is_end_of_month() ? d1.end_of_month() : d1;
            // Here month end means the last business day: if the 30th and 31st are closed, a start
            // on the 29th qualifies and the result is the last business day of d1's month,
            // whatever c says.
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
    // If the whole month is closed, the walk continues into the month before.
    Date last = d.end_of_month();
    while (is_holiday(last)) last -= 1;
    return last;
}

bool Calendar::is_end_of_month(Date d) const {
    calendar_detail::require_date(d);
    // Closed days after the last business day count as month end too, hence the comparison with
    // >=.
    return d >= end_of_month(d);
}

std::int32_t Calendar::count_business_days(std::int32_t begin, std::int32_t end) const {
    std::int32_t count = 0;
    // The range excludes end, and is empty when begin reaches it.
    for (std::int32_t s = begin; s < end; ++s)
        if (is_business_day(Date::from_serial(s))) ++count;
    return count;
}

std::int32_t Calendar::business_days_between(Date from, Date to, bool include_first, bool include_last) const {
    if (from < to) {
        // Monday to Friday, all open, counts Monday to Thursday as 4 by default, and 5 with
        // include_last.
        const std::int32_t begin = from.serial_number() + (include_first ? 0 : 1);
        return count_business_days(begin, to.serial_number()) + (include_last && is_business_day(to) ? 1 : 0);
    }
    if (from > to) {
        // The flags stay with their arguments, not with the earlier date: Friday back to Monday by
        // default leaves out Monday and counts Friday, giving -4.
        const std::int32_t begin = to.serial_number() + (include_last ? 0 : 1);
        return -(count_business_days(begin, from.serial_number()) + (include_first && is_business_day(from) ? 1 : 0));
    }
    // A single date counts once, and only if both flags include it, so the default flags give 0.
    return include_first && include_last && is_business_day(from) ? 1 : 0;
}

std::vector<Date> Calendar::business_day_list(Date from, Date to) const {
    std::vector<Date> result;
    // When from is after to, the loop does not run and the list is empty.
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
        // Weekends come from the rule alone, so an added holiday that falls on a weekend is also
        // left out unless include_weekends is set.
        if (is_holiday(d) && (include_weekends || !impl_->is_weekend_on(d))) result.push_back(d);
    }
    return result;
}

}  // namespace orvane
