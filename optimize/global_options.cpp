/*
 * Rejects unusable settings of the global methods before a run starts and turns optional budgets
 * into definite ones. The population methods pass through GlobalOptions::validate, which opens
 * with validate_box, and then check their own parameters; annealing calls validate_box directly
 * because it has no population. Order matters, since later steps lean on earlier ones: the bounds
 * are dereferenced only once the box is known to exist, and sizes are multiplied only once both
 * are limited. Budgets take a separate path through global_budgets, so passing validate says
 * nothing about them.
 */
#include "optimize/global_options.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "optimize/error.hpp"

namespace orvane::opt {

namespace global_options_detail {

// Dimension, box and x0 inside it: the shared opening of every global validation.
void validate_box(const Problem& problem) {
    // The loop below indexes both bound vectors up to n without comparing their lengths here, so
    // matching lengths must be settled by this point.
    problem.validate();
    const std::size_t n = problem.x0.size();
    if (n < 1 || n > GLOBAL_MAX_DIMENSION) throw InvalidInput::out_of_range("dimension", 1, GLOBAL_MAX_DIMENSION, n);
    if (!problem.bounds) throw InvalidInput::missing_box();
    const auto& lower = problem.bounds->lower;
    const auto& upper = problem.bounds->upper;
    // Each coordinate is checked completely before the next one.
    for (std::size_t i = 0; i < n; ++i) {
        // The width needs its own test because finite ends can still overflow: -1e308 and 1e308
        // are both valid doubles, but their difference is infinite.
        if (!std::isfinite(lower[i]) || !std::isfinite(upper[i]) || !std::isfinite(upper[i] - lower[i]))
            throw InvalidInput::bad_global_bound(i);
        // Written as a negated conjunction so that a NaN in x0 is refused. Reversed bounds fail
        // here too, as no value satisfies both halves, while lower == upper == x0 passes and
        // leaves the coordinate fixed.
        if (!(lower[i] <= problem.x0[i] && problem.x0[i] <= upper[i]))
            throw InvalidInput::outside_bounds("x0", 0, i);
    }
}

void require_tolerance(const std::optional<double>& v, std::string_view name) {
    // An absent tolerance passes; global::tolerances picks its default later.
    if (v && !is_finite_non_negative(*v)) throw InvalidInput::not_finite_non_negative(name);
}

// NaN fails every interval test below.
bool in_closed(double v, double lo, double hi) { return v >= lo && v <= hi; }
bool in_open_closed(double v, double lo, double hi) { return v > lo && v <= hi; }

}  // namespace global_options_detail

// An explicit size wins over the row count, and the result is not range-checked here; validate
// does that. With bounds [0, 1], [2, 2] and [-1, 1] and neither option set, two coordinates are
// free and the count is 30.
std::size_t GlobalOptions::population_count(const Bounds& bounds) const noexcept {
    if (population_size) return *population_size;
    if (initial_population) return initial_population->size();
    // The shorter length limits the loop, so bounds of unequal length are not read past their end.
    const std::size_t n = std::min(bounds.lower.size(), bounds.upper.size());
    std::size_t free = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (bounds.lower[i] < bounds.upper[i]) ++free;
    // The default stays within the limits that validate applies: 256 free coordinates give 3840
    // members and 983040 stored coordinates, below 4096 and 1000000.
    return free == 0 ? 8 : 15 * free;
}

void GlobalOptions::validate(const Problem& problem) const {
    global_options_detail::validate_box(problem);
    global_options_detail::require_tolerance(xatol, "xatol");
    global_options_detail::require_tolerance(fatol, "fatol");
    const Bounds& bounds = *problem.bounds;
    const std::size_t n = problem.x0.size();
    const std::size_t p = population_count(bounds);
    if (p < GLOBAL_MIN_POPULATION || p > GLOBAL_MAX_POPULATION)
        throw InvalidInput::out_of_range("population_size", GLOBAL_MIN_POPULATION, GLOBAL_MAX_POPULATION, p);
    // The product cannot overflow, as both factors are already limited. It is still a separate
    // limit: n = 256 allows at most 3906 members, although 4096 passes the test above.
    if (n * p > GLOBAL_MAX_POPULATION_COORDINATES)
        throw InvalidInput::population_too_large(GLOBAL_MAX_POPULATION_COORDINATES);
    if (!initial_population) return;
    const auto& rows = *initial_population;
    // Can fail only when population_size is given as well, since p is otherwise this very row
    // count. set_up_population relies on the match when it indexes the rows by member.
    if (rows.size() != p) throw InvalidInput::population_rows(p, rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // Must precede the reads of row[j]. set_up_population copies whole rows into slices of n
        // values, so a longer row would run into the next member.
        if (row.size() != n) throw InvalidInput::population_point_length(r, n, row.size());
        for (std::size_t j = 0; j < n; ++j) {
            // Tested before the bounds so that NaN and infinity get their own error instead of
            // being reported as outside the box.
            if (!std::isfinite(row[j])) throw InvalidInput::population_point_not_finite(r, j);
            if (!(bounds.lower[j] <= row[j] && row[j] <= bounds.upper[j]))
                throw InvalidInput::outside_bounds("initial_population", r, j);
        }
    }
}

void DifferentialEvolutionOptions::validate(const Problem& problem) const {
    using global_options_detail::in_closed;
    using global_options_detail::in_open_closed;
    // The shared checks run first, so a bad box or population is reported ahead of a bad mutation
    // or recombination.
    global.validate(problem);
    if (!in_open_closed(mutation, 0.0, 2.0)) throw InvalidInput::differential_evolution_parameter("mutation", "(0, 2]");
    if (!in_closed(recombination, 0.0, 1.0))
        throw InvalidInput::differential_evolution_parameter("recombination", "[0, 1]");
}

void ParticleSwarmOptions::validate(const Problem& problem) const {
    using global_options_detail::in_closed;
    using global_options_detail::in_open_closed;
    global.validate(problem);
    if (!in_closed(inertia, 0.0, 1.0)) throw InvalidInput::particle_swarm_parameter("inertia", "[0, 1]");
    if (!in_closed(cognitive, 0.0, 4.0)) throw InvalidInput::particle_swarm_parameter("cognitive", "[0, 4]");
    if (!in_closed(social, 0.0, 4.0)) throw InvalidInput::particle_swarm_parameter("social", "[0, 4]");
    if (!in_open_closed(velocity_clamp, 0.0, 1.0))
        throw InvalidInput::particle_swarm_parameter("velocity_clamp", "(0, 1]");
}

void FireflyOptions::validate(const Problem& problem) const {
    using global_options_detail::in_closed;
    using global_options_detail::in_open_closed;
    global.validate(problem);
    if (!in_closed(alpha, 0.0, 1.0)) throw InvalidInput::firefly_parameter("alpha", "[0, 1]");
    if (!in_open_closed(beta0, 0.0, 1.0)) throw InvalidInput::firefly_parameter("beta0", "(0, 1]");
    if (!in_closed(gamma, 0.0, 1e6)) throw InvalidInput::firefly_parameter("gamma", "[0, 1e6]");
    // A decay of 1 is accepted and keeps the scale at alpha for the whole run. With the defaults
    // 0.25 and 0.97 the scale needs a little over 400 generations to fall below 1e-6.
    if (!in_open_closed(alpha_decay, 0.0, 1.0)) throw InvalidInput::firefly_parameter("alpha_decay", "(0, 1]");
}

void HybridSimulatedAnnealingOptions::validate(const Problem& problem) const {
    global_options_detail::validate_box(problem);
    if (!is_finite_positive(initial_temperature))
        throw InvalidInput::annealing_parameter("initial_temperature", "(0, infinity)");
    // Both ends are excluded, which neither interval helper expresses; NaN fails the conjunction.
    if (!(cooling_rate > 0.0 && cooling_rate < 1.0)) throw InvalidInput::annealing_parameter("cooling_rate", "(0, 1)");
    if (!global_options_detail::in_open_closed(step_size, 0.0, 1.0))
        throw InvalidInput::annealing_parameter("step_size", "(0, 1]");
    if (local_search_interval < 1 || local_search_interval > 1000000)
        throw InvalidInput::out_of_range("local_search_interval", 1, 1000000, local_search_interval);
    if (local_search_steps < 1 || local_search_steps > 256)
        throw InvalidInput::out_of_range("local_search_steps", 1, 256, local_search_steps);
    if (reanneal_interval < 1 || reanneal_interval > 1000000)
        throw InvalidInput::out_of_range("reanneal_interval", 1, 1000000, reanneal_interval);
    global_options_detail::require_tolerance(xatol, "xatol");
    global_options_detail::require_tolerance(fatol, "fatol");
}

Common global_budgets(const Common& common) {
    // An explicit zero gets its own error here, so the range tests below effectively guard only
    // the upper limits.
    if (common.maxiter && *common.maxiter == 0) throw InvalidInput::not_positive("maxiter");
    if (common.maxfev && *common.maxfev == 0) throw InvalidInput::not_positive("maxfev");
    // Unlike xatol and fatol, tol may not be zero.
    if (common.tol && !is_finite_positive(*common.tol)) throw InvalidInput::not_finite_positive("tol");
    const std::size_t maxiter = common.maxiter.value_or(GLOBAL_DEFAULT_MAXITER);
    if (maxiter < 1 || maxiter > GLOBAL_MAX_MAXITER)
        throw InvalidInput::out_of_range("maxiter", 1, GLOBAL_MAX_MAXITER, maxiter);
    const std::size_t maxfev = common.maxfev.value_or(GLOBAL_DEFAULT_MAXFEV);
    if (maxfev < 1 || maxfev > GLOBAL_MAX_MAXFEV) throw InvalidInput::out_of_range("maxfev", 1, GLOBAL_MAX_MAXFEV, maxfev);
    // Resolved budgets pass through a second call unchanged, so it does no harm that
    // global::opening resolves them again.
    return Common{maxiter, maxfev, common.tol};
}

Common DifferentialEvolutionOptions::budgets(const Common& common) const { return global_budgets(common); }
Common ParticleSwarmOptions::budgets(const Common& common) const { return global_budgets(common); }
Common FireflyOptions::budgets(const Common& common) const { return global_budgets(common); }
Common HybridSimulatedAnnealingOptions::budgets(const Common& common) const { return global_budgets(common); }

}  // namespace orvane::opt
