// OneAssetOption: an option on one underlying, a striked payoff and an
// exercise, valued by an engine that returns the value and the greeks. An
// option whose last exercise date has occurred is worth 0 with every greek 0,
// without calling its engine.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/exercise.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The terms an option engine reads.
class OptionArguments final : public Arguments {
public:
    std::shared_ptr<const StrikedTypePayoff> payoff;
    std::shared_ptr<const Exercise> exercise;

    // "no payoff given", then "no exercise given".
    void validate() const override;
};

// The greeks an engine may give beside the value, each absent unless given.
struct OptionGreeks {
    std::optional<Real> delta;
    std::optional<Real> gamma;
    std::optional<Real> theta;
    std::optional<Real> vega;
    std::optional<Real> rho;
    std::optional<Real> dividend_rho;
    std::optional<Real> itm_cash_probability;
    std::optional<Real> delta_forward;
    std::optional<Real> elasticity;
    std::optional<Real> theta_per_day;
    std::optional<Real> strike_sensitivity;

    // Every greek 0.
    [[nodiscard]] static OptionGreeks zero();
};

// The valuation record followed by the eleven greeks.
class OneAssetOptionResults final : public InstrumentResults, public OptionGreeks {
public:
    // Every field unset, the additional results empty.
    void reset() override;
    // The valuation part, then each greek given: "non-finite {}: {}" with
    // the greek's name ("delta", ..., "dividend rho", ..., "strike
    // sensitivity").
    void require_finite() const override;
};

class OneAssetOption final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // Registers with `settings` (not with the payoff or the exercise). Never
    // fails; null arguments are fatal faults.
    [[nodiscard]] static std::shared_ptr<OneAssetOption> make(std::shared_ptr<const StrikedTypePayoff> payoff,
                                                              std::shared_ptr<const Exercise> exercise,
                                                              std::shared_ptr<Settings> settings);
    OneAssetOption(Key, std::shared_ptr<const StrikedTypePayoff> payoff, std::shared_ptr<const Exercise> exercise,
                   std::shared_ptr<Settings> settings);

    // Each calculates first, then fails with "{name} not provided" when the
    // engine gave no such greek ("dividend rho" for dividend_rho).
    [[nodiscard]] Real delta() const;
    [[nodiscard]] Real gamma() const;
    [[nodiscard]] Real theta() const;
    [[nodiscard]] Real vega() const;
    [[nodiscard]] Real rho() const;
    [[nodiscard]] Real dividend_rho() const;

    // The greeks as last stored (the ones without an accessor included).
    [[nodiscard]] const OptionGreeks& stored_greeks() const noexcept { return greeks_; }
    [[nodiscard]] const std::shared_ptr<const StrikedTypePayoff>& payoff() const noexcept { return payoff_; }
    [[nodiscard]] const std::shared_ptr<const Exercise>& exercise() const noexcept { return exercise_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    // The last exercise date has occurred under the event rule.
    [[nodiscard]] bool is_expired() const override;
    void setup_expired() const override;
    // "wrong argument type" unless the record is an OptionArguments.
    void setup_arguments(Arguments& arguments) const override;
    // "no greeks returned from pricing engine" unless the record is a
    // OneAssetOptionResults.
    void fetch_results(const Results& results) const override;

    [[nodiscard]] Real greek(const std::optional<Real> OptionGreeks::*field, const char* name) const;

    mutable OptionGreeks greeks_;
    std::shared_ptr<const StrikedTypePayoff> payoff_;
    std::shared_ptr<const Exercise> exercise_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace orvane
