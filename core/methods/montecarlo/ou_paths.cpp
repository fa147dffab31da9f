/*
 * Simulates mean-reverting paths in two stages: constructing the plan validates the input and
 * derives the step constants and output length, then its run fills a flat buffer path by path.
 * Both public entry points build the same plan and differ only in who supplies the buffer, so
 * equal inputs give equal values through either.
 */
#include "core/methods/montecarlo/ou_paths.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"

namespace orvane {

namespace ou_paths_detail {

using simulation_kernel::checked_product;

class OuPlan {
public:
    explicit OuPlan(const OuInput& input);
    void run(std::span<Real> out) const;

    std::size_t length = 0;

private:
    // Held by reference, so the input must outlive the plan; both entry points build and run it
    // within one call.
    const OuInput& in_;
    Real dt_ = 0.0;
    // The transition x -> level + (x - level) decay + deviation z, formed
    // once: the process's expectation and standard deviation depend on dt only.
    Real decay_ = 1.0;
    Real deviation_ = 0.0;
};

OuPlan::OuPlan(const OuInput& input) : in_(input) {
    ORV_REQUIRE(std::isfinite(in_.initial), "invalid initial value");
    ORV_REQUIRE(std::isfinite(in_.level), "invalid level");
    ORV_REQUIRE(std::isfinite(in_.speed) && in_.speed >= 0.0, "invalid speed");
    ORV_REQUIRE(std::isfinite(in_.volatility) && in_.volatility >= 0.0, "invalid volatility");
    ORV_REQUIRE(std::isfinite(in_.horizon) && in_.horizon >= 0.0, "invalid horizon");
    ORV_REQUIRE(in_.steps > 0 && in_.paths > 0, "steps and paths must be positive");
    ORV_REQUIRE(in_.seed != 0, "seed must be nonzero");
    (void)checked_product(in_.steps, in_.paths);
    dt_ = in_.horizon / static_cast<Real>(in_.steps);
    // A tiny positive horizon split into many steps can round to zero, which run would take for a
    // zero horizon and leave x still.
    ORV_REQUIRE(in_.horizon == 0.0 || dt_ > 0.0, "time step underflows");
    length = output_len(in_);

    const OrnsteinUhlenbeckProcess process(in_.speed, in_.volatility, in_.initial, in_.level);
    // A speed of 0 gives a decay of 1, so x keeps its distance from level apart from the shock;
    // speed 0.5 with dt 2 gives exp(-1), about 0.368.
    decay_ = std::exp(-in_.speed * dt_);
    deviation_ = process.std_deviation(0.0, in_.initial, dt_);
}

void OuPlan::run(std::span<Real> out) const {
    GaussianStream stream(in_.seed);
    InterruptPoller poller(1u << 14);
    // The cursor is not bounds-checked and relies on a buffer of exactly length values: 3 steps
    // and 2 paths need 2 * 4 = 8 in full mode, 2 in terminal mode.
    Real* cursor = out.data();
    const bool moving = dt_ > 0.0;
    for (std::size_t p = 0; p < in_.paths; ++p) {
        Real x = in_.initial;
        if (!in_.terminal_only) *cursor++ = x;
        for (std::size_t k = 0; k < in_.steps; ++k) {
            poller.tick();
            const Real z = stream.next();
            if (moving) {
                x = in_.level + (x - in_.level) * decay_ + deviation_ * z;
                // Finite inputs can still overflow here; rows written before the failure stay in
                // the caller's buffer.
                ORV_REQUIRE(std::isfinite(x), "simulated value is nonfinite");
            }
            if (!in_.terminal_only) *cursor++ = x;
        }
        if (in_.terminal_only) *cursor++ = x;
    }
}

}  // namespace ou_paths_detail

std::size_t output_len(const OuInput& input) {
    const std::size_t rows = simulation_kernel::rows_per_path(input.steps, input.terminal_only);
    return simulation_kernel::checked_product(rows, input.paths);
}

std::vector<Real> ou_paths(const OuInput& input) {
    ou_paths_detail::OuPlan plan(input);
    return simulation_kernel::run_vector(plan);
}

void ou_paths_into(const OuInput& input, std::span<Real> out) {
    ou_paths_detail::OuPlan plan(input);
    simulation_kernel::run_into(plan, out);
}

}  // namespace orvane
