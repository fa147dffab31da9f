// Italian calendars: settlement and the Milan stock exchange. Saturday and
// Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace italy {

enum class Market : std::uint8_t {
    Settlement = 0,
    Exchange = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Italian settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class ExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Milan stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace italy

struct Italy {
    [[nodiscard]] static Calendar make(italy::Market market);
};

}  // namespace orvane
