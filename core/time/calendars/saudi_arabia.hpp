// The Saudi Arabia calendar of the Tadawul exchange. Its weekend moved from
// Thursday-Friday to Friday-Saturday on 29 June 2013. The Eid holidays come
// from tables that end with 2027, and so does the calendar: a date after 2027
// is a caller's fault (FatalError).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace saudiarabia {

class TadawulImpl final : public CalendarImpl {
public:
    [[nodiscard]] std::string name() const override { return "Tadawul"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
    // Friday and Saturday, the weekend since 29 June 2013.
    [[nodiscard]] bool is_weekend(Weekday w) const override {
        return w == Weekday::Friday || w == Weekday::Saturday;
    }
    // Thursday and Friday up to 28 June 2013, Friday and Saturday after.
    [[nodiscard]] bool is_weekend_on(Date d) const override;
};

// The Eid al-Fitr and Eid al-Adha dates that anchor the Eid closings.
[[nodiscard]] std::span<const IslamicFeastDate> islamic_feast_dates();

}  // namespace saudiarabia

struct SaudiArabia {
    [[nodiscard]] static Calendar make();

    // The first year of its holiday table: earlier years are not answered.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = 2001;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2027;
};

}  // namespace orvane
