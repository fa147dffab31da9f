// AdditionalBootstrapVariables: unknowns that a global bootstrap solves
// together with the curve's nodes, in whatever transformed form their owner
// chooses; SimpleQuoteVariables: such unknowns carried by SimpleQuotes, each
// optionally bounded below through a log transform.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/types.hpp"

namespace orvane {

class AdditionalBootstrapVariables {
public:
    virtual ~AdditionalBootstrapVariables() = default;
    // The starting values, in transformed form. `valid_data` is true when
    // the curve's nodes come from an earlier successful solve.
    [[nodiscard]] virtual std::vector<Real> initialize(bool valid_data) = 0;
    // Applies trial or final values, in transformed form.
    virtual void update(std::span<const Real> values) = 0;
    // Puts back what the owner held before the last initialize(): a failed
    // solve leaves the user's data as it found it.
    virtual void restore() {}

protected:
    AdditionalBootstrapVariables() = default;
    AdditionalBootstrapVariables(const AdditionalBootstrapVariables&) = default;
    AdditionalBootstrapVariables& operator=(const AdditionalBootstrapVariables&) = default;
};

class SimpleQuoteVariables final : public AdditionalBootstrapVariables {
public:
    // One variable per quote. Guess i (0 when missing) is where quote i starts
    // without valid data; a bound i makes variable i ln(value - bound).
    // Fails when there are more guesses or more bounds than quotes.
    SimpleQuoteVariables(std::vector<std::shared_ptr<SimpleQuote>> quotes, std::vector<Real> initial_guesses,
                         std::vector<Real> lower_bounds);

    // With valid data, the quotes' current values (an invalid quote fails);
    // otherwise sets each quote to its guess first. Records the values held
    // before, for restore().
    [[nodiscard]] std::vector<Real> initialize(bool valid_data) override;
    // Sets quote i from value i; quotes past the values keep theirs. Fails
    // with more values than quotes.
    void update(std::span<const Real> values) override;
    // Sets each quote that held a value before the last initialize() back to
    // it (a quote that held none keeps its last value: there is no unset).
    void restore() override;

    [[nodiscard]] const std::vector<std::shared_ptr<SimpleQuote>>& quotes() const noexcept { return quotes_; }

private:
    std::vector<std::shared_ptr<SimpleQuote>> quotes_;
    std::vector<Real> initial_guesses_;
    std::vector<Real> lower_bounds_;
    std::vector<std::optional<Real>> saved_;
};

}  // namespace orvane
