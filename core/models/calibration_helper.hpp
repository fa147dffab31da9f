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

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/types.hpp"

namespace orvane {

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

class BlackCalibrationHelper : public CalibrationHelper {
public:
    // The Black (or Bachelier) price at `volatility`; throws CoreError.
    [[nodiscard]] virtual Real black_price(Real volatility) const = 0;
    // The price under the installed engine; throws CoreError.
    [[nodiscard]] virtual Real model_value() const = 0;

    [[nodiscard]] const BlackCalibrationHelperBase& base() const noexcept { return base_; }
    void set_pricing_engine(std::shared_ptr<PricingEngine> engine) { base_.set_pricing_engine(std::move(engine)); }

    // The Black price at the quoted volatility, computed on first demand and
    // kept until an input notifies (or while frozen). A failure is not kept.
    [[nodiscard]] Real market_value();
    // The volatility in [min_vol, max_vol] at which black_price equals
    // `target`, by Brent from the quoted volatility (accuracy 1e-12, 5000
    // evaluations); the solver's errors pass through.
    [[nodiscard]] Real implied_volatility(Real target, Real min_vol, Real max_vol) const;
    // "calibration volatility must be finite and non-negative" for an unusable
    // quote, "non-finite calibration error" for an unusable result.
    [[nodiscard]] Real calibration_error() override;

protected:
    explicit BlackCalibrationHelper(BlackCalibrationHelperBase base) : base_(std::move(base)) {}

private:
    BlackCalibrationHelperBase base_;
};

}  // namespace orvane
