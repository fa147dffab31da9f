// Frequency: coupon and compounding frequencies; the value is the number of
// events per year where that makes sense.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class Frequency : std::int16_t {
    NoFrequency = -1,
    Once = 0,
    Annual = 1,
    Semiannual = 2,
    EveryFourthMonth = 3,
    Quarterly = 4,
    Bimonthly = 6,
    Monthly = 12,
    EveryFourthWeek = 13,
    Biweekly = 26,
    Weekly = 52,
    Daily = 365,
    OtherFrequency = 999,
};

// The number of events a year as a real (NoFrequency -1, Once 0).
[[nodiscard]] constexpr double frequency_value(Frequency f) noexcept {
    return static_cast<double>(static_cast<std::int16_t>(f));
}

// "No-Frequency", "Once", "Annual", ..., "Every-fourth-week", ..., "Unknown frequency".
[[nodiscard]] std::string_view frequency_name(Frequency f);

void display(std::string& out, Frequency f);

}  // namespace orvane
