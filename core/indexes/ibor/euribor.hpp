// Euribor: the euro interbank rate; TARGET fixing calendar, Actual/360,
// two fixing days, named "Euribor{tenor} Actual/360".
#pragma once

#include <memory>

#include "core/indexes/ibor_index.hpp"

namespace orvane {

struct Euribor {
    Euribor() = delete;
    // "invalid time units" for a unit finer than a day; "for daily tenors
    // ({}) dedicated DailyTenor constructor must be used" for a day tenor.
    [[nodiscard]] static std::shared_ptr<IborIndex> make(Period tenor, Handle<YieldTermStructure> forwarding,
                                                         std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<IborIndex> six_months(Handle<YieldTermStructure> forwarding,
                                                               std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<IborIndex> three_months(Handle<YieldTermStructure> forwarding,
                                                                 std::shared_ptr<Settings> settings);
};

}  // namespace orvane
