/*
 * Turns a maturity, a strike and live market handles into an out-of-the-money European option,
 * priced by the Black formula or by an installed engine. terms() is the shared step: black_price
 * and model_value both take the option type and expiry from it, so under the same market they
 * price the same option. Each then refuses an expired helper, provided settings were given, before
 * it prices. Market changes reach the base class through its updater, which the constructor
 * registers with the handles.
 */
#include "core/models/equity/heston_model_helper.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/one_asset_option.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/time/business_day_convention.hpp"
#include "support/fatal.hpp"

namespace orvane {

std::shared_ptr<HestonModelHelper> HestonModelHelper::make(const Period& maturity, Calendar calendar, Real s0,
                                                           Real strike, Handle<Quote> volatility,
                                                           Handle<YieldTermStructure> risk_free_rate,
                                                           Handle<YieldTermStructure> dividend_yield,
                                                           CalibrationErrorType error_type,
                                                           std::shared_ptr<Settings> settings) {
    // The strike changes place: it follows the spot in this signature but comes after error_type
    // in with_spot_handle.
    return with_spot_handle(maturity, std::move(calendar), make_quote_handle(s0), std::move(volatility),
                            std::move(risk_free_rate), std::move(dividend_yield), error_type, strike,
                            std::move(settings));
}

std::shared_ptr<HestonModelHelper> HestonModelHelper::with_spot_handle(
    const Period& maturity, Calendar calendar, Handle<Quote> s0, Handle<Quote> volatility,
    Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
    CalibrationErrorType error_type, Real strike, std::shared_ptr<Settings> settings) {
    return std::make_shared<HestonModelHelper>(Key(), maturity, std::move(calendar), std::move(s0),
                                               std::move(volatility), std::move(risk_free_rate),
                                               std::move(dividend_yield), error_type, strike, std::move(settings));
}

HestonModelHelper::HestonModelHelper(Key, const Period& maturity, Calendar calendar, Handle<Quote> s0,
                                     Handle<Quote> volatility, Handle<YieldTermStructure> risk_free_rate,
                                     Handle<YieldTermStructure> dividend_yield, CalibrationErrorType error_type,
                                     Real strike, std::shared_ptr<Settings> settings)
    : BlackCalibrationHelper(
          BlackCalibrationHelperBase(std::move(volatility), error_type, VolatilityType::ShiftedLognormal, 0.0)),
      maturity_(maturity),
      calendar_(std::move(calendar)),
      s0_(std::move(s0)),
      strike_(strike),
      risk_free_rate_(std::move(risk_free_rate)),
      dividend_yield_(std::move(dividend_yield)),
      settings_(std::move(settings)) {
    // The volatility handle has gone to the base class. The three handles held here must be tied
    // to the same updater, or a move in spot or curves would leave the old market value in place.
    const auto& updater = base().updater();
    s0_.register_observer(updater);
    risk_free_rate_.register_observer(updater);
    dividend_yield_.register_observer(updater);
}

// The expiry is counted from the curve's reference date, so it moves when that date moves and is
// not stored.
Date HestonModelHelper::expiry() const {
    const Date reference = risk_free_rate_.current_link()->reference_date();
    // Only a FatalError from the calendar is reworded; the reference date is read outside the try
    // block, so errors from the curve pass through unchanged.
    try {
        return calendar_.advance_by_period(reference, maturity_, BusinessDayConvention::Following, false);
    } catch (const FatalError&) {
        ORV_FAIL("invalid heston model helper expiry date");
    }
}

HestonModelHelper::Terms HestonModelHelper::terms() const {
    const auto risk_free = risk_free_rate_.current_link();
    const Date expiry = this->expiry();
    // The risk-free curve measures tau, and the dividend curve is then asked for the same number,
    // so both discount over one year fraction even if their own day counts differ.
    const Real tau = risk_free->time_from_reference(expiry);
    // Comparing discounted values is the same as comparing the strike with the forward. With
    // strike 100, spot 100 and discount factors 0.95 for the risk-free curve and 0.98 for
    // dividends, the values are 95 and 98, so the put is chosen. Equal values take the call.
    const Real discounted_strike = strike_ * risk_free->discount(tau);
    const Real spot = s0_.current_link()->value();
    const Real discounted_spot = spot * dividend_yield_.current_link()->discount(tau);
    // the out-of-the-money side; a NaN comparison takes the call
    const OptionType type = discounted_strike < discounted_spot ? OptionType::Put : OptionType::Call;
    return {expiry, tau, discounted_strike, discounted_spot, type};
}

// A null settings_ skips the check, and pricing then goes ahead for whatever expiry the curve
// gives.
void HestonModelHelper::require_unexpired(Date expiry) const {
    // On its expiry date the option has no time value left to calibrate to,
    // whether or not the settings count that day's events as still to come.
    if (settings_) orvane::require_unexpired(expiry, *settings_, true);
}

void HestonModelHelper::require_unexpired() const { require_unexpired(expiry()); }

Real HestonModelHelper::black_price(Real volatility) const {
    const Terms t = terms();
    // The check precedes the square root below, which would give NaN for a negative tau.
    require_unexpired(t.expiry);
    // Strike and spot are already discounted, hence the factor 1. The formula takes a total
    // standard deviation: volatility 0.2 with tau 0.25 gives 0.2 * 0.5 = 0.1.
    return black_formula(t.type, t.discounted_strike, t.discounted_spot, volatility * std::sqrt(t.tau), 1.0, 0.0);
}

Real HestonModelHelper::model_value() const {
    const Terms t = terms();
    require_unexpired(t.expiry);
    ORV_REQUIRE(base().engine() != nullptr, "no model pricing engine set on the heston model helper");
    // The payoff takes the undiscounted strike_; the discounted amounts served only to choose the
    // type. A new option is built on each call because the type and expiry can change with the
    // market.
    const auto option = OneAssetOption::make(std::make_shared<PlainVanillaPayoff>(t.type, strike_),
                                             std::make_shared<EuropeanExercise>(t.expiry), settings_);
    option->set_pricing_engine(base().engine());
    return option->npv();
}

std::string HestonModelHelper::description() const { return fmt("maturity {}, strike {}", maturity_, strike_); }

}  // namespace orvane
