// BusinessDayConvention: how a date that is not a business day is rolled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class BusinessDayConvention : std::uint8_t {
    Following = 0,
    ModifiedFollowing = 1,
    Preceding = 2,
    ModifiedPreceding = 3,
    Unadjusted = 4,
    HalfMonthModifiedFollowing = 5,
    Nearest = 6,
};

// The member's name, e.g. "ModifiedFollowing".
[[nodiscard]] std::string_view business_day_convention_name(BusinessDayConvention c);

void display(std::string& out, BusinessDayConvention c);

}  // namespace orvane
