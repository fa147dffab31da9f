/*
 * Defines the ESTR overnight rate as a one-day IborIndex.
 */
#include "core/indexes/ibor/estr.hpp"

#include <utility>

#include "core/indexes/currency.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"

namespace orvane {

std::shared_ptr<IborIndex> Estr::make(Handle<YieldTermStructure> forwarding, std::shared_ptr<Settings> settings) {
    // Only the family name is passed; the full name given in the header also carries the overnight
    // tenor and the day counter.
    return IborIndex::make("ESTR", Period(1, TimeUnit::Days), 0, Currency::eur(), Target::make(),
                           BusinessDayConvention::Following, false, Actual360::make(), std::move(forwarding),
                           std::move(settings));
}

}  // namespace orvane
