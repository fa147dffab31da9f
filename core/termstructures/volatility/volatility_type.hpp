// VolatilityType: whether a surface quotes Black (shifted log-normal) or
// Bachelier (normal) volatilities.
#pragma once

#include <cstdint>

namespace orvane {

enum class VolatilityType : std::int32_t {
    ShiftedLognormal = 0,
    Normal = 1,
};

}  // namespace orvane
