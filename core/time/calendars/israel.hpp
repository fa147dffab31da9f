// Israel calendars: the Tel Aviv stock exchange and the SHIR and Telbor
// fixing calendars. The Jewish holidays come from tables of feast dates for
// 2000 to 2050 (none before 2000); a date after 2050 is a caller's fault
// (FatalError). The Tel Aviv weekend moved from Friday-Saturday to
// Saturday-Sunday on Saturday 3 January 2026; the fixing calendars keep
// Saturday and Sunday.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace israel {

enum class Market : std::uint8_t {
    Settlement = 0,  // the Tel Aviv stock exchange rules
    Tase = 1,
    Shir = 2,
    Telbor = 3,
};

// The feasts, answered from the tables (false for every date outside 2000..2050).
[[nodiscard]] bool is_new_years_day(Date d);  // first day of Rosh Hashanah
[[nodiscard]] bool is_yom_kippur(Date d);     // New Year + 9
[[nodiscard]] bool is_sukkot(Date d);         // New Year + 14
[[nodiscard]] bool is_simchat_torah(Date d);  // New Year + 21
[[nodiscard]] bool is_passover1st(Date d);
[[nodiscard]] bool is_independence_day(Date d);  // as kept (moved when 5 Iyar falls on a Friday, Saturday or Monday)
[[nodiscard]] bool is_shavuot(Date d);
[[nodiscard]] bool is_fast_day(Date d);       // Tisha b'Av

class TelAvivImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Tel Aviv stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
    // Friday and Saturday up to Friday 2 January 2026, Saturday and Sunday after.
    [[nodiscard]] bool is_weekend_on(Date d) const override;
};

class ShirImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "SHIR fixing calendar"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

class TelborImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Telbor fixing calendar"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace israel

struct Israel {
    [[nodiscard]] static Calendar make(israel::Market market);

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2000;
    // The last year with an answer, on every market.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2050;
};

}  // namespace orvane
