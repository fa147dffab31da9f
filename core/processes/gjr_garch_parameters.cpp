/*
 * Annualises daily GJR-GARCH parameters into five coefficients and uses them to advance a spot and
 * variance pair by one step. The parameters are checked and reduced first, and the step then works
 * from the coefficients and its arguments alone, so it reads no curve or quote. Input is checked
 * before the arithmetic and results after it, because finite inputs can still overflow.
 */
#include "core/processes/gjr_garch_parameters.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "support/assert.hpp"

namespace orvane {

void display(std::string& out, GjrGarchScheme scheme) {
    switch (scheme) {
        case GjrGarchScheme::PartialTruncation: out += "PartialTruncation"; return;
        case GjrGarchScheme::FullTruncation: out += "FullTruncation"; return;
        case GjrGarchScheme::Reflection: out += "Reflection"; return;
    }
    out += "GjrGarchScheme(";
    out += std::to_string(static_cast<int>(scheme));
    out += ')';
}

void validate_state(GjrGarchState state) {
    ORV_REQUIRE(std::isfinite(state[0]) && state[0] > 0.0 && std::isfinite(state[1]),
                "GJR-GARCH state requires positive finite spot and finite variance");
}

GjrGarchCoefficients GjrGarchParameters::coefficients() const {
    const Real v0 = daily_variance, d = days_per_year;
    ORV_REQUIRE(std::isfinite(v0) && std::isfinite(omega) && std::isfinite(alpha) && std::isfinite(beta) &&
                    std::isfinite(gamma) && std::isfinite(lambda) && std::isfinite(d),
                "GJR-GARCH parameters must be finite");
    // Gamma may be negative as long as alpha + gamma is not: alpha 0.05 with gamma -0.03 passes,
    // with gamma -0.06 it is refused.
    ORV_REQUIRE(v0 >= 0.0 && omega >= 0.0 && alpha >= 0.0 && beta >= 0.0 && alpha + gamma >= 0.0 && d > 0.0,
                "invalid GJR-GARCH parameter domain");

    // moments of the shifted shock z - lambda with z standard normal
    const Real cdf = CumulativeNormalDistribution().value(lambda);
    const Real l2 = lambda * lambda;
    const Real density = std::exp(-l2 / 2.0) / 2.5066282746310002;
    const Real q2 = l2 + 1.0;
    // The mean of (z - lambda)^2 counted only where z < lambda; at lambda 0 it is 0.5, half of q2.
    const Real q3 = (lambda * density + cdf) + l2 * cdf;
    const Real s12 = -2.0 * lambda;
    const Real s13 = -2.0 * density - 2.0 * lambda * cdf;
    const Real s23 = s13 * s12 + 2.0 * cdf;
    const Real s2 = 4.0 * l2 + 2.0;
    const Real l3 = l2 * lambda;
    const Real l4 = l2 * l2;
    const Real q4 = 6.0 * l2 * cdf + (l4 * cdf + (l3 * density + 5.0 * lambda * density + 3.0 * cdf));

    // The variance of alpha (z - lambda)^2 plus gamma times the same square on z < lambda, less
    // the part explained by z itself. With gamma 0 it reduces to 2 alpha^2 whatever lambda is.
    const Real residual = 2.0 * alpha * gamma * (s23 - s12 * s13) +
                          (alpha * alpha * (s2 - s12 * s12) + gamma * gamma * ((q4 - q3 * q3) - s13 * s13));
    ORV_REQUIRE(std::isfinite(residual) && residual >= 0.0,
                "GJR-GARCH residual diffusion variance is not representable");

    const Real sqrt_d = std::sqrt(d);
    // The initialisers are positional and must follow the member order of the struct. With D 252,
    // omega 2e-6, alpha 0.05, beta 0.9, gamma 0.04 and lambda 0, the slope is 252 (0.9 + 0.05 +
    // 0.02 - 1) = -7.56 and the intercept 0.127, so the variance is pulled towards 0.0168.
    const GjrGarchCoefficients c{
        v0 * d,
        omega * (d * d),
        d * (((beta + alpha * q2) + gamma * q3) - 1.0),
        sqrt_d * (alpha * s12 + gamma * s13),
        sqrt_d * std::sqrt(residual),
    };
    ORV_REQUIRE(std::isfinite(c.initial_variance) && std::isfinite(c.variance_intercept) &&
                    std::isfinite(c.variance_slope) && std::isfinite(c.shock_loading) &&
                    std::isfinite(c.residual_loading),
                "GJR-GARCH annual coefficients are not representable");
    return c;
}

GjrGarchState GjrGarchCoefficients::evolve(GjrGarchState state, std::array<Real, 2> shocks, GjrGarchScheme scheme,
                                           Real dt, Real rate) const {
    const Real s = state[0], v = state[1];
    const Real z1 = shocks[0], z2 = shocks[1];
    validate_state(state);
    ORV_REQUIRE(std::isfinite(dt) && dt >= 0.0, "GJR-GARCH step must be finite and non-negative");
    ORV_REQUIRE(std::isfinite(rate) && std::isfinite(z1) && std::isfinite(z2),
                "GJR-GARCH rates and shocks must be finite");

    // For v = -0.01 partial truncation takes volatility 0, base -0.01 and drift variance -0.01;
    // full truncation changes the last to 0; reflection takes 0.1, 0.01 and 0.01.
    Real vol, base, drift_variance;
    switch (scheme) {
        case GjrGarchScheme::PartialTruncation:
            vol = std::sqrt(std::fmax(v, 0.0));
            base = v;
            drift_variance = v;
            break;
        case GjrGarchScheme::FullTruncation:
            vol = std::sqrt(std::fmax(v, 0.0));
            base = v;
            drift_variance = std::fmax(v, 0.0);
            break;
        case GjrGarchScheme::Reflection:
            base = std::fabs(v);
            vol = std::sqrt(base);
            drift_variance = base;
            break;
        default:
            ORV_ASSERT(false, "unknown GJR-GARCH scheme {}", static_cast<int>(scheme));
            __builtin_unreachable();
    }

    const Real sqrt_dt = std::sqrt(dt);
    const Real spot = s * std::exp(sqrt_dt * (z1 * vol) + dt * (rate + vol * (vol * (-0.5))));
    const Real variance = vol * sqrt_dt * vol * (shock_loading * z1 + residual_loading * z2) +
                          (base + dt * (variance_intercept + variance_slope * drift_variance));
    // The exponential can overflow, or underflow to zero, even from finite inputs, so the new
    // state is checked too; a negative variance passes.
    validate_state({spot, variance});
    return {spot, variance};
}

}  // namespace orvane
