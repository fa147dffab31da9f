// German calendars: settlement, the Frankfurt stock exchange, Xetra, Eurex and
// Euwax. Saturday and Sunday are the weekend; the rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace germany {

enum class Market : std::uint8_t {
    Settlement = 0,
    FrankfurtStockExchange = 1,
    Xetra = 2,
    Eurex = 3,
    Euwax = 4,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "German settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// The same business days as Xetra, under another name.
class FrankfurtStockExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Frankfurt stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class XetraImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Xetra"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class EurexImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Eurex"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class EuwaxImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Euwax"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace germany

struct Germany {
    [[nodiscard]] static Calendar make(germany::Market market);
};

}  // namespace orvane
