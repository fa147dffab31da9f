// Swap: any number of legs, each paid (multiplier −1) or received (+1),
// valued by an engine over SwapArguments and SwapResults (the discounting
// swap engine values each leg on one curve). The fixed-versus-floating,
// overnight-indexed, BMA and inflation swaps derive from it and reuse its
// expiry test, argument set-up, result fetch and expired state.
//
// The swap observes its Settings object (evaluation date) and every cash
// flow of every leg. The number of legs never changes after construction.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/cash_flow.hpp"
#include "core/instruments/instrument.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

// The legs (sharing the swap's cash flows) and their multipliers.
class SwapArguments : public Arguments {
public:
    std::vector<Leg> legs;
    std::vector<Real> payer;

    // "number of legs and multipliers differ".
    void validate() const override;
};

// The per-leg lists hold one entry per leg after a calculation and are empty
// after a reset; in the two discount lists NULL_REAL marks an entry without
// a value.
class SwapResults : public InstrumentResults {
public:
    std::optional<Real> npv_date_discount;
    std::vector<Real> leg_npv;
    std::vector<Real> leg_bps;
    std::vector<Real> start_discounts;
    std::vector<Real> end_discounts;

    // Clears the valuation part, the npv-date discount and the four lists
    // (which keep their capacity).
    void reset() override;
    // The valuation part, then "non-finite NPV-date discount: {}" and, per
    // leg, "non-finite leg #{} {}: {}" (NPV, BPS, start discount, end
    // discount); a null entry passes.
    void require_finite() const override;
};

class Swap : public Instrument {
public:
    // One flag per leg, true for a paid leg: "size mismatch between payer
    // ({}) and legs ({})" (flag count, then leg count) otherwise.
    Swap(std::vector<Leg> legs, const std::vector<bool>& payer, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<Swap> make(std::vector<Leg> legs, const std::vector<bool>& payer,
                                                     std::shared_ptr<Settings> settings);
    // The first leg paid, the second received.
    [[nodiscard]] static std::shared_ptr<Swap> two_leg(Leg first, Leg second, std::shared_ptr<Settings> settings);

    // Per-leg values after calculating: "leg #{i} doesn't exist!" (i counted
    // from 0, checked before calculating); "result not available" when the
    // engine gave no value for the leg.
    [[nodiscard]] Real leg_npv(std::size_t i) const;
    [[nodiscard]] Real leg_bps(std::size_t i) const;
    [[nodiscard]] Real start_discounts(std::size_t i) const;
    [[nodiscard]] Real end_discounts(std::size_t i) const;
    // The discount factor at the valuation date: "result not available" when absent.
    [[nodiscard]] Real npv_date_discount() const;

    // The latest end date over all legs, without calculating: "no legs
    // given"; "empty leg" for a leg without flows.
    [[nodiscard]] Date maturity_date() const;
    // Invalidates the swap and tells its observers, as a notification would.
    void deep_update() const;

    [[nodiscard]] const std::vector<Leg>& legs() const noexcept { return legs_; }
    [[nodiscard]] const Leg& leg(std::size_t i) const { return legs_.at(i); }
    [[nodiscard]] const std::vector<Real>& payer() const noexcept { return payer_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

protected:
    // Every flow of every leg has occurred (a swap without flows is expired).
    [[nodiscard]] bool is_expired() const override;
    // npv and error estimate 0.0, every per-leg entry and the npv-date discount 0.0.
    void setup_expired() const override;
    // "wrong argument type" unless the record is exactly SwapArguments.
    void setup_arguments(Arguments& arguments) const override;
    // "wrong result type" unless the record is exactly SwapResults; then the
    // valuation, each per-leg list ("wrong number of leg ... returned") and
    // the npv-date discount, in that order.
    void fetch_results(const Results& results) const override;

    // The swap part of any record derived from SwapArguments: copies of the
    // legs (into the record's reused vectors) and multipliers.
    void fill_swap_arguments(SwapArguments& arguments) const;
    // fetch_results on a record already known to be SwapResults.
    void fetch_swap_results(const SwapResults& results) const;

private:
    [[nodiscard]] Real per_leg(const std::vector<std::optional<Real>>& values, std::size_t i) const;

    std::vector<Leg> legs_;
    std::vector<Real> payer_;
    std::shared_ptr<Settings> settings_;
    mutable std::vector<std::optional<Real>> leg_npv_;
    mutable std::vector<std::optional<Real>> leg_bps_;
    mutable std::vector<std::optional<Real>> start_discounts_;
    mutable std::vector<std::optional<Real>> end_discounts_;
    mutable std::optional<Real> npv_date_discount_;
};

}  // namespace orvane
