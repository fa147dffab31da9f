// InstrumentResults: an instrument's stored valuation and the leading part of
// every engine results record. Absent values mean "not provided"; no NaN or
// null real stands in for them. Whatever a record holds must be finite before
// an instrument stores it (require_finite).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    // Refuses a value that overflowed or is NaN, naming it: "non-finite NPV:
    // inf", "non-finite error estimate: {}", "non-finite additional result
    // '{}': {}" and, inside a list, "non-finite additional result '{}' at
    // index {}: {}". Absent values pass, and so does the null real that marks
    // an entry an engine cannot give. A record with figures of its own
    // checks them too, after these.
    virtual void require_finite() const;
};

// "non-finite {what}: {value}" unless the value is finite; an absent one passes.
void require_finite_result(std::string_view what, Real value);
void require_finite_result(std::string_view what, const std::optional<Real>& value);

}  // namespace orvane
