/*
 * Simulates Heston paths of spot and variance into one flat buffer, path after path. Both entry
 * points build a HestonPlan, whose constructor validates the input, fixes the output length and
 * time step and sets up the process, and then hand the plan to simulation_kernel to be run. The
 * run draws two Gaussians per step from a single seeded stream and advances the state through a
 * shared step table when one was built, or through the process directly otherwise.
 */
#include "core/methods/montecarlo/heston_paths.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

namespace orvane {

namespace heston_paths_detail {

using simulation_kernel::checked_product;
// Rows stay below this bound so that doubling them for the two values per row still fits 64 bits:
// at most 2 * (2^63 - 1) = 2^64 - 2.
constexpr std::size_t TWO_POW_63 = std::size_t{1} << 63;

// Rows per path times paths, below 2^63.
std::size_t row_count(const HestonInput& in) {
    const std::size_t rows = checked_product(simulation_kernel::rows_per_path(in.steps, in.terminal_only), in.paths);
    if (rows >= TWO_POW_63) simulation_kernel::fail("simulation dimensions overflow");
    return rows;
}

// A flat continuous curve from 1 January 2026 on Actual/365 (Fixed): the
// kernel's rates are constant, its dates immaterial.
Handle<YieldTermStructure> flat_curve(Real rate) {
    return Handle<YieldTermStructure>(FlatForward::with_rate(Date(1, Month::January, 2026), rate,
                                                             Actual365Fixed::make(), Compounding::Continuous,
                                                             Frequency::Annual));
}

// The finiteness test rejects NaN and infinity; zero fails as well.
bool positive(Real x) { return std::isfinite(x) && x > 0.0; }

class HestonPlan {
public:
    explicit HestonPlan(const HestonInput& input);
    void run(std::span<Real> out);

