// Calibration helpers: market instruments quoted by a volatility that a model
// calibration tries to reproduce.
//
// CalibrationHelper is what the calibration sees: one calibration_error.
// BlackCalibrationHelper adds the Black-quoted machinery every concrete
// helper shares: the market value (the Black price at the quoted volatility,
// cached until an input changes), the implied volatility of a price, and the
// error between market and model under a CalibrationErrorType. A concrete
// helper supplies black_price and model_value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class ValuationFailure;

enum class CalibrationErrorType : std::uint8_t {
    RelativePriceError = 0,
    PriceError = 1,
    ImpliedVolError = 2,
};

class CalibrationHelper {
public:
    virtual ~CalibrationHelper() = default;
    // The discrepancy between market and model; throws CoreError.
    [[nodiscard]] virtual Real calibration_error() = 0;
    // The discrepancy as a calibration reads it at a trial point. A model
    // value an engine refuses only for leaving the no-arbitrage bounds is
    // taken as the engine's rule gave it: a trial point only steers the
    // search, and the rule's value keeps the cost continuous where a refusal
    // would stop the method at its start or corner it. Every other failure
    // is thrown as by calibration_error.
    [[nodiscard]] virtual Real trial_calibration_error() { return calibration_error(); }
    // What names the helper in a calibration's messages ("maturity 1W,
    // strike 105"); empty when nothing does.
    [[nodiscard]] virtual std::string description() const { return {}; }
    // Throws CoreError once the instrument the helper quotes has expired, so
    // a calibration refuses the helper before it starts; a helper without an
    // expiry never throws.
    virtual void require_unexpired() const {}
    // The Settings whose evaluation date dates the helper's instrument, or
    // null for a helper that reads none.
    [[nodiscard]] virtual const Settings* pricing_settings() const noexcept { return nullptr; }

protected:
    CalibrationHelper() = default;
    CalibrationHelper(const CalibrationHelper&) = default;
    CalibrationHelper& operator=(const CalibrationHelper&) = default;
};

// The state every Black-quoted helper embeds.
class BlackCalibrationHelperBase {
public:
    // Registers the updater with the volatility handle, so a relink or a quote
    // change invalidates the market value. Never fails.
    BlackCalibrationHelperBase(Handle<Quote> volatility, CalibrationErrorType error_type,
                               VolatilityType volatility_type, Real shift);

    [[nodiscard]] const std::shared_ptr<PricingEngine>& engine() const noexcept { return engine_; }
    // Replaces the engine; no notification (the market value does not depend on it).
    void set_pricing_engine(std::shared_ptr<PricingEngine> engine) { engine_ = std::move(engine); }

    [[nodiscard]] Real shift() const noexcept { return shift_; }
    [[nodiscard]] const Handle<Quote>& volatility() const noexcept { return volatility_; }
    [[nodiscard]] CalibrationErrorType error_type() const noexcept { return error_type_; }
    [[nodiscard]] VolatilityType volatility_type() const noexcept { return volatility_type_; }
    [[nodiscard]] const LazyCell& lazy() const noexcept { return lazy_; }
    // Concrete helpers register it with their other inputs.
    [[nodiscard]] const std::shared_ptr<Cell<LazyUpdater>>& updater() const noexcept { return updater_; }
    // The helper's observers register here.
    [[nodiscard]] std::shared_ptr<const Observable> observable() const;

private:
    friend class BlackCalibrationHelper;
    std::shared_ptr<PricingEngine> engine_;
    Real shift_;
    Real market_value_ = 0.0;
    Handle<Quote> volatility_;
    LazyCell lazy_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    CalibrationErrorType error_type_;
    VolatilityType volatility_type_;
};

// An expired helper compares a quote with nothing: its model value is that
// of an expired instrument (0) while the quote still prices an option. Every
// helper with an expiry calls this where it prices: "calibration helper
// expired on {expiry} (evaluation date {today})" once the evaluation date is
// past `expiry`, or on it when `expires_on_the_date`. Nothing is checked
// without an evaluation date.
void require_unexpired(Date expiry, const Settings& settings, bool expires_on_the_date);

class BlackCalibrationHelper : public CalibrationHelper {
public:
    // The Black (or Bachelier) price at `volatility`; throws CoreError, the
    // expiry error of an expired helper included.
    [[nodiscard]] virtual Real black_price(Real volatility) const = 0;
    // The price under the installed engine; throws CoreError, the expiry
    // error of an expired helper included.
    [[nodiscard]] virtual Real model_value() const = 0;

    [[nodiscard]] const BlackCalibrationHelperBase& base() const noexcept { return base_; }
    void set_pricing_engine(std::shared_ptr<PricingEngine> engine) { base_.set_pricing_engine(std::move(engine)); }

    // The Black price at the quoted volatility, computed on first demand and
    // kept until an input notifies (or while frozen). A failure is not kept;
    // an expired helper refuses even a kept value.
    [[nodiscard]] Real market_value();
    // The volatility in [min_vol, max_vol] at which black_price equals
    // `target`, by Brent from the quoted volatility (accuracy 1e-12, 5000
    // evaluations). A black_price that fails ends it with "valuation at
    // volatility {} failed: {}"; the solver's other errors pass through.
    [[nodiscard]] Real implied_volatility(Real target, Real min_vol, Real max_vol) const;
    // "calibration volatility must be finite and non-negative" for an unusable
    // quote, "non-finite calibration error" for an unusable result; an
    // expired helper fails through its model_value. ImpliedVolError inverts
    // the model price from the quote, so a model price strictly inside the
    // bracket fails with "quoted volatility {} is outside the range the helper
    // can invert, strictly between {} and {}" for a quote not strictly inside
    // (0.001, 10), or (0.00005, 0.5) for normal volatilities.
    [[nodiscard]] Real calibration_error() override;
    // calibration_error with a refused model value replaced by the engine's
    // own.
    [[nodiscard]] Real trial_calibration_error() override;

protected:
    explicit BlackCalibrationHelper(BlackCalibrationHelperBase base) : base_(std::move(base)) {}

private:
    // market_value without the expiry check (calibration_error asks
    // model_value, which checks).
    [[nodiscard]] Real kept_market_value();
    // implied_volatility keeping a failed valuation in `failure`.
    [[nodiscard]] Real implied_volatility(Real target, Real min_vol, Real max_vol, ValuationFailure& failure) const;
    // calibration_error, or trial_calibration_error when `at_trial`.
    [[nodiscard]] Real discrepancy(bool at_trial);

    BlackCalibrationHelperBase base_;
};

}  // namespace orvane
