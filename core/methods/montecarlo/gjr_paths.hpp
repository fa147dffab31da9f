// The GJR-GARCH path kernel: paths of [spot, annual variance] of the
// GJR-GARCH diffusion approximation, stepped with GjrGarchCoefficients::evolve
// from one Mersenne-Twister stream (spot shock before variance shock). The
// variance may turn negative under the truncation schemes. See
// simulation_kernel.hpp for the conventions every kernel shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/processes/gjr_garch_parameters.hpp"
#include "core/types.hpp"

namespace orvane {

struct GjrPathsInput {
    Real spot = 0.0;
    Real daily_variance = 0.0;  // v0
    Real risk_free_rate = 0.0;  // continuously compounded, annual
    Real dividend_yield = 0.0;
    Real omega = 0.0;  // daily units
    Real alpha = 0.0;
    Real beta = 0.0;
    Real gamma = 0.0;
    Real lambda = 0.0;
    Real days_per_year = 252.0;
    Real horizon = 0.0;  // years
    std::size_t steps = 0;
    std::size_t paths = 0;
    std::uint32_t seed = 0;
    GjrGarchScheme scheme = GjrGarchScheme::FullTruncation;
    bool terminal_only = false;
};

// 2 times rows per path times paths, the latter product below 2^63: "step
// count overflows", "simulation output dimensions overflow".
[[nodiscard]] std::size_t output_len(const GjrPathsInput& input);

// Validation messages in order: "spot must be finite and positive", "rate
// must be finite", "yield must be finite", "rate minus yield overflows",
// "horizon must be finite and non-negative", "steps and paths must be
// positive", "seed must be nonzero", "simulation work dimensions overflow",
// "time step underflows", the coefficients' own, the output length. The
// step's errors pass through.
[[nodiscard]] std::vector<Real> gjr_paths(const GjrPathsInput& input);
void gjr_paths_into(const GjrPathsInput& input, std::span<Real> out);

}  // namespace orvane
