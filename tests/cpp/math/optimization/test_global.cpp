/*
 * Runs the global calibration methods, which connect a Problem to the library's box-bounded
 * solvers. A run checks the start, intersects the box with the constraint's bounds, clamps the
 * start into the result and evaluates it before the search; candidates the constraint refuses stop
 * the run. On success the best point, its cost and the evaluation count go back into the Problem,
 * and the library's own result stays readable on the method. The tests follow that path and, for
 * failures, check the error message and that the start is kept.
 */
#include "core/math/optimization/global.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/optimization/problem.hpp"
#include "optimize/error.hpp"
#include "tests/cpp/math/optimization/optimization_test_costs.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::global_test {

using optimization_test::FunctionCost;
using optimization_test::PredicateConstraint;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// y = a exp(-b t) at t = 0, 1, ..., 9 from a = 2, b = 0.05: two positive parameters.
Array decay_residuals(const Array& p) {
    Array r = Array::with_size(10);
    for (std::size_t i = 0; i < 10; ++i) {
        const Real t = static_cast<Real>(i);
        // Both terms have the same form, so the residuals cancel at (2, 0.05), the minimum the
        // calibrations should find.
        r[i] = p[0] * std::exp(-p[1] * t) - 2.0 * std::exp(-0.05 * t);
    }
    return r;
}

// The fixed seed makes a search repeatable, so a test sees the same candidates on each run.
opt::DifferentialEvolutionOptions de_options(std::uint64_t seed = 7) {
    opt::DifferentialEvolutionOptions options;
    options.global.seed = seed;
    options.global.population_size = 30;
    return options;
}

// The omitted stationary count is half the budget, capped at 100. A budget below 4 would give a
// count under 2, and the constructor would refuse it.
EndCriteria criteria(std::size_t max_iterations = 1000) {
    return EndCriteria(max_iterations, std::nullopt, 1e-8, 1e-8);
}

TEST(DifferentialEvolution, CalibratesAPositiveModelInABoxReachingZero) {
    // lower bounds below and at 0: the positivity constraint cuts both at 0
    for (const Real low : {-1.0, 0.0}) {
        const FunctionCost cost(decay_residuals);
        const PositiveConstraint positive;
        Problem problem(cost, positive, Array{1.0, 0.5});
        DifferentialEvolution de(opt::Bounds{{low, low}, {5.0, 1.0}}, de_options(), opt::Common{});
        EXPECT_EQ(de.minimize(problem, criteria()), EndCriteriaType::StationaryPoint) << low;
        EXPECT_NEAR(problem.current_value()[0], 2.0, 1e-4) << low;
        EXPECT_NEAR(problem.current_value()[1], 0.05, 1e-5) << low;
        ASSERT_NE(de.global_result(), nullptr);
        // The solver's stop on its x tolerance is what the adapter reports as StationaryPoint
        // above.
        EXPECT_EQ(de.global_result()->termination, opt::Termination::ConvergedXTol);
        // The Problem must agree with the library's result in point, cost and evaluation count. An
        // extra evaluation counted by the adapter, or a cost recomputed in another way, would show
        // up here.
        EXPECT_EQ(problem.current_value(), Array(de.global_result()->x));
        EXPECT_EQ(problem.function_value(), de.global_result()->fun);
        EXPECT_EQ(problem.function_evaluation(), de.global_result()->nfev);
        // The search uses cost values alone, so the gradient counter stays at 0.
        EXPECT_EQ(problem.gradient_evaluation(), 0u);
    }
}

