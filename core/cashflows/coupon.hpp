// Coupon: a cash flow that accrues interest on a nominal over an accrual
// period. CouponBase is the accrual record every coupon holds (or reaches
// through the coupon it wraps); the accrual arithmetic below is written once
// over coupon_base() and day_counter().
#pragma once

#include <cstdint>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// Immutable once built. The reference period defaults to the accrual period.
struct CouponBase {
    // A null reference date counts as none given; a null ex-coupon date as
    // no ex-coupon period.
    CouponBase(Date payment_date, Real nominal, Date accrual_start_date, Date accrual_end_date,
               std::optional<Date> ref_period_start = std::nullopt,
               std::optional<Date> ref_period_end = std::nullopt,
               std::optional<Date> ex_coupon_date = std::nullopt);

    std::optional<Date> ex_coupon_date;
    Real nominal;
    Date payment_date;
    Date accrual_start_date;
    Date accrual_end_date;
    Date ref_period_start;
    Date ref_period_end;
};

class Coupon : public CashFlow {
public:
    // ---- supplied by each coupon type (amount() comes from CashFlow) ----
    [[nodiscard]] virtual const CouponBase& coupon_base() const = 0;
    [[nodiscard]] virtual Real rate() const = 0;
    [[nodiscard]] virtual DayCounter day_counter() const = 0;
    [[nodiscard]] virtual Real accrued_amount(Date d) const = 0;

    // ---- the flow seen as a cash flow ----
    // The payment date.
    [[nodiscard]] Date date() const override { return coupon_base().payment_date; }
    [[nodiscard]] std::optional<Date> ex_coupon_date() const override { return coupon_base().ex_coupon_date; }
    [[nodiscard]] const Coupon* as_coupon() const override { return this; }

    // ---- defaults over the accrual record ----
    [[nodiscard]] virtual Real nominal() const { return coupon_base().nominal; }
    [[nodiscard]] virtual Date accrual_start_date() const { return coupon_base().accrual_start_date; }
    [[nodiscard]] virtual Date accrual_end_date() const { return coupon_base().accrual_end_date; }
    [[nodiscard]] virtual Date reference_period_start() const { return coupon_base().ref_period_start; }
    [[nodiscard]] virtual Date reference_period_end() const { return coupon_base().ref_period_end; }
    // Year fraction of the accrual period, with the reference period.
    [[nodiscard]] virtual Real accrual_period() const;
    [[nodiscard]] virtual std::int32_t accrual_days() const;
    // Whether the coupon has an ex-coupon date and d is on or after it.
    [[nodiscard]] virtual bool trades_ex_coupon_on(Date d) const;
    // 0 on or before the accrual start and after the payment date; trading
    // ex-coupon, minus the fraction from d to the accrual end (0 once past
    // it); otherwise the fraction from the accrual start to d, capped at the
    // accrual end.
    [[nodiscard]] virtual Real accrued_period(Date d) const;
    // As accrued_period, in days, ignoring the ex-coupon date.
    [[nodiscard]] virtual std::int32_t accrued_days(Date d) const;

protected:
    Coupon() = default;
    // Whether d lies in (accrual start, payment date], where interest is due.
    [[nodiscard]] bool accrues_on(Date d) const;
};

}  // namespace orvane
