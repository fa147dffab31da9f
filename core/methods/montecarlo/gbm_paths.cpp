/*
 * Builds correlated lognormal price paths in two stages. The GbmPlan constructor checks the input,
 * sizes the output and works out the per-step terms and the correlation factor; run then walks
 * path by path, filling a block of draws, advancing one row of asset values through next_value and
 * writing rows in path, step, asset order. The two entry points at the end differ only in who
 * supplies the output buffer. A single random stream runs through the whole call, so the order in
 * which draws are taken is part of the result.
 */
#include "core/methods/montecarlo/gbm_paths.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/matrixutilities/cholesky_decomposition.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"

namespace orvane {

namespace gbm_paths_detail {

using simulation_kernel::checked_product;

constexpr std::size_t MAX_ASSETS = 1024;
// Counted in single draws, not steps; the constructor divides it by the asset count.
constexpr std::size_t DRAW_BLOCK = 512;  // draws made ahead, rounded to whole steps

// Everything a run needs, computed once per call: the transition terms per
// asset, the correlation factor and the two work rows.
class GbmPlan {
public:
    explicit GbmPlan(const GbmInput& input);

    // Needs room for length values in out. Not const, because state_ and draws_ are overwritten as
    // it goes.
    void run(std::span<Real> out);

    std::size_t length = 0;

private:
    // The new value of asset i at step k, from the step's n draws.
    [[nodiscard]] Real next_value(std::size_t i, std::size_t k, Real current, const Real* draws) const;

    // Held by reference, so the input and the data behind its spans must outlive the plan.
    const GbmInput& in_;
    std::size_t n_;
    Real dt_;
    Matrix factor_;
    std::vector<Real> drift_term_;      // dt (drift - volatility^2 / 2)
    std::vector<Real> diffusion_term_;  // volatility sqrt(dt)
    std::vector<Real> state_;
    // the draws of up to block_steps_ steps, made in one tight loop before the
    // transitions use them: the exponentials then overlap instead of waiting
    // on the generator
    std::size_t block_steps_ = 1;
    std::vector<Real> draws_;
};

GbmPlan::GbmPlan(const GbmInput& input) : in_(input), n_(input.initial.size()), dt_(0.0) {
    // Comes first because n_ later divides DRAW_BLOCK and indexes the per-asset spans.
    ORV_REQUIRE(n_ >= 1 && n_ <= MAX_ASSETS, "asset count must be between 1 and 1024");
    ORV_REQUIRE(in_.steps > 0 && in_.paths > 0, "steps and paths must be positive");
    ORV_REQUIRE(in_.seed != 0, "seed must be nonzero");
    ORV_REQUIRE(std::isfinite(in_.horizon) && in_.horizon >= 0.0, "invalid horizon");
    // The loop below indexes drift and volatility by asset, so their sizes are settled before it
    // starts.
    ORV_REQUIRE(in_.drift.size() == n_ && in_.volatility.size() == n_, "asset shape mismatch");
    for (std::size_t i = 0; i < n_; ++i) {
        ORV_REQUIRE(std::isfinite(in_.initial[i]) && in_.initial[i] > 0.0, "invalid initial value");
        ORV_REQUIRE(std::isfinite(in_.drift[i]), "invalid drift");
        ORV_REQUIRE(std::isfinite(in_.volatility[i]) && in_.volatility[i] >= 0.0, "invalid volatility");
    }
    (void)checked_product(checked_product(in_.steps, in_.paths), n_);
    length = output_len(in_);
    factor_ = correlation_factor(in_.correlation, n_);

    dt_ = in_.horizon / static_cast<Real>(in_.steps);
    const Real sqrt_dt = std::sqrt(dt_);
    drift_term_ = simulation_kernel::zeros(n_);
    diffusion_term_ = simulation_kernel::zeros(n_);
    state_ = simulation_kernel::zeros(n_);
    // Whole steps per block, at least one and no more than the run has. Three assets give 512 / 3
    // = 170 steps, or 510 draws; 1024 assets give 0, raised to 1, so the buffer then holds 1024
    // draws.
    block_steps_ = std::min<std::size_t>(in_.steps, std::max<std::size_t>(1, DRAW_BLOCK / n_));
    draws_ = simulation_kernel::zeros(block_steps_ * n_);
    for (std::size_t i = 0; i < n_; ++i) {
        const Real vol = in_.volatility[i];
        // vol (vol (-1/2)) is -vol^2/2 exactly, as the Merton kernel forms it
        drift_term_[i] = dt_ * (in_.drift[i] + vol * (vol * (-0.5)));
        diffusion_term_[i] = vol * sqrt_dt;
    }
}

Real GbmPlan::next_value(std::size_t i, std::size_t k, Real current, const Real* draws) const {
    // A zero horizon returns the initial value itself, untouched by any exponential.
    if (!(in_.horizon > 0.0)) return in_.initial[i];
    if (in_.volatility[i] == 0.0) {
        // exact deterministic growth from the initial value, no accumulated rounding
        const Real t = k < in_.steps ? dt_ * static_cast<Real>(k) : in_.horizon;
        return in_.initial[i] * std::exp(t * in_.drift[i]);
    }
    const Real* row = factor_.data().data() + i * n_;
    Real w = 0.0;
    // The factor is lower triangular, so asset i mixes only draws 0 to i; asset 0 depends on the
    // first draw alone.
    for (std::size_t j = 0; j <= i; ++j) w += row[j] * draws[j];
    return current * std::exp(drift_term_[i] + diffusion_term_[i] * w);
}

void GbmPlan::run(std::span<Real> out) {
    GaussianStream stream(in_.seed);
    InterruptPoller poller(1u << 14);
    Real* cursor = out.data();
    const auto write_row = [&] {
        for (std::size_t i = 0; i < n_; ++i) *cursor++ = state_[i];
    };
    // The stream is not restarted between paths: each path takes up where the previous one
    // stopped.
    for (std::size_t p = 0; p < in_.paths; ++p) {
        for (std::size_t i = 0; i < n_; ++i) state_[i] = in_.initial[i];
        if (!in_.terminal_only) write_row();
        for (std::size_t done = 0; done < in_.steps;) {
            // The last block may be short: 200 steps of three assets run as 170 and then 30.
            const std::size_t count = std::min(block_steps_, in_.steps - done);
            // Draws are taken for every asset, even one with zero volatility or a zero horizon
            // that ignores them, so the other assets' draws do not shift. They are laid out step
            // by step, which makes the values independent of the block size.
            for (std::size_t d = 0; d < count * n_; ++d) draws_[d] = stream.next();
            const Real* draws = draws_.data();
            for (std::size_t k = done + 1; k <= done + count; ++k, draws += n_) {
                poller.tick();
                for (std::size_t i = 0; i < n_; ++i) {
                    const Real s = next_value(i, k, state_[i], draws);
                    // The exponential can reach infinity or round to zero even from valid input;
                    // either one would spoil all later steps of the path, so the run stops here.
                    ORV_REQUIRE(std::isfinite(s) && s > 0.0, "simulated price overflow or underflow");
                    state_[i] = s;
                }
                if (!in_.terminal_only) write_row();
            }
            done += count;
        }
        if (in_.terminal_only) write_row();
    }
}

}  // namespace gbm_paths_detail

std::size_t output_len(const GbmInput& input) {
    // Matches what run writes: 252 steps, 10 paths and 3 assets give 253 * 10 * 3 = 7590 values,
    // or 30 with terminal_only.
    const std::size_t rows = simulation_kernel::rows_per_path(input.steps, input.terminal_only);
    using simulation_kernel::checked_product;
    return checked_product(checked_product(rows, input.paths), input.initial.size());
}

Matrix correlation_factor(std::span<const Real> correlation, std::size_t n) {
    const std::size_t entries = simulation_kernel::checked_product(n, n);
    ORV_REQUIRE(correlation.size() == entries, "correlation shape mismatch");
    const auto c = [&](std::size_t i, std::size_t j) { return correlation[i * n + j]; };
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(c(i, i) == 1.0, "correlation diagonal must equal one");
        for (std::size_t j = 0; j < n; ++j) {
            // The finite test precedes the symmetry test, so a NaN is reported as an invalid entry
            // and not as an asymmetry.
            ORV_REQUIRE(std::isfinite(c(i, j)) && std::fabs(c(i, j)) <= 1.0, "invalid correlation entry");
            ORV_REQUIRE(c(i, j) == c(j, i), "correlation must be symmetric");
        }
    }

