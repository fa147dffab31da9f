#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendars/null_calendar.hpp"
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
    bool is_business_day(Date d) const override {
        const DayFields f = day_fields(d);
        if (is_weekend(f.weekday)) return false;
        if (f.year == 2024 && f.month == Month::April && f.day == 3) return false;
        if (f.year == 2199 && f.day_of_year == 365) return false;
        return true;
    }
};

inline Date D(std::int32_t d, Month m, std::int32_t y) { return Date(d, m, y); }

}  // namespace calendar_test_detail

namespace {

using BDC = BusinessDayConvention;
using calendar_test_detail::D;
using M = Month;

TEST(Calendar, WeekendsOnlyAdjustUnderEveryConvention) {
    const Calendar cal = WeekendsOnly::make();
    struct Case {
        Date d;
        BDC c;
        Date expected;
    } cases[] = {
        {D(30, M::March, 2024), BDC::Following, D(1, M::April, 2024)},
        {D(30, M::March, 2024), BDC::ModifiedFollowing, D(29, M::March, 2024)},
        {D(30, M::March, 2024), BDC::Preceding, D(29, M::March, 2024)},
        {D(30, M::March, 2024), BDC::Nearest, D(29, M::March, 2024)},
        {D(30, M::March, 2024), BDC::Unadjusted, D(30, M::March, 2024)},
        {D(31, M::March, 2024), BDC::Nearest, D(1, M::April, 2024)},
        {D(15, M::June, 2024), BDC::HalfMonthModifiedFollowing, D(14, M::June, 2024)},
        {D(15, M::June, 2024), BDC::ModifiedFollowing, D(17, M::June, 2024)},
        {D(16, M::June, 2024), BDC::HalfMonthModifiedFollowing, D(17, M::June, 2024)},  // after the 15th
        {D(29, M::June, 2024), BDC::HalfMonthModifiedFollowing, D(28, M::June, 2024)},  // month end
        {D(1, M::September, 2024), BDC::ModifiedPreceding, D(2, M::September, 2024)},
        {D(1, M::September, 2024), BDC::Preceding, D(30, M::August, 2024)},
        {D(7, M::September, 2024), BDC::ModifiedPreceding, D(6, M::September, 2024)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cal.adjust(c.d, c.c), c.expected) << to_display(c.d) << " " << to_display(c.c);
    }
    // A business day stays put under every convention.
    for (std::uint8_t c = 0; c <= 6; ++c)
        EXPECT_EQ(cal.adjust(D(29, M::March, 2024), static_cast<BDC>(c)), D(29, M::March, 2024));
}

TEST(Calendar, NearestBreaksTiesTowardsTheLaterDate) {
    // Holiday on Wednesday 3 April 2024: Tuesday and Thursday are one day away.
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    EXPECT_EQ(cal.adjust(D(3, M::April, 2024), BDC::Nearest), D(4, M::April, 2024));
}

TEST(Calendar, WeekendsOnlyAdvance) {
    const Calendar cal = WeekendsOnly::make();
    using U = TimeUnit;
    struct Case {
        Date d;
        std::int32_t n;
        TimeUnit unit;
        BDC c;
        bool eom;
        Date expected;
    } cases[] = {
        {D(29, M::March, 2024), 1, U::Days, BDC::Following, false, D(1, M::April, 2024)},
        {D(1, M::April, 2024), -1, U::Days, BDC::Following, false, D(29, M::March, 2024)},
        {D(1, M::April, 2024), 10, U::Days, BDC::Following, false, D(15, M::April, 2024)},
        {D(30, M::March, 2024), 1, U::Days, BDC::Following, false, D(1, M::April, 2024)},  // from a holiday
        {D(30, M::March, 2024), 0, U::Days, BDC::Preceding, false, D(29, M::March, 2024)},  // n = 0 adjusts
        {D(23, M::March, 2024), 1, U::Weeks, BDC::Following, false, D(1, M::April, 2024)},
        {D(30, M::April, 2024), 1, U::Months, BDC::Following, false, D(30, M::May, 2024)},
        {D(30, M::April, 2024), 1, U::Months, BDC::Following, true, D(31, M::May, 2024)},
        {D(28, M::June, 2024), 1, U::Months, BDC::Unadjusted, true, D(28, M::July, 2024)},
        {D(28, M::June, 2024), 1, U::Months, BDC::Following, true, D(31, M::July, 2024)},  // last business day of June
        {D(28, M::February, 2023), 1, U::Months, BDC::Unadjusted, true, D(31, M::March, 2023)},
        {D(31, M::January, 2024), 1, U::Months, BDC::Following, false, D(29, M::February, 2024)},
        {D(29, M::February, 2024), 1, U::Years, BDC::Following, false, D(28, M::February, 2025)},
        {D(29, M::February, 2024), -1, U::Years, BDC::ModifiedFollowing, true, D(28, M::February, 2023)},
        {D(31, M::May, 2024), -1, U::Months, BDC::Following, true, D(30, M::April, 2024)},
        {D(30, M::November, 2024), 1, U::Months, BDC::Unadjusted, true, D(31, M::December, 2024)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cal.advance(c.d, c.n, c.unit, c.c, c.eom), c.expected)
            << to_display(c.d) << " " << c.n << to_display(c.unit) << " eom=" << c.eom;
    }
    EXPECT_EQ(cal.advance_by_period(D(30, M::April, 2024), Period(1, U::Months), BDC::Following, true),
              D(31, M::May, 2024));
}

TEST(Calendar, AdvanceOverAMidweekHoliday) {
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    EXPECT_EQ(cal.advance(D(2, M::April, 2024), 1, TimeUnit::Days, BDC::Following, false), D(4, M::April, 2024));
    EXPECT_EQ(cal.advance(D(4, M::April, 2024), -1, TimeUnit::Days, BDC::Following, false), D(2, M::April, 2024));
    EXPECT_EQ(cal.advance(D(1, M::April, 2024), 4, TimeUnit::Days, BDC::Following, false), D(8, M::April, 2024));
}

TEST(Calendar, EndOfMonth) {
    const Calendar cal = WeekendsOnly::make();
    EXPECT_EQ(cal.end_of_month(D(10, M::March, 2024)), D(29, M::March, 2024));
    EXPECT_EQ(cal.end_of_month(D(1, M::April, 2024)), D(30, M::April, 2024));
    EXPECT_TRUE(cal.is_end_of_month(D(29, M::March, 2024)));
    EXPECT_TRUE(cal.is_end_of_month(D(31, M::March, 2024)));  // on or after the last business day
    EXPECT_FALSE(cal.is_end_of_month(D(28, M::March, 2024)));
}

TEST(Calendar, BusinessDaysBetween) {
    const Calendar cal = WeekendsOnly::make();
    const Date mon1 = D(1, M::April, 2024), mon8 = D(8, M::April, 2024), sat6 = D(6, M::April, 2024);
    struct Case {
        Date from, to;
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
    for (const auto& c : cases) {
        EXPECT_EQ(cal.business_days_between(c.from, c.to, c.first, c.last), c.expected)
            << to_display(c.from) << " " << to_display(c.to) << " " << c.first << c.last;
    }
    EXPECT_EQ(cal.business_days_between(mon1, mon8), 5);
}

TEST(Calendar, HolidayAndBusinessDayLists) {
    const Calendar cal = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    const Date from = D(30, M::March, 2024), to = D(7, M::April, 2024);
    EXPECT_EQ(cal.holiday_list(from, to), (std::vector<Date>{D(3, M::April, 2024)}));
    EXPECT_EQ(cal.holiday_list(from, to, true),
              (std::vector<Date>{D(30, M::March, 2024), D(31, M::March, 2024), D(3, M::April, 2024),
                                 D(6, M::April, 2024), D(7, M::April, 2024)}));
    EXPECT_EQ(cal.business_day_list(from, to),
              (std::vector<Date>{D(1, M::April, 2024), D(2, M::April, 2024), D(4, M::April, 2024),
                                 D(5, M::April, 2024)}));
    EXPECT_TRUE(cal.holiday_list(to, from, true).empty());
    EXPECT_TRUE(cal.business_day_list(to, from).empty());
    // The last valid date can end a list without stepping past it.
    EXPECT_EQ(cal.holiday_list(D(31, M::December, 2199), D(31, M::December, 2199)),
              (std::vector<Date>{D(31, M::December, 2199)}));
}

TEST(Calendar, AddedAndRemovedHolidaysOverrideTheRule) {
    const Calendar cal = WeekendsOnly::make();
    const Calendar copy = cal;  // clones share the sets
    cal.added_holidays()->borrow_mut()->insert(D(2, M::April, 2024));
    cal.removed_holidays()->borrow_mut()->insert(D(6, M::April, 2024));
    EXPECT_FALSE(copy.is_business_day(D(2, M::April, 2024)));
    EXPECT_TRUE(copy.is_business_day(D(6, M::April, 2024)));
    EXPECT_TRUE(copy.is_business_day(D(3, M::April, 2024)));
    // A date in both sets is a holiday: the added set is read first.
    cal.removed_holidays()->borrow_mut()->insert(D(2, M::April, 2024));
    EXPECT_FALSE(copy.is_business_day(D(2, M::April, 2024)));
    // The weekend test ignores the sets.
    EXPECT_TRUE(copy.is_weekend_on(D(6, M::April, 2024)));
    // A fresh calendar of the same rule has its own empty sets.
    EXPECT_TRUE(WeekendsOnly::make().is_holiday(D(6, M::April, 2024)));
}

TEST(Calendar, MutatingASetDuringATestIsFatal) {
    const Calendar cal = WeekendsOnly::make();
    const auto reading = cal.added_holidays()->borrow();
    EXPECT_TRUE(cal.added_holidays()->is_borrowed());
    EXPECT_FATAL((void)cal.added_holidays()->borrow_mut(), "already borrowed");
    EXPECT_TRUE(cal.is_business_day(D(2, M::April, 2024)));  // shared borrows coexist
}

TEST(Calendar, NullCalendar) {
    const Calendar cal = NullCalendar::make();
    EXPECT_EQ(cal.name(), "Null");
    EXPECT_TRUE(cal.is_business_day(D(6, M::January, 2024)));
    EXPECT_FALSE(cal.is_weekend_on(D(6, M::January, 2024)));
    EXPECT_EQ(cal.adjust(D(6, M::January, 2024), BDC::Following), D(6, M::January, 2024));
    EXPECT_EQ(cal.advance(D(5, M::January, 2024), 1, TimeUnit::Days, BDC::Following, false), D(6, M::January, 2024));
    EXPECT_TRUE(cal.holiday_list(D(1, M::January, 2024), D(31, M::December, 2024), true).empty());
}

TEST(Calendar, PreconditionsAreFatal) {
    const Calendar cal = WeekendsOnly::make();
    EXPECT_FATAL((void)cal.adjust(Date(), BDC::Following), "null date");
    EXPECT_FATAL((void)cal.advance(Date(), 1, TimeUnit::Days, BDC::Following, false), "null date");
    EXPECT_FATAL((void)cal.end_of_month(Date()), "null date");
    EXPECT_FATAL((void)cal.is_end_of_month(Date()), "null date");
    // 31 December 2199 is a holiday there: no business day follows inside the range.
    const Calendar midweek = Calendar::from_impl(std::make_shared<calendar_test_detail::MidweekHolidayImpl>());
    EXPECT_FATAL((void)midweek.adjust(D(31, M::December, 2199), BDC::Following),
                 "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    EXPECT_FATAL((void)midweek.advance(D(30, M::December, 2199), 1, TimeUnit::Days, BDC::Following, false),
                 "Date's serial number (109575) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    EXPECT_FATAL((void)cal.advance(D(1, M::January, 1901), -1, TimeUnit::Days, BDC::Following, false),
                 "Date's serial number (366) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    EXPECT_FATAL((void)cal.advance(D(1, M::January, 2024), 1, TimeUnit::Hours, BDC::Following, false),
                 "undefined time units for serial-number date arithmetic");
}

TEST(CalendarImpl, DayFieldsAndHorizon) {
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; s += 13) {
        const Date d = Date::from_serial(s);
        const DayFields f = day_fields(d);
        ASSERT_EQ(Date(f.day, f.month, f.year), d);
        ASSERT_EQ(f.day_of_year, d.day_of_year());
        ASSERT_EQ(f.weekday, d.weekday());
    }
    EXPECT_NO_THROW(require_tabulated_year(2026, 2026, "x {} {}"));
    EXPECT_FATAL(require_tabulated_year(2027, 2026,
                                        "Taiwan public/lunar holidays are tabulated only through {}; year {} is "
                                        "beyond the supported horizon"),
                 "Taiwan public/lunar holidays are tabulated only through 2026; year 2027 is beyond the supported "
                 "horizon");
}

}  // namespace
}  // namespace orvane
