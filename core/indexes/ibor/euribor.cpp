/*
 * Builds euro interbank indexes from fixed market terms plus the caller's tenor, whose unit picks
 * the roll rule. The two shortcuts go through the general factory, so its checks cover them too.
 */
#include "core/indexes/ibor/euribor.hpp"

#include <utility>

#include "core/indexes/currency.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"

namespace orvane {

std::shared_ptr<IborIndex> Euribor::make(Period tenor, Handle<YieldTermStructure> forwarding,
                                         std::shared_ptr<Settings> settings) {
    // Fails for a unit finer than a day before any index is built.
    const IborTenorRoll roll = ibor_tenor_roll(tenor);
    auto index = IborIndex::make("Euribor", tenor, 2, Currency::eur(), Target::make(), roll.convention,
                                 roll.end_of_month, Actual360::make(), std::move(forwarding), std::move(settings));
    // Days pass the roll lookup above, so they need this separate check; a one-week tenor goes
    // through.
    require_non_daily_tenor(tenor);
    return index;
}

std::shared_ptr<IborIndex> Euribor::six_months(Handle<YieldTermStructure> forwarding,
                                               std::shared_ptr<Settings> settings) {
    return make(Period(6, TimeUnit::Months), std::move(forwarding), std::move(settings));
}

std::shared_ptr<IborIndex> Euribor::three_months(Handle<YieldTermStructure> forwarding,
                                                 std::shared_ptr<Settings> settings) {
    return make(Period(3, TimeUnit::Months), std::move(forwarding), std::move(settings));
}

}  // namespace orvane
