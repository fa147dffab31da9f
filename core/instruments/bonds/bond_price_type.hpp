// BondPriceType: how a quoted bond price is read: Clean excludes the accrued
// interest, Dirty includes it.
#pragma once

#include <cstdint>

namespace orvane {

enum class BondPriceType : std::int32_t {
    Clean = 0,
    Dirty = 1,
};

}  // namespace orvane
