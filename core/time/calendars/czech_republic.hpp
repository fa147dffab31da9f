// The Prague stock exchange calendar. Saturday and Sunday are the weekend; the
// rules hold for 1901..2199.
#pragma once

#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace czechrepublic {

class PseImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Prague stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace czechrepublic

struct CzechRepublic {
    [[nodiscard]] static Calendar make();
};

}  // namespace orvane
