// OptionletStripper2: corrects a first stripper's caplet grid so that it
// reprices at-the-money caps. For every cap length of an at-the-money term
// volatility curve it finds one additive volatility spread such that the ATM
// cap priced on the first stripper's caplet volatilities plus the spread
// equals the cap priced at its flat ATM volatility, then inserts the ATM
// strike with the corrected volatility into the rows that cap covers. Only
// shifted-lognormal grids are corrected.
//
// A row holds each strike once. An ATM strike the row already holds adds no
// node: a first-stripper node at that strike takes the corrected volatility;
// a node a shorter cap corrected keeps that cap's. On a flat curve the 1Y
// and 2Y caps can share one ATM strike: the rows the 1Y cap reaches then
// carry its spread, so the 1Y cap reprices and the 2Y cap misses by what its
// first caplets' spread differs.
//
// Lazy like the first stripper: a notification from it or from the curve
// marks the correction stale and is passed on; a failed correction keeps the
// last good results and is retried. Fixing dates, times and ATM rates are the
// first stripper's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_base.hpp"

namespace orvane {

class OptionletStripper2 final : public StrippedOptionletBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "OptionletStripper2 requires shifted-lognormal volatility"
    // and "different day counters provided" (the first stripper's surface and
    // the curve must both lack one or count alike), then "stripper and ATM
    // curve must share settings" for a curve following another Settings
    // object than the first stripper's index. Nothing is calculated.
    [[nodiscard]] static std::shared_ptr<OptionletStripper2> make(std::shared_ptr<OptionletStripper1> stripper,
                                                                  std::shared_ptr<CapFloorTermVolCurve> atm_curve);

    OptionletStripper2(Key, std::shared_ptr<OptionletStripper1> stripper,
                       std::shared_ptr<CapFloorTermVolCurve> atm_curve);

    void calculate() const;
    // One entry per tenor of the ATM curve, after calculating.
    [[nodiscard]] std::vector<Real> spreads_vol() const;
    [[nodiscard]] std::vector<Real> atm_cap_floor_prices() const;
    [[nodiscard]] std::vector<Real> atm_cap_floor_strikes() const;

    // ---- StrippedOptionletBase ----
    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    // The corrected rows; "optionlet index out of range" past the last row.
    [[nodiscard]] std::vector<Real> optionlet_strikes(std::size_t i) const override;
    [[nodiscard]] std::vector<Real> optionlet_volatilities(std::size_t i) const override;
    // After both calculations, the first stripper's.
    [[nodiscard]] std::vector<Date> optionlet_fixing_dates() const override;
    [[nodiscard]] std::vector<Real> optionlet_fixing_times() const override;
    [[nodiscard]] std::size_t optionlet_maturities() const override { return stripper_->optionlet_maturities(); }
    [[nodiscard]] std::vector<Real> atm_optionlet_rates() const override;
    [[nodiscard]] std::optional<DayCounter> day_counter() const override { return stripper_->day_counter(); }
    [[nodiscard]] std::optional<Calendar> calendar() const override { return stripper_->calendar(); }
    [[nodiscard]] std::uint32_t settlement_days() const override { return stripper_->settlement_days(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return stripper_->business_day_convention();
    }
    [[nodiscard]] VolatilityType volatility_type() const override { return stripper_->volatility_type(); }
    [[nodiscard]] Real displacement() const override { return stripper_->displacement(); }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const override { return stripper_->settings(); }

    [[nodiscard]] const std::shared_ptr<OptionletStripper1>& first_stripper() const noexcept { return stripper_; }
    [[nodiscard]] const std::shared_ptr<CapFloorTermVolCurve>& atm_curve() const noexcept { return atm_curve_; }

private:
    struct Correction {
        std::vector<std::vector<Real>> strikes;
        std::vector<std::vector<Real>> volatilities;
        std::vector<Real> atm_strikes;
        std::vector<Real> atm_prices;
        std::vector<Real> spreads;
    };
    void correct() const;

    std::shared_ptr<OptionletStripper1> stripper_;
    std::shared_ptr<CapFloorTermVolCurve> atm_curve_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    mutable Cell<Correction> results_{Correction{}};
};

}  // namespace orvane
