// The SABR smile in closed form: Hagan's lognormal implied-volatility
// expansion and the check of the four SABR parameters. The smile section
// evaluates the formula at validated parameters; the smile fit evaluates it
// inside its cost function at parameters kept admissible by construction.
#pragma once

#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/types.hpp"

namespace orvane {

// Black (lognormal) volatility of the SABR model (Hagan et al. 2002) at
// `strike` for `forward` and `expiry_time`. Nothing is checked: inadmissible
// inputs (non-positive strike or forward, parameters outside their ranges)
// give NaN or infinite values. The one error is the refusal of
// VolatilityType::Normal, whose message begins "normal (Bachelier) SABR
// volatility". Pure and allocation-free; the operations run in a fixed order
// so that results are reproducible to the bit.
[[nodiscard]] Real unsafe_sabr_volatility(VolatilityType volatility_type, Real strike, Real forward,
                                          Real expiry_time, Real alpha, Real beta, Real nu, Real rho);

// alpha > 0, 0 <= beta <= 1, nu >= 0, rho^2 < 1, tested in this order; the
// first failure is reported ("alpha must be positive: {} not allowed", ...).
// NaN fails every test.
void validate_sabr_parameters(Real alpha, Real beta, Real nu, Real rho);
// The beta test of validate_sabr_parameters alone.
void validate_sabr_beta(Real beta);

// The refusal shared by the formula and the smile section.
inline constexpr const char* NORMAL_SABR_VOLATILITY_MESSAGE =
    "normal (Bachelier) SABR volatility is not provided: only the lognormal form is available";

}  // namespace orvane