// Particle swarm and annealing stop at the walls of the box, so they evaluate
// points exactly on its bounds. Where a bound is the positivity constraint's
// 0, which the constraint refuses, the search starts at the next double up.
TEST(CalibrationAdapter, AnOpenConstraintBoundIsMovedInsideTheRegion) {
    const opt::Bounds box{{-1.0, 0.0}, {5.0, 1.0}};
    opt::ParticleSwarmOptions swarm;
    swarm.global.seed = 3;
    ParticleSwarm ps(box, swarm, opt::Common{});
    HybridSimulatedAnnealing hsa(box, opt::HybridSimulatedAnnealingOptions{}, opt::Common{});
    // The casts give both pointers one type; a braced list of &ps and &hsa has no common element
    // type to deduce.
    for (OptimizationMethod* method : {static_cast<OptimizationMethod*>(&ps), static_cast<OptimizationMethod*>(&hsa)}) {
        const FunctionCost cost(decay_residuals);
        const PositiveConstraint positive;
        Problem problem(cost, positive, Array{1.0, 0.5});
        (void)method->minimize(problem, criteria(300));
        EXPECT_NEAR(problem.current_value()[0], 2.0, 1e-2);
        EXPECT_NEAR(problem.current_value()[1], 0.05, 1e-2);
        std::size_t on_bound = 0;
        for (const Array& p : cost.points) {
            ASSERT_GT(p[0], 0.0);
            ASSERT_GT(p[1], 0.0);
            // The smallest subnormal is the next double above 0. It passes the strict positivity
            // test and is where the moved bound lies.
            const Real tiny = std::numeric_limits<Real>::denorm_min();
            // Each comparison adds 0 or 1, so a point counts once even if both coordinates lie on
            // the moved bound.
            on_bound += p[0] == tiny || p[1] == tiny;
        }
        // Without a point on the bound, the assertions in the loop would say nothing about where
        // the bound was moved to.
        EXPECT_GT(on_bound, 0u);
    }
}

// Every entry strictly below 1, with 1 as its upper bound.
class BelowOne final : public Constraint {
public:
    [[nodiscard]] bool test(const Array& x) const override {
        // The negated comparison also refuses NaN, which x >= 1 would let through.
        for (const Real xi : x)
            if (!(xi < 1.0)) return false;
        return true;
    }
    // The bound reports 1 although test refuses 1, so it is open: a search using it unchanged
    // could propose a point the constraint rejects.
    [[nodiscard]] Array upper_bound(const Array& x) const override { return Array::filled(x.size(), 1.0); }
};

TEST(CalibrationAdapter, AnOpenUpperConstraintBoundIsMovedDown) {
    // The cost |p - 1.5| falls all the way up to 1, so the best admissible point is the upper end
    // of the region itself.
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 1.5}; });
    const BelowOne below_one;
    Problem problem(cost, below_one, Array{0.5});
    ParticleSwarm ps(opt::Bounds{{0.0}, {2.0}}, opt::ParticleSwarmOptions{}, opt::Common{});
    (void)ps.minimize(problem, criteria(100));
    // This is the largest double below 1. The box reaches to 2, so the constraint's bound, moved
    // down by one double, is what limits the search.
    const Real inside = std::nextafter(1.0, 0.0);
    EXPECT_EQ(problem.current_value(), Array{inside});
    for (const Array& p : cost.points) ASSERT_LE(p[0], inside);
}

TEST(CalibrationAdapter, AClosedConstraintBoundIsSearchedAsItIs) {
    // the same search under a constraint that admits 0 evaluates 0 itself
    const FunctionCost cost(decay_residuals);
    // Both ends are admitted here. The lower end cuts the box from -1 to 0 in the first
    // coordinate, while 10 lies beyond the box and changes nothing.
    const BoundaryConstraint closed(0.0, 10.0);
    Problem problem(cost, closed, Array{1.0, 0.5});
    opt::ParticleSwarmOptions swarm;
    swarm.global.seed = 3;
    ParticleSwarm ps(opt::Bounds{{-1.0, 0.0}, {5.0, 1.0}}, swarm, opt::Common{});
    (void)ps.minimize(problem, criteria(300));
    std::size_t at_zero = 0;
    for (const Array& p : cost.points) at_zero += p[0] == 0.0 || p[1] == 0.0;
    // Finding points at exactly 0 shows that a bound is moved only when the constraint refuses it.
    EXPECT_GT(at_zero, 0u);
}

