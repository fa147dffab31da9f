#include "core/termstructures/volatility/sabr.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/math/comparison.hpp"

namespace orvane {

Real unsafe_sabr_volatility(VolatilityType volatility_type, Real strike, Real forward, Real expiry_time, Real alpha,
                            Real beta, Real nu, Real rho) {
    if (volatility_type == VolatilityType::Normal) ORV_FAIL("{}", NORMAL_SABR_VOLATILITY_MESSAGE);

    const Real b = 1.0 - beta;
    // One power of the product, not a product of powers.
    const Real a = std::pow(strike * forward, b);
    const Real s = std::sqrt(a);

    // Near the money ln(F/K) loses its digits; its two-term series in
    // e = (F - K)/K does not, and is exactly 0 at K = F.
    Real m;
    if (close(strike, forward)) {
        const Real e = (forward - strike) / strike;
        m = e + e * (e * (-0.5));
    } else {
        m = std::log(forward / strike);
    }

    const Real z = ((nu / alpha) * s) * m;
    // z/x(z), or its expansion where x(z) vanishes with z (nu = 0 included).
    Real z_over_x;
    if (std::fabs(z * z) > 10.0 * EPSILON) {
        const Real x = std::log((z + std::sqrt(z * z + (1.0 - 2.0 * rho * z)) - rho) / (1.0 - rho));
        z_over_x = z / x;
    } else {
        z_over_x = (-0.5 * rho) * z + 1.0 + (z * ((rho * (3.0 * rho) - 2.0) * z)) / (-12.0);
    }

    const Real b2 = b * b;
    const Real l = m * (b2 * m);
    const Real d = (l / 24.0 + 1.0) + (l * l) / 1920.0;

    const Real c1 = ((nu * nu) / 24.0) * (2.0 - rho * (3.0 * rho));
    const Real c2 = alpha * (alpha * b2) / (24.0 * a);
    const Real c3 = alpha * (nu * (beta * (rho * 0.25))) / s;
    const Real c = 1.0 + expiry_time * (c1 + (c2 + c3));

    return c * ((alpha / (s * d)) * z_over_x);
}

void validate_sabr_parameters(Real alpha, Real beta, Real nu, Real rho) {
    // Every test is written to fail on NaN.
    ORV_REQUIRE(alpha > 0.0, "alpha must be positive: {} not allowed", alpha);
    validate_sabr_beta(beta);
    ORV_REQUIRE(nu >= 0.0, "nu must be non negative: {} not allowed", nu);
    ORV_REQUIRE(rho * rho < 1.0, "rho square must be less than one: {} not allowed", rho);
}

void validate_sabr_beta(Real beta) {
    ORV_REQUIRE(beta >= 0.0 && beta <= 1.0, "beta must be in [0.0, 1.0]: {} not allowed", beta);
}

}  // namespace orvane
