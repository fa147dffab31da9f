// BlackCalculator: a European option on a forward under the Black model,
// evaluated once at construction; the value and the greeks are then pure
// functions of the stored quantities (and of the spot or the maturity a
// greek takes). A value: construction and greeks allocate nothing.
//
// Notation: K strike, F forward, s standard deviation of ln F to expiry, D
// discount factor, ω = +1 for a call and -1 for a put. A vanishing s (s <= ε
// in the greeks) is handled explicitly, so no greek divides by it; a strike
// close to zero with s >= ε puts d1 = d2 at the largest double, where the
// option is worth D·F whatever the volatility and every term carrying the
// densities n(d1), n(d2) counts as 0.
#pragma once

#include "core/instruments/option_type.hpp"
#include "core/types.hpp"

namespace orvane {

class StrikedTypePayoff;

class BlackCalculator {
public:
    // Checks, in this order: "strike ({}) must be non-negative", "forward
    // ({}) must be positive", "stdDev ({}) must be non-negative", "discount
    // ({}) must be positive" (each also refuses a non-finite value).
    BlackCalculator(OptionType type, Real strike, Real forward, Real std_dev, Real discount);

    // Type and strike from `payoff`, built as above; a payoff other than a
    // PlainVanillaPayoff then fails with "unsupported payoff type: {name}".
    [[nodiscard]] static BlackCalculator with_striked_payoff(const StrikedTypePayoff& payoff, Real forward,
                                                             Real std_dev, Real discount);

    // D·(F·alpha + x·beta)
    [[nodiscard]] Real value() const noexcept;
    // The spot greeks fail with "positive spot value required: {} not
    // allowed" for a spot that is not finite and positive.
    [[nodiscard]] Real delta(Real spot) const;
    [[nodiscard]] Real gamma(Real spot) const;
    // "maturity ({}) must be non-negative" first; 0 for a maturity close to
    // zero whatever the spot.
    [[nodiscard]] Real theta(Real spot, Real maturity) const;
    [[nodiscard]] Real elasticity(Real spot) const;
    // The maturity greeks fail with "negative maturity not allowed".
    [[nodiscard]] Real vega(Real maturity) const;
    [[nodiscard]] Real rho(Real maturity) const;
    [[nodiscard]] Real dividend_rho(Real maturity) const;
    [[nodiscard]] Real delta_forward() const noexcept;
    [[nodiscard]] Real strike_sensitivity() const noexcept;

    [[nodiscard]] OptionType option_type() const noexcept { return option_type_; }
    [[nodiscard]] Real strike() const noexcept { return strike_; }
    [[nodiscard]] Real forward() const noexcept { return forward_; }
    [[nodiscard]] Real std_dev() const noexcept { return std_dev_; }
    [[nodiscard]] Real discount() const noexcept { return discount_; }
    [[nodiscard]] Real variance() const noexcept { return variance_; }
    [[nodiscard]] Real d1() const noexcept { return d1_; }
    [[nodiscard]] Real d2() const noexcept { return d2_; }
    [[nodiscard]] Real alpha() const noexcept { return alpha_; }
    [[nodiscard]] Real beta() const noexcept { return beta_; }
    [[nodiscard]] Real cum_d1() const noexcept { return cum_d1_; }
    [[nodiscard]] Real cum_d2() const noexcept { return cum_d2_; }
    [[nodiscard]] Real n_d2() const noexcept { return n_d2_; }

private:
    // The zero-volatility branch of the greeks.
    [[nodiscard]] bool vanishing() const noexcept;
    // ω·m, m = 1 in the money, 0.5 at the money, 0 out of the money.
    [[nodiscard]] Real signed_moneyness() const noexcept;
    [[nodiscard]] Real gamma_unchecked(Real spot) const noexcept;

    Real strike_;
    Real forward_;
    Real std_dev_;
    Real discount_;
    Real variance_;
    Real d1_;
    Real d2_;
    Real alpha_;
    Real beta_;
    Real dalpha_dd1_;
    Real dbeta_dd2_;
    Real cum_d1_;
    Real cum_d2_;
    Real n_d2_;
    Real x_;
    Real dx_ds_;
    Real dx_dstrike_;
    OptionType option_type_;
    // K close to zero with s >= ε: the density terms drop out of the greeks.
    bool zero_strike_;
};

}  // namespace orvane
