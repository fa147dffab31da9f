// The Ornstein-Uhlenbeck path kernel: the exact Gaussian transition of an
// OrnsteinUhlenbeckProcess, one value per row. See simulation_kernel.hpp for
// the conventions every kernel shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

struct OuInput {
    Real initial = 0.0;
    Real level = 0.0;
    Real speed = 0.0;
    Real volatility = 0.0;
    Real horizon = 0.0;  // years
    std::size_t steps = 0;
    std::size_t paths = 0;
    std::uint32_t seed = 0;
    bool terminal_only = false;
};

// Rows per path times paths: "step count overflows", "simulation dimensions
// overflow".
[[nodiscard]] std::size_t output_len(const OuInput& input);

// Per step of dt = horizon / steps:
//   x <- level + (x - level) exp(-speed dt) + z sqrt(variance(dt)),
// the process's evolve; x stays the initial value for a zero horizon.
// Validation messages in order: "invalid initial value", "invalid level",
// "invalid speed", "invalid volatility", "invalid horizon", "steps and paths
// must be positive", "seed must be nonzero", "simulation dimensions
// overflow", "time step underflows", the output length; in the run
// "simulated value is nonfinite".
[[nodiscard]] std::vector<Real> ou_paths(const OuInput& input);
void ou_paths_into(const OuInput& input, std::span<Real> out);

}  // namespace orvane
