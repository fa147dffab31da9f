// The correlated geometric Brownian motion kernel: exact lognormal steps of n
// assets whose Brownian shocks are correlated through the Cholesky factor of
// a correlation matrix. Rows have one value per asset. See
// simulation_kernel.hpp for the conventions every kernel shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/math/matrix.hpp"
#include "core/types.hpp"

namespace orvane {

// The spans must outlive the call.
struct GbmInput {
    std::span<const Real> initial;      // one per asset, finite and positive
    std::span<const Real> drift;        // annualised arithmetic drift per asset
    std::span<const Real> volatility;   // per asset, finite and non-negative
    std::span<const Real> correlation;  // row-major n x n
    Real horizon = 0.0;                 // years
    std::size_t steps = 0;
    std::size_t paths = 0;
    std::uint32_t seed = 0;
    bool terminal_only = false;
};

// Rows per path times paths times the asset count: "step count overflows",
// "simulation dimensions overflow".
[[nodiscard]] std::size_t output_len(const GbmInput& input);

// The lower-triangular Cholesky factor of an n x n correlation matrix, after
// checking its shape ("correlation shape mismatch"), unit diagonal
// ("correlation diagonal must equal one"), entries ("invalid correlation
// entry") and symmetry ("correlation must be symmetric") row by row; then
// every pivot must be positive ("correlation must be positive definite") and
// L L^T must give the matrix back within n 2^-46 ("correlation
// factorization failed").
[[nodiscard]] Matrix correlation_factor(std::span<const Real> correlation, std::size_t n);

// Per asset i and step k of dt = horizon / steps, with w_i = sum_{j <= i} L_ij z_j:
//   s_i <- s_i exp(dt (drift_i - volatility_i^2 / 2) + sqrt(dt) volatility_i w_i),
// or initial_i exp(t_k drift_i) for a zero volatility (t_steps = horizon
// exactly), and the initial values throughout for a zero horizon. Validation
// messages in order: "asset count must be between 1 and 1024", "steps and
// paths must be positive", "seed must be nonzero", "invalid horizon", "asset
// shape mismatch", per asset "invalid initial value", "invalid drift",
// "invalid volatility", then "simulation dimensions overflow", the output
// length, the correlation factor; in the run "simulated price overflow or
// underflow".
[[nodiscard]] std::vector<Real> gbm_paths(const GbmInput& input);
void gbm_paths_into(const GbmInput& input, std::span<Real> out);

}  // namespace orvane
