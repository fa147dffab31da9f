/*
 * Simulates price and variance pairs under a GJR-GARCH model. The GjrPlan constructor validates
 * the input and derives the time step, the carry and the model coefficients; run then feeds two
 * draws per step to the coefficients' evolve and writes each state as two adjacent values. The
 * entry points build a plan and hand it to the shared kernel helpers, which either return a vector
 * or fill the caller's span.
 */
#include "core/methods/montecarlo/gjr_paths.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"

namespace orvane {

namespace gjr_paths_detail {

// Exclusive upper bound on steps times paths and on the total row count.
constexpr std::size_t TWO_POW_63 = std::size_t{1} << 63;

class GjrPlan {
public:
    explicit GjrPlan(const GjrPathsInput& input);
    // Const because the evolving state and the stream are locals; the plan itself is only read.
    void run(std::span<Real> out) const;

    std::size_t length = 0;

private:
    const GjrPathsInput& in_;
    Real dt_ = 0.0;
    Real carry_ = 0.0;  // r - q
    GjrGarchCoefficients coefficients_{};
};

GjrPlan::GjrPlan(const GjrPathsInput& input) : in_(input) {
    ORV_REQUIRE(std::isfinite(in_.spot) && in_.spot > 0.0, "spot must be finite and positive");
    ORV_REQUIRE(std::isfinite(in_.risk_free_rate), "rate must be finite");
    ORV_REQUIRE(std::isfinite(in_.dividend_yield), "yield must be finite");
    carry_ = in_.risk_free_rate - in_.dividend_yield;
    // Two finite rates can still differ by infinity: 1e308 minus -1e308 exceeds the largest
    // double.
    ORV_REQUIRE(std::isfinite(carry_), "rate minus yield overflows");
    ORV_REQUIRE(std::isfinite(in_.horizon) && in_.horizon >= 0.0, "horizon must be finite and non-negative");
    ORV_REQUIRE(in_.steps > 0 && in_.paths > 0, "steps and paths must be positive");
    ORV_REQUIRE(in_.seed != 0, "seed must be nonzero");
    std::size_t work = 0;
    ORV_REQUIRE(!__builtin_mul_overflow(in_.steps, in_.paths, &work) && work < TWO_POW_63,
                "simulation work dimensions overflow");
    dt_ = in_.horizon / static_cast<Real>(in_.steps);
    // A tiny positive horizon can divide down to zero. Refusing it leaves a zero dt_ to mean a
    // zero horizon and nothing else, which run relies on.
    ORV_REQUIRE(in_.horizon == 0.0 || dt_ > 0.0, "time step underflows");
    coefficients_ = GjrGarchParameters{in_.daily_variance, in_.omega, in_.alpha, in_.beta, in_.gamma, in_.lambda,
                                       in_.days_per_year}
                        .coefficients();
    length = output_len(in_);
}

void GjrPlan::run(std::span<Real> out) const {
    GaussianStream stream(in_.seed);
    InterruptPoller poller(1u << 14);
    Real* cursor = out.data();
    GjrGarchState state{};
    const auto write_row = [&] {
        *cursor++ = state[0];
        *cursor++ = state[1];
    };
    // False only for a zero horizon; every row then repeats the starting state.
    const bool moving = dt_ != 0.0;
    for (std::size_t p = 0; p < in_.paths; ++p) {
        // Each path restarts from the same state while the stream carries on.
        state = {in_.spot, coefficients_.initial_variance};
        if (!in_.terminal_only) write_row();
        for (std::size_t k = 0; k < in_.steps; ++k) {
            poller.tick();
            // Both draws are taken even when the state does not move, so a step costs two draws
            // whatever the horizon.
            const Real z1 = stream.next();
            const Real z2 = stream.next();
            if (moving) state = coefficients_.evolve(state, {z1, z2}, in_.scheme, dt_, carry_);
            if (!in_.terminal_only) write_row();
        }
        if (in_.terminal_only) write_row();
    }
}

}  // namespace gjr_paths_detail

std::size_t output_len(const GjrPathsInput& input) {
    const std::size_t rows = simulation_kernel::rows_per_path(input.steps, input.terminal_only);
    std::size_t total = 0;
    if (__builtin_mul_overflow(rows, input.paths, &total) || total >= gjr_paths_detail::TWO_POW_63)
        ORV_FAIL("simulation output dimensions overflow");
    // Each row holds two values. With total below 2^63 the doubling stays below 2^64, so it needs
    // no overflow check of its own.
    return 2 * total;
}

std::vector<Real> gjr_paths(const GjrPathsInput& input) {
    gjr_paths_detail::GjrPlan plan(input);
    return simulation_kernel::run_vector(plan);
}

void gjr_paths_into(const GjrPathsInput& input, std::span<Real> out) {
    gjr_paths_detail::GjrPlan plan(input);
    simulation_kernel::run_into(plan, out);
}

}  // namespace orvane
