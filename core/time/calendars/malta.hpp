// The Malta stock exchange calendar. Its weekend is Friday and Saturday, so a
// Sunday that is not a holiday is a business day and a holiday on a Friday or
// Saturday adds no closing (Good Friday never does). The rules hold for
// 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace malta {

class MseImpl final : public CalendarImpl {
public:
    [[nodiscard]] std::string name() const override { return "Malta Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
    [[nodiscard]] bool is_weekend(Weekday w) const override {
        return w == Weekday::Friday || w == Weekday::Saturday;
    }
};

}  // namespace malta

struct Malta {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
