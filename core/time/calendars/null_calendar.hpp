// The null calendar: every day is a business day. Schedules step on it.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

class NullCalendarImpl final : public CalendarImpl {
public:
    [[nodiscard]] std::string name() const override { return "Null"; }
    [[nodiscard]] bool is_business_day(Date) const override { return true; }
    [[nodiscard]] bool is_weekend(Weekday) const override { return false; }
    [[nodiscard]] bool is_weekend_on(Date) const override { return false; }
};

struct NullCalendar {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
