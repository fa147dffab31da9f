// McVanillaEngine: the machinery shared by the Monte Carlo engines for
// one-asset options: the simulation options, the time grids, the path
// generator and the simulation that fills value and error estimate.
//
// Generic over the random-number policy RNG (PseudoRandom, or
// GenericLowDiscrepancy, whose estimates carry no error) and the process
// family MC (SingleVariate for one-dimensional processes and paths,
// MultiVariate for multi-factor processes and multi-paths). Every
// calculation builds grid, generator and pricer afresh from the current
// arguments; path, sequence and pricer buffers are reused from path to path.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/math/comparison.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/math/time_grid.hpp"
#include "core/memory_budget.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/mc_traits.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

namespace mc_vanilla_engine_detail {
// The located failures of the base, kept out of the templates.
[[noreturn]] void fail_no_time_steps();
[[noreturn]] void fail_both_time_steps();
[[noreturn]] void fail_zero_time_steps();
[[noreturn]] void fail_zero_time_steps_per_year();
[[noreturn]] void fail_unreachable_tolerance();
[[noreturn]] void fail_no_exercise();
[[noreturn]] void fail_time_steps_not_specified();
[[noreturn]] void fail_non_finite_exercise_time();
[[noreturn]] void fail_no_positive_exercise_time();

// The spot a simulation starts from: "negative or null underlying given"
// (NaN too), as the analytic engines refuse it, then "non-finite underlying
// given": an infinite spot would price to infinity or NaN.
void check_underlying(Real spot);
// "strike less than zero not allowed" (NaN too), then "non-finite strike
// given".
void check_strike(Real strike);
}  // namespace mc_vanilla_engine_detail

// Whether the policy's samples give a meaningful error estimate.
template <class RNG>
[[nodiscard]] constexpr bool policy_allows_error_estimate() {
    if constexpr (requires { RNG::allows_error_estimate; }) {
        return RNG::allows_error_estimate;
    } else {
        return true;
    }
}

template <class RNG, class MC>
class McVanillaEngine : public OneAssetOptionEngine {
public:
    using process_type = typename MC::process_type;
    using path_generator_type = typename MC::template path_generator_type<typename RNG::rsg_type>;
    using path_type = typename MC::path_type;

    [[nodiscard]] std::optional<std::size_t> time_steps() const noexcept { return time_steps_; }
    [[nodiscard]] std::optional<std::size_t> time_steps_per_year() const noexcept { return time_steps_per_year_; }
    [[nodiscard]] bool antithetic_variate() const noexcept { return antithetic_variate_; }
    [[nodiscard]] std::optional<std::size_t> required_samples() const noexcept { return required_samples_; }
    [[nodiscard]] std::optional<Real> required_tolerance() const noexcept { return required_tolerance_; }
    [[nodiscard]] std::optional<std::size_t> max_samples() const noexcept { return max_samples_; }
    [[nodiscard]] std::uint32_t seed() const noexcept { return seed_; }

    // The grid to expiry: the given steps, or max(1, floor(t * steps per
    // year)). "no exercise given"; errors of the time conversion and the grid
    // pass through; std::bad_alloc, before the grid is made, when the
    // calculation could not fit in the machine's memory (calculation_bytes;
    // a grid's steps alone never exceed it, its sample count can).
    [[nodiscard]] TimeGrid time_grid() const {
        const Real t = expiry_time();
        return TimeGrid(t, steps_for(t));
    }

    // The grid through every positive exercise time (an American exercise
    // contributes its last date only). "no exercise given", "non-finite
    // exercise time", "no positive exercise time"; std::bad_alloc as above.
    [[nodiscard]] TimeGrid early_exercise_time_grid() const {
        const Exercise* exercise = arguments_.exercise.get();
        if (exercise == nullptr) mc_vanilla_engine_detail::fail_no_exercise();
        std::vector<Real> times;
        const auto keep = [&](Date date) {
            const Real t = traits_.time(date);
            if (!std::isfinite(t)) mc_vanilla_engine_detail::fail_non_finite_exercise_time();
            if (t > 0.0) times.push_back(t);
        };
        if (exercise->exercise_type() == ExerciseType::American) {
            keep(exercise->last_date());
        } else {
            for (const Date date : exercise->dates()) keep(date);
        }
        if (times.empty()) mc_vanilla_engine_detail::fail_no_positive_exercise_time();
        return TimeGrid::with_mandatory_times(times, steps_for(times.back()));
    }

