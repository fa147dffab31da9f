// MidPointCdsEngine: values a credit default swap period by period. Each
// live premium coupon is weighted by the survival probability to its payment
// date; a default inside the period is placed at its mid-point, where it
// triggers the claim and, when the contract settles accrual, the premium
// accrued so far. Periods already running start their default window today.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/pricingengines/credit/cds_engine_base.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class MidPointCdsEngine final : public CdsEngineBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Never fails. `include_settlement_date_flows` overrides the settings'
    // rule for flows dated on the discount curve's reference date.
    [[nodiscard]] static std::shared_ptr<MidPointCdsEngine> make(Handle<DefaultProbabilityTermStructure> probability,
                                                                 Handle<YieldTermStructure> discount,
                                                                 std::optional<bool> include_settlement_date_flows,
                                                                 std::shared_ptr<Settings> settings,
                                                                 Real recovery_rate);

    MidPointCdsEngine(Key, Handle<DefaultProbabilityTermStructure> probability, Handle<YieldTermStructure> discount,
                      std::optional<bool> include_settlement_date_flows, std::shared_ptr<Settings> settings,
                      Real recovery_rate);

    // Flows are valued at the discount curve's reference date (the
    // settlement date). Fails, before writing anything, with "no discount
    // term structure set", "no probability term structure set", "no
    // evaluation date set: the mid-point CDS engine needs today's date", the
    // argument checks of CdsEngineBase, "premium leg flow #{} is not a
    // coupon" and the curves' and coupons' errors.
    void calculate() override;
};

}  // namespace orvane
