// The Merton jump-diffusion path kernel: exact constant-parameter spot paths
// with log-normal jumps, one value per row, from three Mersenne-Twister
// streams: diffusion normals, Poisson uniforms and jump normals. See
// simulation_kernel.hpp for the conventions every kernel shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

struct MertonPathsInput {
    Real spot = 0.0;
    // Annualised expected arithmetic growth including jumps (risk-neutral
    // callers pass the risk-free rate minus the dividend yield).
    Real drift = 0.0;
    Real volatility = 0.0;           // diffusion volatility
    Real jump_intensity = 0.0;       // jumps per year
    Real log_mean_jump = 0.0;        // mean of the log jump size
    Real log_jump_volatility = 0.0;  // standard deviation of the log jump size
    Real horizon = 0.0;              // years
    std::size_t steps = 0;
    std::size_t paths = 0;
    std::uint32_t seed = 0;
    bool terminal_only = false;
};

// Rows per path times paths: "step count overflows", "simulation dimensions
// overflow".
[[nodiscard]] std::size_t output_len(const MertonPathsInput& input);

// Per step, with a = dt (mu - volatility^2 / 2), b = volatility sqrt(dt),
// mu = drift - lambda (e^{nu + delta^2 / 2} - 1) and n jumps of the Poisson
// law of mean lambda dt:
//   S <- S exp(((a + b zA) + nu n) + zC delta sqrt(n)).
// Without jumps it is the one-asset geometric Brownian motion kernel, bit for
// bit. The Poisson set-up errors pass through. Validation messages in order:
// "spot must be finite and positive", "drift must be finite", "log-jump mean
// must be finite", "{} must be finite and non-negative" (volatility, jump
// intensity, log-jump volatility, horizon), "steps and paths must be
// positive", "seed must be nonzero", "simulation work dimensions overflow",
// "jump or diffusion parameters are not representable", "time step
// underflows", "Poisson mean overflows", "Poisson mean underflows",
// "transition parameters are not representable", the Poisson law's own, the
// output length; in the run "invalid jump count" and "simulated price
// overflow or underflow".
[[nodiscard]] std::vector<Real> merton_paths(const MertonPathsInput& input);
void merton_paths_into(const MertonPathsInput& input, std::span<Real> out);

}  // namespace orvane
