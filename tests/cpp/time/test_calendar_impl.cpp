#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/calendar_impl.hpp"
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

}  // namespace
}  // namespace orvane
