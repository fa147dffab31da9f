// BlackStyleSwaptionEngine: European swaptions on a swaption volatility
// structure, one engine body over a compile-time formula strategy.
// BlackSwaptionEngine (Black76Spec) reads shifted-lognormal surfaces,
// BachelierSwaptionEngine (BachelierSpec) normal ones; a surface of the other
// type is refused when pricing, not when building.
//
// The engine values the underlying swap itself: at every calculation it
// installs its discounting swap engine on the swap without notifying the
// swap's observers, reads the fair rate and the leg BPS, and then puts back
// the engine the swap had before (a swap that had none keeps the discounting
// engine). A swap shared with other code therefore keeps its own valuation.
#pragma once

#include <cstdint>
#include <memory>

#include "core/instruments/instrument_results.hpp"
#include "core/instruments/option_type.hpp"
#include "core/instruments/swaption.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class DiscountingSwapEngine;
class Settings;

// The discount date of a cash-settled par-yield annuity.
enum class CashAnnuityModel : std::int32_t {
    // The swap's valuation date.
    SwapRate = 0,
    // The start of the swap.
    DiscountCurve = 1,
};

// Shifted-lognormal formulas, the annuity standing in for the discount.
struct Black76Spec {
    static constexpr VolatilityType volatility_type = VolatilityType::ShiftedLognormal;
    static constexpr const char* wrong_type_message =
        "BlackSwaptionEngine requires (shifted) lognormal input volatility";
    [[nodiscard]] static Real value(OptionType type, Real strike, Real forward, Real std_dev, Real annuity,
                                    Real displacement);
    // The standard-deviation derivative times the square root of the
    // exercise time.
    [[nodiscard]] static Real vega(Real strike, Real forward, Real std_dev, Real exercise_time, Real annuity,
                                   Real displacement);
    [[nodiscard]] static Real delta(OptionType type, Real strike, Real forward, Real std_dev, Real annuity,
                                    Real displacement);
};

// Normal formulas; the displacement is ignored.
struct BachelierSpec {
    static constexpr VolatilityType volatility_type = VolatilityType::Normal;
    static constexpr const char* wrong_type_message = "BachelierSwaptionEngine requires normal input volatility";
    [[nodiscard]] static Real value(OptionType type, Real strike, Real forward, Real std_dev, Real annuity,
                                    Real displacement);
    [[nodiscard]] static Real vega(Real strike, Real forward, Real std_dev, Real exercise_time, Real annuity,
                                   Real displacement);
    [[nodiscard]] static Real delta(OptionType type, Real strike, Real forward, Real std_dev, Real annuity,
                                    Real displacement);
};

template <class Spec>
class BlackStyleSwaptionEngine final : public GenericEngine<SwaptionArguments, InstrumentResults> {
public:
    // Registers with the discount handle, then the volatility handle. Nothing
    // is validated here: make checks the Settings.
    BlackStyleSwaptionEngine(Handle<YieldTermStructure> discount_curve,
                             Handle<SwaptionVolatilityStructure> volatility, CashAnnuityModel model,
                             std::shared_ptr<Settings> settings);
    // "engine and discount curve must share settings", "engine and
    // volatility surface must share settings" when the structure behind a
    // non-empty handle follows another Settings object than `settings`.
    [[nodiscard]] static std::shared_ptr<BlackStyleSwaptionEngine> make(
        Handle<YieldTermStructure> discount_curve, Handle<SwaptionVolatilityStructure> volatility,
        CashAnnuityModel model, std::shared_ptr<Settings> settings);
    // Over a ConstantSwaptionVolatility on the quote, moving with `settings`
    // (no settlement days, null calendar, Following) and of the strategy's
    // volatility type.
    [[nodiscard]] static std::shared_ptr<BlackStyleSwaptionEngine> with_flat_vol(
        Handle<YieldTermStructure> discount_curve, Handle<Quote> volatility, DayCounter day_counter,
        CashAnnuityModel model, std::shared_ptr<Settings> settings, Real displacement = 0.0);

    // Prices the arguments last set up; on failure the results stay reset.
    void calculate() override;

    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] const Handle<SwaptionVolatilityStructure>& volatility() const noexcept { return volatility_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] CashAnnuityModel model() const noexcept { return model_; }

private:
    Handle<YieldTermStructure> discount_curve_;
    Handle<SwaptionVolatilityStructure> volatility_;
    std::shared_ptr<Settings> settings_;
    CashAnnuityModel model_;
    // Built once: settlement-date flows excluded, no settlement or npv date.
    // Stateless between calculations, so one serves every calculation.
    std::shared_ptr<DiscountingSwapEngine> swap_engine_;
};

extern template class BlackStyleSwaptionEngine<Black76Spec>;
extern template class BlackStyleSwaptionEngine<BachelierSpec>;

using BlackSwaptionEngine = BlackStyleSwaptionEngine<Black76Spec>;
using BachelierSwaptionEngine = BlackStyleSwaptionEngine<BachelierSpec>;

}  // namespace orvane
