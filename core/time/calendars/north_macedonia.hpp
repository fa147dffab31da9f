// The Macedonian stock exchange calendar, with Easter from the Orthodox table
// and the two Eid holidays of the moon-sighting tables (2026 to 2040); a
// holiday on a Sunday gives the next working day off. Saturday and Sunday are
// the weekend. The calendar ends with the tables: a
// date after 2040 is a caller's fault (FatalError); an earlier one than 2026
// is answered without the Eids.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/islamic_holidays.hpp"

namespace orvane {

namespace northmacedonia {

class MseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Macedonian Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace northmacedonia

struct NorthMacedonia {
    [[nodiscard]] static Calendar make();

    // The first year of the Eid tables: earlier dates are answered without
    // the Eids, which is why the Python layer refuses them.
    static constexpr std::int32_t FIRST_TABULATED_YEAR = islamicholidays::moon_sighting::FIRST_TABULATED_YEAR;
    // The last year with an answer.
    static constexpr std::int32_t LAST_TABULATED_YEAR = 2040;
};

}  // namespace orvane