    // A generator over the grid with the policy's sequences; the seed
    // override, when given, replaces the engine's seed.
    [[nodiscard]] path_generator_type path_generator_on_grid(TimeGrid grid,
                                                             std::optional<std::uint32_t> seed_override) const {
        std::size_t dimension = grid.size() - 1;
        if constexpr (requires(const MC& m) { m.factors(); }) dimension *= traits_.factors();
        auto generator = RNG::make_sequence_generator(dimension, seed_override.value_or(seed_));
        if constexpr (requires { path_generator_type::assemble; }) {
            return path_generator_type::assemble(traits_.process(), std::move(grid), std::move(generator),
                                                 brownian_bridge_);
        } else {
            return path_generator_type(traits_.process(), std::move(grid), std::move(generator), brownian_bridge_);
        }
    }

protected:
    // The time to the exercise's last date (its errors pass through); 0 for
    // an option at its expiry, which no grid spans. "no exercise given".
    [[nodiscard]] Real expiry_time() const {
        const Exercise* exercise = arguments_.exercise.get();
        if (exercise == nullptr) mc_vanilla_engine_detail::fail_no_exercise();
        return traits_.time(exercise->last_date());
    }

    // An option at its expiry is worth its payoff at the spot: every path
    // would be that one value, so its error estimate is 0.
    void store_payoff_at_expiry(Real payoff) {
        results_.npv = payoff;
        if constexpr (policy_allows_error_estimate<RNG>()) results_.error_estimate = 0.0;
    }

    // Checks the step options: "both time steps and time steps per year were
    // provided", "timeSteps must be positive, 0 not allowed", "timeStepsPerYear
    // must be positive, 0 not allowed", "no time steps provided", then
    // "absolute tolerance must be positive and finite" for a given tolerance.
    // Registers with the process. The other stopping options are checked at
    // calculation.
    McVanillaEngine(std::shared_ptr<const process_type> process, std::optional<std::size_t> time_steps,
                    std::optional<std::size_t> time_steps_per_year, bool brownian_bridge, bool antithetic_variate,
                    bool control_variate, std::optional<std::size_t> required_samples,
                    std::optional<Real> required_tolerance, std::optional<std::size_t> max_samples,
                    std::uint32_t seed)
        : traits_(checked(std::move(process), time_steps, time_steps_per_year, required_tolerance)),
          time_steps_(time_steps),
          time_steps_per_year_(time_steps_per_year),
          brownian_bridge_(brownian_bridge),
          antithetic_variate_(antithetic_variate),
          control_variate_(control_variate),
          required_samples_(required_samples),
          required_tolerance_(required_tolerance),
          max_samples_(max_samples),
          seed_(seed) {
        traits_.observable().register_observer(forwarder());
    }

    // Simulates on the expiry grid with the engine's own generator.
    template <class P>
    void run(std::shared_ptr<P> pricer) {
        run_with(path_generator_on_grid(time_grid(), std::nullopt), std::move(pricer));
    }

    // Simulates with the caller's generator; the value is stored at once, the
    // error estimate (whose failure fails the calculation) under policies
    // that allow one. The inputs stay fixed for the run, so the generator
    // tabulates its steps.
    template <class P>
    void run_with(path_generator_type generator, std::shared_ptr<P> pricer) {
        tabulate_steps(generator);
        McSimulation<path_generator_type, P> simulation(antithetic_variate_, control_variate_);
        simulation.calculate(std::move(generator), std::move(pricer), required_tolerance_, required_samples_,
                             max_samples_);
        results_.npv = simulation.sample_accumulator().mean();
        if constexpr (policy_allows_error_estimate<RNG>()) {
            results_.error_estimate = simulation.error_estimate();
        }
    }

