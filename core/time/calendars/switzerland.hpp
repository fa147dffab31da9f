// The Swiss calendar. Saturday and Sunday are the weekend; the rules hold for
// 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace switzerland {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Switzerland"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace switzerland

struct Switzerland {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
