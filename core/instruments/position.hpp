// Position: the side taken in a forward-rate agreement.
#pragma once

#include <cstdint>

namespace orvane {

enum class Position : std::int32_t {
    Long = 0,   // buys the FRA: receives the forward rate minus the agreed rate
    Short = 1,  // sells it: pays that difference
};

}  // namespace orvane
