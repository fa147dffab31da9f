// OptionletStripper1: caplet volatilities bootstrapped from a cap/floor
// term-volatility surface. For every strike it prices the caps of increasing
// length at their term volatility on a flat-volatility engine; the price
// difference of two consecutive caps is the price of the optionlet the longer
// one adds, inverted into that optionlet's implied volatility. The caps are
// prefixes of the longest one's leg, so they nest from any spot date. Strikes
// below the switch strike (by default the mean at-the-money rate) are stripped
// from floors, the others from caps, so each optionlet is out of or near the
// money.
//
// Lazy: nothing is stripped until the first data query; a change of the
// surface, the index, the discount handle or the evaluation date marks the
// grid stale and is passed on. A failed strip keeps the last good results and
// is retried by the next query. Each strip starts its implied-volatility
// searches from the previous strip's answers.
//
// Example:
//   auto stripper = OptionletStripper1::make_with_options(surface, index, Handle<YieldTermStructure>(), 100,
//                                                         VolatilityType::ShiftedLognormal, std::nullopt, {},
//                                                         1e-6, 0.0);
//   auto adapter = StrippedOptionletAdapter::make(stripper, settings);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper.hpp"
#include "core/termstructures/volatility/optionlet/stripped_optionlet_base.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/period.hpp"

namespace orvane {

struct OptionletStripper1Options {
    // Strikes below it are stripped from floors; none: the mean at-the-money
    // optionlet rate of each strip.
    std::optional<Real> switch_strike;
    // An optionlet price that admits no implied volatility gives volatility 0
    // instead of failing the strip.
    bool dont_throw = false;
};

class OptionletStripper1 final : public StrippedOptionletBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "accuracy and maximum iterations must be positive", "switch
    // strike must be finite", "surface and index must share settings" (a
    // surface moving on another Settings object than the index's),
    // "discount curve and index must share settings" (the same of the
    // discount handle's current curve), then as the OptionletStripper record.
    // Listens to the surface, the index, the discount handle and the index's
    // Settings.
    [[nodiscard]] static std::shared_ptr<OptionletStripper1> make_with_options(
        std::shared_ptr<CapFloorTermVolSurface> term_vol_surface, std::shared_ptr<IborIndex> index,
        Handle<YieldTermStructure> discount, std::uint32_t max_iterations, VolatilityType volatility_type,
        std::optional<Period> optionlet_frequency, OptionletStripper1Options options, Real accuracy,
        Real displacement);
    // On the one-day index of `overnight_index`; the frequency is required
    // ("an optionlet frequency is required for an overnight index").
    [[nodiscard]] static std::shared_ptr<OptionletStripper1> make_overnight(
        std::shared_ptr<CapFloorTermVolSurface> term_vol_surface,
        const std::shared_ptr<const OvernightIndex>& overnight_index, Handle<YieldTermStructure> discount,
        std::uint32_t max_iterations, VolatilityType volatility_type, std::optional<Period> optionlet_frequency,
        OptionletStripper1Options options, Real accuracy, Real displacement);

    OptionletStripper1(Key, std::shared_ptr<CapFloorTermVolSurface> term_vol_surface,
                       std::shared_ptr<IborIndex> index, Handle<YieldTermStructure> discount,
                       VolatilityType volatility_type, std::optional<Period> optionlet_frequency, Real displacement,
                       OptionletStripper1Options options, Real accuracy, std::uint32_t max_iterations);

    // Strips unless the grid is up to date.
    void calculate() const;
    // The given switch strike without stripping; otherwise strips and
    // returns the mean at-the-money rate the strip used.
    [[nodiscard]] Real switch_strike() const;

    // ---- StrippedOptionletBase ----
    [[nodiscard]] const Observable& observable() const override { return *observable_; }
    // After stripping; "optionlet index {} out of range" past the last row.
    [[nodiscard]] std::vector<Real> optionlet_strikes(std::size_t i) const override;
    [[nodiscard]] std::vector<Real> optionlet_volatilities(std::size_t i) const override;
    [[nodiscard]] std::vector<Date> optionlet_fixing_dates() const override;
    [[nodiscard]] std::vector<Real> optionlet_fixing_times() const override;
    [[nodiscard]] std::size_t optionlet_maturities() const override { return record_.rows(); }
    [[nodiscard]] std::vector<Real> atm_optionlet_rates() const override;
    [[nodiscard]] std::optional<DayCounter> day_counter() const override;
    [[nodiscard]] std::optional<Calendar> calendar() const override;
    [[nodiscard]] std::uint32_t settlement_days() const override;
    [[nodiscard]] BusinessDayConvention business_day_convention() const override;
    [[nodiscard]] VolatilityType volatility_type() const override { return record_.volatility_type(); }
    [[nodiscard]] Real displacement() const override { return record_.displacement(); }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const override { return record_.index()->settings(); }

    [[nodiscard]] const OptionletStripper& record() const noexcept { return record_; }
    [[nodiscard]] const std::shared_ptr<CapFloorTermVolSurface>& term_vol_surface() const noexcept {
        return record_.term_vol_surface();
    }
    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return record_.index(); }
    [[nodiscard]] Real accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] std::uint32_t max_iterations() const noexcept { return max_iterations_; }
    [[nodiscard]] const OptionletStripper1Options& options() const noexcept { return options_; }

private:
    // The strip itself; stores only when every step succeeded.
    void strip() const;

    OptionletStripper1Options options_;
    OptionletStripper record_;
    LazyCell lazy_;
    std::shared_ptr<const Observable> observable_;
    std::shared_ptr<Cell<LazyUpdater>> updater_;
    Real accuracy_;
    mutable Real used_switch_strike_ = 0.0;
    // Implied standard deviations by row and strike: the next strip's guesses.
    mutable Cell<std::vector<std::vector<Real>>> std_devs_;
    std::uint32_t max_iterations_;
};

}  // namespace orvane
