// Black (displaced log-normal) and Bachelier (normal) prices of European
// options on a forward, their first derivatives and implied volatilities.
//
// Notation: K strike, F forward, s standard deviation to expiry (of the log
// of the displaced forward for Black, of the level for Bachelier), D discount
// factor, δ displacement. Every function validates its inputs and throws a
// CoreError rather than returning NaN; nothing is floored or clamped.
#pragma once

#include <cstddef>

#include "core/instruments/option_type.hpp"
#include "core/types.hpp"

namespace orvane {

// Fails, in this order, with "displacement ({}) must be non-negative",
// "strike ({}) must be finite", "forward ({}) must be finite", "strike +
// displacement ({} + {}) must be non-negative" and "forward + displacement
// ({} + {}) must be positive". K + δ = 0 passes.
void check_parameters(Real strike, Real forward, Real displacement);

// D·ω·(F̃·N(ω·d1) − K̃·N(ω·d2)) with F̃ = F + δ, K̃ = K + δ; the discounted
// intrinsic value for s = 0; D·F̃ (call) or 0 (put) for K̃ = 0. A value that
// rounds below zero fails with "negative value (...)".
[[nodiscard]] Real black_formula(OptionType type, Real strike, Real forward, Real std_dev, Real discount = 1.0,
                                 Real displacement = 0.0);

// ∂price/∂F: D·ω·N(ω·d1).
[[nodiscard]] Real black_formula_forward_derivative(OptionType type, Real strike, Real forward, Real std_dev,
                                                    Real discount = 1.0, Real displacement = 0.0);

// ∂price/∂s, the same for calls and puts: D·F̃·n(d1).
[[nodiscard]] Real black_formula_std_dev_derivative(Real strike, Real forward, Real std_dev, Real discount = 1.0,
                                                    Real displacement = 0.0);

// The s that reproduces `price`, solved with safeguarded Newton on [0, 24]
// for the out-of-the-money side (the complementary price comes from put-call
// parity). There is no default guess; root-search failures pass through.
[[nodiscard]] Real black_formula_implied_std_dev(OptionType type, Real strike, Real forward, Real price,
                                                 Real discount, Real displacement, Real guess, Real accuracy,
                                                 std::size_t max_evaluations);

// D·(s·n(d) + h·N(d)) with h = ω(F − K), d = h/s; no displacement.
[[nodiscard]] Real bachelier_black_formula(OptionType type, Real strike, Real forward, Real std_dev,
                                           Real discount = 1.0);

// ∂price/∂F: D·ω·N(h/s).
[[nodiscard]] Real bachelier_black_formula_forward_derivative(OptionType type, Real strike, Real forward,
                                                              Real std_dev, Real discount = 1.0);

// ∂price/∂s: D·n((F − K)/s).
[[nodiscard]] Real bachelier_black_formula_std_dev_derivative(Real strike, Real forward, Real std_dev,
                                                              Real discount = 1.0);

// The normal volatility σ (not s) that reproduces `price` at time to expiry
// T: closed form at the money, otherwise Brent on the time value.
[[nodiscard]] Real bachelier_black_formula_implied_vol(OptionType type, Real strike, Real forward,
                                                       Real time_to_expiry, Real price, Real discount = 1.0);

}  // namespace orvane
