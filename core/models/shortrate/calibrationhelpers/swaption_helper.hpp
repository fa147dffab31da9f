// SwaptionHelper: the calibration instrument of short-rate models fitted to
// swaption volatilities. A European swaption of a given expiry on a swap of
// a given length on an Ibor index, quoted by one volatility; without a strike
// it is an at-the-money receiver, with a strike it takes the out-of-the-money
// side. Market value: the flat-volatility Black (or Bachelier) price; model
// value: the swaption under the engine a calibration installs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/instruments/swaption.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class Settings;

class SwaptionHelper final : public BlackCalibrationHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Validates nothing; the swaption is built on first use.
    [[nodiscard]] static std::shared_ptr<SwaptionHelper> make(
        const Period& maturity, const Period& length, Handle<Quote> volatility, std::shared_ptr<IborIndex> index,
        const Period& fixed_leg_tenor, DayCounter fixed_leg_day_counter, DayCounter floating_leg_day_counter,
        Handle<YieldTermStructure> curve, CalibrationErrorType error_type, Real nominal, std::optional<Real> strike,
        std::optional<std::uint32_t> settlement_days, VolatilityType volatility_type, Real shift);
    SwaptionHelper(Key, const Period& maturity, const Period& length, Handle<Quote> volatility,
                   std::shared_ptr<IborIndex> index, const Period& fixed_leg_tenor, DayCounter fixed_leg_day_counter,
                   DayCounter floating_leg_day_counter, Handle<YieldTermStructure> curve,
                   CalibrationErrorType error_type, Real nominal, std::optional<Real> strike,
                   std::optional<std::uint32_t> settlement_days, VolatilityType volatility_type, Real shift);

    // Builds the swaption from the current curve and stores it. Dates or
    // schedules the generators cannot use give "invalid swaption helper dates
    // or schedule".
    std::shared_ptr<Swaption> build_and_store() const;
    [[nodiscard]] std::shared_ptr<VanillaSwap> make_swap(Schedule fixed_schedule, Schedule floating_schedule,
                                                         SwapType type, Real fixed_rate) const;

    // The helper expires on its exercise date: from then on the Black price,
    // measured from the evaluation date, has no time value left and the
    // quote no longer counts (the error would be 0/0, or the bound of the
    // implied-volatility search). Checked before the swaption is built, whose
    // swaps would ask for fixings once the exercise has passed.
    void require_unexpired() const override;
    [[nodiscard]] const Settings* pricing_settings() const noexcept override { return settings_.get(); }
    [[nodiscard]] Real black_price(Real volatility) const override;
    // "no model pricing engine set on the swaption helper" without one.
    [[nodiscard]] Real model_value() const override;
    // "maturity {}, length {}", with ", strike {}" when the helper has one.
    [[nodiscard]] std::string description() const override;

    // The swaption last built, if any.
    [[nodiscard]] const std::shared_ptr<Swaption>& swaption() const noexcept { return swaption_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    [[nodiscard]] std::shared_ptr<Swaption> build() const;
    // The exercise date from the current curve's reference date.
    [[nodiscard]] Date exercise_date() const;
    void require_unexpired(Date exercise) const;

    Period maturity_;
    Period length_;
    std::shared_ptr<IborIndex> index_;
    Period fixed_leg_tenor_;
    DayCounter fixed_leg_day_counter_;
    DayCounter floating_leg_day_counter_;
    Handle<YieldTermStructure> curve_;
    Real nominal_;
    std::optional<Real> strike_;
    std::optional<std::uint32_t> settlement_days_;
    std::shared_ptr<Settings> settings_;
    mutable std::shared_ptr<Swaption> swaption_;
};

}  // namespace orvane
