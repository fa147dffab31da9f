// IsdaCdsEngine: values a credit default swap under the ISDA standard CDS
// model. Forward rates and hazard rates are taken piecewise constant between
// the pillars of the discount and credit curves, so both legs integrate in
// closed form between consecutive nodes of their union (isda_node_grid).
// The model fixes the shape of its inputs: both curves count Actual/365
// (Fixed) and start today, protection and accrual are paid at default, the
// claim is the face value; anything else is refused at pricing time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/patterns/handle.hpp"
#include "core/pricingengines/credit/cds_engine_base.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// Taylor: a fourth-order expansion replaces the closed form when the
// interval's exponent is small; NoFix: the denominators get 1e-50 added.
enum class NumericalFix : std::uint8_t { NoFix = 0, Taylor = 1 };
// HalfDayBias: accrual on default starts half a day earlier.
enum class AccrualBias : std::uint8_t { HalfDayBias = 0, NoBias = 1 };
// Piecewise: curve pillars inside a coupon period become integration nodes
// of its accrual on default; Flat: only the period's ends.
enum class ForwardsInCouponPeriod : std::uint8_t { Flat = 0, Piecewise = 1 };

// Succeeds when `day_counter` is Actual/365 (Fixed); fails with "{label}
// term structure day counter (none) should be Act/365(Fixed)" without one,
// "{label} term structure day counter ({name}) should be Act/365(Fixed)"
// for another one.
void require_act_365_fixed(std::string_view label, const std::optional<DayCounter>& day_counter);

class IsdaCdsEngine final : public CdsEngineBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Never fails; the options take their defaults (Taylor, HalfDayBias,
    // Piecewise) and may be set afterwards. `include_settlement_date_flows`
    // overrides the settings' rule for flows dated today.
    [[nodiscard]] static std::shared_ptr<IsdaCdsEngine> make(Handle<DefaultProbabilityTermStructure> probability,
                                                             Handle<YieldTermStructure> discount,
                                                             std::optional<bool> include_settlement_date_flows,
                                                             std::shared_ptr<Settings> settings, Real recovery_rate);

    IsdaCdsEngine(Key, Handle<DefaultProbabilityTermStructure> probability, Handle<YieldTermStructure> discount,
                  std::optional<bool> include_settlement_date_flows, std::shared_ptr<Settings> settings,
                  Real recovery_rate);

    // Plain fields: changing one notifies nobody.
    [[nodiscard]] NumericalFix numerical_fix() const noexcept { return numerical_fix_; }
    [[nodiscard]] AccrualBias accrual_bias() const noexcept { return accrual_bias_; }
    [[nodiscard]] ForwardsInCouponPeriod forwards_in_coupon_period() const noexcept {
        return forwards_in_coupon_period_;
    }
    void set_numerical_fix(NumericalFix value) noexcept { numerical_fix_ = value; }
    void set_accrual_bias(AccrualBias value) noexcept { accrual_bias_ = value; }
    void set_forwards_in_coupon_period(ForwardsInCouponPeriod value) noexcept { forwards_in_coupon_period_ = value; }

    // Checks, in order: the handles ("no discount term structure set", "no
    // probability term structure set"), both day counters (label "yield"
    // first), "no evaluation date set: the ISDA CDS engine needs today's
    // date", both reference dates against today, the contract's shape
    // ("ISDA engine not compatible with non accrual paying CDS", "... with
    // end period payment", "claim not set", "... with non face value claim",
    // "maturity or protection start date not set"), the node grid, then
    // "side, notional or spread not set", "upfront payment not set" and, per
    // premium flow, "premium leg flow #{} is not a coupon" and the coupon's
    // day counter. Protection runs from the later of the protection start
    // and tomorrow to the maturity; nothing is written before every check
    // has passed.
    void calculate() override;

private:
    NumericalFix numerical_fix_ = NumericalFix::Taylor;
    AccrualBias accrual_bias_ = AccrualBias::HalfDayBias;
    ForwardsInCouponPeriod forwards_in_coupon_period_ = ForwardsInCouponPeriod::Piecewise;
};

}  // namespace orvane
