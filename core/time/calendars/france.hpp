// French calendars: settlement and the Paris stock exchange. Saturday and
// Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace france {

enum class Market : std::uint8_t {
    Settlement = 0,
    Exchange = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "French settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class ExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Paris stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace france

struct France {
    [[nodiscard]] static Calendar make(france::Market market);
};

}  // namespace orvane