    Matrix matrix = Matrix::with_size(n, n);
    std::copy(correlation.begin(), correlation.end(), matrix.data().begin());
    Matrix l = cholesky_decomposition(matrix, true);

    const Real tolerance = static_cast<Real>(n) * 1.4210854715202004e-14;  // n 2^-46
    const Real* f = l.data().data();
    for (std::size_t i = 0; i < n; ++i) {
        // A zero pivot means an asset is fully determined by earlier ones. Two assets with
        // correlation 1 give a second pivot of sqrt(1 - 1) = 0 and are refused.
        ORV_REQUIRE(f[i * n + i] > 0.0, "correlation must be positive definite");
        for (std::size_t k = 0; k <= i; ++k) {
            Real r = 0.0;
            // Entries above the diagonal are zero, so for k <= i the product's sum can end at k.
            for (std::size_t m = 0; m <= k; ++m) r += f[i * n + m] * f[k * n + m];
            ORV_REQUIRE(std::isfinite(r) && std::fabs(r - c(i, k)) <= tolerance, "correlation factorization failed");
        }
    }
    return l;
}

std::vector<Real> gbm_paths(const GbmInput& input) {
    gbm_paths_detail::GbmPlan plan(input);
    return simulation_kernel::run_vector(plan);
}

void gbm_paths_into(const GbmInput& input, std::span<Real> out) {
    gbm_paths_detail::GbmPlan plan(input);
    simulation_kernel::run_into(plan, out);
}

}  // namespace orvane
