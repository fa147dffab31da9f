// The Montenegro stock exchange calendar, without Easter holidays. Saturday
// and Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace montenegro {

class MnseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Montenegro Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace montenegro

struct Montenegro {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
