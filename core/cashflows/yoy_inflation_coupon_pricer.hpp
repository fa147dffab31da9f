// YoYInflationCouponPricer: the interface through which a year-on-year
// inflation coupon obtains its rate, with the plain (swaplet) pricer.
//
// A pricer captures the coupon it is initialized with: gearing, spread,
// accrual period, the observed year-on-year rate and the discount factor to
// the payment date on its nominal curve. A failure met while capturing is
// kept and reported when a rate or price is asked, on every ask, until the
// next initialize; initialize itself never fails.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/floating_rate_coupon_pricer.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YoYInflationCoupon;

class YoYInflationCouponPricer : public AsObservable {
public:
    YoYInflationCouponPricer(const YoYInflationCouponPricer&) = delete;
    YoYInflationCouponPricer& operator=(const YoYInflationCouponPricer&) = delete;

    // The pricer's notifier: coupons register here, so that a change of what
    // the pricer reads reaches them.
    [[nodiscard]] const Observable& observable() const final { return *observable_; }

    // Captures the coupon; never fails.
    virtual void initialize(const YoYInflationCoupon& coupon) = 0;
    // gearing × fixing + spread of the captured coupon.
    [[nodiscard]] virtual Real swaplet_rate() const = 0;
    // accrual period × swaplet rate × discount, without the nominal.
    [[nodiscard]] virtual Real swaplet_price() const = 0;
    // The caplet and floorlet rates on the effective (de-spread, de-geared)
    // strike; by default "this pricer needs a volatility surface to rate an
    // optionlet".
    [[nodiscard]] virtual Real caplet_rate(Real effective_cap) const;
    [[nodiscard]] virtual Real floorlet_rate(Real effective_floor) const;
    // The Settings whose evaluation date the structures the pricer reads move
    // on; none when they sit on fixed reference dates.
    [[nodiscard]] virtual std::shared_ptr<Settings> pricing_settings() const { return nullptr; }

    // The borrow state of the pricer: coupons hold it exclusively around
    // initialize and shared around the queries, so that a pricer re-entered
    // while it initializes is caught as a fault.
    [[nodiscard]] const BorrowFlag& borrow_flag() const noexcept { return flag_; }

protected:
    YoYInflationCouponPricer();
    // Registered with what the pricer reads; passes every notification on to
    // the coupons.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }

private:
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    BorrowFlag flag_;
};

// What both pricers capture of a coupon. A captured item is absent until
// captured, else a value or the error reading it gave (FixingResult serves
// for the discount factor too).
struct YoYInflationCouponCapture {
    std::optional<FixingResult> fixing;
    std::optional<FixingResult> discount;
    Real gearing = 0.0;
    Real spread = 0.0;
    Real accrual_period = 0.0;

    // Gearing, spread, accrual period and the observed rate; then, unless
    // `nominal_curve` is empty, the discount factor to the payment date: 1.0
    // on or before the curve's reference date, else the curve's discount
    // without extrapolation.
    void capture(const YoYInflationCoupon& coupon, const Handle<YieldTermStructure>& nominal_curve);
    // "pricer not initialized: no coupon captured" before capture; the
    // captured fixing error; else gearing × fixing + spread.
    [[nodiscard]] Real swaplet_rate() const;
    // "no nominal term structure provided" without a discount; then the
    // swaplet rate's error, the discount's error; else accrual period ×
    // swaplet rate × discount.
    [[nodiscard]] Real swaplet_price() const;
};

// The plain pricer: swaplet rates only, with no nominal curve, so its
// swaplet_price always fails with "no nominal term structure provided".
class SwapletYoYInflationCouponPricer final : public YoYInflationCouponPricer {
    struct Key {
        explicit Key() = default;
    };

public:
    [[nodiscard]] static std::shared_ptr<SwapletYoYInflationCouponPricer> make();
    explicit SwapletYoYInflationCouponPricer(Key) {}

    void initialize(const YoYInflationCoupon& coupon) override;
    [[nodiscard]] Real swaplet_rate() const override { return capture_.swaplet_rate(); }
    [[nodiscard]] Real swaplet_price() const override { return capture_.swaplet_price(); }

    [[nodiscard]] const YoYInflationCouponCapture& capture() const noexcept { return capture_; }
    // Always empty: the pricer takes no curve.
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept { return nominal_; }

private:
    YoYInflationCouponCapture capture_;
    Handle<YieldTermStructure> nominal_;
};

}  // namespace orvane
