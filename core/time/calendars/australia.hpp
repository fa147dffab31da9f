// Australia calendars: general settlement and the Australian Securities
// Exchange (ASX), which keeps neither the August bank holiday nor Labour Day.
// Saturday and Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace australia {

enum class Market : std::uint8_t {
    Settlement = 0,
    Asx = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Australia settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class AsxImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Australia exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace australia

struct Australia {
    [[nodiscard]] static Calendar make(australia::Market market);
};

}  // namespace orvane
