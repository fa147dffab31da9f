/*
 * Reduces a European option on a forward to discount times (forward times alpha plus strike times
 * beta) and obtains the greeks by differentiating that form. The constructor chooses d1, d2 and
 * their probabilities by case, then sets alpha, beta and their slopes for the option type. Each
 * greek reads these stored numbers, takes a closed limit when the deviation vanishes, and
 * otherwise applies the chain rule through d1 and d2. theta and elasticity build on delta, which
 * also checks the spot for them.
 */
#include "core/pricingengines/black_calculator.hpp"

#include <cmath>
#include <typeinfo>

#include "core/error.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/comparison.hpp"
#include "core/math/distributions/normal_distribution.hpp"

namespace orvane {

namespace {

// Infinity would pass the sign test, so finiteness is tested too. Zero is refused because delta
// and gamma divide by the spot.
void check_spot(Real spot) {
    ORV_REQUIRE(std::isfinite(spot) && spot > 0.0, "positive spot value required: {} not allowed", spot);
}

// Zero passes, since vega, rho and dividend_rho only multiply by the maturity or its square root.
void check_maturity(Real maturity) {
    ORV_REQUIRE(std::isfinite(maturity) && maturity >= 0.0, "negative maturity not allowed");
}

}  // namespace

BlackCalculator::BlackCalculator(OptionType type, Real strike, Real forward, Real std_dev, Real discount)
    : strike_(strike), forward_(forward), std_dev_(std_dev), discount_(discount), option_type_(type) {
    ORV_REQUIRE(std::isfinite(strike) && strike >= 0.0, "strike ({}) must be non-negative", strike);
    ORV_REQUIRE(std::isfinite(forward) && forward > 0.0, "forward ({}) must be positive", forward);
    ORV_REQUIRE(std::isfinite(std_dev) && std_dev >= 0.0, "stdDev ({}) must be non-negative", std_dev);
    ORV_REQUIRE(std::isfinite(discount) && discount > 0.0, "discount ({}) must be positive", discount);

    // Stays 0 in the branches that do not set it, and becomes dalpha_dd1_ below.
    Real n_d1 = 0.0;
    zero_strike_ = false;
    if (std_dev >= EPSILON) {
        if (close(strike, 0.0)) {
            // The logarithm below would divide by the strike, so the limits are set directly;
            // MAX_REAL keeps d1 and d2 finite.
            zero_strike_ = true;
            d1_ = d2_ = MAX_REAL;
            cum_d1_ = cum_d2_ = 1.0;
            n_d2_ = 0.0;
        } else {
            // For forward 110, strike 100 and deviation 0.2, ln(1.1) is 0.0953, so d1 is 0.4766 +
            // 0.1 = 0.5766 and d2 is 0.3766.
            d1_ = std::log(forward / strike) / std_dev + 0.5 * std_dev;
            d2_ = d1_ - std_dev;
            const CumulativeNormalDistribution cumulative;
            cum_d1_ = cumulative.value(d1_);
            cum_d2_ = cumulative.value(d2_);
            n_d1 = standard_normal_density(d1_);
            n_d2_ = standard_normal_density(d2_);
        }
    } else if (close(forward, strike)) {
        // With no deviation and forward equal to strike, both probabilities take their midpoint,
        // and the densities are the standard normal density at 0.
        d1_ = d2_ = 0.0;
        cum_d1_ = cum_d2_ = 0.5;
        n_d1 = n_d2_ = 0.3989422804014327;
    } else if (forward > strike) {
        // A call gets alpha 1 and beta -1, hence its discounted intrinsic value; a put gets 0 and
        // 0.
        d1_ = d2_ = MAX_REAL;
        cum_d1_ = cum_d2_ = 1.0;
        n_d2_ = 0.0;
    } else {
        d1_ = d2_ = -MAX_REAL;
        cum_d1_ = cum_d2_ = 0.0;
        n_d2_ = 0.0;
    }

    if (type == OptionType::Call) {
        alpha_ = cum_d1_;
        beta_ = -cum_d2_;
    } else {
        // The put differs from the call only by constants, so the slopes with respect to d1 and d2
        // set below serve both types.
        alpha_ = cum_d1_ - 1.0;
        beta_ = 1.0 - cum_d2_;
    }
    dalpha_dd1_ = n_d1;
    dbeta_dd2_ = -n_d2_;
    x_ = strike;
    dx_ds_ = 0.0;
    dx_dstrike_ = 1.0;
    variance_ = std_dev * std_dev;
}

BlackCalculator BlackCalculator::with_striked_payoff(const StrikedTypePayoff& payoff, Real forward, Real std_dev,
                                                     Real discount) {
    BlackCalculator calculator(payoff.option_type(), payoff.strike(), forward, std_dev, discount);
    // typeid compares the exact dynamic type, so a class derived from PlainVanillaPayoff is
    // refused as well.
    ORV_REQUIRE(typeid(payoff) == typeid(PlainVanillaPayoff), "unsupported payoff type: {}", payoff.name());
    return calculator;
}

bool BlackCalculator::vanishing() const noexcept { return std_dev_ <= EPSILON; }

Real BlackCalculator::signed_moneyness() const noexcept {
    const Real omega = option_type_ == OptionType::Call ? 1.0 : -1.0;
    // Tested first, because the put's <= below would otherwise count an at-the-money put as fully
    // in the money. With strike 100, a put gives -1 at forward 90, -0.5 at 100 and 0 at 110.
    if (close(forward_, strike_)) return omega * 0.5;
    const bool in_the_money = option_type_ == OptionType::Call ? forward_ > strike_ : forward_ <= strike_;
    return in_the_money ? omega : 0.0;
}

Real BlackCalculator::value() const noexcept { return discount_ * (forward_ * alpha_ + x_ * beta_); }

Real BlackCalculator::delta(Real spot) const {
    check_spot(spot);
    if (vanishing()) return discount_ * (forward_ / spot) * signed_moneyness();
    const Real s_spot = std_dev_ * spot;
    // The slope of alpha in d1, times the slope 1/(std_dev * spot) of d1 in the spot. The forward
    // is taken as proportional to the spot, hence forward / spot in the result.
    const Real alpha_term = zero_strike_ ? 0.0 : dalpha_dd1_ / s_spot * forward_;
    const Real beta_term = zero_strike_ ? 0.0 : dbeta_dd2_ / s_spot * x_;
    return discount_ * (alpha_term + alpha_ * forward_ / spot + beta_term + beta_ * dx_ds_);
}

// Here a and b are the second spot derivatives of alpha and beta. The spot is not checked, so
// callers must have done so: gamma calls check_spot, and theta calls delta first.
Real BlackCalculator::gamma_unchecked(Real spot) const noexcept {
    if (vanishing() || zero_strike_) return 0.0;
    const Real s_spot = std_dev_ * spot;
    const Real a = -dalpha_dd1_ / s_spot / spot * (1.0 + d1_ / std_dev_);
    const Real b = -dbeta_dd2_ / s_spot / spot * (1.0 + d2_ / std_dev_);
    return discount_ *
           (a * forward_ + 2.0 * (dalpha_dd1_ / s_spot) * (forward_ / spot) + b * x_ + 2.0 * (dbeta_dd2_ / s_spot) * dx_ds_);
}

Real BlackCalculator::gamma(Real spot) const {
    check_spot(spot);
    return gamma_unchecked(spot);
}

Real BlackCalculator::theta(Real spot, Real maturity) const {
    ORV_REQUIRE(std::isfinite(maturity) && maturity >= 0.0, "maturity ({}) must be non-negative", maturity);
    if (close(maturity, 0.0)) return 0.0;
    const Real delta_value = delta(spot);
    const Real gamma_value = gamma_unchecked(spot);
    const Real price = discount_ * (forward_ * alpha_ + x_ * beta_);
    // Rearranges the Black-Scholes equation: over the maturity, the log of the discount is minus
    // the rate, log(forward / spot) the carry, and variance_ the squared volatility.
    return -(std::log(discount_) * price + std::log(forward_ / spot) * spot * delta_value +
             0.5 * variance_ * (spot * spot) * gamma_value) /
           maturity;
}

Real BlackCalculator::elasticity(Real spot) const {
    const Real delta_value = delta(spot);
    const Real price = discount_ * (forward_ * alpha_ + x_ * beta_);
    // A price of practically zero is not divided by: the result is then 0 for a negligible delta,
    // otherwise the largest double with the sign of delta.
    if (price > EPSILON) return spot * delta_value / price;
    if (std::fabs(delta_value) < EPSILON) return 0.0;
    return delta_value > 0.0 ? MAX_REAL : -MAX_REAL;
}

Real BlackCalculator::vega(Real maturity) const {
    check_maturity(maturity);
    if (vanishing() || zero_strike_) return 0.0;
    // t + 0.5 and t - 0.5 are the derivatives of d1 and d2 in the deviation; the square root of
    // the maturity turns that into a derivative in the volatility.
    const Real t = std::log(strike_ / forward_) / variance_;
    return discount_ * std::sqrt(maturity) *
           (forward_ * dalpha_dd1_ * (t + 0.5) + x_ * dbeta_dd2_ * (t - 0.5));
}

Real BlackCalculator::rho(Real maturity) const {
    check_maturity(maturity);
    if (vanishing()) return maturity * (forward_ * discount_ * signed_moneyness() - value());
    const Real alpha_term = zero_strike_ ? 0.0 : dalpha_dd1_ / std_dev_ * forward_;
    const Real beta_term = zero_strike_ ? 0.0 : dbeta_dd2_ / std_dev_ * x_;
    // A higher rate lifts the forward, which gives the bracketed terms, and shrinks the discount
    // factor, which gives the - value() term.
    return maturity * (discount_ * (alpha_term + alpha_ * forward_ + beta_term) - value());
}

Real BlackCalculator::dividend_rho(Real maturity) const {
    check_maturity(maturity);
    if (vanishing()) return -maturity * forward_ * discount_ * signed_moneyness();
    const Real alpha_term = zero_strike_ ? 0.0 : -dalpha_dd1_ / std_dev_ * forward_;
    const Real beta_term = zero_strike_ ? 0.0 : dbeta_dd2_ / std_dev_ * x_;
    // A higher dividend yield lowers the forward but leaves the discount factor alone, so no
    // value() term appears.
    return maturity * discount_ * (alpha_term - alpha_ * forward_ - beta_term);
}

// Differentiates in the forward itself, so no spot is needed and nothing has to be checked.
Real BlackCalculator::delta_forward() const noexcept {
    if (vanishing()) return discount_ * signed_moneyness();
    const Real s_forward = std_dev_ * forward_;
    const Real alpha_term = zero_strike_ ? 0.0 : dalpha_dd1_ / s_forward * forward_;
    const Real beta_term = zero_strike_ ? 0.0 : dbeta_dd2_ / s_forward * x_;
    return discount_ * (alpha_term + alpha_ + beta_term);
}

Real BlackCalculator::strike_sensitivity() const noexcept {
    if (vanishing()) return -discount_ * signed_moneyness();
    // This is 0 for a zero strike; the zero_strike_ tests below keep it from being used as a
    // divisor.
    const Real s_strike = std_dev_ * strike_;
    const Real alpha_term = zero_strike_ ? 0.0 : -dalpha_dd1_ / s_strike * forward_;
    const Real beta_term = zero_strike_ ? 0.0 : dbeta_dd2_ / s_strike * x_;
    return discount_ * (alpha_term - beta_term + beta_ * dx_dstrike_);
}

}  // namespace orvane