TEST(CalibrationAdapter, RefusesBoxesAndOptionsTheLibraryRefuses) {
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_CORE_ERROR(ParticleSwarm(opt::Bounds{{0.0}, {inf}}, opt::ParticleSwarmOptions{}, opt::Common{}),
                      "particle swarm calibration requires finite bounds");
    // The check covers lower and upper bounds alike, and NaN counts as not finite.
    EXPECT_CORE_ERROR(Firefly(opt::Bounds{{-inf}, {NaN}}, opt::FireflyOptions{}, opt::Common{}),
                      "firefly calibration requires finite bounds");
    EXPECT_CORE_ERROR(HybridSimulatedAnnealing(opt::Bounds{{0.0}, {NaN}}, opt::HybridSimulatedAnnealingOptions{},
                                               opt::Common{}),
                      "hybrid simulated annealing calibration requires finite bounds");
    // The expected text is taken from the library's own error, so the test follows its wording;
    // the 0 is the index of the crossed coordinate.
    EXPECT_CORE_ERROR(DifferentialEvolution(opt::Bounds{{1.0}, {0.0}}, de_options(), opt::Common{}),
                      opt::InvalidInput::crossed_bounds(0).message());

    opt::DifferentialEvolutionOptions crowded;
    // A population of 4096 over 256 coordinates makes 1048576 entries, above the 1000000 named in
    // the message.
    crowded.global.population_size = 4096;
    EXPECT_CORE_ERROR(DifferentialEvolution(opt::Bounds{std::vector<double>(256, 0.0), std::vector<double>(256, 1.0)},
                                            crowded, opt::Common{}),
                      opt::InvalidInput::population_too_large(1000000).message());
    // An iteration limit of 0 is refused at construction, before end criteria could supply another
    // one.
    EXPECT_CORE_ERROR(DifferentialEvolution(opt::Bounds{{0.0}, {1.0}}, de_options(),
                                            opt::Common{0, std::nullopt, std::nullopt}),
                      opt::InvalidInput::not_positive("maxiter").message());
    // The constructor's parameter type also accepts options of a local solver, so this choice can
    // only be refused at run time.
    EXPECT_CORE_ERROR(CalibrationAdapter(opt::Bounds{{0.0}, {1.0}}, opt::LBfgsBOptions{}, opt::Common{}),
                      "calibration adapter requires a global solver");
}

// Admits everything and reports bounds of another length, or NaN bounds.
class OddBounds final : public Constraint {
public:
    explicit OddBounds(Array lower) : lower_(std::move(lower)) {}
    [[nodiscard]] bool test(const Array&) const override { return true; }
    // The stored array is returned whatever the length of x, which lets a test report two bounds
    // for one parameter.
    [[nodiscard]] Array lower_bound(const Array&) const override { return lower_; }

private:
    Array lower_;
};

TEST(CalibrationAdapter, RefusesRunsItCannotStartInTheStatedOrder) {
    const FunctionCost cost([](const Array& p) { return Array{p[0]}; });
    const PositiveConstraint positive;
    const OddBounds short_bounds(Array{0.0, 0.0});
    const OddBounds nan_bounds(Array{NaN});
    const BoundaryConstraint two_to_three(2.0, 3.0);
    // Its test refuses the middle of the line, a gap that lower and upper bounds cannot express,
    // so only testing the clamped start can reveal it.
    const PredicateConstraint away_from_zero([](const Array& p) { return std::fabs(p[0]) > 0.5; });
    const struct {
        const Constraint* constraint;
        Array start;
        const char* message;
    } cases[] = {
        {&positive, {1.0, 1.0}, "calibration bounds must match the free parameter count"},
        {&positive, {-0.5}, "initial calibration parameters violate the constraint"},
        {&short_bounds, {0.5}, "constraint bounds must match the free parameter count"},
        {&nan_bounds, {0.5}, "constraint bounds must not contain NaN"},
        {&two_to_three, {2.5}, "calibration bounds have an empty constraint intersection"},
        {&away_from_zero, {2.0}, "bounded initial calibration candidate violates the constraint"},
    };
    // One box serves all rows. In the fifth it ends at 0.25, below the constraint's 2, so the
    // intersection is empty. In the sixth the start 2.0 passes |p| > 0.5, is clamped to 0.25 and
    // then fails the same test.
    DifferentialEvolution de(opt::Bounds{{-0.25}, {0.25}}, de_options(), opt::Common{});
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Problem problem(cost, *c.constraint, c.start);
        problem.set_function_value(1.0);
        EXPECT_CORE_ERROR(de.minimize(problem, criteria()), c.message);
        EXPECT_EQ(de.global_result(), nullptr);
        // The clamped start must not leak into the Problem when the run is refused.
        EXPECT_EQ(problem.current_value(), c.start);
        // The cost is shared by the rows, so a count of 0 shows that no row so far has reached an
        // evaluation.
        EXPECT_EQ(cost.points.size(), 0u);
    }
}

