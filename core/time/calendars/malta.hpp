// The Malta stock exchange calendar. Saturday and Sunday are the weekend; a
// holiday that falls on a weekend is not moved. The rules hold for 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace malta {

class MseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Malta Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace malta

struct Malta {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
