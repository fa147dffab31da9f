// The Chilean calendar: the Santiago stock exchange. Saturday and Sunday are the
// weekend; the rules hold for 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace chile {

class SseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Santiago Stock Exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace chile

struct Chile {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
