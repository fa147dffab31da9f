/*
 * Checks that the null calendar has neither holidays nor weekends, so date arithmetic on it is
 * plain day counting.
 */
#include <gtest/gtest.h>

#include "core/time/calendars/null_calendar.hpp"

namespace orvane {
namespace {

using BDC = BusinessDayConvention;
using M = Month;

TEST(NullCalendar, EveryDayIsABusinessDay) {
    const Calendar cal = NullCalendar::make();
    EXPECT_EQ(cal.name(), "Null");
    EXPECT_TRUE(cal.is_business_day(Date(6, M::January, 2024)));
    EXPECT_FALSE(cal.is_weekend_on(Date(6, M::January, 2024)));
    EXPECT_EQ(cal.adjust(Date(6, M::January, 2024), BDC::Following), Date(6, M::January, 2024));
    // One business day after Friday the 5th is Saturday the 6th; a calendar with a Saturday and
    // Sunday weekend would skip it.
    EXPECT_EQ(cal.advance(Date(5, M::January, 2024), 1, TimeUnit::Days, BDC::Following, false),
              Date(6, M::January, 2024));
    EXPECT_TRUE(cal.holiday_list(Date(1, M::January, 2024), Date(31, M::December, 2024), true).empty());
}

}  // namespace
}  // namespace orvane
