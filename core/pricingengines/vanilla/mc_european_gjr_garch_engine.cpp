/*
 * Prices a European vanilla option by Monte Carlo under a GJR-GARCH process. The factory validates
 * the configuration before building the engine, so pricing can rely on exactly one of steps and
 * steps per year being set. Each calculation clears the results, checks the arguments, resolves
 * the step count, builds the grid and a path pricer, and hands both to the base class simulation.
 * The path pricer turns the last asset value of a path into a discounted payoff, and also serves
 * directly when no time is left.
 */
#include "core/pricingengines/vanilla/mc_european_gjr_garch_engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/comparison.hpp"
#include "core/math/time_grid.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace gjr_garch_mc_detail {

// Filled by position, so reordering the texts would attach them to the wrong checks.
constexpr LimitedMcConfig::Messages MESSAGES{
    "GJR-GARCH MC step limit exceeded", "GJR-GARCH MC tolerance must be positive and finite",
    "GJR-GARCH MC maximum samples is below the initial tolerance batch",
    "GJR-GARCH MC samples outside supported range", "GJR-GARCH MC work limit exceeded"};

// steps x 2 factors per path, twice for an antithetic pair
LimitedMcConfig::PathWork path_work(bool antithetic) { return {2, 0, antithetic ? 2U : 1U}; }

}  // namespace gjr_garch_mc_detail

void GjrGarchMcConfig::validate() { check(gjr_garch_mc_detail::MESSAGES, gjr_garch_mc_detail::path_work(antithetic)); }

void GjrGarchMcConfig::validate_work(std::size_t steps_count) const {
    check_work(steps_count, gjr_garch_mc_detail::MESSAGES, gjr_garch_mc_detail::path_work(antithetic));
}

EuropeanGjrGarchPathPricer::EuropeanGjrGarchPathPricer(OptionType type, Real strike, Real discount)
    : discount_(discount), strike_(strike), type_(type) {
    // a zero strike (of either sign) is a valid forward-like payoff
    ORV_REQUIRE(std::isfinite(strike) && strike >= 0.0, "invalid GJR-GARCH MC strike");
    ORV_REQUIRE(std::isfinite(discount) && discount > 0.0, "invalid GJR-GARCH MC discount");
}

Real EuropeanGjrGarchPathPricer::price(const MultiPath& path) const {
    if (path.asset_number() == 0 || path[0].empty()) return std::numeric_limits<Real>::quiet_NaN();
    return payoff(path[0].back());
}

// A call struck at 100 with discount 0.95 gives 9.5 at s = 110 and 0 at s = 90.
Real EuropeanGjrGarchPathPricer::payoff(Real s) const {
    const Real intrinsic = type_ == OptionType::Call ? s - strike_ : strike_ - s;
    // The argument order matters: std::max returns its first argument when that is NaN, whereas
    // with 0.0 first a NaN asset value would pass as a worthless option.
    const Real value = discount_ * std::max(intrinsic, 0.0);
    return std::isfinite(value) ? value : std::numeric_limits<Real>::quiet_NaN();
}

std::shared_ptr<MCEuropeanGjrGarchEngine> MCEuropeanGjrGarchEngine::make(
    std::shared_ptr<GjrGarchProcess> process, std::optional<std::size_t> steps,
    std::optional<std::size_t> steps_per_year, bool antithetic, std::optional<std::size_t> samples,
    std::optional<Real> tolerance, std::optional<std::size_t> max_samples, std::uint32_t seed) {
    GjrGarchMcConfig config{{steps, steps_per_year, samples, tolerance, max_samples}, antithetic};
    // Must precede construction, because validation can fill in the maximum sample count that the
    // constructor copies into the base.
    config.validate();
    return std::make_shared<MCEuropeanGjrGarchEngine>(Key(), std::move(process), config, seed);
}

