// Canadian calendars: settlement and the Toronto stock exchange. Saturday and
// Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace canada {

enum class Market : std::uint8_t {
    Settlement = 0,
    Tsx = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Canada"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// Settlement without the National Day for Truth and Reconciliation and
// Remembrance Day.
class TsxImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "TSX"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace canada

struct Canada {
    [[nodiscard]] static Calendar make(canada::Market market);
};

}  // namespace orvane