    [[nodiscard]] const MC& traits() const noexcept { return traits_; }

    // For a generator used within this calculation only.
    static void tabulate_steps(path_generator_type& generator) {
        if constexpr (requires { generator.tabulate_steps(); }) generator.tabulate_steps();
    }

private:
    static std::shared_ptr<const process_type> checked(std::shared_ptr<const process_type> process,
                                                       std::optional<std::size_t> time_steps,
                                                       std::optional<std::size_t> time_steps_per_year,
                                                       std::optional<Real> required_tolerance) {
        if (time_steps && time_steps_per_year) mc_vanilla_engine_detail::fail_both_time_steps();
        if (time_steps && *time_steps == 0) mc_vanilla_engine_detail::fail_zero_time_steps();
        if (!time_steps && time_steps_per_year && *time_steps_per_year == 0) {
            mc_vanilla_engine_detail::fail_zero_time_steps_per_year();
        }
        if (!time_steps && !time_steps_per_year) mc_vanilla_engine_detail::fail_no_time_steps();
        // a tolerance of 0 or below (or NaN) is never met and the run would grow without end;
        // an infinite one would stop at the first batch whatever the error
        if (required_tolerance && !(std::isfinite(*required_tolerance) && *required_tolerance > 0.0)) {
            mc_vanilla_engine_detail::fail_unreachable_tolerance();
        }
        return process;
    }

    // The steps of a grid to t, once what the calculation will hold with
    // them is known to fit in the machine's memory.
    [[nodiscard]] std::size_t steps_for(Real t) const {
        std::size_t steps = 0;
        if (time_steps_) {
            steps = *time_steps_;
        } else {
            if (!time_steps_per_year_) mc_vanilla_engine_detail::fail_time_steps_not_specified();
            // truncated; a NaN product gives 0 and so one step
            steps = std::max<std::size_t>(
                1, saturating_cast<std::size_t>(t * static_cast<Real>(*time_steps_per_year_)));
        }
        // a grid beyond its step limit is refused by the grid itself
        if (steps <= TimeGrid::MAX_STEPS) require_memory(calculation_bytes(steps), "the Monte Carlo paths and samples");
        return steps;
    }

    // What a calculation on a grid of `steps` steps holds at least: per grid
    // time the grid itself (time and step), the path (one value per state
    // variable), the shocks (uniform and Gaussian per factor) and the step
    // data the process tabulates (two reals for Black-Scholes, at most the
    // thirteen of Heston's quadratic-exponential constants), and with a fixed
    // sample count the accumulator's samples. A tolerance run checks its
    // samples batch by batch.
    [[nodiscard]] std::size_t calculation_bytes(std::size_t steps) const {
        std::size_t variables = 1;
        std::size_t factors = 1;
        std::size_t table = 2;
        if constexpr (requires(const MC& m) { m.factors(); }) {
            variables = traits_.process()->size();
            factors = traits_.factors();
            table = 13;
        }
        const std::size_t reals = saturating_add(saturating_add(2 + table, variables), saturating_mul(2, factors));
        const std::size_t paths = saturating_mul(saturating_add(steps, 1), saturating_mul(reals, sizeof(Real)));
        const std::size_t fixed = required_tolerance_ ? 0 : required_samples_.value_or(0);
        const std::size_t samples = saturating_mul(fixed, sizeof(WeightedSample));
        return saturating_add(paths, samples);
    }

    MC traits_;
    std::optional<std::size_t> time_steps_;
    std::optional<std::size_t> time_steps_per_year_;
    bool brownian_bridge_;
    bool antithetic_variate_;
    bool control_variate_;
    std::optional<std::size_t> required_samples_;
    std::optional<Real> required_tolerance_;
    std::optional<std::size_t> max_samples_;
    std::uint32_t seed_;
};

}  // namespace orvane
