// FloatingRateCouponPricer: the interface through which a floating coupon
// obtains its rate. A pricer holds the state of the last coupon it was
// initialized with, and every coupon re-initializes it before asking, so one
// pricer may serve many coupons.
//
// FixingResult carries an index fixing that is either a value or the error
// met while reading it: coupons hand fixings to pricers as values, and the
// pricer decides which of its own checks comes before the fixing's error.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "core/error.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/types.hpp"

namespace orvane {

class FloatingRateCoupon;

class FixingResult {
public:
    FixingResult(Real value) noexcept : value_(value) {}  // NOLINT: implicit by design
    FixingResult(CoreError error) : error_(std::move(error)) {}  // NOLINT: implicit by design

    // Runs `read`, keeping a CoreError it throws as the result.
    template <class F>
    [[nodiscard]] static FixingResult capture(F&& read) {
        try {
            return FixingResult(static_cast<Real>(read()));
        } catch (const CoreError& e) {
            return FixingResult(e);
        }
    }

    [[nodiscard]] bool has_value() const noexcept { return !error_.has_value(); }
    // The value, or the stored error thrown unchanged (same message and location).
    [[nodiscard]] Real value() const {
        if (error_) throw *error_;
        return value_;
    }
    [[nodiscard]] const std::optional<CoreError>& error() const noexcept { return error_; }

private:
    Real value_ = 0.0;
    std::optional<CoreError> error_;
};

class FloatingRateCouponPricer : public AsObservable {
public:
    FloatingRateCouponPricer(const FloatingRateCouponPricer&) = delete;
    FloatingRateCouponPricer& operator=(const FloatingRateCouponPricer&) = delete;

    // The pricer's notifier: coupons register here, so that a change of the
    // pricer (a new volatility, say) reaches them.
    [[nodiscard]] const Observable& observable() const final { return *observable_; }

    // Captures what the pricer needs from the coupon; never fails.
    virtual void initialize(const FloatingRateCoupon& coupon) = 0;
    // The coupon rate from what initialize captured.
    [[nodiscard]] virtual Real swaplet_rate() const = 0;
    // The coupon rate for an index fixing supplied by the coupon.
    [[nodiscard]] virtual Real swaplet_rate_for(const FixingResult& fixing) const = 0;
    [[nodiscard]] virtual Real caplet_rate(const FixingResult& fixing, Real effective_cap) const = 0;
    [[nodiscard]] virtual Real floorlet_rate(const FixingResult& fixing, Real effective_floor) const = 0;

    // The borrow state of the pricer: coupons hold it exclusively around
    // initialize and shared around the other operations, so that a pricer
    // re-entered from its own observers is caught as a fault.
    [[nodiscard]] const BorrowFlag& borrow_flag() const noexcept { return flag_; }

protected:
    FloatingRateCouponPricer() {
        auto [observable, forwarder] = ResetThenNotify::forwarder();
        observable_ = std::move(observable);
        forwarder_ = std::move(forwarder);
    }
    // Registered with what the pricer reads (its volatility, say); passes
    // every notification on to the coupons.
    [[nodiscard]] const ResetThenNotify::CellPtr& forwarder() const noexcept { return forwarder_; }
    [[nodiscard]] const std::shared_ptr<const Observable>& notifier() const noexcept { return observable_; }

private:
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    BorrowFlag flag_;
};

}  // namespace orvane
