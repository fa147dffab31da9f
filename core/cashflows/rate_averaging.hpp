// RateAveraging: how an overnight-indexed rate combines its daily fixings.
#pragma once

#include <cstdint>

namespace orvane {

enum class RateAveraging : std::int32_t {
    Simple = 0,    // the arithmetic average of the daily fixings
    Compound = 1,  // the daily compounded rate
};

}  // namespace orvane
