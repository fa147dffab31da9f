/*
 * Carries solver variables into and out of SimpleQuotes, as ln(value - bound) for a quote with a
 * lower bound and as the plain value otherwise. initialize() has to come first, since it records
 * what restore() puts back. Quotes are set one by one and each change notifies at once, so an
 * observer may run while later quotes still hold their old values.
 */
#include "core/termstructures/additional_bootstrap_variables.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

SimpleQuoteVariables::SimpleQuoteVariables(std::vector<std::shared_ptr<SimpleQuote>> quotes,
                                           std::vector<Real> initial_guesses, std::vector<Real> lower_bounds)
    : quotes_(std::move(quotes)), initial_guesses_(std::move(initial_guesses)), lower_bounds_(std::move(lower_bounds)) {
    ORV_REQUIRE(initial_guesses_.size() <= quotes_.size(), "too many initialGuesses ({}) for {} quotes",
                initial_guesses_.size(), quotes_.size());
    ORV_REQUIRE(lower_bounds_.size() <= quotes_.size(), "too many lowerBounds ({}) for {} quotes",
                lower_bounds_.size(), quotes_.size());
}

std::vector<Real> SimpleQuoteVariables::initialize(bool valid_data) {
    saved_.clear();
    saved_.reserve(quotes_.size());
    // Recorded before the loop below overwrites the quotes with guesses.
    for (const auto& q : quotes_) saved_.push_back(q->is_valid() ? std::optional<Real>(q->value()) : std::nullopt);
    std::vector<Real> start(quotes_.size());
    for (std::size_t i = 0; i < quotes_.size(); ++i) {
        Real v;
        if (valid_data) {
            v = quotes_[i]->value();
        } else {
            v = i < initial_guesses_.size() ? initial_guesses_[i] : 0.0;
            quotes_[i]->set_value(v);
        }
        // The log is finite only for a value above its bound: 0.03 with bound 0.01 starts at ln
        // 0.02, about -3.912, and update() turns that back into 0.03.
        start[i] = i < lower_bounds_.size() ? std::log(v - lower_bounds_[i]) : v;
    }
    return start;
}

void SimpleQuoteVariables::update(std::span<const Real> values) {
    ORV_REQUIRE(values.size() <= quotes_.size(), "trial point of size {} for {} quotes", values.size(),
                quotes_.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Real v = i < lower_bounds_.size() ? std::exp(values[i]) + lower_bounds_[i] : values[i];
        quotes_[i]->set_value(v);
    }
}

void SimpleQuoteVariables::restore() {
    // Emptied before the quotes are set, so a second restore() without a new initialize() changes
    // nothing.
    const std::vector<std::optional<Real>> saved = std::move(saved_);
    saved_.clear();
    for (std::size_t i = 0; i < saved.size() && i < quotes_.size(); ++i)
        if (saved[i]) quotes_[i]->set_value(*saved[i]);
}

}  // namespace orvane
