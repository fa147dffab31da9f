/*
 * Computes year fractions by three rules, picked once from a convention code and then dispatched
 * on in year_fraction. All three return 0 for equal dates and handle reversed dates by swapping
 * them and negating the result, so the main part of each can assume d1 < d2. Only the ISMA rule
 * uses the reference dates.
 */
#include "core/time/daycounters/actual_actual.hpp"

#include <cmath>
#include <memory>

#include "core/time/time_unit.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace actual_actual_detail {

Real days_in_year(std::int32_t year) { return Date::is_leap(year) ? 366.0 : 365.0; }

// (d2 - d1) / days of the year, split at each 1 January.
Real isda(Date d1, Date d2) {
    if (d1 == d2) return 0.0;
    if (d1 > d2) return -isda(d2, d1);
    const std::int32_t y1 = d1.year();
    const std::int32_t y2 = d2.year();
    if (y1 == y2) return static_cast<Real>(d2 - d1) / days_in_year(y1);
    // Within the date range, since y1 < y2 here. From 1 November 2003 to 1 May 2004 the sum is
    // 61/365 + 0 + 121/366, about 0.4977.
    const Date next_jan1(1, Month::January, y1 + 1);
    const Date last_jan1(1, Month::January, y2);
    return (static_cast<Real>(next_jan1 - d1) / days_in_year(y1) + static_cast<Real>(y2 - y1 - 1)) +
           static_cast<Real>(d2 - last_jan1) / days_in_year(y2);
}

// Whole years counted back from d2, then the rest over 365 or 366 by whether
// it spans a 29 February.
Real afb(Date d1, Date d2) {
    if (d1 == d2) return 0.0;
    if (d1 > d2) return -afb(d2, d1);
    std::int32_t whole_years = 0;
    for (;;) {
        // a year back from 1901 lies before every valid d1
        if (d2.year() == Date::MIN_YEAR) break;
        Date t = d2.advance(-1, TimeUnit::Years);
        // Stepping back from 28 February 2001 lands on 28 February 2000; this moves it to the
        // 29th, so a month end stays a month end.
        if (t.month() == Month::February && t.day_of_month() == 28 && Date::is_leap(t.year())) t = t + 1;
        // Each year that fits moves d2 back, leaving the remainder in [d1, d2). From 1 February
        // 1999 to 1 July 2000 one year fits and 150 days remain, giving 1 + 150/365.
        if (t >= d1) {
            d2 = t;
            ++whole_years;
        }
        if (t <= d1) break;
    }
    Real denominator = 365.0;
    const std::int32_t y2 = d2.year();
    const std::int32_t y1 = d1.year();
    // The remainder is shorter than a year, so it can hold just one 29 February, in the year of
    // either end. It counts when it is d1 but not when it is d2.
    if (Date::is_leap(y2)) {
        const Date feb29(29, Month::February, y2);
        if (d1 <= feb29 && feb29 < d2) denominator = 366.0;
    } else if (Date::is_leap(y1)) {
        const Date feb29(29, Month::February, y1);
        if (d1 <= feb29 && feb29 < d2) denominator = 366.0;
    }
    return static_cast<Real>(whole_years) + static_cast<Real>(d2 - d1) / denominator;
}

// Actual days over the reference period's days, scaled by the period's length
// in months; periods not containing [d1, d2] are split into whole periods.
Real isma(Date d1, Date d2, std::optional<Date> ref_start, std::optional<Date> ref_end) {
    if (d1 == d2) return 0.0;
    if (d1 > d2) return -isma(d2, d1, ref_start, ref_end);
    Date rs = ref_start.value_or(d1);
    Date re = ref_end.value_or(d2);
    for (;;) {
        ORV_ASSERT(rs < re && d1 < re, "invalid reference period for Actual/Actual (ISMA)");
        // The period's length rounded to whole months: 182 days give 5.98, so 6. Up to 15 days
        // round to 0, and a year starting at d1 then serves as the period.
        auto months = static_cast<std::int32_t>(std::round(static_cast<Real>((re - rs) * 12) / 365.0));
        if (months == 0) {
            // no year after d1 to take as the period: the date range ends in 2199
            if (d1.year() == Date::MAX_YEAR) return static_cast<Real>(d2 - d1) / 365.0;
            rs = d1;
            re = d1.advance(1, TimeUnit::Years);
            months = 12;
        }
        const Real period = static_cast<Real>(months) / 12.0;
        if (d2 <= re) {
            if (d1 >= rs) return period * static_cast<Real>(d2 - d1) / static_cast<Real>(re - rs);
            const Date previous = rs.advance(-months, TimeUnit::Months);
            // The span straddles the start of the reference period, so it is split there and the
            // earlier part is measured against the preceding period.
            if (d2 > rs) return isma(d1, rs, previous, rs) + isma(rs, d2, rs, re);
            // The span ends at or before rs, so the period moves back by its own length and the
            // loop tries again.
            re = rs;
            rs = previous;
            continue;
        }
        ORV_ASSERT(rs <= d1, "invalid dates: d1 < ref_period_start < ref_period_end < d2");
        Real sum = isma(d1, re, rs, re);
        for (std::int32_t k = 0;; ++k) {
            // Counted from re each time, not from the last step, so a clamped day does not carry
            // over: monthly steps from 31 January reach 29 February and then 31 March. If d2 falls
            // on b, the next round adds 0.
            const Date a = re.advance(k * months, TimeUnit::Months);
            const Date b = re.advance((k + 1) * months, TimeUnit::Months);
            if (d2 < b) return sum + isma(a, d2, a, b);
            sum += period;
        }
    }
}

}  // namespace actual_actual_detail

ActualActual::Rule ActualActual::rule_of(Convention code) noexcept {
    // Switches on the raw number so that codes outside the enumerators also reach the AFB default.
    switch (static_cast<std::uint8_t>(code)) {
        case 0:
        case 1: return Rule::ISMA;
        case 2:
        case 3:
        case 4: return Rule::ISDA;
        default: return Rule::AFB;
    }
}

DayCounter ActualActual::with_convention(Convention code) {
    return DayCounter(std::make_shared<const ActualActual>(rule_of(code)));
}

std::string ActualActual::name() const {
    switch (rule_) {
        case Rule::ISMA: return "Actual/Actual (ISMA)";
        case Rule::ISDA: return "Actual/Actual (ISDA)";
        case Rule::AFB: break;
    }
    return "Actual/Actual (AFB)";
}

Real ActualActual::year_fraction(Date d1, Date d2, std::optional<Date> ref_start, std::optional<Date> ref_end) const {
    switch (rule_) {
        case Rule::ISMA: return actual_actual_detail::isma(d1, d2, ref_start, ref_end);
        case Rule::ISDA: return actual_actual_detail::isda(d1, d2);
        case Rule::AFB: break;
    }
    return actual_actual_detail::afb(d1, d2);
}

}  // namespace orvane
