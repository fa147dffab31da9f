#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/china.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/united_kingdom.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(CalendarImpl, DayFieldsMatchTheDateQueries) {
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

// A calendar asked often answers from its table: every answer over the
// supported range, read after the table exists, is the rules' own.
TEST(CalendarImpl, TableAnswersAsTheRules) {
    for (const Calendar& calendar : {Target::make(), UnitedKingdom::make(unitedkingdom::Market::Exchange)}) {
        SCOPED_TRACE(calendar.name());
        for (std::uint32_t k = 0; k < CalendarImpl::TABLE_AFTER; ++k)
            (void)calendar.is_business_day(Date(2, Month::January, 2024));
        for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
            const Date d = Date::from_serial(s);
            ASSERT_EQ(calendar.is_business_day(d), calendar.impl().is_business_day(d)) << d.serial_number();
        }
    }
}

// A block that straddles the end of a market's tables is answered by the
// rules: the last tabulated days still answer, the next ones still fail.
TEST(CalendarImpl, TableKeepsTheHorizonFailure) {
    const Calendar china = China::make(china::Market::Sse);
    for (std::uint32_t k = 0; k < CalendarImpl::TABLE_AFTER; ++k)
        (void)china.is_business_day(Date(2, Month::January, 2024));
    for (Date d(1, Month::December, 2027); d <= Date(31, Month::December, 2027); d += 1)
        EXPECT_EQ(china.is_business_day(d), china.impl().is_business_day(d)) << d.serial_number();
    for (int k = 0; k < 2; ++k)
        EXPECT_FATAL((void)china.is_business_day(Date(1, Month::January, 2028)),
                     "China public/lunar holidays are tabulated only through 2027; year 2028 is beyond the "
                     "supported horizon");
}

// A joint calendar's answers follow its members' holiday sets, added after
// its table was made and removed again.
TEST(CalendarImpl, TableOfAJointCalendarFollowsItsMembersSets) {
    const Calendar target = Target::make();
    const Calendar joint =
        JointCalendar::of_two(target, UnitedKingdom::make(unitedkingdom::Market::Exchange),
                              JointCalendarRule::JoinHolidays);
    const Date wednesday(3, Month::April, 2024);
    for (std::uint32_t k = 0; k < CalendarImpl::TABLE_AFTER; ++k) ASSERT_TRUE(joint.is_business_day(wednesday));
    target.added_holidays()->borrow_mut()->insert(wednesday);
    EXPECT_FALSE(joint.is_business_day(wednesday));
    target.added_holidays()->borrow_mut()->erase(wednesday);
    EXPECT_TRUE(joint.is_business_day(wednesday));
    EXPECT_FALSE(joint.is_business_day(Date(1, Month::April, 2024)));  // Easter Monday
}

}  // namespace
}  // namespace orvane
