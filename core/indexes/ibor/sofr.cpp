/*
 * Builds the overnight rate as a one-day index by calling the general factory directly, which
 * skips the tenor check that makes the named term families refuse a tenor in days.
 */
#include "core/indexes/ibor/sofr.hpp"

#include <utility>

#include "core/indexes/currency.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"

namespace orvane {

std::shared_ptr<IborIndex> Sofr::make(Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings) {
    return IborIndex::make("SOFR", Period(1, TimeUnit::Days), 0, Currency::usd(), UnitedStates::make(unitedstates::Market::Sofr),
                           BusinessDayConvention::Following, false, Actual360::make(), std::move(forwarding),
                           std::move(settings));
}

}  // namespace orvane
