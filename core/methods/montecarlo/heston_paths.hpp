// The Heston path kernel: a HestonProcess on flat continuous rates stepped
// with Andersen's quadratic-exponential schemes. Rows are [spot, variance].
// See simulation_kernel.hpp for the conventions every kernel shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/processes/heston_process.hpp"
#include "core/types.hpp"

namespace orvane {

struct HestonInput {
    Real spot = 0.0;
    Real variance = 0.0;
    Real risk_free_rate = 0.0;  // continuously compounded, annual
    Real dividend_yield = 0.0;
    Real kappa = 0.0;
    Real theta = 0.0;
    Real sigma = 0.0;
    Real rho = 0.0;
    Real horizon = 0.0;  // years
    std::size_t steps = 0;
    std::size_t paths = 0;
    std::uint32_t seed = 0;
    HestonProcess::Discretization scheme = HestonProcess::Discretization::QuadraticExponentialMartingale;
    bool terminal_only = false;
};

// Rows per path times paths (below 2^63) times 2: "step count overflows",
// "simulation dimensions overflow".
[[nodiscard]] std::size_t heston_output_len(const HestonInput& input);

// Validation messages in order: "steps and paths must be positive", "seed
// must be nonzero", "invalid initial spot", "invalid initial variance",
// "invalid rate", "invalid kappa", "invalid theta", "invalid sigma", "invalid
// rho", "invalid horizon", "unsupported Heston discretization", "simulation
// dimensions overflow", the output length, "time step underflow". Per step
// (time dt k, shocks z_s then z_v) the process's evolve, whose errors pass
// through, then "simulated spot overflow or underflow" and "invalid simulated
// variance".
[[nodiscard]] std::vector<Real> heston_paths(const HestonInput& input);
void heston_paths_into(const HestonInput& input, std::span<Real> out);

}  // namespace orvane
