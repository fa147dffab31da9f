#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "optimize/slsqp/slsqp.hpp"

namespace orvane::opt::slsqp {
namespace slsqp_test {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Fn = std::function<double(std::span<const double>)>;
using Grad = std::function<void(std::span<const double>, std::span<double>)>;

struct Component {
    ConstraintKind kind;
    Fn fn;
    Grad jac = nullptr;  // empty: differenced
};

// A test objective from plain functions; it records every point `value` sees.
struct Model {
    Fn f;
    Grad grad = nullptr;  // empty: differenced
    std::vector<Component> components = {};
    std::function<Flow(const IterationReport&)> on_iteration = nullptr;
    std::vector<std::vector<double>> evaluated = {};

    double value(std::span<const double> x) {
        evaluated.emplace_back(x.begin(), x.end());
        return f(x);
    }
    bool gradient(std::span<const double> x, std::span<double> out) {
        if (!grad) return false;
        grad(x, out);
        return true;
    }
    std::size_t constraint_count() const { return components.size(); }
    ConstraintKind constraint_kind(std::size_t j) const { return components[j].kind; }
    double constraint(std::size_t j, std::span<const double> x) { return components[j].fn(x); }
    bool constraint_jacobian(std::size_t j, std::span<const double> x, std::span<double> out) {
        if (!components[j].jac) return false;
        components[j].jac(x, out);
        return true;
    }
    Flow callback(const IterationReport& report) { return on_iteration ? on_iteration(report) : Flow::Continue; }
};

inline Problem start(std::vector<double> x0) { return Problem{std::move(x0), std::nullopt}; }
inline Problem boxed(std::vector<double> x0, std::vector<double> lower, std::vector<double> upper) {
    return Problem{std::move(x0), Bounds{std::move(lower), std::move(upper)}};
}

inline double sq(double v) { return v * v; }

// x^2 + y^2 with its gradient.
inline Model circle() {
    return Model{[](std::span<const double> x) { return sq(x[0]) + sq(x[1]); },
                 [](std::span<const double> x, std::span<double> g) {
                     g[0] = 2.0 * x[0];
                     g[1] = 2.0 * x[1];
                 }};
}

inline Component line(ConstraintKind kind) {
    return Component{kind, [](std::span<const double> x) { return x[0] + x[1] - 1.0; }};
}

inline const std::string CONVERGED = "converged: change below the f tolerance";
inline const std::string WITH_VIOLATION = CONVERGED + "; maximum constraint violation ";

struct Boom {};

TEST(OptSlsqpHelpers, ViolationsAndMerit) {
    using K = ConstraintKind;
    const std::vector<K> kinds{K::Equality, K::Equality, K::Inequality, K::Inequality};
    const std::vector<double> c{-0.5, 0.25, -2.0, 3.0};
    EXPECT_EQ(violations(kinds, c), (std::vector<double>{0.5, 0.25, 2.0, 0.0}));
    EXPECT_EQ(max_violation(kinds, c), 2.0);
    EXPECT_EQ(max_violation({}, std::vector<double>{}), 0.0);
    // A NaN violation is skipped.
    EXPECT_EQ(max_violation(std::vector<K>{K::Equality, K::Inequality}, std::vector<double>{NaN, -1.0}), 1.0);
    const std::vector<double> mu{1.0, 2.0, 0.5, 10.0};
    EXPECT_EQ(merit(kinds, mu, c, 3.0), 3.0 + (0.5 + 0.5 + 1.0 + 0.0));
}

TEST(OptSlsqpHelpers, AlongAndLagrangian) {
    const std::vector<double> x{0.0, 0.0, 0.0}, d{2.0, -2.0, 1.0};
    std::vector<double> out(3);
    along(x, d, 0.5, std::vector<double>{-INF, -0.5, -INF}, std::vector<double>{0.5, INF, INF}, out);
    EXPECT_EQ(out, (std::vector<double>{0.5, -0.5, 0.5}));
    // g - sum_j lambda_j A_j over the rows that have a multiplier.
    const std::vector<double> g{1.0, 2.0}, a{1.0, 0.0, 1.0, 1.0};
    std::vector<double> lag(2);
    lagrangian(g, a, std::vector<double>{2.0, -1.0}, lag);
    EXPECT_EQ(lag, (std::vector<double>{0.0, 3.0}));
    lagrangian(g, a, std::vector<double>{}, lag);
    EXPECT_EQ(lag, g);
}

TEST(OptSlsqpHelpers, ViolationMessage) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {{1.25e-7, "1.250e-7"}, {0.0, "0.000e0"}, {300.0, "3.000e2"}, {0.5, "5.000e-1"}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(with_violation("stopped by the callback", c.v),
                  std::string("stopped by the callback; maximum constraint violation ") + c.text);
    }
}

TEST(OptSlsqp, OneDimensionalQuadraticWithGradient) {
    // (x - 1)^2 from 0: alpha = 1 overshoots to 2 (no decrease), the parabola
    // gives alpha = 0.5 and x = 1 exactly; B learns 2 and the next subproblem
    // returns d = 0.
    Model m{[](std::span<const double> x) { return sq(x[0] - 1.0); },
            [](std::span<const double> x, std::span<double> g) { g[0] = 2.0 * (x[0] - 1.0); }};
    const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.x, (std::vector<double>{1.0}));
    EXPECT_EQ(r.fun, 0.0);
    EXPECT_EQ(r.nit, 1u);
    EXPECT_EQ(r.nfev, 3u);
    EXPECT_EQ(r.njev, 2u);
    ASSERT_TRUE(r.multipliers.has_value());
    EXPECT_TRUE(r.multipliers->empty());
    EXPECT_EQ(r.message, CONVERGED);
    EXPECT_EQ(m.evaluated, (std::vector<std::vector<double>>{{0.0}, {2.0}, {1.0}}));
}

