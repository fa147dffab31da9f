// The weekends-only calendar: Saturdays and Sundays are holidays and no other
// day is.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

class WeekendsOnlyImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "weekends only"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return !is_weekend(d.weekday()); }
};

struct WeekendsOnly {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
