/*
 * Builds a monthly, unrevised price index in euros with a one-month availability lag; its full
 * name is "EU HICP".
 */
#include "core/indexes/inflation/eu_hicp.hpp"

#include <utility>

#include "core/time/time_unit.hpp"

namespace orvane {

std::shared_ptr<ZeroInflationIndex> EuHicp::make(std::shared_ptr<Settings> settings) {
    return ZeroInflationIndex::make("HICP", Region("EU", "EU"), false, Frequency::Monthly,
                                    Period(1, TimeUnit::Months), Currency::eur(), std::move(settings));
}

}  // namespace orvane
