// The Argentine calendar: the Buenos Aires stock exchange (Merval). Saturday and Sunday are the
// weekend; the rules hold for 1901..2199.
#pragma once

#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

namespace argentina {

class MervalImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Buenos Aires stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The bridge days for tourism of 2011 to 2025 (a Monday or Friday the
// executive gave off): each closes the exchange.
[[nodiscard]] std::span<const HolidayDate> bridge_days();

}  // namespace argentina

struct Argentina {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
