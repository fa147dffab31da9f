// Estr: the ESTR overnight rate (EUR, TARGET, Actual/360, no fixing
// days), named "ESTRON Actual/360". Built as a one-day IborIndex, used
// through OvernightIndex.
#pragma once

#include <memory>

#include "core/indexes/ibor_index.hpp"

namespace orvane {

struct Estr {
    Estr() = delete;
    // Never fails.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

}  // namespace orvane
