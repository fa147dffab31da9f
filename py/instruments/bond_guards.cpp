/*
 * Moves bond dates over a market calendar one checked step at a time, so that a problem surfaces
 * as an error before the calendar is asked about the date. bond_advance counts days itself and
 * leaves the rolling of week, month and year results to bond_adjust, which applies the convention
 * and passes Nearest to its own outward search. Serials are computed in 64 bits, held to the
 * supported range by date_at, and guarded before the business-day test. Nothing is stored between
 * calls; two small number checks stand beside the date code.
 */
#include "py/instruments/bond_guards.hpp"

#include <cmath>
#include <limits>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

namespace {

constexpr std::int64_t MIN_SERIAL = Date::MIN_SERIAL;
constexpr std::int64_t MAX_SERIAL = Date::MAX_SERIAL;

[[noreturn]] void outside_range() { throw_plain_error("bond date outside supported range"); }

// The date of a serial reached by stepping or jumping, or the range error.
Date date_at(std::int64_t serial) {
    if (serial < MIN_SERIAL || serial > MAX_SERIAL) outside_range();
    return Date::from_serial(static_cast<Date::serial_type>(serial));
}

Date guard(const PyCalendar& calendar, Date d) { return calendar.checked(d, BOND_DATE_VERB); }

bool is_business_day(const PyCalendar& calendar, Date d) { return calendar.calendar().is_business_day(d); }

// Searches outward from date by k days, later side before earlier. With weekends closed, a
// Saturday tries itself, then Sunday and Friday at k = 1 and returns Friday; a Sunday finds Monday
// first.
Date nearest(const PyCalendar& calendar, Date date) {
    guard(calendar, date);
    const std::int64_t s = date.serial_number();
    for (std::int64_t k = 0;; ++k) {
        // The forward candidate is tested first: it wins a tie.
        const Date forward = Date::from_serial(static_cast<Date::serial_type>(s + k));
        if (is_business_day(calendar, forward)) return guard(calendar, forward);
        const Date backward = guard(calendar, Date::from_serial(static_cast<Date::serial_type>(s - k)));
        if (is_business_day(calendar, backward)) return backward;
        // Both neighbours for the next k must exist before either is built, so the search stops
        // with an error at the edge even if one side still has dates left.
        if (s + k + 1 > MAX_SERIAL || s - k - 1 < MIN_SERIAL) outside_range();
        guard(calendar, Date::from_serial(static_cast<Date::serial_type>(s + k + 1)));
    }
}

}  // namespace

double bond_finite(double x) {
    if (!std::isfinite(x)) throw_plain_error("bond amount must be finite");
    return x;
}

void analytical_solver(std::size_t max_evaluations, double accuracy, double guess) {
    if (!std::isfinite(accuracy) || !std::isfinite(guess)) throw_plain_error("bond amount must be finite");
    if (!(accuracy > 0.0) || max_evaluations == 0)
        throw_plain_error("accuracy and maximum evaluations must be positive");
}

Date bond_adjust(const PyCalendar& calendar, Date date, BusinessDayConvention convention) {
    if (date.is_null()) throw_plain_error("null bond date");
    using C = BusinessDayConvention;
    // Unadjusted returns before any guard, so the date may lie outside the calendar's years.
    if (convention == C::Unadjusted) return date;
    if (convention == C::Nearest) return nearest(calendar, date);
    const bool forward = convention == C::Following || convention == C::ModifiedFollowing ||
                         convention == C::HalfMonthModifiedFollowing;
    const std::int64_t step = forward ? 1 : -1;
    Date d = guard(calendar, date);
    while (!is_business_day(calendar, d)) d = guard(calendar, date_at(d.serial_number() + step));
    if (convention == C::ModifiedFollowing || convention == C::HalfMonthModifiedFollowing) {
        // Preceding has no month rule, so this second call cannot recurse again. With only
        // weekends closed, Saturday 31 August 2024 rolls to Monday 2 September, leaves the month
        // and comes back as Friday 30 August.
        if (d.month() != date.month()) return bond_adjust(calendar, date, C::Preceding);
        // A roll over mid-month also turns back: Saturday the 15th would land on Monday the 17th,
        // so it returns Friday the 14th.
        if (convention == C::HalfMonthModifiedFollowing && date.day_of_month() <= 15 && d.day_of_month() > 15)
            return bond_adjust(calendar, date, C::Preceding);
    } else if (convention == C::ModifiedPreceding && d.month() != date.month()) {
        return bond_adjust(calendar, date, C::Following);
    }
    return d;
}

Date bond_advance(const PyCalendar& calendar, Date date, std::int64_t n, TimeUnit unit,
                  BusinessDayConvention convention, bool end_of_month) {
    if (n == 0) return bond_adjust(calendar, date, convention);
    // Every date below is read for its fields: the null date is refused first.
    if (date.is_null()) throw_plain_error("null bond date");
    switch (unit) {
        case TimeUnit::Days: {
            // Counts business days; n of either sign runs to zero. convention and end_of_month
            // play no part, because each step already ends on a business day: Friday plus 2 is
            // Tuesday.
            const std::int64_t step = n > 0 ? 1 : -1;
            Date d = date;
            for (std::int64_t left = n; left != 0; left -= step) {
                do {
                    d = guard(calendar, date_at(d.serial_number() + step));
                } while (!is_business_day(calendar, d));
            }
            return d;
        }
        case TimeUnit::Weeks: {
            std::int64_t days = 0;
            if (__builtin_mul_overflow(n, std::int64_t{7}, &days)) throw_plain_error("bond period overflow");
            std::int64_t serial = 0;
            if (__builtin_add_overflow(std::int64_t{date.serial_number()}, days, &serial)) outside_range();
            return bond_adjust(calendar, date_at(serial), convention);
        }
        case TimeUnit::Months:
        case TimeUnit::Years: {
            std::int64_t months = n;
            if (unit == TimeUnit::Years && __builtin_mul_overflow(n, std::int64_t{12}, &months))
                throw_plain_error("bond period overflow");
            // Months counted from year 0: January 2024 is 24288, and one month back gives 24287,
            // whose year is 24287 / 12 = 2023.
            const std::int64_t base = 12 * std::int64_t{date.year()} + static_cast<std::int64_t>(date.month()) - 1;
            std::int64_t index = 0;
            const bool overflow = __builtin_add_overflow(base, months, &index);
            // floor division: the index is negative only far before 1901
            const std::int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
            if (overflow || year < Date::MIN_YEAR || year > Date::MAX_YEAR)
                throw_plain_error("bond period outside supported years");
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                throw_plain_error("bond period overflow");
            const Date d1 = date.advance(static_cast<std::int32_t>(n), unit);
            if (!end_of_month) return bond_adjust(calendar, d1, convention);
            if (convention == BusinessDayConvention::Unadjusted) {
                if (date.is_end_of_month()) return d1.end_of_month();
                return bond_adjust(calendar, d1, BusinessDayConvention::Unadjusted);
            }
            // A start on or after the last business day of its month sticks to month ends: Friday
            // 28 June 2024 plus one month gives Wednesday 31 July, not the roll of 28 July.
            const Date e = bond_adjust(calendar, date.end_of_month(), BusinessDayConvention::Preceding);
            if (date >= e) return bond_adjust(calendar, d1.end_of_month(), BusinessDayConvention::Preceding);
            return bond_adjust(calendar, d1, convention);
        }
        default:
            throw_plain_error("unsupported bond period unit");
    }
}

}  // namespace orvane::py
