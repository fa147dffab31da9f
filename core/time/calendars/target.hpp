// The TARGET calendar of the euro payment system, on which euro indexes and
// instruments fix and pay. Saturday and Sunday are the weekend; the rules
// hold for 1901..2199 (before 2000 only 1 January, 25 December and the
// closings of 31 December 1998 and 1999 are holidays).
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace target {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "TARGET"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace target

struct Target {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
