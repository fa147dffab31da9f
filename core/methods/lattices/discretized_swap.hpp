// DiscretizedSwap: a fixed-versus-floating swap on a short-rate lattice. Each
// coupon is added to the values at its reset time as the lattice rolls back:
// a fixed coupon as its amount times the discount bond to its payment, a
// floating coupon as the nominal less that bond plus its discounted spread.
// Coupons reset before the reference date but paid after it are added at
// their payment time with their known amounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/methods/lattices/discretized_asset.hpp"
#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// When a coupon is added at its reset time: in the pre-adjustment, or in the
// post-adjustment (after an exercise decision at that time).
enum class CouponAdjustment : std::uint8_t {
    Pre = 0,
    Post = 1,
};

class DiscretizedSwap final : public DiscretizedAsset {
public:
    // Every coupon added in the pre-adjustment.
    DiscretizedSwap(const FixedVsFloatingSwapArguments& arguments, Date reference_date,
                    const DayCounter& day_counter, const Settings& settings);
    // One timing per fixed and per floating coupon; fails, in this order, with
    // "The fixed coupon adjustments must have the same size as the number of
    // fixed coupons.", "The floating coupon adjustments must have the same
    // size as the number of floating coupons." and "the swap type is not set
    // on the arguments". Times are day-counter year fractions from the
    // reference date; the settings' include-today's-cash-flows flag decides
    // whether a coupon paying on the reference date is still to be paid.
    DiscretizedSwap(const FixedVsFloatingSwapArguments& arguments, Date reference_date,
                    const DayCounter& day_counter, std::vector<CouponAdjustment> fixed_adjustments,
                    std::vector<CouponAdjustment> floating_adjustments, const Settings& settings);
    [[nodiscard]] static std::shared_ptr<DiscretizedSwap> with_adjustments(
        const FixedVsFloatingSwapArguments& arguments, Date reference_date, const DayCounter& day_counter,
        std::vector<CouponAdjustment> fixed_adjustments, std::vector<CouponAdjustment> floating_adjustments,
        const Settings& settings);

    // Zeros, then the adjustments due at the initialization time.
    void reset(std::size_t size) override;
    // The non-negative fixed reset, fixed pay, floating reset and floating pay
    // times, in that order, unsorted, duplicates kept.
    [[nodiscard]] std::vector<Real> mandatory_times() const override;

    // Adds fixed coupon i at the current time (amount times the discount bond
    // to its payment; paid by a payer swap).
    void add_fixed_coupon(std::size_t i);
    // Adds floating coupon i at the current time; "non-constant nominals are
    // not supported yet" for a swap without a single nominal.
    void add_floating_coupon(std::size_t i);

    [[nodiscard]] SwapType swap_type() const noexcept { return swap_type_; }
    [[nodiscard]] const std::vector<Real>& fixed_reset_times() const noexcept { return fixed_reset_times_; }
    [[nodiscard]] const std::vector<Real>& fixed_pay_times() const noexcept { return fixed_pay_times_; }
    [[nodiscard]] const std::vector<Real>& floating_reset_times() const noexcept { return floating_reset_times_; }
    [[nodiscard]] const std::vector<Real>& floating_pay_times() const noexcept { return floating_pay_times_; }
    [[nodiscard]] const std::vector<CouponAdjustment>& fixed_adjustments() const noexcept { return fixed_adjustments_; }
    [[nodiscard]] const std::vector<CouponAdjustment>& floating_adjustments() const noexcept {
        return floating_adjustments_;
    }

protected:
    void pre_adjust_values_impl() override;
    void post_adjust_values_impl() override;

private:
    // The discount bond paying at `pay_time`, rolled back to the current time.
    const std::vector<Real>& bond_values(Real pay_time);

    SwapType swap_type_ = SwapType::Payer;
    std::optional<Real> nominal_;
    std::vector<Real> fixed_coupons_;
    std::vector<Real> floating_accrual_times_;
    std::vector<Real> floating_spreads_;
    std::vector<Real> floating_coupons_;
    std::vector<Real> fixed_reset_times_;
    std::vector<Real> fixed_pay_times_;
    std::vector<CouponAdjustment> fixed_adjustments_;
    std::vector<bool> fixed_reset_in_past_;
    std::vector<Real> floating_reset_times_;
    std::vector<Real> floating_pay_times_;
    std::vector<CouponAdjustment> floating_adjustments_;
    std::vector<bool> floating_reset_in_past_;
    // reused by every coupon: its buffers are allocated once
    DiscretizedDiscountBond bond_;
};

}  // namespace orvane
