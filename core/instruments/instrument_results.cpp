#include "core/instruments/instrument_results.hpp"

#include <utility>

namespace orvane {

void InstrumentResults::reset() {
    npv.reset();
    error_estimate.reset();
    valuation_date.reset();
    additional_results.clear();
}

void InstrumentResults::set_additional(std::string name, AdditionalValue value) {
    additional_results.insert_or_assign(std::move(name), std::make_shared<const AdditionalValue>(std::move(value)));
}

}  // namespace orvane
