// DateGeneration: the rules by which schedules generate their dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class DateGeneration : std::uint8_t {
    Backward = 0,
    Forward = 1,
    Zero = 2,
    ThirdWednesday = 3,
    ThirdWednesdayInclusive = 4,
    Twentieth = 5,
    TwentiethIMM = 6,
    OldCDS = 7,
    CDS = 8,
    CDS2015 = 9,
};

// The member's name, e.g. "ThirdWednesdayInclusive".
[[nodiscard]] std::string_view date_generation_name(DateGeneration rule);

void display(std::string& out, DateGeneration rule);

}  // namespace orvane