TEST(CalibrationAdapter, AnInitialPopulationRowOutsideTheIntersectedBoxFailsTheSecondValidation) {
    const FunctionCost cost([](const Array& p) { return Array{p[0]}; });
    const PositiveConstraint positive;
    opt::DifferentialEvolutionOptions options;
    // Row 2 holds -0.5, which lies inside the box from -1 to 1, so construction accepts it.
    // Positivity then raises the lower bound above 0, and the repeated validation in minimize
    // names row 2, coordinate 0.
    options.global.initial_population = std::vector<std::vector<double>>{{0.5}, {0.7}, {-0.5}, {0.9}};
    DifferentialEvolution de(opt::Bounds{{-1.0}, {1.0}}, options, opt::Common{});
    Problem problem(cost, positive, Array{0.5});
    EXPECT_CORE_ERROR(de.minimize(problem, criteria()),
                      opt::InvalidInput::outside_bounds("initial_population", 2, 0).message());
    EXPECT_TRUE(cost.points.empty());
}

TEST(CalibrationAdapter, TheStartIsClampedIntoTheIntersectedBox) {
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 1.0, p[1]}; });
    const BoundaryConstraint constraint(-2.0, 8.0);
    Problem problem(cost, constraint, Array{7.0, -1.5});
    // The intersection is [-2, 3] by [-1, 8]. The start (7, -1.5) satisfies the constraint but not
    // the box, and clamping moves it to (3, -1).
    DifferentialEvolution de(opt::Bounds{{-10.0, -1.0}, {3.0, 10.0}}, de_options(), opt::Common{});
    (void)de.minimize(problem, criteria(20));
    ASSERT_FALSE(cost.points.empty());
    // The clamped start is evaluated before the solver's own candidates.
    EXPECT_EQ(cost.points.front(), (Array{3.0, -1.0}));
    for (const Array& p : cost.points) {
        EXPECT_GE(p[0], -2.0);
        EXPECT_LE(p[0], 3.0);
        EXPECT_GE(p[1], -1.0);
        EXPECT_LE(p[1], 8.0);
    }
}

TEST(CalibrationAdapter, EveryMethodRefusesACandidateOutsideTheConstraint) {
    // only the start itself is admitted
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 0.3}; });
    // The exact comparison is reliable because 0.5 has an exact binary form and the start already
    // lies inside the box.
    const PredicateConstraint only_start([](const Array& p) { return p[0] == 0.5; });
    const opt::Bounds box{{0.0}, {1.0}};
    DifferentialEvolution de(box, de_options(), opt::Common{});
    ParticleSwarm ps(box, opt::ParticleSwarmOptions{}, opt::Common{});
    Firefly ff(box, opt::FireflyOptions{}, opt::Common{});
    HybridSimulatedAnnealing hsa(box, opt::HybridSimulatedAnnealingOptions{}, opt::Common{});
    const struct {
        OptimizationMethod* method;
        const char* name;
    } cases[] = {{&de, "differential evolution"}, {&ps, "particle swarm"}, {&ff, "firefly"},
                 {&hsa, "hybrid simulated annealing"}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Problem problem(cost, only_start, Array{0.5});
        EXPECT_CORE_ERROR(c.method->minimize(problem, criteria()),
                          fmt("{} candidate violates the calibration constraint; supply a wholly feasible box",
                              c.name));
        // A refused candidate leaves no result on the method, unlike a stop on a nonfinite cost,
        // which keeps one.
        EXPECT_EQ(c.method->global_result(), nullptr);
        EXPECT_EQ(problem.current_value(), Array{0.5});
        EXPECT_EQ(problem.function_evaluation(), 1u);  // the start only
    }
}

TEST(CalibrationAdapter, TheEndCriteriaIterationsCapTheRun) {
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 0.3, p[1] + 0.2}; });
    const NoConstraint none;
    opt::DifferentialEvolutionOptions options = de_options();
    // Tolerances of 0 keep the solver from stopping early on convergence, so the iteration cap is
    // what ends the run.
    options.global.xatol = 0.0;
    options.global.fatol = 0.0;
    DifferentialEvolution de(opt::Bounds{{-1.0, -1.0}, {1.0, 1.0}}, options, opt::Common{});
    Problem problem(cost, none, Array{0.0, 0.0});
    EXPECT_EQ(de.minimize(problem, criteria(50)), EndCriteriaType::MaxIterations);
    ASSERT_NE(de.global_result(), nullptr);
    // The 50 comes from the end criteria alone, since the common options are left at their
    // defaults.
    EXPECT_EQ(de.global_result()->nit, 50u);
    EXPECT_EQ(de.global_result()->termination, opt::Termination::MaxIterations);
}

