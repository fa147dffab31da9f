// HestonModelHelper: the calibration instrument of the Heston-family models:
// a European option on the spot quoted by a Black volatility, always taken on
// its out-of-the-money side.
//
// The option terms (expiry, time, discounted strike and spot, option type)
// are derived afresh from the live curves and spot on every use.
#pragma once

#include <memory>
#include <string>

#include "core/instruments/option_type.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class HestonModelHelper final : public BlackCalibrationHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // The derived option terms.
    struct Terms {
        Date expiry;
        Real tau;
        Real discounted_strike;
        Real discounted_spot;
        OptionType type;
    };

    // Wraps `s0` in a new quote behind a new handle.
    [[nodiscard]] static std::shared_ptr<HestonModelHelper> make(
        const Period& maturity, Calendar calendar, Real s0, Real strike, Handle<Quote> volatility,
        Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
        CalibrationErrorType error_type, std::shared_ptr<Settings> settings);
    // Validates nothing; problems surface when the helper prices. Any of the
    // spot, curve and volatility handles invalidates the market value.
    [[nodiscard]] static std::shared_ptr<HestonModelHelper> with_spot_handle(
        const Period& maturity, Calendar calendar, Handle<Quote> s0, Handle<Quote> volatility,
        Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
        CalibrationErrorType error_type, Real strike, std::shared_ptr<Settings> settings);

    HestonModelHelper(Key, const Period& maturity, Calendar calendar, Handle<Quote> s0, Handle<Quote> volatility,
                      Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
                      CalibrationErrorType error_type, Real strike, std::shared_ptr<Settings> settings);

    // The option terms from the current market; "invalid heston model helper
    // expiry date" when the maturity rolls out of the supported dates.
    [[nodiscard]] Terms terms() const;
    // The helper has expired from its expiry date on, whatever the settings
    // say of events on the reference date, as a swaption helper has from its
    // exercise date on.
    void require_unexpired() const override;
    [[nodiscard]] const Settings* pricing_settings() const noexcept override { return settings_.get(); }
    // The Black price of the out-of-the-money option at `volatility`
    // (forward = discounted spot, strike = discounted strike, discount 1).
    [[nodiscard]] Real black_price(Real volatility) const override;
    // The option priced by the installed engine; "no model pricing engine
    // set on the heston model helper" without one.
    [[nodiscard]] Real model_value() const override;
    // "maturity {}, strike {}"
    [[nodiscard]] std::string description() const override;

    [[nodiscard]] const Period& maturity() const noexcept { return maturity_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] const Handle<Quote>& spot() const noexcept { return s0_; }
    [[nodiscard]] Real strike() const noexcept { return strike_; }
    [[nodiscard]] const Handle<YieldTermStructure>& risk_free_rate() const noexcept { return risk_free_rate_; }
    [[nodiscard]] const Handle<YieldTermStructure>& dividend_yield() const noexcept { return dividend_yield_; }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }

private:
    // The option's expiry from the current curve's reference date.
    [[nodiscard]] Date expiry() const;
    void require_unexpired(Date expiry) const;

    Period maturity_;
    Calendar calendar_;
    Handle<Quote> s0_;
    Real strike_;
    Handle<YieldTermStructure> risk_free_rate_;
    Handle<YieldTermStructure> dividend_yield_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace orvane
