// Year-on-year optionlet strippers: turn a year-on-year cap/floor price
// surface into optionlet volatilities, one curve per quoted strike.
//
// InterpolatedYoYOptionletStripper: per strike, a first volatility solved
// from the shortest quote on a two-node curve, then a piecewise curve
// bootstrapped through every maturity of that strike. Floors are used up to
// the highest floor strike, caps from the first strike above it on. Prices
// go through one year-on-year cap/floor engine whose volatility handle the
// stripper relinks at every trial, so engine and stripper share the handle.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/termstructures/inflation/yoy_cap_floor_term_price_surface.hpp"
#include "core/termstructures/volatility/inflation/piecewise_yoy_optionlet_volatility_curve.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class YoYOptionletStripper {
public:
    virtual ~YoYOptionletStripper() = default;

    // Strips `surface` with `engine`; on failure the previous state stays.
    virtual void initialize(const std::shared_ptr<const YoYCapFloorTermPriceSurface>& surface,
                            const std::shared_ptr<PricingEngine>& engine, Real slope) = 0;
    // The first and last price-surface strike, and all of them; "stripper
    // not initialized: no price surface set" before initialize.
    [[nodiscard]] virtual Real min_strike() const = 0;
    [[nodiscard]] virtual Real max_strike() const = 0;
    [[nodiscard]] virtual std::vector<Real> strikes() const = 0;
    // The price-surface strikes and each strike curve's volatility at `date`.
    [[nodiscard]] virtual std::pair<std::vector<Real>, std::vector<Real>> slice(Date date) const = 0;
    // Registers `observer` with every strike curve, so that their changes
    // (a re-bootstrap after an evaluation-date change) reach it.
    virtual void register_with_curves(const WeakObserverPtr& observer) const = 0;

protected:
    YoYOptionletStripper() = default;
    YoYOptionletStripper(const YoYOptionletStripper&) = default;
    YoYOptionletStripper& operator=(const YoYOptionletStripper&) = default;
};

class InterpolatedYoYOptionletStripper final : public YoYOptionletStripper {
public:
    // `volatility` is the handle the stripping engine reads.
    explicit InterpolatedYoYOptionletStripper(RelinkableHandle<YoYOptionletVolatilitySurface> volatility);
    [[nodiscard]] static std::shared_ptr<InterpolatedYoYOptionletStripper> make(
        RelinkableHandle<YoYOptionletVolatilitySurface> volatility);

    // Fails with the surface's errors, "price surface has no calendar",
    // "price surface has no floor strikes", "price surface has no strikes",
    // "price surface has no maturities", "first maturity in price surface
    // not > 0: {}", "failed to find solution here because: {}" (led by the
    // first maturity, the strike and the quote; the first volatility is
    // searched in [0.00001, 0.08] only) and the helpers' and bootstraps'
    // errors.
    void initialize(const std::shared_ptr<const YoYCapFloorTermPriceSurface>& surface,
                    const std::shared_ptr<PricingEngine>& engine, Real slope) override;
    [[nodiscard]] Real min_strike() const override;
    [[nodiscard]] Real max_strike() const override;
    [[nodiscard]] std::vector<Real> strikes() const override;
    [[nodiscard]] std::pair<std::vector<Real>, std::vector<Real>> slice(Date date) const override;
    void register_with_curves(const WeakObserverPtr& observer) const override;

    [[nodiscard]] const RelinkableHandle<YoYOptionletVolatilitySurface>& volatility() const noexcept {
        return volatility_;
    }
    // The strike curves, in strike order; empty before initialize.
    [[nodiscard]] std::vector<std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve>> curves() const;

private:
    struct State {
        std::vector<std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve>> curves;
        Period observation_lag;
        std::shared_ptr<const YoYCapFloorTermPriceSurface> surface;
    };
    [[nodiscard]] const State& state() const;

    RelinkableHandle<YoYOptionletVolatilitySurface> volatility_;
    std::optional<State> state_;
};

}  // namespace orvane
