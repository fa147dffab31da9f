#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/calendars/weekends_only.hpp"

namespace orvane {
namespace {

TEST(WeekendsOnly, SaturdaysAndSundaysAreTheOnlyHolidays) {
    const Calendar cal = WeekendsOnly::make();
    EXPECT_EQ(cal.name(), "weekends only");
    // Monday 1 January 2024 to Sunday 7 January 2024: New Year's Day is no holiday here.
    const bool business[] = {true, true, true, true, true, false, false};
    for (std::int32_t i = 0; i < 7; ++i) {
        const Date d = Date(1, Month::January, 2024) + i;
        EXPECT_EQ(cal.is_business_day(d), business[i]) << i;
        EXPECT_EQ(cal.is_weekend_on(d), !business[i]) << i;
        EXPECT_EQ(cal.impl().is_weekend(d.weekday()), !business[i]) << i;
    }
}

}  // namespace
}  // namespace orvane
