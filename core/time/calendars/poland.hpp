// Polish calendars: settlement and the Warsaw stock exchange. Saturday and
// Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace poland {

enum class Market : std::uint8_t {
    Settlement = 0,
    Wse = 1,
};

// The settlement rules, which the Warsaw stock exchange extends.
[[nodiscard]] bool settlement_is_business_day(Date d);

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Poland Settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return settlement_is_business_day(d); }
};

// Settlement, with 24 and 31 December closed as well.
class WseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Warsaw stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace poland

struct Poland {
    [[nodiscard]] static Calendar make(poland::Market market);
};

}  // namespace orvane
