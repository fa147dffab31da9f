// United Kingdom calendars: settlement, the London stock exchange and the
// London metals exchange. The three share one set of rules and differ only in
// their names. Saturday and Sunday are the weekend; the rules of today hold
// for 1901..2199, carried back before each bank holiday began.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace unitedkingdom {

enum class Market : std::uint8_t {
    Settlement = 0,
    Exchange = 1,
    Metals = 2,
};

// The rules of all three markets.
[[nodiscard]] bool uk_is_business_day(Date d);

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "UK settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return uk_is_business_day(d); }
};

class ExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "London stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return uk_is_business_day(d); }
};

class MetalsImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "London metals exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return uk_is_business_day(d); }
};

}  // namespace unitedkingdom

struct UnitedKingdom {
    [[nodiscard]] static Calendar make(unitedkingdom::Market market);
};

}  // namespace orvane
