/*
 * Tests the common minimize entry point, which takes an objective, a Problem, a Method and the
 * Common budgets and runs the chosen algorithm. Objectives that count their own calls serve two
 * purposes: the count must match the reported nfev after a run, and must stay zero when a run is
 * refused. The refusal tests fix the order of checks as problem, budgets, method options, then
 * constraints. The last test lets an exception travel from the objective to the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/minimize.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt {
namespace minimize_test {

// The minimum is 0 at (1, 1), at the bottom of a curved valley along x1 = x0^2. At the usual start
// (-1.2, 1) the value is 4.84 + 19.36 = 24.2.
inline double rosenbrock(std::span<const double> x) {
    const double a = 1.0 - x[0];
    const double b = x[1] - x[0] * x[0];
    return a * a + 100.0 * b * b;
}

// Counts its calls; an objective that must not be called by a refused run.
struct Counting {
    std::size_t calls = 0;
    double value(std::span<const double> x) {
        ++calls;
        return rosenbrock(x);
    }
};

// Declares one constraint without giving a way to evaluate it, which is enough for runs that must
// be refused on the count alone.
struct Constrained {
    std::size_t calls = 0;
    double value(std::span<const double> x) {
        ++calls;
        return x[0] * x[0];
    }
    std::size_t constraint_count() { return 1; }
};

// Has no base class, so a handler for std::exception would not catch it and only the objective can
// be its source.
struct Boom {};

}  // namespace minimize_test

namespace {

// Covers the four local methods from one start, with the same generous budgets.
TEST(OptMinimizeDispatch, EveryMethodSolvesRosenbrock) {
    const Problem p{{-1.2, 1.0}, std::nullopt};
    const Method methods[] = {NelderMeadOptions{.xatol = 1e-8, .fatol = 1e-12}, BfgsOptions{}, LBfgsBOptions{},
                              SlsqpOptions{.ftol = 1e-12}};
    for (const auto& m : methods) {
        minimize_test::Counting f;
        const auto r = minimize(f, p, m, Common{.maxiter = 2000, .maxfev = 4000, .tol = std::nullopt});
        EXPECT_TRUE(r.success) << m.name() << ": " << r.message;
        EXPECT_NEAR(r.x[0], 1.0, 1e-4) << m.name();
        // The tolerance is twice that of x[0] because errors lie along the valley x1 = x0^2:
        // 1.0001 squared is about 1.0002.
        EXPECT_NEAR(r.x[1], 1.0, 2e-4) << m.name();
        // Counting offers no gradient, so the extra calls made for finite differences must be part
        // of nfev as well.
        EXPECT_EQ(r.nfev, f.calls) << m.name();
    }
}

// The value at (0.5, 0.5) is 0.25 + 100 * 0.0625 = 6.5, so the 0.5 limit asks for real progress
// without asking for convergence. Success is not checked, so a run that ends on its budget still
// passes.
TEST(OptMinimizeDispatch, GlobalMethodsRunInsideTheirBox) {
    const Problem p{{0.5, 0.5}, Bounds{{-2.0, -2.0}, {2.0, 2.0}}};
    const Method methods[] = {DifferentialEvolutionOptions{}, ParticleSwarmOptions{}, FireflyOptions{},
                              HybridSimulatedAnnealingOptions{}};
    for (const auto& m : methods) {
        minimize_test::Counting f;
        const auto r = minimize(f, p, m, Common{.maxiter = 300, .maxfev = 20000, .tol = std::nullopt});
        EXPECT_EQ(r.nfev, f.calls) << m.name();
        EXPECT_LT(r.fun, 0.5) << m.name();  // better than the start point
        // The limits themselves are allowed, as a coordinate may end exactly on the box.
        for (double xi : r.x) {
            EXPECT_GE(xi, -2.0) << m.name();
            EXPECT_LE(xi, 2.0) << m.name();
        }
    }
}

TEST(OptMinimizeDispatch, MethodNamesFollowTheirOptions) {
    const std::pair<Method, std::string_view> cases[] = {
        {NelderMeadOptions{}, "Nelder-Mead"},
        {BfgsOptions{}, "BFGS"},
        {LBfgsBOptions{}, "L-BFGS-B"},
        {SlsqpOptions{}, "SLSQP"},
        {DifferentialEvolutionOptions{}, "Differential-Evolution"},
        {ParticleSwarmOptions{}, "Particle-Swarm"},
        {FireflyOptions{}, "Firefly"},
        {HybridSimulatedAnnealingOptions{}, "Hybrid-Simulated-Annealing"},
    };
    for (const auto& [method, name] : cases) EXPECT_EQ(method.name(), name);
    // A new choice in the variant stops the build here until the count is updated, a reminder to
    // add its name to the table.
    static_assert(std::variant_size_v<Method::Choice> == 8);
}

// Rows carry several faults where the order matters. The second has a NaN start, maxiter 0 and
// gtol 0, and the start is reported; the third has a finite start, and maxiter is reported. An
// infinite upper bound is valid in itself, so that row gets as far as the refusal by BFGS.
TEST(OptMinimizeDispatch, ValidatesBeforeEvaluating) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Problem problem;
        Method method;
        Common common;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {{{}, std::nullopt}, NelderMeadOptions{}, Common{}, InvalidKind::EmptyStart, "x0 must not be empty"},
        // the problem first, then the budgets, then the method
        {{{1.0, std::nan("")}, std::nullopt}, BfgsOptions{.gtol = 0.0}, Common{.maxiter = 0, .maxfev = {}, .tol = {}},
         InvalidKind::NonFiniteStart, "x0[1] is not finite"},
        {{{1.0}, std::nullopt}, BfgsOptions{.gtol = 0.0}, Common{.maxiter = 0, .maxfev = {}, .tol = {}},
         InvalidKind::NotPositive, "maxiter must be positive"},
        {{{1.0}, std::nullopt}, NelderMeadOptions{}, Common{.maxiter = {}, .maxfev = {}, .tol = 0.0},
         InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {{{1.0}, std::nullopt}, BfgsOptions{.gtol = 0.0}, Common{}, InvalidKind::NotFinitePositive,
         "gtol must be finite and positive"},
        {{{1.0}, Bounds{{0.0}, {inf}}}, BfgsOptions{}, Common{}, InvalidKind::Unsupported,
         "method BFGS does not support bounds"},
        {{{1.0}, Bounds{{2.0}, {1.0}}}, LBfgsBOptions{}, Common{}, InvalidKind::CrossedBounds,
         "the lower bound at index 0 exceeds the upper bound"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // A new counter for each row ties a stray evaluation to the row that caused it.
        minimize_test::Counting f;
        EXPECT_INVALID((void)minimize(f, c.problem, c.method, c.common), c.kind, c.text);
        EXPECT_EQ(f.calls, 0u);
    }
}

// L-BFGS-B is included because it does support bounds, which must not be taken as support for
// constraints.
TEST(OptMinimizeDispatch, ConstraintsAreRefusedAfterValidation) {
    minimize_test::Constrained f;
    EXPECT_INVALID((void)minimize(f, Problem{{1.0}, std::nullopt}, NelderMeadOptions{}, Common{}),
                   InvalidKind::Unsupported, "method Nelder-Mead does not support constraints");
    EXPECT_INVALID((void)minimize(f, Problem{{1.0}, std::nullopt}, LBfgsBOptions{}, Common{}),
                   InvalidKind::Unsupported, "method L-BFGS-B does not support constraints");
    // an earlier validation failure wins
    EXPECT_INVALID((void)minimize(f, Problem{{1.0}, std::nullopt}, NelderMeadOptions{.xatol = -1.0}, Common{}),
                   InvalidKind::NotFiniteNonNegative, "xatol must be finite and non-negative");
    // One objective serves all three runs, so this single check covers them together.
    EXPECT_EQ(f.calls, 0u);
}

TEST(OptMinimizeDispatch, ObjectiveErrorsPassThroughUnchanged) {
    auto throws = [](std::span<const double>) -> double { throw minimize_test::Boom{}; };
    const Method methods[] = {NelderMeadOptions{}, BfgsOptions{}, LBfgsBOptions{}};
    // The throw comes from the first evaluation, before any method has a value to work with.
    for (const auto& m : methods)
        EXPECT_THROW((void)minimize(throws, Problem{{1.0}, std::nullopt}, m, Common{}), minimize_test::Boom);
}

}  // namespace
}  // namespace orvane::opt
