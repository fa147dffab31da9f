/*
 * Passes fixed terms to the zero-inflation factory, which joins region and family into the name
 * "UK RPI".
 */
#include "core/indexes/inflation/uk_rpi.hpp"

#include <utility>

#include "core/time/time_unit.hpp"

namespace orvane {

std::shared_ptr<ZeroInflationIndex> UkRpi::make(std::shared_ptr<Settings> settings) {
    return ZeroInflationIndex::make("RPI", Region("UK", "UK"), false, Frequency::Monthly,
                                    Period(1, TimeUnit::Months), Currency::gbp(), std::move(settings));
}

}  // namespace orvane
