// The Mexican calendar: the Mexican stock exchange (BMV). Saturday and Sunday are the
// weekend; the rules hold for 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace mexico {

class BmvImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Mexican stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace mexico

struct Mexico {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
