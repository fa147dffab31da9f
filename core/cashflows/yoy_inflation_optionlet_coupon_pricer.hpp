// YoYInflationOptionletCouponPricer: the year-on-year coupon pricer that also
// rates caplets and floorlets on the coupon's rate off a year-on-year
// optionlet volatility surface, under a lognormal (Black), lognormal in one
// plus the rate (unit-displaced) or normal (Bachelier) distribution.
// Optionlet rates are undiscounted and per unit of nominal and accrual.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/yoy_inflation_coupon_pricer.hpp"
#include "core/error.hpp"
#include "core/instruments/option_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/inflation/yoy_optionlet_price.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"

namespace orvane {

class YoYInflationOptionletCouponPricer final : public YoYInflationCouponPricer {
    struct Key {
        explicit Key() = default;
    };

public:
    // "volatility surface and nominal curve must share settings" when the
    // structures behind the two handles move on two Settings objects; then
    // registers the pricer with both handles; either may be empty.
    [[nodiscard]] static std::shared_ptr<YoYInflationOptionletCouponPricer> make(
        YoYOptionletDistribution distribution, Handle<YoYOptionletVolatilitySurface> volatility,
        Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationOptionletCouponPricer> black(
        Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationOptionletCouponPricer> unit_displaced(
        Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationOptionletCouponPricer> bachelier(
        Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure);

    YoYInflationOptionletCouponPricer(Key, YoYOptionletDistribution distribution,
                                      Handle<YoYOptionletVolatilitySurface> volatility,
                                      Handle<YieldTermStructure> nominal_term_structure);

    // The capture of YoYInflationCouponCapture plus the coupon's fixing date.
    void initialize(const YoYInflationCoupon& coupon) override;
    [[nodiscard]] Real swaplet_rate() const override { return capture_.swaplet_rate(); }
    [[nodiscard]] Real swaplet_price() const override { return capture_.swaplet_price(); }
    // gearing × optionlet_rate(Call, effective cap).
    [[nodiscard]] Real caplet_rate(Real effective_cap) const override;
    // gearing × optionlet_rate(Put, effective floor).
    [[nodiscard]] Real floorlet_rate(Real effective_floor) const override;
    // The Settings the surface follows (followed_settings, whatever its
    // kind), or the nominal curve's when the surface follows none (make()
    // lets no two differ).
    [[nodiscard]] std::shared_ptr<Settings> pricing_settings() const override;

    // In this order: "pricer not initialized: no coupon captured"; "missing
    // optionlet volatility" for an empty surface handle; the captured fixing
    // (or its error) as forward F; the surface's base date B. A fixing date
    // after B prices the optionlet under the distribution with the surface's
    // total variance at the fixing date (no further lag) and discount 1; one
    // on or before B gives the intrinsic value max(φ(F − k), 0).
    [[nodiscard]] Real optionlet_rate(OptionType type, Real strike) const;

    [[nodiscard]] YoYOptionletDistribution distribution() const noexcept { return distribution_; }
    [[nodiscard]] const Handle<YoYOptionletVolatilitySurface>& volatility() const noexcept { return volatility_; }
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept { return nominal_; }
    [[nodiscard]] const YoYInflationCouponCapture& capture() const noexcept { return capture_; }
    // The captured coupon's fixing date; absent before initialize, the null
    // date when forming it failed (the error is reported by the optionlet
    // queries).
    [[nodiscard]] const std::optional<Date>& fixing_date() const noexcept { return fixing_date_; }

private:
    YoYInflationCouponCapture capture_;
    std::optional<Date> fixing_date_;
    std::optional<CoreError> fixing_date_error_;
    Handle<YoYOptionletVolatilitySurface> volatility_;
    Handle<YieldTermStructure> nominal_;
    YoYOptionletDistribution distribution_;
};

}  // namespace orvane
