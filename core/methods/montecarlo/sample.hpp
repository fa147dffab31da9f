// One draw of the Monte Carlo machinery: a value and its weight.
#pragma once

#include "core/types.hpp"

namespace orvane {

template <class T>
struct Sample {
    T value;
    Real weight = 1.0;
};

}  // namespace orvane
