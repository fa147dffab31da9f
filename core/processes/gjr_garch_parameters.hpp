// The GJR-GARCH(1,1) diffusion approximation: the daily parameters, their
// annualisation into the five coefficients of the [spot, annual variance]
// diffusion, and the one-step transition shared by GjrGarchProcess and the
// GJR-GARCH path kernel.
//
// The variance shock is the shifted normal z - lambda with a leverage term
// gamma on negative shocks; its moments give the variance drift and the two
// loadings of the variance on the spot shock and on an independent shock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/types.hpp"

namespace orvane {

// The variance scheme of a step: the volatility used, the base the variance
// update starts from and the variance in the drift.
//   PartialTruncation: sqrt(max(v, 0)), v, v
//   FullTruncation:    sqrt(max(v, 0)), v, max(v, 0)
//   Reflection:        sqrt(|v|), |v|, |v|
// Under the truncation schemes the variance state itself may turn negative.
enum class GjrGarchScheme : std::uint8_t {
    PartialTruncation = 0,
    FullTruncation = 1,
    Reflection = 2,
};
using GjrGarchDiscretization = GjrGarchScheme;

// The member name, e.g. "FullTruncation".
void display(std::string& out, GjrGarchScheme scheme);

// [spot, annual variance]
using GjrGarchState = std::array<Real, 2>;

struct GjrGarchCoefficients {
    Real initial_variance;   // c0 = v0 D
    Real variance_intercept; // c1 = omega D^2
    Real variance_slope;     // c2 = D (beta + alpha q2 + gamma q3 - 1)
    Real shock_loading;      // c3 = sqrt(D) (alpha s12 + gamma s13)
    Real residual_loading;   // c4 = sqrt(D) sqrt(r)

    // One step of length dt at the spot drift `rate`, driven by the spot shock
    // z1 and the independent variance shock z2:
    //   s' = s exp(sqrt(dt) (z1 u) + dt (rate - u^2 / 2))
    //   v' = u^2 sqrt(dt) (c3 z1 + c4 z2) + (base + dt (c1 + c2 w))
    // with u, base and w from the scheme. Fails with "GJR-GARCH state requires
    // positive finite spot and finite variance" (before and after the step),
    // "GJR-GARCH step must be finite and non-negative" and "GJR-GARCH rates
    // and shocks must be finite".
    [[nodiscard]] GjrGarchState evolve(GjrGarchState state, std::array<Real, 2> shocks, GjrGarchScheme scheme,
                                       Real dt, Real rate) const;
};

struct GjrGarchParameters {
    Real daily_variance;  // v0
    Real omega;
    Real alpha;
    Real beta;
    Real gamma;
    Real lambda;
    Real days_per_year;  // D

    // The annual coefficients. Fails with "GJR-GARCH parameters must be
    // finite", "invalid GJR-GARCH parameter domain" (v0, omega, alpha, beta or
    // alpha + gamma negative, or D not positive), "GJR-GARCH residual
    // diffusion variance is not representable" and "GJR-GARCH annual
    // coefficients are not representable".
    [[nodiscard]] GjrGarchCoefficients coefficients() const;
};

// Spot finite and strictly positive, variance finite; otherwise "GJR-GARCH
// state requires positive finite spot and finite variance".
void validate_state(GjrGarchState state);

}  // namespace orvane
