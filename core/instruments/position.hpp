// Position: the side taken in a contract.
#pragma once

#include <cstdint>

namespace orvane {

enum class Position : std::int8_t {
    Long = 0,
    Short = 1,
};

}  // namespace orvane
