/*
 * Carries an option's terms to its pricing engine and brings the value and greeks back. A greek
 * accessor calculates first, then reads the stored set: setup_arguments fills the engine's
 * argument record, fetch_results copies its result record, and setup_expired writes zeros instead
 * for an option past its last exercise date. An absent greek means the engine gave none, which is
 * different from a greek of 0.
 */
#include "core/instruments/one_asset_option.hpp"

#include <utility>

#include "core/cashflows/event.hpp"
#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

void OptionArguments::validate() const {
    ORV_REQUIRE(payoff != nullptr, "no payoff given");
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
}

// Sets each field to a present 0.0. A default-constructed OptionGreeks has them all absent, and an
// accessor would then fail rather than return 0.
OptionGreeks OptionGreeks::zero() {
    OptionGreeks g;
    g.delta = g.gamma = g.theta = g.vega = g.rho = g.dividend_rho = 0.0;
    g.itm_cash_probability = g.delta_forward = g.elasticity = g.theta_per_day = g.strike_sensitivity = 0.0;
    return g;
}

void OneAssetOptionResults::reset() {
    InstrumentResults::reset();
    // The cast limits the assignment to the greeks part of the record; the line above has already
    // reset the valuation part.
    static_cast<OptionGreeks&>(*this) = OptionGreeks{};
}

void OneAssetOptionResults::require_finite() const {
    // The valuation part is checked first, then the greeks in the order below, so with several bad
    // numbers the first in this order is the one reported.
    InstrumentResults::require_finite();
    require_finite_result("delta", delta);
    require_finite_result("gamma", gamma);
    require_finite_result("theta", theta);
    require_finite_result("vega", vega);
    require_finite_result("rho", rho);
    require_finite_result("dividend rho", dividend_rho);
    require_finite_result("ITM cash probability", itm_cash_probability);
    require_finite_result("delta forward", delta_forward);
    require_finite_result("elasticity", elasticity);
    require_finite_result("theta per day", theta_per_day);
    require_finite_result("strike sensitivity", strike_sensitivity);
}

std::shared_ptr<OneAssetOption> OneAssetOption::make(std::shared_ptr<const StrikedTypePayoff> payoff,
                                                     std::shared_ptr<const Exercise> exercise,
                                                     std::shared_ptr<Settings> settings) {
    return std::make_shared<OneAssetOption>(Key{}, std::move(payoff), std::move(exercise), std::move(settings));
}

// The Key parameter keeps construction to make(), since the type is private to the class, while
// std::make_shared can still call this public constructor.
OneAssetOption::OneAssetOption(Key, std::shared_ptr<const StrikedTypePayoff> payoff,
                               std::shared_ptr<const Exercise> exercise, std::shared_ptr<Settings> settings)
    : payoff_(std::move(payoff)), exercise_(std::move(exercise)), settings_(std::move(settings)) {
    // Tests the members because the parameters have been moved from, and does so before settings_
    // is dereferenced to register.
    ORV_ASSERT(payoff_ != nullptr && exercise_ != nullptr && settings_ != nullptr,
               "one-asset option needs a payoff, an exercise and settings");
    (void)register_with(settings_->observable());
}

Real OneAssetOption::greek(const std::optional<Real> OptionGreeks::*field, const char* name) const {
    // Must come before greeks_ is read, which otherwise could hold the numbers of an earlier
    // calculation.
    calculate();
    const std::optional<Real>& value = greeks_.*field;
    ORV_REQUIRE(value.has_value(), "{} not provided", name);
    return *value;
}

Real OneAssetOption::delta() const { return greek(&OptionGreeks::delta, "delta"); }
Real OneAssetOption::gamma() const { return greek(&OptionGreeks::gamma, "gamma"); }
Real OneAssetOption::theta() const { return greek(&OptionGreeks::theta, "theta"); }
Real OneAssetOption::vega() const { return greek(&OptionGreeks::vega, "vega"); }
Real OneAssetOption::rho() const { return greek(&OptionGreeks::rho, "rho"); }
Real OneAssetOption::dividend_rho() const { return greek(&OptionGreeks::dividend_rho, "dividend rho"); }

bool OneAssetOption::is_expired() const { return date_has_occurred(exercise_->last_date(), *settings_); }

void OneAssetOption::setup_expired() const {
    Instrument::setup_expired();
    greeks_ = OptionGreeks::zero();
}

void OneAssetOption::setup_arguments(Arguments& arguments) const {
    auto* args = exact_record_cast<OptionArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong argument type");
    args->payoff = payoff_;
    args->exercise = exercise_;
}

void OneAssetOption::fetch_results(const Results& results) const {
    const auto* r = exact_record_cast<OneAssetOptionResults>(results);
    ORV_REQUIRE(r != nullptr, "no greeks returned from pricing engine");
    store_results(*r);
    // Replaces the whole set, so a greek given last time but not this time becomes absent instead
    // of keeping its old number.
    greeks_ = static_cast<const OptionGreeks&>(*r);
}

}  // namespace orvane
