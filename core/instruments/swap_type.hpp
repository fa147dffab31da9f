// SwapType: which side of the fixed leg a fixed-versus-floating swap holds.
#pragma once

#include <cstdint>

namespace orvane {

// Payer pays the fixed leg (multiplier −1) and receives the floating leg;
// Receiver the opposite.
enum class SwapType : std::int8_t {
    Payer = 1,
    Receiver = -1,
};

}  // namespace orvane
