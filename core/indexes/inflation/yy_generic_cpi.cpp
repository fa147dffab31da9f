/*
 * Hands the caller's terms to the factory for quoted indexes, so the result has no underlying
 * index and its past fixings are stored directly as rates.
 */
#include "core/indexes/inflation/yy_generic_cpi.hpp"

#include <utility>

namespace orvane {

std::shared_ptr<YoYInflationIndex> YyGenericCpi::make(Frequency frequency, bool revised, Period availability_lag,
                                                      Currency currency, std::shared_ptr<Settings> settings) {
    return YoYInflationIndex::make("YY_CPI", Region("Generic", "GENERIC"), revised, frequency, availability_lag,
                                   std::move(currency), std::move(settings));
}

}  // namespace orvane
