// CapHelper: the calibration instrument of a short-rate model fitted to cap
// volatilities. An at-the-money cap of a given length on an Ibor index,
// quoted by one flat volatility; the strike is the fair rate of the
// equivalent fixed-for-floating swap on the current curve. Market value: the
// flat-volatility Black (or Bachelier) cap price; model value: the cap under
// the engine a calibration installs. It also reports the cap's lattice times.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/instruments/cap_floor.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborCoupon;
class IborIndex;
class Settings;

class CapHelper final : public BlackCalibrationHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // Validates the inputs, reads the volatility quote and builds the cap
    // once, so a helper that cannot build its cap is never returned.
    [[nodiscard]] static std::shared_ptr<CapHelper> try_new(const Period& length, Handle<Quote> volatility,
                                                            std::shared_ptr<IborIndex> index,
                                                            Frequency fixed_leg_frequency,
                                                            DayCounter fixed_leg_day_counter,
                                                            bool include_first_swaplet,
                                                            Handle<YieldTermStructure> curve,
                                                            CalibrationErrorType error_type,
                                                            VolatilityType volatility_type, Real shift);
    CapHelper(Key, const Period& length, Handle<Quote> volatility, std::shared_ptr<IborIndex> index,
              Frequency fixed_leg_frequency, DayCounter fixed_leg_day_counter, bool include_first_swaplet,
              Handle<YieldTermStructure> curve, CalibrationErrorType error_type, VolatilityType volatility_type,
              Real shift);

    // Builds the cap from the current curve and stores it. Dates or schedules
    // the generators cannot use give "invalid cap helper dates or schedule";
    // `for_valuation` refuses an expired helper first.
    std::shared_ptr<CapFloor> build_and_store(bool for_valuation = false) const;
    // The discretized cap's start times then end times; never reads the volatility.
    [[nodiscard]] std::vector<Real> mandatory_times() const;

    // The helper expires once the evaluation date is past its first caplet's
    // fixing date: from then on the quote's flat volatility no longer prices
    // what the model prices (the fixed caplets are worth their payoff under
    // the Black engine and an option under a lattice measured from the
    // curve's reference date), and the at-the-money strike needs the past
    // fixings. A fixing on the evaluation date itself is still to come.
    void require_unexpired() const override;
    [[nodiscard]] const Settings* pricing_settings() const noexcept override { return settings_.get(); }
    [[nodiscard]] Real black_price(Real volatility) const override;
    // "no model pricing engine set on the cap helper" without one.
    [[nodiscard]] Real model_value() const override;
    // "length {}"
    [[nodiscard]] std::string description() const override;

    [[nodiscard]] const std::shared_ptr<CapFloor>& cap() const noexcept { return cap_; }

private:
    // The first accrual start and the maturity, from the current curve's reference date.
    struct Span {
        Date start;
        Date maturity;
    };
    [[nodiscard]] Span span() const;
    [[nodiscard]] std::vector<std::shared_ptr<IborCoupon>> floating_coupons(const Span& span) const;
    void require_unexpired(const std::vector<std::shared_ptr<IborCoupon>>& coupons) const;
    [[nodiscard]] std::shared_ptr<CapFloor> build(bool for_valuation) const;

    Period length_;
    std::shared_ptr<IborIndex> index_;
    Handle<YieldTermStructure> curve_;
    Frequency fixed_leg_frequency_;
    DayCounter fixed_leg_day_counter_;
    bool include_first_swaplet_;
    std::shared_ptr<Settings> settings_;
    mutable std::shared_ptr<CapFloor> cap_;
};

}  // namespace orvane