    std::size_t length = 0;

private:
    // Held by reference, so the input must outlive the plan.
    const HestonInput& in_;
    Real dt_ = 0.0;
    std::shared_ptr<HestonProcess> process_;
    // the step times and lengths the evolver tabulates
    std::vector<Real> times_;
    std::vector<Real> steps_;
    // Null unless the constructor tabulated the steps; run() picks its stepping path by this.
    std::unique_ptr<MultiGridEvolver> evolver_;
};

// Past this many steps the kernel steps live: a table as long as the grid
// would cost more memory than it saves time.
constexpr std::size_t MAX_TABULATED_STEPS = std::size_t{1} << 16;

HestonPlan::HestonPlan(const HestonInput& input) : in_(input) {
    using D = HestonProcess::Discretization;
    // Comes first because the time step below divides by the step count.
    ORV_REQUIRE(in_.steps > 0 && in_.paths > 0, "steps and paths must be positive");
    ORV_REQUIRE(in_.seed != 0, "seed must be nonzero");
    ORV_REQUIRE(positive(in_.spot), "invalid initial spot");
    ORV_REQUIRE(std::isfinite(in_.variance) && in_.variance >= 0.0, "invalid initial variance");
    ORV_REQUIRE(std::isfinite(in_.risk_free_rate) && std::isfinite(in_.dividend_yield), "invalid rate");
    ORV_REQUIRE(positive(in_.kappa), "invalid kappa");
    ORV_REQUIRE(positive(in_.theta), "invalid theta");
    ORV_REQUIRE(positive(in_.sigma), "invalid sigma");
    ORV_REQUIRE(std::isfinite(in_.rho) && std::fabs(in_.rho) <= 1.0, "invalid rho");
    ORV_REQUIRE(std::isfinite(in_.horizon) && in_.horizon >= 0.0, "invalid horizon");
    ORV_REQUIRE(in_.scheme == D::QuadraticExponential || in_.scheme == D::QuadraticExponentialMartingale,
                "unsupported Heston discretization");
    // Bounds the work rather than the output: with terminal_only the row count ignores the steps,
    // so a huge step count would otherwise pass.
    if (checked_product(in_.steps, in_.paths) >= TWO_POW_63) simulation_kernel::fail("simulation dimensions overflow");
    length = heston_output_len(in_);
    dt_ = in_.horizon / static_cast<Real>(in_.steps);
    // A tiny positive horizon can round to a zero step when divided; a horizon of exactly zero is
    // accepted and leaves dt_ at 0.
    ORV_REQUIRE(!(in_.horizon > 0.0) || dt_ > 0.0, "time step underflow");

    process_ = HestonProcess::with_discretization(flat_curve(in_.risk_free_rate), flat_curve(in_.dividend_yield),
                                                  make_quote_handle(in_.spot), in_.scheme, in_.variance, in_.kappa,
                                                  in_.theta, in_.sigma, in_.rho);
    // the kernel's own curves stay fixed: every path reuses the step table
    if (in_.horizon > 0.0 && in_.paths > 1 && in_.steps <= MAX_TABULATED_STEPS) {
        times_.resize(in_.steps);
        steps_.assign(in_.steps, dt_);
        // A product, not a running sum, so the tabulated times equal those run() computes when it
        // steps live.
        for (std::size_t k = 0; k < in_.steps; ++k) times_[k] = dt_ * static_cast<Real>(k);
        evolver_ = process_->grid_evolver(times_, steps_);
    }
}

// Writes through an unchecked cursor, so out must have room for `length` values.
void HestonPlan::run(std::span<Real> out) {
    // One stream serves all paths in turn: with 4 steps a path takes 8 draws, so path 2 (counting
    // from 0) starts after 16. Reordering the loops or skipping draws would change the results for
    // a seed.
    GaussianStream stream(in_.seed);
    InterruptPoller poller(1u << 12);
    Real* cursor = out.data();
    Real x[2];
    Real shocks[2];
    const auto write_row = [&] {
        *cursor++ = x[0];
        *cursor++ = x[1];
    };
    // With a zero horizon the state never moves, and each row written repeats the initial spot and
    // variance.
    const bool moving = in_.horizon > 0.0;
    for (std::size_t p = 0; p < in_.paths; ++p) {
        x[0] = in_.spot;
        x[1] = in_.variance;
        if (!in_.terminal_only) write_row();
        for (std::size_t k = 0; k < in_.steps; ++k) {
            poller.tick();
            shocks[0] = stream.next();
            shocks[1] = stream.next();
            if (moving) {
                if (evolver_) {
                    // The state is both input and output here and in the live call, so each step
                    // overwrites the last.
                    evolver_->evolve_step(k, x, shocks, x);
                } else {
                    process_->evolve_into(dt_ * static_cast<Real>(k), x, dt_, shocks, x);
                }
                // Spot must stay strictly positive, while variance may touch zero. A failure
                // abandons the whole run, not just this path.
                ORV_REQUIRE(std::isfinite(x[0]) && x[0] > 0.0, "simulated spot overflow or underflow");
                ORV_REQUIRE(std::isfinite(x[1]) && x[1] >= 0.0, "invalid simulated variance");
            }
            if (!in_.terminal_only) write_row();
        }
        if (in_.terminal_only) write_row();
    }
}

}  // namespace heston_paths_detail

// For 3 paths of 4 steps, 5 rows each including the start give 15 rows and 30 values;
// terminal_only gives 3 rows and 6 values.
std::size_t heston_output_len(const HestonInput& input) {
    return simulation_kernel::checked_product(heston_paths_detail::row_count(input), 2);
}

std::vector<Real> heston_paths(const HestonInput& input) {
    heston_paths_detail::HestonPlan plan(input);
    return simulation_kernel::run_vector(plan);
}

void heston_paths_into(const HestonInput& input, std::span<Real> out) {
    heston_paths_detail::HestonPlan plan(input);
    simulation_kernel::run_into(plan, out);
}

}  // namespace orvane
