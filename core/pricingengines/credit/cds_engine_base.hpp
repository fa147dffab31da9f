// CdsEngineBase: what every credit-default-swap engine shares: the credit
// and discount curve handles it observes, the Settings it takes today's date
// from, the recovery rate and the include override for flows on the
// reference date; the argument checks, the event rule applied to the
// upfront, rebate and premium flows, and the final step that turns the
// engine's unsigned legs into the signed results of the contract's side.
// The engines differ only in how they value the two legs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/coupon.hpp"
#include "core/instruments/credit_default_swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The legs of a valuation as seen by the protection seller (premium, upfront
// and rebate received) and the buyer (protection received): all before the
// side's signs are applied.
struct CdsLegValues {
    // Premium coupons and accrual paid on default.
    Real coupon_leg = 0.0;
    // Protection payments.
    Real default_leg = 0.0;
    // The upfront's value; 0 when it has been paid.
    Real upfront_npv = 0.0;
    // The discount factor of the upfront date; 0 when the upfront has been paid.
    Real upfront_discount = 0.0;
    // The accrual rebate's value; 0 without one or when it has been paid.
    Real accrual_rebate_npv = 0.0;
};

// Signs and results: for a buyer the coupon leg and the upfront are paid
// (negated), for a seller the default leg and the rebate. Writes
// npv = ((coupon + default) + upfront) + rebate, summed in that order, the
// leg values, fair_spread (when the coupon leg is not 0), fair_upfront (when
// `fair_upfront_defined`: each engine has its own test on the upfront
// discount), coupon_leg_bps (when the spread is not 0) and upfront_bps (when
// the contract has a non-zero upfront). Touches nothing else in `results`.
void set_cds_results(const CdsArguments& arguments, CdsLegValues legs, bool fair_upfront_defined,
                     CdsResults& results);

class CdsEngineBase : public GenericEngine<CdsArguments, CdsResults> {
public:
    [[nodiscard]] const Handle<DefaultProbabilityTermStructure>& probability() const noexcept { return probability_; }
    [[nodiscard]] const Handle<YieldTermStructure>& discount() const noexcept { return discount_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] Real recovery_rate() const noexcept { return recovery_rate_; }
    [[nodiscard]] std::optional<bool> include_settlement_date_flows() const noexcept {
        return include_settlement_date_flows_;
    }

protected:
    // Fails with "engine and probability curve must share settings", then
    // "engine and discount curve must share settings", when a linked curve
    // follows another Settings object than `settings` (then nothing
    // registers); otherwise registers the engine's forwarder with both
    // handles, so that a relink or a curve change reaches every contract
    // priced on the engine.
    CdsEngineBase(Handle<DefaultProbabilityTermStructure> probability, Handle<YieldTermStructure> discount,
                  std::optional<bool> include_settlement_date_flows, std::shared_ptr<Settings> settings,
                  Real recovery_rate);

    // The linked curves: "no discount term structure set", then "no
    // probability term structure set".
    [[nodiscard]] std::shared_ptr<YieldTermStructure> discount_curve() const;
    [[nodiscard]] std::shared_ptr<DefaultProbabilityTermStructure> probability_curve() const;

    // Argument checks: "side, notional or spread not set", "claim not set",
    // "protection start date not set", "upfront payment not set".
    static void require_side_notional_spread(const CdsArguments& arguments);
    // The engine's own recovery rate lies in [0, 1].
    void require_recovery_rate() const;
    static void require_claim(const CdsArguments& arguments);
    static void require_protection_start(const CdsArguments& arguments);
    static void require_upfront_payment(const CdsArguments& arguments);

    // Whether `flow` is still to be paid at `reference_date`: the event rule
    // with the engine's include override (include_todays_cash_flows of the
    // settings ruling on today's date, include_reference_date_events when
    // neither is set).
    [[nodiscard]] bool is_live(const CashFlow& flow, Date reference_date) const;
    // The discount factor of a flow still to be paid at `reference_date`;
    // none for a flow that has been paid.
    [[nodiscard]] std::optional<Real> live_discount(const CashFlow& flow, const YieldTermStructure& curve,
                                                    Date reference_date) const;
    // The premium flow at `position` (from 1) as a coupon; fails with
    // "premium leg flow #{} is not a coupon".
    [[nodiscard]] static const Coupon& premium_coupon(const CashFlow& flow, std::size_t position);

private:
    Handle<DefaultProbabilityTermStructure> probability_;
    Handle<YieldTermStructure> discount_;
    std::shared_ptr<Settings> settings_;
    Real recovery_rate_;
    std::optional<bool> include_settlement_date_flows_;
};

}  // namespace orvane
