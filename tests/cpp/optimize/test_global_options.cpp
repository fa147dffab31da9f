/*
 * Covers the settings shared by the global methods: how the population size is chosen, which
 * inputs are rejected and in what order, and how run budgets are filled in. Most tests are tables
 * of a bad setting with the error kind and text it must raise. Many rows contain a second, later
 * fault on purpose, so they fix the order of the checks as well as the checks themselves. After
 * the tables, calls with values on the permitted limits must pass, which shows which ends of a
 * range are included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "optimize/error.hpp"
#include "optimize/global_options.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt {
namespace global_options_test {

constexpr double inf = std::numeric_limits<double>::infinity();
inline const double nan = std::nan("");

// Places x0 on the lower corner. That counts as inside, so a box built here passes validation
// until a test spoils one field.
inline Problem box(std::size_t n, double lo = 0.0, double hi = 1.0) {
    return Problem{std::vector<double>(n, lo), Bounds{std::vector<double>(n, lo), std::vector<double>(n, hi)}};
}

using Rows = std::vector<std::vector<double>>;

TEST(OptGlobalOptions, PopulationCountRule) {
    // The first coordinate has equal bounds and does not count, leaving two free ones.
    const Bounds two_free{{2.0, 0.0, -1.0}, {2.0, 1.0, 1.0}};
    // The default results in this test fit 15 members per free coordinate: 2 * 15 = 30 here and 15
    // for one free coordinate. With none free the count is 8.
    EXPECT_EQ(GlobalOptions{}.population_count(two_free), 30u);
    EXPECT_EQ(GlobalOptions{.population_size = 7}.population_count(two_free), 7u);
    // Without an explicit size, the number of supplied rows decides.
    EXPECT_EQ((GlobalOptions{.initial_population = Rows(5, {2.0, 0.0, 0.0})}.population_count(two_free)), 5u);
    // An explicit size wins over the rows. The mismatch is not reported here; validate rejects it,
    // as the "rows" case below shows.
    EXPECT_EQ((GlobalOptions{.population_size = 6, .initial_population = Rows(5)}.population_count(two_free)), 6u);
    EXPECT_EQ(GlobalOptions{}.population_count(Bounds{{1.0, 2.0}, {1.0, 2.0}}), 8u);
    EXPECT_EQ(GlobalOptions{}.population_count(Bounds{{2.0, 0.0}, {2.0, 1.0}}), 15u);
    // counted over the shorter bound vector
    EXPECT_EQ(GlobalOptions{}.population_count(Bounds{{0.0, 0.0, 0.0}, {1.0, 1.0}}), 30u);
}

// The first failing check wins; each case is built to pass every earlier one.
TEST(OptGlobalOptions, PopulationMethodValidationInOrder) {
    // x0 fails at index 3 and a bound at index 4. Coordinates are checked one at a time, so index
    // 3 is reported.
    Problem outside_late_bad = box(5);
    outside_late_bad.x0[3] = -1.0;
    outside_late_bad.bounds->upper[4] = inf;  // later coordinate: not reached
    // The reverse arrangement: the bound at index 1 fails before the start value at index 2 is
    // reached.
    Problem bad_then_outside = box(3);
    bad_then_outside.bounds->lower[1] = -inf;
    bad_then_outside.x0[2] = 5.0;
    // Each endpoint is finite, but 1e308 - (-1e308) overflows to infinity, so the width needs a
    // check of its own.
    Problem huge_width = box(2);
    huge_width.bounds->lower[1] = -1e308;
    huge_width.bounds->upper[1] = 1e308;
    huge_width.x0[1] = 0.0;
    Problem unbounded = box(2);
    unbounded.bounds.reset();
    // A NaN in the start is caught by the general problem check, ahead of anything specific to
    // global methods.
    const Problem nan_start{{0.0, nan}, Bounds{{0.0, 0.0}, {1.0, 1.0}}};

    // Some rows carry two faults. The dimension, xatol and fatol rows also have a population size
    // of 3, which is itself invalid but checked later. In the fatol row xatol is -0.0, which
    // passes as non-negative. The row with 256 coordinates and 4096 members has both numbers
    // within their own limits, but the product 1048576 exceeds 1000000.
    struct Case {
        const char* label;
        Problem problem;
        GlobalOptions options;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {"problem first", nan_start, {}, InvalidKind::NonFiniteStart, "x0[1] is not finite"},
        {"dimension", box(300), {.population_size = 3}, InvalidKind::OutOfRange,
         "dimension must be between 1 and 256, found 300"},
        {"box", unbounded, {}, InvalidKind::MissingBox, "global optimization requires box bounds"},
        {"x0 outside", outside_late_bad, {}, InvalidKind::OutsideBounds, "x0 point 0 lies outside bounds at index 3"},
        {"bound before later x0", bad_then_outside, {}, InvalidKind::BadGlobalBound,
         "global bounds at index 1 must have finite endpoints and width"},
        {"infinite width", huge_width, {}, InvalidKind::BadGlobalBound,
         "global bounds at index 1 must have finite endpoints and width"},
        {"xatol", box(2), {.population_size = 3, .xatol = -1.0}, InvalidKind::NotFiniteNonNegative,
         "xatol must be finite and non-negative"},
        {"fatol", box(2), {.population_size = 3, .xatol = -0.0, .fatol = nan}, InvalidKind::NotFiniteNonNegative,
         "fatol must be finite and non-negative"},
        {"population 3", box(2), {.population_size = 3}, InvalidKind::OutOfRange,
         "population_size must be between 4 and 4096, found 3"},
        {"population 4097", box(2), {.population_size = 4097}, InvalidKind::OutOfRange,
         "population_size must be between 4 and 4096, found 4097"},
        {"too many coordinates", box(256), {.population_size = 4096}, InvalidKind::PopulationTooLarge,
         "population coordinate count exceeds 1000000"},
        {"rows", box(2), {.population_size = 6, .initial_population = Rows(5, {0.5, 0.5})},
         InvalidKind::PopulationRows, "initial population has 5 rows, expected 6"},
        {"row length", box(2), {.initial_population = Rows{{0, 0}, {0, 0}, {0, 0, 0}, {0}}},
         InvalidKind::PopulationPointLength, "initial population point 2 has length 3, expected 2"},
        {"row value", box(2), {.initial_population = Rows{{0, 0}, {0, inf}, {nan, 0}, {0, 0}}},
         InvalidKind::PopulationPointNotFinite, "initial population point 1 is not finite at index 1"},
        // row by row: a value of row 1 is reported before the length of row 2
        {"row value before later length", box(2), {.initial_population = Rows{{0, 0}, {nan, 0}, {0}, {0, 0}}},
         InvalidKind::PopulationPointNotFinite, "initial population point 1 is not finite at index 0"},
        {"row outside", box(2), {.initial_population = Rows{{0, 0}, {0, 0}, {0.5, 1.5}, {0, 0}}},
         InvalidKind::OutsideBounds, "initial_population point 2 lies outside bounds at index 1"},
    };
    for (const auto& c : cases) {
        // Labels the failure output with the case, since all rows share one assertion.
        SCOPED_TRACE(c.label);
        EXPECT_INVALID(c.options.validate(c.problem), c.kind, c.text);
    }
    // valid: limits included, fixed coordinates, an initial population used as P
    EXPECT_NO_THROW((GlobalOptions{.population_size = 4}.validate(box(2))));
    // The largest population that fits at this dimension: 3906 * 256 = 999936, while 3907 * 256
    // would be 1000192.
    EXPECT_NO_THROW((GlobalOptions{.population_size = 3906}.validate(box(256))));
    // The size comes from the five rows, and coordinates lying exactly on a bound are accepted.
    EXPECT_NO_THROW((GlobalOptions{.initial_population = Rows(5, {1.0, 0.0})}.validate(box(2))));
    // A box with no free coordinate is valid, and so are tolerances of zero.
    EXPECT_NO_THROW((GlobalOptions{.xatol = 0.0, .fatol = 0.0}.validate(Problem{{2.0}, Bounds{{2.0}, {2.0}}})));
}

TEST(OptGlobalOptions, MethodParameters) {
    // A valid problem shared by all rows, so each error must come from the options. The lambdas
    // capture it by reference and run while it is still in scope.
    const Problem p = box(2);
    struct Case {
        // The rows use different option types, so each wraps its validate call in a function to
        // fit one table. Nothing is validated until the loop calls it.
        std::function<void()> validate;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {[&] { DifferentialEvolutionOptions{.mutation = 0.0}.validate(p); }, InvalidKind::DifferentialEvolutionParameter,
         "mutation must be finite and in (0, 2]"},
        {[&] { DifferentialEvolutionOptions{.mutation = 2.5}.validate(p); }, InvalidKind::DifferentialEvolutionParameter,
         "mutation must be finite and in (0, 2]"},
        {[&] { DifferentialEvolutionOptions{.mutation = nan, .recombination = -1}.validate(p); },
         InvalidKind::DifferentialEvolutionParameter, "mutation must be finite and in (0, 2]"},
        {[&] { DifferentialEvolutionOptions{.recombination = 1.5}.validate(p); },
         InvalidKind::DifferentialEvolutionParameter, "recombination must be finite and in [0, 1]"},
        // the shared checks come first
        {[&] { DifferentialEvolutionOptions{.global = {.population_size = 3}, .mutation = 0.0}.validate(p); },
         InvalidKind::OutOfRange, "population_size must be between 4 and 4096, found 3"},
        {[&] { ParticleSwarmOptions{.inertia = -0.1}.validate(p); }, InvalidKind::ParticleSwarmParameter,
         "inertia must be finite and in [0, 1]"},
        {[&] { ParticleSwarmOptions{.cognitive = 4.5}.validate(p); }, InvalidKind::ParticleSwarmParameter,
         "cognitive must be finite and in [0, 4]"},
        {[&] { ParticleSwarmOptions{.social = inf}.validate(p); }, InvalidKind::ParticleSwarmParameter,
         "social must be finite and in [0, 4]"},
        {[&] { ParticleSwarmOptions{.velocity_clamp = 0.0}.validate(p); }, InvalidKind::ParticleSwarmParameter,
         "velocity_clamp must be finite and in (0, 1]"},
        {[&] { FireflyOptions{.alpha = 1.5}.validate(p); }, InvalidKind::FireflyParameter,
         "alpha must be finite and in [0, 1]"},
        {[&] { FireflyOptions{.beta0 = 0.0}.validate(p); }, InvalidKind::FireflyParameter,
         "beta0 must be finite and in (0, 1]"},
        {[&] { FireflyOptions{.gamma = 2e6}.validate(p); }, InvalidKind::FireflyParameter,
         "gamma must be finite and in [0, 1e6]"},
        {[&] { FireflyOptions{.alpha_decay = nan}.validate(p); }, InvalidKind::FireflyParameter,
         "alpha_decay must be finite and in (0, 1]"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        // Running the stored lambda is what throws. In the row with a NaN mutation and a negative
        // recombination, mutation is reported because it is checked first.
        EXPECT_INVALID(c.validate(), c.kind, c.text);
    }

    // The upper end of mutation and the lower end of recombination belong to their ranges.
    EXPECT_NO_THROW((DifferentialEvolutionOptions{.mutation = 2.0, .recombination = 0.0}.validate(p)));
    // Zero is excluded for mutation, but there is no smallest step above it: even 1e-300 is
    // accepted.
    EXPECT_NO_THROW((DifferentialEvolutionOptions{.mutation = 1e-300, .recombination = 1.0}.validate(p)));
    // Inertia, cognitive and social may be zero, unlike velocity_clamp, whose range is open at
    // zero; its upper end 1 is included.
    EXPECT_NO_THROW((ParticleSwarmOptions{.inertia = 0, .cognitive = 0, .social = 4, .velocity_clamp = 1}.validate(p)));
    // Takes alpha at its lower end and the other three at their upper ends.
    EXPECT_NO_THROW((FireflyOptions{.alpha = 0, .beta0 = 1, .gamma = 1e6, .alpha_decay = 1}.validate(p)));
    EXPECT_NO_THROW((FireflyOptions{.gamma = 0}.validate(p)));
}

TEST(OptGlobalOptions, AnnealingValidationInOrder) {
    using O = HybridSimulatedAnnealingOptions;
    // The start 2.0 lies outside [0, 1]. Its row also sets a zero temperature, which shows that
    // the box is checked before the annealing parameters.
    Problem outside = box(2);
    outside.x0[0] = 2.0;
    // The order differs from the population methods: xatol and fatol are checked after the
    // intervals and step counts. The row with a zero reanneal_interval and a negative xatol
    // therefore reports the interval.
    struct Case {
        Problem problem;
        O options;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {outside, {.initial_temperature = 0.0}, InvalidKind::OutsideBounds, "x0 point 0 lies outside bounds at index 0"},
        {box(2), {.initial_temperature = 0.0}, InvalidKind::AnnealingParameter,
         "initial_temperature must be finite and in (0, infinity)"},
        {box(2), {.initial_temperature = inf}, InvalidKind::AnnealingParameter,
         "initial_temperature must be finite and in (0, infinity)"},
        {box(2), {.cooling_rate = 1.0}, InvalidKind::AnnealingParameter, "cooling_rate must be finite and in (0, 1)"},
        {box(2), {.cooling_rate = 0.0}, InvalidKind::AnnealingParameter, "cooling_rate must be finite and in (0, 1)"},
        {box(2), {.step_size = 1.5}, InvalidKind::AnnealingParameter, "step_size must be finite and in (0, 1]"},
        {box(2), {.local_search_interval = 0}, InvalidKind::OutOfRange,
         "local_search_interval must be between 1 and 1000000, found 0"},
        {box(2), {.local_search_interval = 1000001}, InvalidKind::OutOfRange,
         "local_search_interval must be between 1 and 1000000, found 1000001"},
        {box(2), {.local_search_steps = 257}, InvalidKind::OutOfRange,
         "local_search_steps must be between 1 and 256, found 257"},
        {box(2), {.reanneal_interval = 0}, InvalidKind::OutOfRange,
         "reanneal_interval must be between 1 and 1000000, found 0"},
        // the tolerances come last for annealing
        {box(2), {.reanneal_interval = 0, .xatol = -1.0}, InvalidKind::OutOfRange,
         "reanneal_interval must be between 1 and 1000000, found 0"},
        {box(2), {.xatol = -1.0}, InvalidKind::NotFiniteNonNegative, "xatol must be finite and non-negative"},
        {box(2), {.fatol = inf}, InvalidKind::NotFiniteNonNegative, "fatol must be finite and non-negative"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        // Validation takes the problem as well as the options, because the box and x0 are checked
        // in the same call.
        EXPECT_INVALID(c.options.validate(c.problem), c.kind, c.text);
    }
    // no population: a dimension of 256 with any settings is fine
    EXPECT_NO_THROW((O{.step_size = 1.0, .local_search_interval = 1000000, .local_search_steps = 256,
                       .reanneal_interval = 1, .xatol = 0.0, .fatol = -0.0}
                         .validate(box(256))));
}

TEST(OptGlobalOptions, Budgets) {
    // The fields of given are maxiter, maxfev and tol, in that order. With both counts zero,
    // maxiter is reported first. Zero has its own kind, NotPositive, while a count above the limit
    // gives OutOfRange, although that text also names 1 as the lower end.
    struct Case {
        Common given;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {{0, 0, std::nullopt}, InvalidKind::NotPositive, "maxiter must be positive"},
        {{std::nullopt, 0, std::nullopt}, InvalidKind::NotPositive, "maxfev must be positive"},
        {{std::nullopt, std::nullopt, 0.0}, InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {{1000001, std::nullopt, std::nullopt}, InvalidKind::OutOfRange, "maxiter must be between 1 and 1000000, found 1000001"},
        {{std::nullopt, 10000001, std::nullopt}, InvalidKind::OutOfRange, "maxfev must be between 1 and 10000000, found 10000001"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        // The cast drops the returned budgets, since only the exception matters here.
        EXPECT_INVALID((void)global_budgets(c.given), c.kind, c.text);
        // The option types must reject the same budgets with the same text as the free function,
        // so a limit changed for one method alone would fail here.
        EXPECT_INVALID((void)ParticleSwarmOptions{}.budgets(c.given), c.kind, c.text);
        EXPECT_INVALID((void)HybridSimulatedAnnealingOptions{}.budgets(c.given), c.kind, c.text);
    }
    // Empty fields are filled with defaults, except tol, which stays empty so that later code can
    // tell it was not given.
    const Common defaults = DifferentialEvolutionOptions{}.budgets(Common{std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(defaults.maxiter, 1000u);
    EXPECT_EQ(defaults.maxfev, 1000000u);
    EXPECT_FALSE(defaults.tol.has_value());
    // Both limits are included, and values that were given come back unchanged instead of being
    // replaced by the defaults.
    const Common given = FireflyOptions{}.budgets(Common{1000000, 10000000, 0.5});
    EXPECT_EQ(given.maxiter, 1000000u);
    EXPECT_EQ(given.maxfev, 10000000u);
    EXPECT_EQ(given.tol, 0.5);
}

}  // namespace global_options_test
}  // namespace orvane::opt
