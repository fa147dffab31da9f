// Sofr: the SOFR overnight rate (USD, US SOFR fixing calendar, Actual/360, no fixing
// days), named "SOFRON Actual/360". Built as a one-day IborIndex, used
// through OvernightIndex.
#pragma once

#include <memory>

#include "core/indexes/ibor_index.hpp"

namespace orvane {

struct Sofr {
    Sofr() = delete;
    // Never fails.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

}  // namespace orvane
