// CreditDefaultSwap: protection against the default of a reference entity.
// The protection buyer pays a running spread on the premium leg (fixed-rate
// coupons), possibly an upfront, and is rebated the coupon accrued before
// the trade; the seller pays the claim (by default notional × (1 − recovery))
// when a default happens between the protection start and the end of the
// last premium period. Valued lazily through a CDS engine, which reads the
// contract from CdsArguments and writes CdsResults.
//
// ProtectionSide, CdsTerms, CdsArguments and CdsResults are shared by every
// CDS engine and by the CDS bootstrap helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/claim.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YieldTermStructure;

// Which leg a party holds: the buyer pays the premium and receives the
// claim, the seller the reverse.
enum class ProtectionSide : std::uint8_t {
    Buyer = 0,
    Seller = 1,
};

// The engine a contract is valued with where the caller picks a model: the
// mid-point engine or the ISDA engine.
enum class PricingModel : std::uint8_t {
    Midpoint = 0,
    Isda = 1,
};

// The optional terms of a contract; the defaults are those of a standard
// contract without trade details.
struct CdsTerms {
    // First date a default triggers the contract; none: the schedule's first date.
    std::optional<Date> protection_start;
    // Settlement date of the upfront and of the accrual rebate; none: the
    // trade date advanced by cash_settlement_days business days.
    std::optional<Date> upfront_date;
    // None: the protection start under the CDS and CDS2015 rules, the day
    // before under every other rule.
    std::optional<Date> trade_date;
    // None: a FaceValueClaim.
    std::shared_ptr<const Claim> claim;
    // Day counter of the final premium period.
    std::optional<DayCounter> last_period_day_counter;
    // Business days from the trade date to the upfront date.
    std::int32_t cash_settlement_days = 3;
    // The accrued premium is paid on default.
    bool settles_accrual = true;
    // Protection (and accrual) is paid at the default date, not at the end
    // of the period.
    bool pays_at_default_time = true;
    // The seller rebates the coupon accrued before the trade.
    bool rebates_accrual = true;
};

// What a CDS engine reads. Empty until the contract fills it.
class CdsArguments final : public Arguments {
public:
    std::optional<ProtectionSide> side;
    std::optional<Real> notional;
    // A fraction of the notional; none for a contract without an upfront.
    std::optional<Real> upfront;
    std::optional<Real> spread;
    // The premium leg: the contract's own flows, shared.
    Leg leg;
    std::optional<Date> protection_start;
    // The buyer owes no coupon paid by the day after the trade but the last,
    // as the accrual rebate has it; none: every coupon is owed.
    std::optional<Date> trade_date;
    std::optional<Date> maturity;
    std::shared_ptr<const SimpleCashFlow> upfront_payment;
    std::shared_ptr<const SimpleCashFlow> accrual_rebate;
    std::shared_ptr<const Claim> claim;
    bool settles_accrual = false;
    bool pays_at_default_time = false;

    // In this order: "side not set", "notional not set", "null notional
    // set", "spread not set", "coupons not set" (empty leg), "upfront
    // payment not set", "claim not set", "protection start date not set",
    // "maturity date not set".
    void validate() const override;
};

// What a CDS engine writes: the valuation (npv is the contract's value to
// its side) and eight figures, each left empty when the engine cannot give it.
class CdsResults final : public InstrumentResults {
public:
    std::optional<Real> fair_spread;
    // As a fraction of the notional.
    std::optional<Real> fair_upfront;
    // Premium-leg value of one basis point of running spread.
    std::optional<Real> coupon_leg_bps;
    std::optional<Real> coupon_leg_npv;
    std::optional<Real> default_leg_npv;
    // Upfront value of one basis point of upfront.
    std::optional<Real> upfront_bps;
    std::optional<Real> upfront_npv;
    std::optional<Real> accrual_rebate_npv;

    // Clears the valuation and the eight figures.
    void reset() override;
    // The valuation part, then each figure given: "non-finite {}: {}" with
    // the figure's name as its accessor reports it ("fair spread", ...,
    // "accrual-rebate NPV").
    void require_finite() const override;
};

