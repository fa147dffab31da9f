/*
 * Simulates jump-diffusion spot paths step by step, using the exact log-space transition for
 * constant parameters. Constructing a plan checks the input in a fixed order and derives the
 * per-step constants; run then takes a diffusion normal, a Poisson uniform and a jump normal for
 * each step and multiplies the spot by the resulting growth factor. Both public entry points build
 * the plan first, so refused input throws before a draw or a write.
 */
#include "core/methods/montecarlo/merton_paths.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/distributions/poisson_distribution.hpp"
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"

namespace orvane {

namespace merton_paths_detail {

using simulation_kernel::checked_product;

// steps * paths bound: three draws per step must stay countable in 64 bits
constexpr std::size_t MAX_WORK = 0x5555555555555555ULL;

void require_non_negative(Real x, const char* name) {
    ORV_REQUIRE(std::isfinite(x) && x >= 0.0, "{} must be finite and non-negative", name);
}

// The seeds of the Poisson and jump streams: s + k in 32 bits with
// end-around carry, which never gives 0 for a nonzero s.
std::uint32_t offset_seed(std::uint32_t seed, std::uint32_t complement) {
    // shift is the k being added, and the second branch is the wrapped sum plus its carry. Seed 42
    // with complement 1640531527 gives 42 + 2654435769 = 2654435811; a seed equal to the
    // complement gives 1.
    const std::uint64_t shift = (std::uint64_t{1} << 32) - complement;
    return seed < complement ? static_cast<std::uint32_t>(seed + shift)
                             : static_cast<std::uint32_t>(seed - complement + 1);
}

class MertonPlan {
public:
    explicit MertonPlan(const MertonPathsInput& input);
    void run(std::span<Real> out) const;

    std::size_t length = 0;

private:
    [[nodiscard]] Real next_spot(Real s, std::size_t step, Real z_a, Real jumps, Real z_c) const;

