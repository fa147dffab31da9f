// EUR Libor: the euro Libor, a three-calendar index: fixings on the joint
// London-exchange and TARGET calendar, value dates and maturities on TARGET;
// Actual/360, two fixing days, named "EURLibor{tenor} Actual/360".
#pragma once

#include <memory>

#include "core/indexes/ibor_index.hpp"

namespace orvane {

struct EurLibor {
    EurLibor() = delete;
    // "invalid time units"; the daily-tenor message for a day tenor.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Period tenor, Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
};

}  // namespace orvane
