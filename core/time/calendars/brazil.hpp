// Brazilian calendars: settlement and the São Paulo exchange (BOVESPA).
// Saturday and Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace brazil {

enum class Market : std::uint8_t {
    Settlement = 0,
    Exchange = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Brazil"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class ExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "BOVESPA"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace brazil

struct Brazil {
    [[nodiscard]] static Calendar make(brazil::Market market);
};

}  // namespace orvane
