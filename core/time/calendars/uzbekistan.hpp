// The Uzbek calendar of the Uzbekistan stock exchange. Saturday and Sunday
// are the weekend. The two Eid holidays come from the shared moon-sighting
// tables of 2026 to 2040. The calendar ends with them: a later date is a
// caller's fault (FatalError); an earlier one is answered without the Eids.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_holidays.hpp"

namespace orvane {

namespace uzbekistan {

class Impl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Uzbekistan Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace uzbekistan

struct Uzbekistan {
    [[nodiscard]] static Calendar make();

    // The first year of the Eid tables: earlier dates are answered without
    // the Eids, which is why the Python layer refuses them.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = islamicholidays::moon_sighting::FIRST_TABULATED_YEAR;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2040;
};

}  // namespace orvane
