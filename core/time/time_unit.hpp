// TimeUnit: the unit of a Period. Date arithmetic accepts only the first four.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class TimeUnit : std::uint8_t {
    Days = 0,
    Weeks = 1,
    Months = 2,
    Years = 3,
    Hours = 4,
    Minutes = 5,
    Seconds = 6,
    Milliseconds = 7,
    Microseconds = 8,
};

// The unit's name: "Days", "Weeks", ..., "Microseconds".
[[nodiscard]] std::string_view time_unit_name(TimeUnit unit);
// The suffix a period prints after its length: "D", "W", "M", "Y", "h", "m", "s", "ms", "us".
[[nodiscard]] std::string_view time_unit_suffix(TimeUnit unit);

void display(std::string& out, TimeUnit unit);

}  // namespace orvane