// The base is initialised before the members, so it gets a copy of the pointer and only the later
// member initialiser moves from it.
MCEuropeanGjrGarchEngine::MCEuropeanGjrGarchEngine(Key, std::shared_ptr<GjrGarchProcess> process,
                                                   const GjrGarchMcConfig& config, std::uint32_t seed)
    : base(process, config.steps, config.steps_per_year, false, config.antithetic, false, config.samples,
           config.tolerance, config.max_samples, seed),
      config_(config),
      process_(std::move(process)) {
    ORV_ASSERT(process_ != nullptr, "a GJR-GARCH Monte Carlo engine needs a process");
}

// The base stores the value before it asks for the error estimate, so a failure in between would
// leave a value behind without the reset in the handler.
void MCEuropeanGjrGarchEngine::calculate() {
    results_.reset();
    try {
        price();
    } catch (...) {
        // no partial value stays visible
        results_.reset();
        throw;
    }
}

void MCEuropeanGjrGarchEngine::price() {
    const Exercise* exercise = arguments_.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() == ExerciseType::European, "not a European option");
    ORV_REQUIRE(arguments_.payoff != nullptr, "no payoff given");
    const auto* payoff = dynamic_cast<const PlainVanillaPayoff*>(arguments_.payoff.get());
    ORV_REQUIRE(payoff != nullptr, "non-plain payoff given");

    const Real t = process_->time(exercise->last_date());
    // A NaN time compares unequal to zero, falls through and is refused by the check below.
    if (t == 0.0) {
        // nothing to simulate: the option is its payoff at the (checked) spot
        const EuropeanGjrGarchPathPricer at_expiry(payoff->option_type(), payoff->strike(), 1.0);
        store_payoff_at_expiry(at_expiry.payoff(process_->initial_values()[0]));
        return;
    }
    ORV_REQUIRE(std::isfinite(t) && t > 0.0, "invalid GJR-GARCH MC exercise time");

    std::size_t steps = 0;
    if (config_.steps) {
        steps = *config_.steps;
    } else {
        const Real x = t * static_cast<Real>(*config_.steps_per_year);
        // Checked before the cast, since converting a floating value beyond the integer's range is
        // undefined behaviour.
        ORV_REQUIRE(std::isfinite(x) && x <= static_cast<Real>(GjrGarchMcConfig::MAX_STEPS),
                    "GJR-GARCH MC step limit exceeded");
        // Truncates, with at least one step: half a year at 365 steps per year gives 182.5 and so
        // 182 steps, while t = 0.001 gives 0.365 and so 1.
        steps = std::max<std::size_t>(1, static_cast<std::size_t>(x));
    }
    config_.validate_work(steps);

    TimeGrid grid(t, steps);
    const auto dt = grid.steps();
    for (std::size_t i = 0; i < steps; ++i) {
        ORV_REQUIRE(i < dt.size() && std::isfinite(dt[i]) && dt[i] > 0.0,
                    "GJR-GARCH MC grid has an unrepresentable time step");
    }
    ORV_REQUIRE(grid.size() > 0, "empty time grid");

    // Read while the grid is still intact, as it is moved into the generator below; the size check
    // above keeps the index from wrapping around.
    const Real discount = process_->risk_free_rate().current_link()->discount(grid[grid.size() - 1], false);
    auto pricer = std::make_shared<const EuropeanGjrGarchPathPricer>(payoff->option_type(), payoff->strike(),
                                                                     discount);
    run_with(path_generator_on_grid(std::move(grid), std::nullopt), std::move(pricer));

    // A missing error estimate is accepted, but a NaN, infinite or negative one is not; the
    // refusal makes the caller clear the stored value.
    const bool value_ok = results_.npv.has_value() && std::isfinite(*results_.npv);
    const std::optional<Real>& error = results_.error_estimate;
    const bool error_ok = !error.has_value() || (std::isfinite(*error) && *error >= 0.0);
    ORV_REQUIRE(value_ok && error_ok, "GJR-GARCH MC result is not finite");
}

}  // namespace orvane
