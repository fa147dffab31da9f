// SimpleCashFlow: a fixed amount paid on a date. Redemption and
// AmortizingPayment behave identically; they are distinct types so that a
// bond can tell its final redemption and its notional repayments from other
// flows (none of the three derives from another).
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/patterns/observer.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

namespace cashflow_detail {

// The shared body: a notifier nothing triggers, the amount and the date.
class FixedAmountFlow : public CashFlow {
public:
    [[nodiscard]] const Observable& observable() const override { return notifier_; }
    [[nodiscard]] Date date() const override { return date_; }
    [[nodiscard]] Real amount() const override { return amount_; }
    [[nodiscard]] std::optional<Date> ex_coupon_date() const override { return std::nullopt; }
    [[nodiscard]] const Coupon* as_coupon() const override { return nullptr; }

protected:
    // Fails with "null date SimpleCashFlow", then with "null amount
    // SimpleCashFlow" for the null real.
    FixedAmountFlow(Date date, Real amount);

private:
    Observable notifier_;
    Real amount_;
    Date date_;
};

}  // namespace cashflow_detail

class SimpleCashFlow final : public cashflow_detail::FixedAmountFlow {
public:
    SimpleCashFlow(Date date, Real amount) : FixedAmountFlow(date, amount) {}
    [[nodiscard]] static std::shared_ptr<SimpleCashFlow> make(Date date, Real amount);
};

class Redemption final : public cashflow_detail::FixedAmountFlow {
public:
    Redemption(Date date, Real amount) : FixedAmountFlow(date, amount) {}
    [[nodiscard]] static std::shared_ptr<Redemption> make(Date date, Real amount);
};

class AmortizingPayment final : public cashflow_detail::FixedAmountFlow {
public:
    AmortizingPayment(Date date, Real amount) : FixedAmountFlow(date, amount) {}
    [[nodiscard]] static std::shared_ptr<AmortizingPayment> make(Date date, Real amount);
};

}  // namespace orvane
