/*
 * Clears, fills and checks a valuation record. The check stops at the first non-finite figure,
 * taking the NPV, then the error estimate, then the additional results in name order.
 */
#include "core/instruments/instrument_results.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

void InstrumentResults::reset() {
    npv.reset();
    error_estimate.reset();
    valuation_date.reset();
    additional_results.clear();
}

void InstrumentResults::set_additional(std::string name, AdditionalValue value) {
    // Replacing the pointer, not the value behind it, leaves copies of the map made earlier
    // unchanged.
    additional_results.insert_or_assign(std::move(name), std::make_shared<const AdditionalValue>(std::move(value)));
}

void InstrumentResults::require_finite() const {
    require_finite_result("NPV", npv);
    require_finite_result("error estimate", error_estimate);
    // A count matches neither branch and passes, as an integer is finite by nature. A list {1.0,
    // inf} fails at index 1.
    for (const auto& [name, value] : additional_results) {
        if (const Real* real = std::get_if<Real>(value.get())) {
            ORV_REQUIRE(std::isfinite(*real), "non-finite additional result '{}': {}", name, *real);
        } else if (const auto* list = std::get_if<std::vector<Real>>(value.get())) {
            for (std::size_t i = 0; i < list->size(); ++i)
                ORV_REQUIRE(std::isfinite((*list)[i]), "non-finite additional result '{}' at index {}: {}", name, i,
                            (*list)[i]);
        }
    }
}

void require_finite_result(std::string_view what, Real value) {
    ORV_REQUIRE(std::isfinite(value), "non-finite {}: {}", what, value);
}

void require_finite_result(std::string_view what, const std::optional<Real>& value) {
    // Dereferencing selects the plain Real overload, so this does not call itself.
    if (value) require_finite_result(what, *value);
}

}  // namespace orvane
