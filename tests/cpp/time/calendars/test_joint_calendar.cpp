/*
 * Checks how JointCalendar merges its members' holidays, weekends and names under its two rules.
 * With JoinHolidays a day is closed if at least one member closes; with JoinBusinessDays it is
 * open if at least one member is open. Members with simple, known behaviour make the expected
 * answers easy to derive by hand, and a local implementation supplies a weekend that depends on
 * the date.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {

namespace joint_calendar_test_detail {

// Friday and Saturday weekend, with a weekend that moved to Saturday and
// Sunday from 2024 on; no holidays besides.
class ShiftedWeekendImpl final : public CalendarImpl {
public:
    std::string name() const override { return "shifted"; }
    bool is_business_day(Date d) const override { return !is_weekend_on(d); }
    // With no date to go by, this gives the weekend in force before 2024. is_weekend_on falls back
    // on it for those years, so changing it also changes the dated answers.
    bool is_weekend(Weekday w) const override { return w == Weekday::Friday || w == Weekday::Saturday; }
    bool is_weekend_on(Date d) const override {
        const Weekday w = d.weekday();
        if (d.year() >= 2024) return w == Weekday::Saturday || w == Weekday::Sunday;
        return is_weekend(w);
    }
};

}  // namespace joint_calendar_test_detail

namespace {

using R = JointCalendarRule;

TEST(JointCalendar, NamesAndRules) {
    // The null calendar is open on Saturday and the weekends-only one is closed, so Saturday 6
    // April 2024 tells the rules apart: JoinHolidays closes it and JoinBusinessDays opens it.
    const Calendar holidays = JointCalendar::of_two(NullCalendar::make(), WeekendsOnly::make(), R::JoinHolidays);
    const Calendar business = JointCalendar::of_two(NullCalendar::make(), WeekendsOnly::make(), R::JoinBusinessDays);
    EXPECT_EQ(holidays.name(), "JoinHolidays(Null, weekends only)");
    EXPECT_EQ(business.name(), "JoinBusinessDays(Null, weekends only)");
    const Date saturday(6, Month::April, 2024), monday(8, Month::April, 2024);
    EXPECT_TRUE(holidays.is_holiday(saturday));
    EXPECT_TRUE(business.is_business_day(saturday));
    EXPECT_TRUE(holidays.is_business_day(monday));
    EXPECT_TRUE(holidays.impl().is_weekend(Weekday::Saturday));
    EXPECT_FALSE(business.impl().is_weekend(Weekday::Saturday));
    EXPECT_TRUE(holidays.is_weekend_on(saturday));
    EXPECT_FALSE(business.is_weekend_on(saturday));
}

TEST(JointCalendar, MembersAnswerWithTheirHolidaySets) {
    const Calendar weekends = WeekendsOnly::make();
    // 3 April 2024 is a Wednesday, so the joint calendar can only report it closed by consulting
    // the member's added holidays, not its weekend.
    weekends.added_holidays()->borrow_mut()->insert(Date(3, Month::April, 2024));
    const Calendar joint = JointCalendar::make({weekends}, R::JoinHolidays);
    EXPECT_EQ(joint.name(), "JoinHolidays(weekends only)");
    EXPECT_TRUE(joint.is_holiday(Date(3, Month::April, 2024)));
}

// The weekend tests combine the members' date-dependent weekends.
TEST(JointCalendar, WeekendOnADateCombinesMembers) {
    const Calendar shifted =
        Calendar::from_impl(std::make_shared<joint_calendar_test_detail::ShiftedWeekendImpl>());
    const Calendar holidays = JointCalendar::of_two(shifted, WeekendsOnly::make(), R::JoinHolidays);
    const Calendar business = JointCalendar::of_two(shifted, WeekendsOnly::make(), R::JoinBusinessDays);
    const Date friday2023(7, Month::April, 2023), sunday2023(9, Month::April, 2023);
    const Date friday2024(5, Month::April, 2024), sunday2024(7, Month::April, 2024);
    // In 2023 Friday is a weekend day for the shifted member only and Sunday for the other only,
    // so JoinHolidays counts both and JoinBusinessDays neither. In 2024 both members rest on
    // Sunday and work on Friday.
    EXPECT_TRUE(holidays.is_weekend_on(friday2023));
    EXPECT_TRUE(holidays.is_weekend_on(sunday2023));
    EXPECT_FALSE(holidays.is_weekend_on(friday2024));
    EXPECT_FALSE(business.is_weekend_on(friday2023));
    EXPECT_FALSE(business.is_weekend_on(sunday2023));
    EXPECT_TRUE(business.is_weekend_on(sunday2024));
    // holiday_list leaves out the joint weekend days only.
    EXPECT_EQ(holidays.holiday_list(Date(7, Month::April, 2023), Date(9, Month::April, 2023)),
              std::vector<Date>{});
    // Passing true keeps weekend days in the list. Friday 7 April is open in the weekends-only
    // member and Sunday 9 April in the shifted one, which leaves Saturday 8 April as the only day
    // closed in both.
    EXPECT_EQ(business.holiday_list(Date(7, Month::April, 2023), Date(9, Month::April, 2023), true),
              std::vector<Date>{Date(8, Month::April, 2023)});
}

TEST(JointCalendar, EmptyListIsFatal) {
    EXPECT_FATAL((void)JointCalendar::make({}, R::JoinHolidays), "at least one calendar required");
}

}  // namespace
}  // namespace orvane