class CreditDefaultSwap final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // Standard terms (CdsTerms defaults) apart from the two flags, no upfront.
    [[nodiscard]] static std::shared_ptr<CreditDefaultSwap> make(ProtectionSide side, Real notional, Real spread,
                                                                 const Schedule& schedule,
                                                                 BusinessDayConvention payment_convention,
                                                                 const DayCounter& day_counter, bool settles_accrual,
                                                                 bool pays_at_default_time,
                                                                 std::shared_ptr<Settings> settings);
    // The given terms, no upfront.
    [[nodiscard]] static std::shared_ptr<CreditDefaultSwap> with_terms(ProtectionSide side, Real notional,
                                                                       Real spread, const Schedule& schedule,
                                                                       BusinessDayConvention payment_convention,
                                                                       const DayCounter& day_counter,
                                                                       const CdsTerms& terms,
                                                                       std::shared_ptr<Settings> settings);
    // The full constructor. The premium leg pays `spread` (simple, annual,
    // on `day_counter`) on the notional over the schedule, payments rolled by
    // `payment_convention` on the schedule's calendar. Fails with
    // "CreditDefaultSwap needs a non-empty schedule.", "protection can not
    // start after accrual" (a protection start after the first schedule date,
    // allowed only under the CDS and CDS2015 rules), the leg builder's
    // errors, "The cash settlement date must not be before the protection
    // start date.", "null amount SimpleCashFlow" and "premium leg flow #{}
    // is not a coupon"; nothing is built then. The contract observes the
    // evaluation date of `settings`.
    [[nodiscard]] static std::shared_ptr<CreditDefaultSwap> build(ProtectionSide side, std::optional<Real> upfront,
                                                                  const Schedule& schedule,
                                                                  BusinessDayConvention payment_convention,
                                                                  const DayCounter& day_counter,
                                                                  const CdsTerms& terms, Real notional, Real spread,
                                                                  std::shared_ptr<Settings> settings);

    CreditDefaultSwap(Key, ProtectionSide side, Real notional, Real spread, std::optional<Real> upfront, Leg leg,
                      std::shared_ptr<const SimpleCashFlow> upfront_payment,
                      std::shared_ptr<const SimpleCashFlow> accrual_rebate, std::shared_ptr<const Claim> claim,
                      Date protection_start, Date trade_date, Date maturity, std::int32_t cash_settlement_days,
                      bool settles_accrual, bool pays_at_default_time, std::shared_ptr<Settings> settings);

    // ---- valuation figures: calculate, then the figure ----
    // "fair spread not available" when the engine gave none.
    [[nodiscard]] Real fair_spread() const;
    // "fair upfront not available".
    [[nodiscard]] Real fair_upfront() const;
    // "coupon-leg BPS not available".
    [[nodiscard]] Real coupon_leg_bps() const;
    // "coupon-leg NPV not available".
    [[nodiscard]] Real coupon_leg_npv() const;
    // "default-leg NPV not available".
    [[nodiscard]] Real default_leg_npv() const;
    // "upfront BPS not available".
    [[nodiscard]] Real upfront_bps() const;
    // "upfront NPV not available".
    [[nodiscard]] Real upfront_npv() const;
    // "accrual-rebate NPV not available".
    [[nodiscard]] Real accrual_rebate_npv() const;

    // The accrual end of the last premium coupon; fails with "protection end
    // date requires a non-empty premium leg" or "protection end date requires
    // a final premium coupon".
    [[nodiscard]] Date protection_end_date() const;

    // The flat hazard rate at which the contract, valued by the engine of
    // `model` on `discount` with `recovery_rate`, is worth `target_npv`.
    // First fails with "CDS and discount curve must share settings" when
    // `discount` follows another Settings than the contract. The
    // trial curve is a FlatHazardRate on `day_counter` referenced on the
    // evaluation date itself (it follows the contract's settings); the ISDA
    // trial engine uses Taylor, HalfDayBias and Piecewise. Brent after
    // bracketing by steps from spread / (1 - recovery) x 365/360, never
    // below a zero hazard rate, at most 100 evaluations to `accuracy`. A
    // valuation that fails after the ones before it all fell on one side of
    // the target sends the search back into the gap between the last rate
    // valued and the failing one, halving it towards the edge of the rates
    // that value (at most 100 more evaluations); the first NPV across the
    // target gives Brent its bracket (at most 100 evaluations again). When
    // the gap closes to `accuracy` without one, the search ends with
    // "target NPV {} not reached: the search valued hazard rates from {} (NPV
    // {}) to {} (NPV {}), and the valuation fails at hazard rate {}", followed
    // by ": {the engine's message}" when the engine raised one there. A
    // valuation the engine refuses otherwise ends it with "valuation at
    // hazard rate {} failed: {the engine's message}", one without an NPV or
    // with a non-finite one with "function value must be finite, got f({}) =
    // {}"; the engine's argument checks and the solver's other errors are
    // reported unchanged. The contract, its engine and its results are left
    // alone.
    [[nodiscard]] Real implied_hazard_rate(const Handle<YieldTermStructure>& discount, const DayCounter& day_counter,
                                           PricingModel model, Real target_npv, Real recovery_rate,
                                           Real accuracy) const;

    // ---- contract terms ----
    [[nodiscard]] ProtectionSide side() const noexcept { return side_; }
    [[nodiscard]] Real notional() const noexcept { return notional_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }
    [[nodiscard]] std::optional<Real> upfront() const noexcept { return upfront_; }
    // The premium leg.
    [[nodiscard]] const Leg& leg() const noexcept { return leg_; }
    // Always present; amount 0 without an upfront.
    [[nodiscard]] const std::shared_ptr<const SimpleCashFlow>& upfront_payment() const noexcept {
        return upfront_payment_;
    }
    // Present when the contract rebates accrual.
    [[nodiscard]] const std::shared_ptr<const SimpleCashFlow>& accrual_rebate() const noexcept {
        return accrual_rebate_;
    }
    [[nodiscard]] const std::shared_ptr<const Claim>& claim() const noexcept { return claim_; }
    [[nodiscard]] Date protection_start() const noexcept { return protection_start_; }
    [[nodiscard]] Date trade_date() const noexcept { return trade_date_; }
    // The schedule's last date, unadjusted.
    [[nodiscard]] Date maturity() const noexcept { return maturity_; }
    [[nodiscard]] std::int32_t cash_settlement_days() const noexcept { return cash_settlement_days_; }
    [[nodiscard]] bool settles_accrual() const noexcept { return settles_accrual_; }
    [[nodiscard]] bool pays_at_default_time() const noexcept { return pays_at_default_time_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

protected:
    // Every premium flow has occurred at the evaluation date (read from the
    // last flow back); fails without an evaluation date.
    [[nodiscard]] bool is_expired() const override;
    // Value 0 and every figure 0.
    void setup_expired() const override;
    // "wrong argument type" unless the record is exactly CdsArguments.
    void setup_arguments(Arguments& arguments) const override;
    // "wrong result type" unless the record is exactly CdsResults.
    void fetch_results(const Results& results) const override;

private:
    ProtectionSide side_;
    Real notional_;
    Real spread_;
    std::optional<Real> upfront_;
    Leg leg_;
    std::shared_ptr<const SimpleCashFlow> upfront_payment_;
    std::shared_ptr<const SimpleCashFlow> accrual_rebate_;
    std::shared_ptr<const Claim> claim_;
    Date protection_start_;
    Date trade_date_;
    Date maturity_;
    std::int32_t cash_settlement_days_;
    bool settles_accrual_;
    bool pays_at_default_time_;
    std::shared_ptr<Settings> settings_;

    mutable std::optional<Real> fair_spread_;
    mutable std::optional<Real> fair_upfront_;
    mutable std::optional<Real> coupon_leg_bps_;
    mutable std::optional<Real> coupon_leg_npv_;
    mutable std::optional<Real> default_leg_npv_;
    mutable std::optional<Real> upfront_bps_;
    mutable std::optional<Real> upfront_npv_;
    mutable std::optional<Real> accrual_rebate_npv_;
};

}  // namespace orvane
