// Position: the side taken in a contract.
#pragma once

#include <cstdint>

namespace orvane {

enum class Position : std::int8_t {
    Long = 0,   // buys the contract (an FRA: receives the forward rate minus the agreed rate)
    Short = 1,  // sells it (an FRA: pays that difference)
};

}  // namespace orvane
