/*
 * Defines an overnight euro index as a one-day IborIndex.
 */
#include "core/indexes/ibor/eonia.hpp"

#include <utility>

#include "core/indexes/currency.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"

namespace orvane {

// The rate's conventions are fixed here, with zero fixing days and no end-of-month rule; callers
// choose just the forwarding curve and the settings.
std::shared_ptr<IborIndex> Eonia::make(Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings) {
    return IborIndex::make("Eonia", Period(1, TimeUnit::Days), 0, Currency::eur(), Target::make(),
                           BusinessDayConvention::Following, false, Actual360::make(), std::move(forwarding),
                           std::move(settings));
}

}  // namespace orvane