TEST(OptSlsqp, PlainFunctionObjective) {
    // The calibration objective is a plain function object: value only.
    const auto f = [](std::span<const double> x) { return sq(x[0] - 3.0) + sq(x[1] + 1.0); };
    const Minimize r = minimize(f, start({0.0, 0.0}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_NEAR(r.x[0], 3.0, 1e-6);
    EXPECT_NEAR(r.x[1], -1.0, 1e-6);
    EXPECT_EQ(r.message, CONVERGED);
}

TEST(OptSlsqp, LinearConstraintOnACircle) {
    // min x^2 + y^2 with x + y = 1 (or >= 1): (0.5, 0.5), multiplier 1.
    struct Case {
        const char* name;
        ConstraintKind kind;
        bool analytic;
    };
    const Case cases[] = {
        {"equality, analytic gradient", ConstraintKind::Equality, true},
        {"inequality, analytic gradient", ConstraintKind::Inequality, true},
        {"equality, differences", ConstraintKind::Equality, false},
        {"inequality, differences", ConstraintKind::Inequality, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = circle();
        if (!c.analytic) m.grad = nullptr;
        m.components.push_back(line(c.kind));
        const Minimize r = minimize(m, start({0.0, 0.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::ConvergedFTol);
        EXPECT_NEAR(r.x[0], 0.5, 1e-6);
        EXPECT_NEAR(r.x[1], 0.5, 1e-6);
        EXPECT_NEAR(r.fun, 0.5, 1e-6);
        ASSERT_TRUE(r.multipliers.has_value());
        ASSERT_EQ(r.multipliers->size(), 1u);
        EXPECT_NEAR((*r.multipliers)[0], 1.0, 1e-6);
        EXPECT_EQ(r.message.substr(0, WITH_VIOLATION.size()), WITH_VIOLATION);
    }
}

TEST(OptSlsqp, BoundConstrainedQuadratic) {
    Model m{[](std::span<const double> x) { return sq(x[0] - 2.0); }};
    const Minimize r = minimize(m, boxed({0.5}, {0.0}, {1.0}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_EQ(r.x, (std::vector<double>{1.0}));
    EXPECT_EQ(r.fun, 1.0);
    ASSERT_TRUE(r.multipliers.has_value());
    EXPECT_TRUE(r.multipliers->empty());  // bounds have no multipliers
    EXPECT_EQ(r.message, CONVERGED);
}

TEST(OptSlsqp, ContradictoryInequalitiesAreInfeasible) {
    Model m{[](std::span<const double> x) { return sq(x[0]); }};
    m.components = {{ConstraintKind::Inequality, [](std::span<const double> x) { return x[0] - 1.0; }},
                    {ConstraintKind::Inequality, [](std::span<const double> x) { return -x[0]; }}};
    const Minimize r = minimize(m, start({0.5}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::Infeasible);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "the constraints are infeasible; maximum constraint violation 5.000e-1");
    EXPECT_EQ(r.x, (std::vector<double>{0.5}));
    EXPECT_EQ(r.fun, 0.25);
    EXPECT_EQ(r.nit, 0u);
    EXPECT_FALSE(r.multipliers.has_value());
}

TEST(OptSlsqp, HockSchittkowskiProblems) {
    struct Case {
        const char* name;
        Model model;
        Problem problem;
        std::vector<double> x;
        double f;
    };
    // HS071: x1 x4 (x1 + x2 + x3) + x3, x1 x2 x3 x4 >= 25, sum x_i^2 = 40, 1 <= x <= 5.
    Model hs071{[](std::span<const double> x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; }};
    hs071.components = {
        {ConstraintKind::Inequality, [](std::span<const double> x) { return x[0] * x[1] * x[2] * x[3] - 25.0; }},
        {ConstraintKind::Equality,
         [](std::span<const double> x) { return sq(x[0]) + sq(x[1]) + sq(x[2]) + sq(x[3]) - 40.0; }},
    };
    // HS035: a convex quadratic with 3 - x1 - x2 - 2 x3 >= 0 and x >= 0; f* = 1/9.
    Model hs035{[](std::span<const double> x) {
        return 9.0 - 8.0 * x[0] - 6.0 * x[1] - 4.0 * x[2] + 2.0 * sq(x[0]) + 2.0 * sq(x[1]) + sq(x[2]) +
               2.0 * x[0] * x[1] + 2.0 * x[0] * x[2];
    }};
    hs035.components = {
        {ConstraintKind::Inequality, [](std::span<const double> x) { return 3.0 - x[0] - x[1] - 2.0 * x[2]; }}};
    // HS006: (1 - x1)^2 with 10 (x2 - x1^2) = 0; f* = 0 at (1, 1).
    Model hs006{[](std::span<const double> x) { return sq(1.0 - x[0]); }};
    hs006.components = {
        {ConstraintKind::Equality, [](std::span<const double> x) { return 10.0 * (x[1] - sq(x[0])); }}};
    Case cases[] = {
        {"HS071", hs071, boxed({1.0, 5.0, 5.0, 1.0}, {1.0, 1.0, 1.0, 1.0}, {5.0, 5.0, 5.0, 5.0}),
         {1.0, 4.7429994, 3.8211503, 1.3794082}, 17.0140173},
        {"HS035", hs035, boxed({0.5, 0.5, 0.5}, {0.0, 0.0, 0.0}, {INF, INF, INF}),
         {4.0 / 3.0, 7.0 / 9.0, 4.0 / 9.0}, 1.0 / 9.0},
        {"HS006", hs006, start({-1.2, 1.0}), {1.0, 1.0}, 0.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Minimize r = minimize(c.model, c.problem, SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::ConvergedFTol);
        EXPECT_NEAR(r.fun, c.f, 1e-6);
        for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(r.x[i], c.x[i], 1e-4);
        // Every evaluated point lies in the box.
        if (c.problem.bounds)
            for (const auto& p : c.model.evaluated)
                for (std::size_t i = 0; i < p.size(); ++i) {
                    EXPECT_GE(p[i], c.problem.bounds->lower[i]);
                    EXPECT_LE(p[i], c.problem.bounds->upper[i]);
                }
    }
}

TEST(OptSlsqp, StartOutsideTheBoxIsClamped) {
    // Rosenbrock in [-1.5, 0.8] x [-0.5, 2]: the optimum sits on x = 0.8, y = 0.64.
    Model m{[](std::span<const double> x) { return sq(1.0 - x[0]) + 100.0 * sq(x[1] - sq(x[0])); }};
    const Minimize r = minimize(m, boxed({-3.0, 5.0}, {-1.5, -0.5}, {0.8, 2.0}), SlsqpOptions{}, Common{});
    ASSERT_FALSE(m.evaluated.empty());
    EXPECT_EQ(m.evaluated.front(), (std::vector<double>{-1.5, 2.0}));
    for (const auto& p : m.evaluated) {
        EXPECT_GE(p[0], -1.5);
        EXPECT_LE(p[0], 0.8);
        EXPECT_GE(p[1], -0.5);
        EXPECT_LE(p[1], 2.0);
    }
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_NEAR(r.x[0], 0.8, 1e-4);
    EXPECT_NEAR(r.x[1], 0.64, 1e-3);
}

TEST(OptSlsqp, ObjectiveUndefinedBeyondAnActiveUpperBound) {
    // The objective is NaN right of x = 1 (and a constraint throws there):
    // forward differences at the bound must step backward, never outside.
    struct Case {
        const char* name;
        double x0;
        bool with_constraint;
    };
    const Case cases[] = {{"from inside", 0.5, false},
                          {"from the bound", 1.0, false},
                          {"with a differenced constraint", 0.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m{[](std::span<const double> x) { return x[0] <= 1.0 ? sq(x[0] - 2.0) : NaN; }};
        if (c.with_constraint)
            m.components = {{ConstraintKind::Inequality, [](std::span<const double> x) {
                                 if (x[0] > 1.0) throw Boom{};
                                 return x[0] + 1.0;
                             }}};
        const Minimize r = minimize(m, boxed({c.x0}, {0.0}, {1.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::ConvergedFTol);
        EXPECT_EQ(r.x, (std::vector<double>{1.0}));
        EXPECT_EQ(r.fun, 1.0);
        for (const auto& p : m.evaluated) EXPECT_LE(p[0], 1.0);
    }
}

TEST(OptSlsqp, FixedCoordinateIsNeverLeft) {
    // y is fixed at 2 by equal bounds; the objective refuses any other y.
    Model m{[](std::span<const double> x) {
        if (x[1] != 2.0) throw Boom{};
        return sq(x[0] - 3.0) + x[0] * x[1];
    }};
    const Minimize r = minimize(m, boxed({0.0, 2.0}, {-INF, 2.0}, {INF, 2.0}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::ConvergedFTol);
    EXPECT_NEAR(r.x[0], 2.0, 1e-6);  // 2 (x - 3) + 2 = 0
    EXPECT_EQ(r.x[1], 2.0);
}

TEST(OptSlsqp, ToleranceIsStrict) {
    // f = x / 2 with its gradient: the first subproblem gives g.d = -0.25 and
    // the first step lowers f by exactly 0.25. A tolerance of 0.25 passes
    // neither convergence test; one a rounding step larger passes the first.
    Model m{[](std::span<const double> x) { return 0.5 * x[0]; },
            [](std::span<const double>, std::span<double> g) { g[0] = 0.5; }};
    Common budget;
    budget.maxiter = 2;
    const Minimize equal = minimize(m, start({0.0}), SlsqpOptions{0.25}, budget);
    EXPECT_EQ(equal.termination, Termination::MaxIterations);
    EXPECT_EQ(equal.nit, 2u);
    const Minimize above = minimize(m, start({0.0}), SlsqpOptions{std::nextafter(0.25, 1.0)}, budget);
    EXPECT_EQ(above.termination, Termination::ConvergedFTol);
    EXPECT_EQ(above.nit, 0u);
    // Common tol stands in for an absent ftol; the option wins over it.
    budget.tol = std::nextafter(0.25, 1.0);
    EXPECT_EQ(minimize(m, start({0.0}), SlsqpOptions{}, budget).nit, 0u);
    EXPECT_EQ(minimize(m, start({0.0}), SlsqpOptions{0.25}, budget).nit, 2u);
}

TEST(OptSlsqp, DefaultIterationBudget) {
    // A linear objective without bounds never converges.
    Model m{[](std::span<const double> x) { return x[0]; }};
    const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nit, 100u);
    EXPECT_EQ(r.message, "maximum number of iterations reached");
}

TEST(OptSlsqp, FailedLineSearchResetsOnceThenTakesTheLastTrial) {
    // |x| from 1: the first step lands on the kink at 0; the forward
    // difference there is +1, the damped update shrinks B to 0.2, and every
    // trial of the next search (x < 0) raises the merit. The 11 failed trials
    // reset B and repeat the iteration; the repeat fails again and, with B
    // freshly reset, takes its last trial.
    Model m{[](std::span<const double> x) { return std::fabs(x[0]); }};
    Common budget;
    budget.maxiter = 2;
    const Minimize r = minimize(m, start({1.0}), SlsqpOptions{}, budget);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nit, 2u);
    // Start 1 + difference 1; iteration 1: trial 1 + difference 1; iteration
    // 2: 11 + 11 trials + difference 1.
    EXPECT_EQ(r.nfev, 27u);
    EXPECT_EQ(r.njev, 3u);
    EXPECT_LT(r.x[0], 0.0);
}

TEST(OptSlsqp, FailedFactorizationResetsTheHessian) {
    // f = -x with a made-up gradient: -1 at 0, 1e200 elsewhere. The first
    // step to x = 1 makes the update overflow B to +inf; the next Cholesky
    // fails, B becomes the identity (so the first trial is x - g) and the
    // reset flag is set, so the search that then fails takes its last trial
    // instead of resetting again: 1 + 1 + 11 values in all.
    Model m{[](std::span<const double> x) { return -x[0]; },
            [](std::span<const double> x, std::span<double> g) { g[0] = x[0] == 0.0 ? -1.0 : 1e200; }};
    Common budget;
    budget.maxiter = 2;
    const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, budget);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nfev, 13u);
    ASSERT_EQ(m.evaluated.size(), 13u);
    EXPECT_EQ(m.evaluated[1][0], 1.0);
    EXPECT_EQ(m.evaluated[2][0], 1.0 - 1e200);
}

TEST(OptSlsqp, EarlyEndings) {
    // (x - 1)^2 with an inequality x <= 5 that never binds.
    const auto model = [] {
        Model m{[](std::span<const double> x) { return sq(x[0] - 1.0); }};
        m.components = {{ConstraintKind::Inequality, [](std::span<const double> x) { return 5.0 - x[0]; }}};
        return m;
    };
    {
        SCOPED_TRACE("maxfev spent in the first line search");
        Model m = model();
        Common budget;
        budget.maxfev = 2;
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, budget);
        EXPECT_EQ(r.termination, Termination::MaxEvaluations);
        EXPECT_EQ(r.nfev, 2u);
        EXPECT_EQ(r.x, (std::vector<double>{0.0}));
        EXPECT_EQ(r.fun, 1.0);
        EXPECT_EQ(r.message, "maximum number of function evaluations reached; maximum constraint violation 0.000e0");
        EXPECT_TRUE(r.multipliers.has_value());  // the first subproblem was solved
    }
    {
        SCOPED_TRACE("maxfev spent in the gradient at the accepted trial");
        // Start 1, difference 2, trials x = 2 (3) and x = 1 (4); the difference at x = 1 would be the 5th.
        Model m = model();
        Common budget;
        budget.maxfev = 4;
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, budget);
        EXPECT_EQ(r.termination, Termination::MaxEvaluations);
        EXPECT_EQ(r.nfev, 4u);
        EXPECT_EQ(r.njev, 1u);
        EXPECT_EQ(r.nit, 0u);
        EXPECT_EQ(r.x, (std::vector<double>{0.0}));  // the previous point, not the trial
        EXPECT_EQ(r.fun, 1.0);
    }
    {
        SCOPED_TRACE("callback stop");
        Model m = model();
        std::size_t calls = 0;
        m.on_iteration = [&](const IterationReport& report) {
            ++calls;
            EXPECT_EQ(report.nit, 1u);
            EXPECT_EQ(report.x.size(), 1u);
            return Flow::Stop;
        };
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::Cancelled);
        EXPECT_EQ(r.nit, 1u);
        EXPECT_EQ(calls, 1u);
        EXPECT_NE(r.x[0], 0.0);  // the new point
    }
    {
        SCOPED_TRACE("non-finite f(x0)");
        Model m = model();
        m.f = [](std::span<const double>) { return NaN; };
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::Nonfinite);
        EXPECT_TRUE(std::isnan(r.fun));
        EXPECT_EQ(r.message, "a nonfinite value ended the search");  // no constraint values yet
        EXPECT_FALSE(r.multipliers.has_value());
    }
    {
        SCOPED_TRACE("non-finite constraint at x0");
        Model m = model();
        m.components[0].fn = [](std::span<const double>) { return INF; };
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::Nonfinite);
        EXPECT_EQ(r.fun, 1.0);
        EXPECT_EQ(r.message, "a nonfinite value ended the search");
    }
    {
        SCOPED_TRACE("non-finite trial value");
        Model m = model();
        m.f = [](std::span<const double> x) { return x[0] > 1.5 ? NaN : sq(x[0] - 1.0); };
        const Minimize r = minimize(m, start({0.0}), SlsqpOptions{}, Common{});
        EXPECT_EQ(r.termination, Termination::Nonfinite);
        EXPECT_EQ(r.x, (std::vector<double>{0.0}));  // the last accepted point
        EXPECT_EQ(r.fun, 1.0);
        EXPECT_EQ(r.message, "a nonfinite value ended the search; maximum constraint violation 0.000e0");
    }
}

TEST(OptSlsqp, ObjectiveErrorsPassThrough) {
    Model throwing_value{[](std::span<const double>) -> double { throw Boom{}; }};
    EXPECT_THROW((void)minimize(throwing_value, start({0.0}), SlsqpOptions{}, Common{}), Boom);
    Model throwing_constraint = circle();
    throwing_constraint.components = {
        {ConstraintKind::Equality, [](std::span<const double>) -> double { throw Boom{}; }}};
    EXPECT_THROW((void)minimize(throwing_constraint, start({0.0, 0.0}), SlsqpOptions{}, Common{}), Boom);
    Model throwing_callback = circle();
    throwing_callback.on_iteration = [](const IterationReport&) -> Flow { throw Boom{}; };
    EXPECT_THROW((void)minimize(throwing_callback, start({1.0, 1.0}), SlsqpOptions{}, Common{}), Boom);
}

}  // namespace slsqp_test
}  // namespace orvane::opt::slsqp