    // Held by reference, so the input must outlive the plan; both callers keep the plan local to
    // the call.
    const MertonPathsInput& in_;
    Real dt_ = 0.0;
    Real mean_ = 0.0;  // jumps expected per step
    Real a_ = 0.0;     // dt (mu - volatility^2 / 2)
    Real b_ = 0.0;     // volatility sqrt(dt)
};

MertonPlan::MertonPlan(const MertonPathsInput& input) : in_(input) {
    ORV_REQUIRE(std::isfinite(in_.spot) && in_.spot > 0.0, "spot must be finite and positive");
    ORV_REQUIRE(std::isfinite(in_.drift), "drift must be finite");
    ORV_REQUIRE(std::isfinite(in_.log_mean_jump), "log-jump mean must be finite");
    require_non_negative(in_.volatility, "volatility");
    require_non_negative(in_.jump_intensity, "jump intensity");
    require_non_negative(in_.log_jump_volatility, "log-jump volatility");
    require_non_negative(in_.horizon, "horizon");
    ORV_REQUIRE(in_.steps > 0 && in_.paths > 0, "steps and paths must be positive");
    ORV_REQUIRE(in_.seed != 0, "seed must be nonzero");
    std::size_t work = 0;
    ORV_REQUIRE(!__builtin_mul_overflow(in_.steps, in_.paths, &work) && work <= MAX_WORK,
                "simulation work dimensions overflow");

    // jump compensation lambda kappa, kappa = E[e^J] - 1
    const Real sigma = in_.volatility, lambda = in_.jump_intensity;
    const Real sigma2 = sigma * sigma;
    const Real delta2 = in_.log_jump_volatility * in_.log_jump_volatility;
    const Real g = in_.log_mean_jump + delta2 / 2.0;
    const Real kappa = std::expm1(g);
    const Real eg = std::exp(g);
    // eg is tested apart from kappa: at g = -800 expm1 still gives a finite -1 while exp
    // underflows to 0.
    ORV_REQUIRE(std::isfinite(sigma2) && std::isfinite(delta2) && std::isfinite(g) && eg != 0.0 &&
                    std::isfinite(eg) && std::isfinite(lambda * kappa),
                "jump or diffusion parameters are not representable");

    dt_ = in_.horizon / static_cast<Real>(in_.steps);
    // A zero horizon leaves dt_, mean_, a_ and b_ at 0, skips the underflow checks and makes
    // next_spot return the spot unchanged.
    if (in_.horizon != 0.0) {
        ORV_REQUIRE(dt_ > 0.0, "time step underflows");
        mean_ = lambda * dt_;
        ORV_REQUIRE(std::isfinite(mean_), "Poisson mean overflows");
        ORV_REQUIRE(lambda == 0.0 || mean_ > 0.0, "Poisson mean underflows");
        const Real mu = lambda != 0.0 ? in_.drift - lambda * kappa : in_.drift;
        // Volatility 0.2, drift 0.05, no jumps and dt 0.25 give a = 0.25 * (0.05 - 0.02) = 0.0075
        // and b = 0.2 * 0.5 = 0.1.
        a_ = dt_ * (mu + sigma * (sigma * (-0.5)));
        b_ = sigma * std::sqrt(dt_);
    }
    ORV_REQUIRE(std::isfinite(a_) && std::isfinite(b_), "transition parameters are not representable");
    if (mean_ != 0.0) PoissonPseudoRandom::check_lambda(mean_);
    length = output_len(in_);
}

// The sum of n independent normal log jumps is normal with mean n nu and standard deviation delta
// sqrt(n), so a single z_c covers whatever count was drawn; at n = 0 both jump terms vanish.
Real MertonPlan::next_spot(Real s, std::size_t step, Real z_a, Real jumps, Real z_c) const {
    if (in_.horizon == 0.0) return s;
    if (in_.jump_intensity != 0.0)
        return s * std::exp(((a_ + b_ * z_a) + in_.log_mean_jump * jumps) +
                            z_c * (in_.log_jump_volatility * std::sqrt(jumps)));
    if (in_.volatility != 0.0) return s * std::exp(a_ + b_ * z_a);
    // exact deterministic growth from the spot, no accumulated rounding
    const Real t = step < in_.steps ? static_cast<Real>(step) * dt_ : in_.horizon;
    // s is ignored here, and the last step takes the horizon itself because steps * dt_ can differ
    // from it by rounding.
    return in_.spot * std::exp(in_.drift * t);
}

// The cursor is not bounds-checked: out must hold paths * (steps + 1) values, or just paths with
// terminal_only. For 250 steps and 4 paths that is 1004 or 4.
void MertonPlan::run(std::span<Real> out) const {
    const std::uint32_t seed = in_.seed;
    GaussianStream diffusion(seed);
    MersenneTwisterUniformRng counts(offset_seed(seed, 1640531527u));
    GaussianStream jump_sizes(offset_seed(seed, 1150833019u));
    // read only when jumps can occur (mean_ != 0), i.e. once check_lambda has passed
    const InverseCumulativePoisson poisson(mean_);
    InterruptPoller poller(1u << 14);

    Real* cursor = out.data();
    for (std::size_t p = 0; p < in_.paths; ++p) {
        Real s = in_.spot;
        if (!in_.terminal_only) *cursor++ = s;
        for (std::size_t i = 1; i <= in_.steps; ++i) {
            poller.tick();
            // All three draws are taken even when jumps or volatility are zero, so a given step
            // reads the same position of each stream whatever the parameters.
            const Real z_a = diffusion.next();
            const std::uint32_t raw = counts.next_u32();
            const Real z_c = jump_sizes.next();
            Real jumps = 0.0;
            if (mean_ != 0.0) {
                // The half offset keeps the uniform strictly inside (0, 1): raw 0 maps to 2^-33
                // and the largest raw to 1 - 2^-33.
                jumps = poisson.try_evaluate((static_cast<Real>(raw) + 0.5) * 0x1p-32);
                ORV_REQUIRE(std::isfinite(jumps) && jumps >= 0.0, "invalid jump count");
            }
            s = next_spot(s, i, z_a, jumps, z_c);
            // exp can reach infinity or 0; throwing here keeps such a price out of the output,
            // though earlier rows are already written.
            ORV_REQUIRE(std::isfinite(s) && s > 0.0, "simulated price overflow or underflow");
            if (!in_.terminal_only) *cursor++ = s;
        }
        if (in_.terminal_only) *cursor++ = s;
    }
}

}  // namespace merton_paths_detail

std::size_t output_len(const MertonPathsInput& input) {
    const std::size_t rows = simulation_kernel::rows_per_path(input.steps, input.terminal_only);
    return simulation_kernel::checked_product(rows, input.paths);
}

std::vector<Real> merton_paths(const MertonPathsInput& input) {
    merton_paths_detail::MertonPlan plan(input);
    return simulation_kernel::run_vector(plan);
}

void merton_paths_into(const MertonPathsInput& input, std::span<Real> out) {
    merton_paths_detail::MertonPlan plan(input);
    simulation_kernel::run_into(plan, out);
}

}  // namespace orvane
