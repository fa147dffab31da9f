// Compounding: how a rate grows over time t (years) at frequency f.
#pragma once

#include <cstdint>

namespace orvane {

enum class Compounding : std::uint8_t {
    Simple = 0,                // 1 + r t
    Compounded = 1,            // (1 + r / f)^(f t)
    Continuous = 2,            // e^(r t)
    SimpleThenCompounded = 3,  // simple while t <= 1/f, compounded beyond
    CompoundedThenSimple = 4,  // compounded while t <= 1/f, simple beyond
};

}  // namespace orvane
