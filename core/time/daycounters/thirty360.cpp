/*
 * Counts days as if each month had 30 and each year 360, after adjusting the end days by the
 * chosen rule. Convention codes collapse into six rules when the counter is made, and day_count
 * switches on the rule; year_fraction divides its result by 360 and ignores the reference dates.
 */
#include "core/time/daycounters/thirty360.hpp"

#include <memory>

#include "core/time/calendar_impl.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace thirty360_detail {

bool is_last_of_february(const DayFields& f) {
    return f.month == Month::February && f.day == Date::month_length(Month::February, f.year);
}

}  // namespace thirty360_detail

Thirty360::Rule Thirty360::rule_of(Convention code) {
    switch (code) {
        case Convention::USA: return Rule::US;
        case Convention::BondBasis:
        case Convention::ISMA: return Rule::BondBasis;
        case Convention::European:
        case Convention::EurobondBasis: return Rule::Eurobond;
        case Convention::Italian: return Rule::Italian;
        case Convention::German:
        case Convention::ISDA: return Rule::ISDA;
        case Convention::NASD: return Rule::NASD;
    }
    fatal("unknown 30/360 convention");
}

DayCounter Thirty360::with_convention(Convention code) {
    return DayCounter(std::make_shared<const Thirty360>(rule_of(code), Date()));
}

std::string Thirty360::name() const {
    switch (rule_) {
        case Rule::US: return "30/360 (US)";
        case Rule::BondBasis: return "30/360 (Bond Basis)";
        case Rule::Eurobond: return "30E/360 (Eurobond Basis)";
        case Rule::Italian: return "30/360 (Italian)";
        case Rule::ISDA: return "30E/360 (ISDA)";
        case Rule::NASD: return "30/360 (NASD)";
    }
    fatal("unknown 30/360 rule");
}

std::int32_t Thirty360::day_count(Date d1, Date d2) const {
    using thirty360_detail::is_last_of_february;
    // Each date's fields are read once: this sits in every fixed coupon's amount.
    const DayFields f1 = day_fields(d1);
    const DayFields f2 = day_fields(d2);
    std::int32_t dd1 = f1.day, mm1 = static_cast<std::int32_t>(f1.month), yy1 = f1.year;
    std::int32_t dd2 = f2.day, mm2 = static_cast<std::int32_t>(f2.month), yy2 = f2.year;
    switch (rule_) {
        case Rule::US:
            if (is_last_of_february(f1)) {
                // 28 February to 31 March 2023 becomes day 30 to day 30, which is 30 days.
                dd1 = 30;
                if (is_last_of_february(f2)) {
                    dd2 = 30;
                } else if (dd2 == 31) {
                    dd2 = 30;
                }
            } else {
                if (dd2 == 31 && dd1 >= 30) dd2 = 30;
                if (dd1 == 31) dd1 = 30;
            }
            break;
        case Rule::BondBasis:
            // Must come first, as the next test looks for a start day of exactly 30: 31 January to
            // 31 March then gives 60 days, not 61.
            if (dd1 == 31) dd1 = 30;
            if (dd2 == 31 && dd1 == 30) dd2 = 30;
            break;
        case Rule::Eurobond:
            if (dd1 == 31) dd1 = 30;
            if (dd2 == 31) dd2 = 30;
            break;
        case Rule::Italian:
            if (dd1 == 31) dd1 = 30;
            if (dd2 == 31) dd2 = 30;
            // Tests the day number, not the month's end, so 28 February becomes 30 in leap years
            // too.
            if (mm1 == 2 && dd1 > 27) dd1 = 30;
            if (mm2 == 2 && dd2 > 27) dd2 = 30;
            break;
        case Rule::ISDA:
            if (dd1 == 31) dd1 = 30;
            if (dd2 == 31) dd2 = 30;
            if (is_last_of_february(f1)) dd1 = 30;
            // A February end on the termination date keeps its real day. The null date passed by
            // with_convention matches no valid d2, so such ends become 30.
            if (d2 != termination_date_ && is_last_of_february(f2)) dd2 = 30;
            break;
        case Rule::NASD:
            if (dd1 == 31) dd1 = 30;
            if (dd2 == 31) {
                if (dd1 >= 30) {
                    dd2 = 30;
                } else {
                    // Rolls the 31st to the 1st of the next month: 15 January to 31 March counts
                    // 90 - 14 = 76 days. Month 13 needs no carry, since 30 * 12 equals the 360 of
                    // a year.
                    dd2 = 1;
                    mm2 += 1;
                }
            }
            break;
    }
    // Negative for reversed dates, but swapping them may change the size too: under Bond Basis, 15
    // to 31 January gives 16 and the reverse -15.
    return 360 * (yy2 - yy1) + 30 * (mm2 - mm1) + (dd2 - dd1);
}

Real Thirty360::year_fraction(Date d1, Date d2, std::optional<Date>, std::optional<Date>) const {
    return static_cast<Real>(day_count(d1, d2)) / 360.0;
}

}  // namespace orvane
