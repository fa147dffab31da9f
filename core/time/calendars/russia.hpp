// Russian calendars: settlement and the Moscow exchange. Saturday and Sunday
// are the weekend, though the Moscow exchange traded on a few weekend days.
// Fixed-date holidays carry Monday substitutes; bridge days, and the Moscow
// exchange's own closings, are tabulated by year. Settlement holds for
// 1901..2199; the Moscow exchange rules start in 2012, and an earlier date is
// a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/date.hpp"

namespace orvane {

namespace russia {

enum class Market : std::uint8_t {
    Settlement = 0,
    Exchange = 1,
};

class SettlementImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Russian settlement"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class ExchangeImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Moscow exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

// A weekday that a year's decree on the transfer of days off gave off in place
// of a weekend day: a Saturday or Sunday worked instead, or a holiday on a
// weekend moved. The settlement calendar closes the day off; the weekend day
// stays a weekend day.
struct DecreedDayOff {
    HolidayDate day_off;
    HolidayDate in_place_of;
};

// Every decreed transfer, 2000 to 2026 (2004 had none).
[[nodiscard]] std::span<const DecreedDayOff> decreed_days_off();

}  // namespace russia

struct Russia {
    [[nodiscard]] static Calendar make(russia::Market market);

    // The first year of the Moscow exchange rules.
    static constexpr std::int32_t EXCHANGE_FIRST_YEAR = 2012;
    // The first year a market's calendar answers for.
    [[nodiscard]] static constexpr std::int32_t first_year(russia::Market market) noexcept {
        return market == russia::Market::Exchange ? EXCHANGE_FIRST_YEAR : Date::MIN_YEAR;
    }
};

}  // namespace orvane
