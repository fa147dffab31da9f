/*
 * Exercises Calendar's date rolling, business-day stepping, counting and listing, mostly on a
 * weekends-only calendar whose results can be worked out by hand. MidweekHolidayImpl adds holidays
 * where weekends cannot put them, while Turkey and Target supply a table horizon and a holiday on
 * the first valid date. Rows compare exact dates, and one test recomputes the modified rolls by
 * brute force. The last tests cover the holiday sets that copies of a calendar share, their borrow
 * rules and the fatal errors for dates or units that cannot be handled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/turkey.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/period.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {

namespace calendar_test_detail {

// Weekends only, plus Wednesday 3 April 2024 and 31 December 2199 as holidays:
// enough to put a holiday in mid-week and at the end of the date range.
class MidweekHolidayImpl final : public SatSunWeekendImpl {
public:
    std::string name() const override { return "midweek"; }
    // Only the rule itself lives here; dates added to or removed from a calendar are a separate
    // layer, tested further down.
    bool is_business_day(Date d) const override {
        const DayFields f = day_fields(d);
        if (is_weekend(f.weekday)) return false;
        if (f.year == 2024 && f.month == Month::April && f.day == 3) return false;
        // 2199 is not a leap year, so day 365 is 31 December. That is a Tuesday, so it would
        // otherwise be a business day.
        if (f.year == 2199 && f.day_of_year == 365) return false;
        return true;
    }
};

}  // namespace calendar_test_detail

namespace {

using BDC = BusinessDayConvention;
using M = Month;

// Saturday 30 March 2024 shows the differences: Following gives Monday 1 April, ModifiedFollowing
// refuses to leave March and goes back to Friday the 29th, and Nearest also picks Friday, one day
// away against two. For Saturday 15 June the half-month rule goes back to the 14th because Monday
// the 17th lies past the 15th.
TEST(Calendar, WeekendsOnlyAdjustUnderEveryConvention) {
    const Calendar cal = WeekendsOnly::make();
    struct Case {
        Date d;
        BDC c;
        Date expected;
    } cases[] = {
        {Date(30, M::March, 2024), BDC::Following, Date(1, M::April, 2024)},
        {Date(30, M::March, 2024), BDC::ModifiedFollowing, Date(29, M::March, 2024)},
        {Date(30, M::March, 2024), BDC::Preceding, Date(29, M::March, 2024)},
        {Date(30, M::March, 2024), BDC::Nearest, Date(29, M::March, 2024)},
        {Date(30, M::March, 2024), BDC::Unadjusted, Date(30, M::March, 2024)},
        {Date(31, M::March, 2024), BDC::Nearest, Date(1, M::April, 2024)},
        {Date(15, M::June, 2024), BDC::HalfMonthModifiedFollowing, Date(14, M::June, 2024)},
        {Date(15, M::June, 2024), BDC::ModifiedFollowing, Date(17, M::June, 2024)},
        {Date(16, M::June, 2024), BDC::HalfMonthModifiedFollowing, Date(17, M::June, 2024)},  // after the 15th
        {Date(29, M::June, 2024), BDC::HalfMonthModifiedFollowing, Date(28, M::June, 2024)},  // month end
        {Date(1, M::September, 2024), BDC::ModifiedPreceding, Date(2, M::September, 2024)},
        {Date(1, M::September, 2024), BDC::Preceding, Date(30, M::August, 2024)},
        {Date(7, M::September, 2024), BDC::ModifiedPreceding, Date(6, M::September, 2024)},
    };
    // The row number in the trace identifies a failing case, since several rows share the same
    // date.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.adjust(c.d, c.c), c.expected) << to_display(c.d) << " " << to_display(c.c);
    }
    // A business day stays put under every convention.
    for (std::uint8_t c = 0; c <= 6; ++c)
        EXPECT_EQ(cal.adjust(Date(29, M::March, 2024), static_cast<BDC>(c)), Date(29, M::March, 2024));
}

TEST(Calendar, NearestBreaksTiesTowardsTheLaterDate) {
    // Holiday on Wednesday 3 April 2024: Tuesday and Thursday are one day away.
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    // A search that looked at the earlier side first would return 2 April here.
    EXPECT_EQ(cal.adjust(Date(3, M::April, 2024), BDC::Nearest), Date(4, M::April, 2024));
}

// The modified conventions never ask about a day outside the date's month,
// and Nearest never about a date outside 1901-2199: at the ends of a table or
// of the date range they answer when the answer needs nothing beyond.
TEST(Calendar, AdjustAnswersAtTheEndsOfTheRange) {
    const Calendar turkey = Turkey::make();  // tabulated through 2034; 31 December 2034 is a Sunday
    // Rolling forward would need 1 January 2035, which is outside December, so the search turns
    // back to Friday the 29th without asking the calendar about 2035.
    EXPECT_EQ(turkey.adjust(Date(31, M::December, 2034), BDC::ModifiedFollowing), Date(29, M::December, 2034));
    EXPECT_EQ(turkey.adjust(Date(30, M::December, 2034), BDC::HalfMonthModifiedFollowing),
              Date(29, M::December, 2034));
    const std::string beyond = "Turkey Islamic holidays are tabulated only through 2034; year 2035 is beyond the "
                               "supported horizon";
    // Nearest has to look at both neighbours. The 31st is a Sunday, and the later neighbour is 1
    // January 2035, so the horizon error appears before Saturday the 30th could matter.
    EXPECT_FATAL((void)turkey.adjust(Date(31, M::December, 2034), BDC::Nearest), beyond);
    EXPECT_FATAL((void)turkey.adjust(Date(31, M::December, 2034), BDC::Following), beyond);

    const Calendar target = Target::make();  // Tuesday 1 January 1901 is a holiday
    // Going back from 1 January would leave both the month and the date range, so
    // ModifiedPreceding turns forward instead. Nearest skips the missing earlier side and finds 2
    // January.
    EXPECT_EQ(target.adjust(Date(1, M::January, 1901), BDC::ModifiedPreceding), Date(2, M::January, 1901));
    EXPECT_EQ(target.adjust(Date(1, M::January, 1901), BDC::Nearest), Date(2, M::January, 1901));
    // Preceding has no month bound to stop it, so it steps from serial 367 to 366 and reports
    // that.
    EXPECT_FATAL((void)target.adjust(Date(1, M::January, 1901), BDC::Preceding),
                 "Date's serial number (366) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");

    // Tuesday 31 December 2199 is a holiday there.
    const Calendar midweek = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    // Following is left out because it has no answer here; its failure is tested with the other
    // fatal cases.
    for (const BDC c : {BDC::ModifiedFollowing, BDC::HalfMonthModifiedFollowing, BDC::Nearest})
        EXPECT_EQ(midweek.adjust(Date(31, M::December, 2199), c), Date(30, M::December, 2199)) << to_display(c);
}

// The month-bounded search gives what the definitions give: rolling forward
// to the first business day and falling back when it leaves the month (or
// the first half-month), over every day of four years of a calendar with
// runs of holidays.
TEST(Calendar, ModifiedRollsMatchTheirDefinitions) {
    // The brute-force rolls may step a few days outside the four years, which still lies well
    // inside the tabulated horizon.
    const Calendar cal = Turkey::make();
    std::int32_t checked = 0;
    for (std::int32_t s = Date(1, M::January, 2010).serial_number(); s <= Date(31, M::December, 2013).serial_number();
         ++s) {
        const Date d = Date::from_serial(s);
        Date following = d, preceding = d;
        while (cal.is_holiday(following)) following += 1;
        while (cal.is_holiday(preceding)) preceding -= 1;
        // Comparing months is enough, since a roll moves by far less than a year and cannot land
        // in the same month of another year.
        const bool leaves_month = following.month() != d.month();
        // Only a start on or before the 15th can cross the half-month. From Sunday 16 June to
        // Monday 17 June there is nothing to cross, and the forward roll stands.
        const bool leaves_half = d.day_of_month() <= 15 && following.day_of_month() > 15;
        const bool back_leaves_month = preceding.month() != d.month();
        EXPECT_EQ(cal.adjust(d, BDC::ModifiedFollowing), leaves_month ? preceding : following) << to_display(d);
        EXPECT_EQ(cal.adjust(d, BDC::HalfMonthModifiedFollowing),
                  leaves_month || leaves_half ? preceding : following)
            << to_display(d);
        EXPECT_EQ(cal.adjust(d, BDC::ModifiedPreceding), back_leaves_month ? following : preceding)
            << to_display(d);
        Date nearest = d;
        // At each distance k the later day is tried before the earlier one, which builds in the
        // tie rule. At k = 0 a business day returns itself.
        for (std::int32_t k = 0;; ++k) {
            if (cal.is_business_day(d + k)) { nearest = d + k; break; }
            if (cal.is_business_day(d - k)) { nearest = d - k; break; }
        }
        EXPECT_EQ(cal.adjust(d, BDC::Nearest), nearest) << to_display(d);
        ++checked;
    }
    // Guards against a loop that silently covers too little: three years of 365 days and the leap
    // year 2012 give 1461.
    EXPECT_EQ(checked, 1461);
}

// Day steps count business days, so ten from Monday 1 April end on Monday 15 April. Weeks, months
// and years move by the calendar first and adjust afterwards: one week from Saturday 23 March
// reaches Saturday the 30th, which Following then moves to 1 April.
TEST(Calendar, WeekendsOnlyAdvance) {
    const Calendar cal = WeekendsOnly::make();
    using U = TimeUnit;
    struct Case {
        Date d;
        std::int32_t n;
        TimeUnit unit;
        BDC c;
        // The end-of-month flag matters only when the start is itself a month end. Under
        // Unadjusted that means the last calendar day, so 28 June 2024 goes to 28 July. Under
        // Following it means the last business day, so the same start goes to 31 July.
        bool eom;
        Date expected;
    } cases[] = {
        {Date(29, M::March, 2024), 1, U::Days, BDC::Following, false, Date(1, M::April, 2024)},
        {Date(1, M::April, 2024), -1, U::Days, BDC::Following, false, Date(29, M::March, 2024)},
        {Date(1, M::April, 2024), 10, U::Days, BDC::Following, false, Date(15, M::April, 2024)},
        {Date(30, M::March, 2024), 1, U::Days, BDC::Following, false, Date(1, M::April, 2024)},  // from a holiday
        {Date(30, M::March, 2024), 0, U::Days, BDC::Preceding, false, Date(29, M::March, 2024)},  // n = 0 adjusts
        {Date(23, M::March, 2024), 1, U::Weeks, BDC::Following, false, Date(1, M::April, 2024)},
        {Date(30, M::April, 2024), 1, U::Months, BDC::Following, false, Date(30, M::May, 2024)},
        {Date(30, M::April, 2024), 1, U::Months, BDC::Following, true, Date(31, M::May, 2024)},
        {Date(28, M::June, 2024), 1, U::Months, BDC::Unadjusted, true, Date(28, M::July, 2024)},
        // 28 June is the last business day of June.
        {Date(28, M::June, 2024), 1, U::Months, BDC::Following, true, Date(31, M::July, 2024)},
        {Date(28, M::February, 2023), 1, U::Months, BDC::Unadjusted, true, Date(31, M::March, 2023)},
        {Date(31, M::January, 2024), 1, U::Months, BDC::Following, false, Date(29, M::February, 2024)},
        {Date(29, M::February, 2024), 1, U::Years, BDC::Following, false, Date(28, M::February, 2025)},
        {Date(29, M::February, 2024), -1, U::Years, BDC::ModifiedFollowing, true, Date(28, M::February, 2023)},
        {Date(31, M::May, 2024), -1, U::Months, BDC::Following, true, Date(30, M::April, 2024)},
        {Date(30, M::November, 2024), 1, U::Months, BDC::Unadjusted, true, Date(31, M::December, 2024)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.advance(c.d, c.n, c.unit, c.c, c.eom), c.expected)
            << to_display(c.d) << " " << c.n << to_display(c.unit) << " eom=" << c.eom;
    }
    // The Period form must agree with the row above that passes the same count and unit
    // separately, flag included.
    EXPECT_EQ(cal.advance_by_period(Date(30, M::April, 2024), Period(1, U::Months), BDC::Following, true),
              Date(31, M::May, 2024));
}

// The holiday is skipped in both directions and uses up no step: four business days from 1 April
// are the 2nd, 4th, 5th and 8th.
TEST(Calendar, AdvanceOverAMidweekHoliday) {
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    EXPECT_EQ(cal.advance(Date(2, M::April, 2024), 1, TimeUnit::Days, BDC::Following, false), Date(4, M::April, 2024));
    EXPECT_EQ(cal.advance(Date(4, M::April, 2024), -1, TimeUnit::Days, BDC::Following, false), Date(2, M::April, 2024));
    EXPECT_EQ(cal.advance(Date(1, M::April, 2024), 4, TimeUnit::Days, BDC::Following, false), Date(8, M::April, 2024));
}

// Month end here means the last business day. March 2024 closes with a weekend, so it is Friday
// the 29th, while April ends on a working Tuesday.
TEST(Calendar, EndOfMonth) {
    const Calendar cal = WeekendsOnly::make();
    EXPECT_EQ(cal.end_of_month(Date(10, M::March, 2024)), Date(29, M::March, 2024));
    EXPECT_EQ(cal.end_of_month(Date(1, M::April, 2024)), Date(30, M::April, 2024));
    EXPECT_TRUE(cal.is_end_of_month(Date(29, M::March, 2024)));
    EXPECT_TRUE(cal.is_end_of_month(Date(31, M::March, 2024)));  // on or after the last business day
    EXPECT_FALSE(cal.is_end_of_month(Date(28, M::March, 2024)));
}

// The week from Monday to Monday holds six business days with both ends, five with one end and
// four with neither. Reversing the dates changes only the sign.
TEST(Calendar, BusinessDaysBetween) {
    const Calendar cal = WeekendsOnly::make();
    const Date mon1 = Date(1, M::April, 2024), mon8 = Date(8, M::April, 2024), sat6 = Date(6, M::April, 2024);
    struct Case {
        Date from, to;
        // Each flag says whether its own endpoint may count; an endpoint that is a holiday adds
        // nothing even when included. For equal dates both flags must be set to count the day, so
        // one flag alone gives 0.
        bool first, last;
        std::int32_t expected;
    } cases[] = {
        {mon1, mon8, true, false, 5},
        {mon1, mon8, true, true, 6},
        {mon1, mon8, false, false, 4},
        {mon1, mon8, false, true, 5},
        {mon8, mon1, true, false, -5},
        {mon8, mon1, false, false, -4},
        {mon8, mon1, true, true, -6},
        {mon8, mon1, false, true, -5},
        {mon1, mon1, true, true, 1},
        {mon1, mon1, true, false, 0},
        {mon1, mon1, false, true, 0},
        {sat6, sat6, true, true, 0},
        {sat6, mon8, true, true, 1},
        {mon1, sat6, true, true, 5},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.business_days_between(c.from, c.to, c.first, c.last), c.expected)
            << to_display(c.from) << " " << to_display(c.to) << " " << c.first << c.last;
    }
    // Without flags the count is 5, so exactly one endpoint is included by default; including both
    // would give 6 and neither would give 4.
    EXPECT_EQ(cal.business_days_between(mon1, mon8), 5);
}

TEST(Calendar, HolidayAndBusinessDayLists) {
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    // Nine days from Saturday to Sunday. With weekends requested the holiday list has five dates
    // and the business list the other four, so together they cover the range with both ends
    // included.
    const Date from = Date(30, M::March, 2024), to = Date(7, M::April, 2024);
    EXPECT_EQ(cal.holiday_list(from, to), (std::vector<Date>{Date(3, M::April, 2024)}));
    EXPECT_EQ(cal.holiday_list(from, to, true),
              (std::vector<Date>{Date(30, M::March, 2024), Date(31, M::March, 2024), Date(3, M::April, 2024),
                                 Date(6, M::April, 2024), Date(7, M::April, 2024)}));
    EXPECT_EQ(cal.business_day_list(from, to),
              (std::vector<Date>{Date(1, M::April, 2024), Date(2, M::April, 2024), Date(4, M::April, 2024),
                                 Date(5, M::April, 2024)}));
    // A reversed range yields an empty list and is not treated as an error.
    EXPECT_TRUE(cal.holiday_list(to, from, true).empty());
    EXPECT_TRUE(cal.business_day_list(to, from).empty());
    // The last valid date can end a list without stepping past it.
    EXPECT_EQ(cal.holiday_list(Date(31, M::December, 2199), Date(31, M::December, 2199)),
              (std::vector<Date>{Date(31, M::December, 2199)}));
}

// Changes are made through one handle and read through its copy, which shows that the sets are
// shared and that queries consult them at the time of the call.
TEST(Calendar, AddedAndRemovedHolidaysOverrideTheRule) {
    const Calendar cal = WeekendsOnly::make();
    const Calendar copy = cal;  // clones share the sets
    // The mutable borrow is a temporary that ends with the statement. Keeping it in a variable
    // would leave the set borrowed when the queries below need to read it.
    cal.added_holidays()->borrow_mut()->insert(Date(2, M::April, 2024));
    cal.removed_holidays()->borrow_mut()->insert(Date(6, M::April, 2024));
    EXPECT_FALSE(copy.is_business_day(Date(2, M::April, 2024)));
    EXPECT_TRUE(copy.is_business_day(Date(6, M::April, 2024)));
    EXPECT_TRUE(copy.is_business_day(Date(3, M::April, 2024)));
    // A date in both sets is a holiday: the added set is read first.
    cal.removed_holidays()->borrow_mut()->insert(Date(2, M::April, 2024));
    // 2 April is a Tuesday that the weekend rule accepts, so only the added set can make this
    // answer false.
    EXPECT_FALSE(copy.is_business_day(Date(2, M::April, 2024)));
    // The weekend test ignores the sets.
    EXPECT_TRUE(copy.is_weekend_on(Date(6, M::April, 2024)));
    // A fresh calendar of the same rule has its own empty sets.
    EXPECT_TRUE(WeekendsOnly::make().is_holiday(Date(6, M::April, 2024)));
}

TEST(Calendar, MutatingASetDuringATestIsFatal) {
    const Calendar cal = WeekendsOnly::make();
    // The guard must stay in a named variable: the shared borrow lasts until the end of the test,
    // and the three checks below rely on it.
    const auto reading = cal.added_holidays()->borrow();
    EXPECT_TRUE(cal.added_holidays()->is_borrowed());
    EXPECT_FATAL((void)cal.added_holidays()->borrow_mut(), "already borrowed");
    EXPECT_TRUE(cal.is_business_day(Date(2, M::April, 2024)));  // shared borrows coexist
}

// A null date is refused before any rule is consulted, and searches that run off either end of the
// range report the first serial outside it.
TEST(Calendar, PreconditionsAreFatal) {
    const Calendar cal = WeekendsOnly::make();
    EXPECT_FATAL((void)cal.adjust(Date(), BDC::Following), "null date");
    EXPECT_FATAL((void)cal.advance(Date(), 1, TimeUnit::Days, BDC::Following, false), "null date");
    EXPECT_FATAL((void)cal.end_of_month(Date()), "null date");
    EXPECT_FATAL((void)cal.is_end_of_month(Date()), "null date");
    // 31 December 2199 is a holiday there: no business day follows inside the range.
    const Calendar midweek = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    EXPECT_FATAL((void)midweek.adjust(Date(31, M::December, 2199), BDC::Following),
                 "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    // The single step passes over the holiday on the 31st and only then reaches serial 109575, so
    // the start date being valid does not help.
    EXPECT_FATAL((void)midweek.advance(Date(30, M::December, 2199), 1, TimeUnit::Days, BDC::Following, false),
                 "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    EXPECT_FATAL((void)cal.advance(Date(1, M::January, 1901), -1, TimeUnit::Days, BDC::Following, false),
                 "Date's serial number (366) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    // Time units below a day have no meaning for whole-day serials, so they are refused even
    // though the date itself is fine.
    EXPECT_FATAL((void)cal.advance(Date(1, M::January, 2024), 1, TimeUnit::Hours, BDC::Following, false),
                 "undefined time units for serial-number date arithmetic");
}

}  // namespace
}  // namespace orvane
