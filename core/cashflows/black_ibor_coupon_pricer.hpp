// BlackIborCouponPricer: the pricer of IBOR coupons. The swaplet rate is
// gearing × fixing + spread; caplets and floorlets are priced with the Black
// formula (shifted-lognormal surfaces, with the surface's displacement) or
// the Bachelier formula (normal surfaces) on an optionlet volatility surface,
// undiscounted and without accrual: the results are rates. A fixing already
// known (fixing date on or before the evaluation date) needs no volatility.
//
// In-arrears coupons are refused: their convexity adjustment is not provided.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/floating_rate_coupon_pricer.hpp"
#include "core/indexes/interest_rate_index.hpp"
#include "core/instruments/option_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/time/date.hpp"

namespace orvane {

class BlackIborCouponPricer final : public FloatingRateCouponPricer {
    struct Key {
        explicit Key() = default;
    };

public:
    // No volatility: caplets whose fixing is still to come fail with "missing
    // optionlet volatility".
    [[nodiscard]] static std::shared_ptr<BlackIborCouponPricer> make();
    [[nodiscard]] static std::shared_ptr<BlackIborCouponPricer> with_vol(Handle<OptionletVolatilityStructure> vol);
    explicit BlackIborCouponPricer(Key) {}

    // Stores the handle, moves the pricer's registration to it and notifies
    // the coupons that use the pricer.
    void set_caplet_volatility(Handle<OptionletVolatilityStructure> vol);
    // The surface's handle; an empty handle of the pricer's own until one is set.
    [[nodiscard]] const Handle<OptionletVolatilityStructure>& caplet_volatility() const;

    // Captures gearing, spread, in-arrears flag, fixing date and the
    // evaluation date of the index's Settings. The index fixing itself is read
    // when swaplet_rate() needs it.
    void initialize(const FloatingRateCoupon& coupon) override;
    // "pricer not initialized: no coupon captured" before initialize;
    // otherwise swaplet_rate_for the index fixing of the captured date.
    [[nodiscard]] Real swaplet_rate() const override;
    // gearing × fixing + spread; an in-arrears coupon fails first, then a
    // fixing error is thrown unchanged.
    [[nodiscard]] Real swaplet_rate_for(const FixingResult& fixing) const override;
    // gearing × optionlet_rate(Call, effective cap, fixing).
    [[nodiscard]] Real caplet_rate(const FixingResult& fixing, Real effective_cap) const override;
    // gearing × optionlet_rate(Put, effective floor, fixing).
    [[nodiscard]] Real floorlet_rate(const FixingResult& fixing, Real effective_floor) const override;
    // The undiscounted optionlet on the fixing: the intrinsic value once the
    // fixing date is on or before the captured evaluation date, otherwise the
    // Black or Bachelier price with the surface's variance at the fixing date.
    [[nodiscard]] Real optionlet_rate(OptionType type, Real strike, Real forward) const;

private:
    std::shared_ptr<const InterestRateIndex> index_;
    std::optional<Date> fixing_date_;
    std::optional<Date> today_;
    // Made on first use: a leg gives each coupon a pricer of its own, and most
    // never see a surface.
    mutable std::optional<Handle<OptionletVolatilityStructure>> vol_;
    Real gearing_ = 1.0;
    Real spread_ = 0.0;
    bool in_arrears_ = false;
};

}  // namespace orvane
