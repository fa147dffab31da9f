// Romanian calendars: public holidays and the Bucharest stock exchange, with
// Easter from the Orthodox table. Saturday and Sunday are the weekend; the
// rules hold for 1901..2199.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"

namespace orvane {

namespace romania {

enum class Market : std::uint8_t {
    Public = 0,
    Bvb = 1,
};

// The public-holiday rules, which the Bucharest stock exchange extends.
[[nodiscard]] bool public_is_business_day(Date d);

class PublicImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Romania"; }
    [[nodiscard]] bool is_business_day(Date d) const override { return public_is_business_day(d); }
};

// The public holidays and the exchange's own closings.
class BvbImpl final : public SatSunWeekendImpl {
public:
    [[nodiscard]] std::string name() const override { return "Bucharest stock exchange"; }
    [[nodiscard]] bool is_business_day(Date d) const override;
};

}  // namespace romania

struct Romania {
    [[nodiscard]] static Calendar make(romania::Market market);
};

}  // namespace orvane
