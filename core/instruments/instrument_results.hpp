// InstrumentResults: an instrument's stored valuation and the leading part of
// every engine results record. Absent values mean "not provided"; no NaN or
// null real stands in for them.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// The value of one additional result: a real, a list of reals or a count.
using AdditionalValue = std::variant<Real, std::vector<Real>, std::size_t>;
// Named extra outputs of an engine, ascending by name (byte-wise); values
// are immutable and shared between copies of the map.
using AdditionalResults = std::map<std::string, std::shared_ptr<const AdditionalValue>, std::less<>>;

class InstrumentResults : public Results {
public:
    std::optional<Real> npv;
    std::optional<Real> error_estimate;
    std::optional<Date> valuation_date;
    AdditionalResults additional_results;

    // Makes the three values absent and empties the map.
    void reset() override;
    [[nodiscard]] const InstrumentResults* as_instrument_results() const override { return this; }

    // Stores `value` under `name`, replacing what was there.
    void set_additional(std::string name, AdditionalValue value);
};

}  // namespace orvane