TEST(CalibrationAdapter, ASpentEvaluationBudgetEndsWithUnknown) {
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 0.3}; });
    const NoConstraint none;
    // The second common option is the evaluation limit; the iteration limit stays unset and comes
    // from the end criteria.
    DifferentialEvolution de(opt::Bounds{{-1.0}, {1.0}}, de_options(), opt::Common{std::nullopt, 40, std::nullopt});
    Problem problem(cost, none, Array{0.0});
    // No end type stands for a spent evaluation budget, so Unknown is returned. That is not an
    // error: the best point found is still stored.
    EXPECT_EQ(de.minimize(problem, criteria()), EndCriteriaType::Unknown);
    EXPECT_EQ(problem.function_evaluation(), 40u);
    EXPECT_EQ(problem.current_value(), Array(de.global_result()->x));
}

TEST(CalibrationAdapter, ANaNCostStopsTheCalibrationAndKeepsTheStart) {
    // The start 0.5 has a finite cost, so the run begins normally and stops only when a candidate
    // above 0.6 returns NaN.
    const FunctionCost cost([](const Array& p) { return p[0] > 0.6 ? Array{NaN} : Array{p[0]}; });
    const NoConstraint none;
    DifferentialEvolution de(opt::Bounds{{0.0}, {1.0}}, de_options(), opt::Common{});
    Problem problem(cost, none, Array{0.5});
    EXPECT_CORE_ERROR(de.minimize(problem, criteria()),
                      "global calibration stopped: a nonfinite value ended the search");
    // The library's result remains on the method so a caller can see why the search stopped, but
    // none of it is copied into the Problem.
    ASSERT_NE(de.global_result(), nullptr);
    EXPECT_EQ(de.global_result()->termination, opt::Termination::Nonfinite);
    EXPECT_EQ(problem.current_value(), Array{0.5});
    EXPECT_EQ(problem.function_value(), NULL_REAL);
}

TEST(CalibrationAdapter, RepeatedCalibrationsRepeatTheSearch) {
    const FunctionCost cost(decay_residuals);
    const PositiveConstraint positive;
    ParticleSwarm ps(opt::Bounds{{0.0, 0.0}, {5.0, 1.0}}, opt::ParticleSwarmOptions{}, opt::Common{});
    Problem first(cost, positive, Array{1.0, 0.5});
    const EndCriteriaType type = ps.minimize(first, criteria(100));
    Problem second(cost, positive, Array{1.0, 0.5});
    // The same object runs twice. If the first run advanced a random state held by the method, the
    // second would take another path and the exact comparisons below would fail.
    EXPECT_EQ(ps.minimize(second, criteria(100)), type);
    EXPECT_EQ(first.current_value(), second.current_value());
    EXPECT_EQ(first.function_value(), second.function_value());
    EXPECT_EQ(first.function_evaluation(), second.function_evaluation());
}

// Library refusals, the candidate refusal and the stopped run are all
// reported from the adapter's own source, whatever raised them first.
TEST(CalibrationAdapter, ItsErrorsAreLocatedInTheAdapter) {
    const FunctionCost nan_cost([](const Array& p) { return p[0] > 0.6 ? Array{NaN} : Array{p[0]}; });
    const FunctionCost cost([](const Array& p) { return Array{p[0] - 0.3}; });
    const NoConstraint none;
    const PredicateConstraint only_start([](const Array& p) { return p[0] == 0.5; });
    // The lambdas have distinct types, so std::function is needed to hold them in one array. The
    // first two fail in a constructor, the last two during a run.
    const std::function<void()> failures[] = {
        [] { DifferentialEvolution(opt::Bounds{{1.0}, {0.0}}, de_options(), opt::Common{}); },
        [] { CalibrationAdapter(opt::Bounds{{0.0}, {1.0}}, opt::LBfgsBOptions{}, opt::Common{}); },
        [&] {
            Problem problem(cost, only_start, Array{0.5});
            DifferentialEvolution(opt::Bounds{{0.0}, {1.0}}, de_options(), opt::Common{}).minimize(problem, criteria());
        },
        [&] {
            Problem problem(nan_cost, none, Array{0.5});
            DifferentialEvolution(opt::Bounds{{0.0}, {1.0}}, de_options(), opt::Common{}).minimize(problem, criteria());
        },
    };
    for (std::size_t row = 0; row < std::size(failures); ++row) {
        const auto& failure = failures[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        try {
            failure();
            // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
            ADD_FAILURE() << "expected a CoreError";
        } catch (const CoreError& e) {
            // The error's file must be the adapter's, even where a library refusal was the cause.
            EXPECT_STREQ(e.file(), "core/math/optimization/global.cpp") << e.message();
        }
    }
}

}  // namespace orvane::global_test
