// The Ukrainian stock exchange calendar, with Easter from the Orthodox table.
// Saturday and Sunday are the weekend; the rules hold for 1901..2199, and
// from 24 March 2022 (martial law) only the weekend closes.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace ukraine {

class UseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Ukrainian stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace ukraine

struct Ukraine {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
