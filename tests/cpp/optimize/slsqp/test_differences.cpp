/*
 * Checks finite differences under box bounds: the point a coordinate is moved to, and the gradient
 * and constraint Jacobian built from such points. Recorder logs its evaluations, so the tests can
 * verify their number, order and position in the box besides the derivative values. The caller
 * computes the base values fx or c first and passes them in. A result that tests false means that
 * no termination was reported.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "optimize/finite_difference.hpp"
#include "optimize/slsqp/differences.hpp"

namespace orvane::opt::slsqp {
namespace differences_test {

constexpr double INF = std::numeric_limits<double>::infinity();
// 2^-26, about 1.5e-8, is the square root of the double epsilon 2^-52. The expected points scale
// it by max(1, |x_i|): 0.5 moves by STEP, -200 by 200 STEP.
constexpr double STEP = 0x1p-26;

// Records every point it is evaluated at; its constraints are x0 * x1 (an
// equality) and x1 - x0^2 (an inequality).
struct Recorder {
    // Logged apart from the constraint points so that a test can show that the Jacobian leaves the
    // objective alone.
    std::vector<std::vector<double>> points;
    std::vector<std::vector<double>> constraint_points;
    double value(std::span<const double> x) {
        points.emplace_back(x.begin(), x.end());
        double f = 0.0;
        // Each term depends on one coordinate only, so every partial derivative has a simple
        // closed form.
        for (std::size_t i = 0; i < x.size(); ++i) f += std::sin(x[i]) * static_cast<double>(i + 1) + x[i] * x[i];
        return f;
    }
    std::size_t constraint_count() const { return 2; }
    ConstraintKind constraint_kind(std::size_t j) const {
        return j == 0 ? ConstraintKind::Equality : ConstraintKind::Inequality;
    }
    double constraint(std::size_t j, std::span<const double> x) {
        constraint_points.emplace_back(x.begin(), x.end());
        return j == 0 ? x[0] * x[1] : x[1] - x[0] * x[0];
    }
};

inline bool inside(const std::vector<double>& x, const std::vector<double>& lower, const std::vector<double>& upper) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] < lower[i] || x[i] > upper[i]) return false;
    return true;
}

// EXPECT_EQ on doubles accepts 0.0 for -0.0; comparing bit patterns does not.
inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }



TEST(OptSlsqpDifferences, DifferencePoint) {
    struct Case {
        const char* name;
        double xi, lower, upper;
        std::optional<double> expected;
    };
    // Any room above means a forward step: 1 - 1e-10 moves up by just 1e-10 although a full step
    // back would fit. Only on the upper bound does the step turn backward, and it is cut at the
    // lower bound in the same way.
    const Case cases[] = {
        {"inside", 0.5, 0.0, 1.0, 0.5 + STEP},
        {"open box", -200.0, -INF, INF, -200.0 + 200.0 * STEP},
        {"shrunk to the upper bound", 1.0 - 1e-10, 0.0, 1.0, 1.0},
        {"backward from the upper bound", 1.0, 0.0, 1.0, 1.0 - STEP},
        {"backward step shrunk to the lower bound", 1.0, 1.0 - 1e-10, 1.0, 1.0 - 1e-10},
        {"fixed coordinate", 2.0, 2.0, 2.0, std::nullopt},
        {"lower bound does not matter going up", 0.0, 0.0, 1.0, STEP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(difference_point(c.xi, difference_step(c.xi), c.lower, c.upper), c.expected);
    }
}

TEST(OptSlsqpDifferences, UnboundedGradientIsBitIdenticalToForwardDifferences) {
    const std::vector<double> x{0.3, -120.0, 0.0, 1e5};
    const std::vector<double> lower(4, -INF), upper(4, INF);
    Recorder a, b;
    Counters ca, cb;
    std::vector<double> ga(4), gb(4), work(4);
    // Both recorders evaluate x once so that their logs start alike. These direct calls bypass the
    // counters, hence nfev is 4 and not 5.
    const double fx = a.value(x);
    (void)b.value(x);
    ASSERT_FALSE(objective_gradient(ca, a, x, lower, upper, ga, fx, work));
    ASSERT_FALSE(gradient_with_step(cb, b, x, FiniteDifference::Forward, std::nullopt, gb, fx, work));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bits(ga[i]), bits(gb[i]));
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(ca.nfev, 4u);
    EXPECT_EQ(ca.njev, 1u);
}

TEST(OptSlsqpDifferences, BoundedGradientStaysInTheBox) {
    // x0 on its upper bound, x1 just below its upper bound, x2 fixed, x3 free.
    const std::vector<double> x{1.0, 2.0 - 1e-9, 3.0, 0.5};
    const std::vector<double> lower{0.0, 0.0, 3.0, -INF}, upper{1.0, 2.0, 3.0, INF};
    Recorder r;
    Counters counters;
    std::vector<double> g(4), work(4);
    const double fx = r.value(x);
    // Drops the base point, so that points[0] and points[1] are the difference points of x0 and
    // x1.
    r.points.clear();
    ASSERT_FALSE(objective_gradient(counters, r, x, lower, upper, g, fx, work));
    ASSERT_EQ(r.points.size(), 3u);  // nothing for the fixed coordinate
    EXPECT_EQ(counters.nfev, 3u);
    EXPECT_EQ(counters.njev, 1u);
    for (const auto& p : r.points) EXPECT_TRUE(inside(p, lower, upper));
    EXPECT_EQ(r.points[0][0], 1.0 - STEP);  // backward
    EXPECT_EQ(r.points[1][1], 2.0);         // shrunk to the bound
    // Exact derivatives: cos(x_i) (i + 1) + 2 x_i, and 0 for the fixed coordinate.
    EXPECT_NEAR(g[0], std::cos(1.0) + 2.0, 1e-6);
    EXPECT_NEAR(g[1], 2.0 * std::cos(2.0) + 4.0, 1e-5);  // a step of 1e-9 is noisier
    // The true partial is 3 cos 3 + 6, about 3.03; a coordinate that cannot move gets 0 instead.
    EXPECT_EQ(g[2], 0.0);
    EXPECT_NEAR(g[3], 4.0 * std::cos(0.5) + 1.0, 1e-6);
}

TEST(OptSlsqpDifferences, JacobianStaysInTheBox) {
    const std::vector<double> x{1.0, 0.5};
    const std::vector<double> lower{-1.0, 0.5}, upper{1.0, 0.5};
    Recorder r;
    const std::vector<double> c{r.constraint(0, x), r.constraint(1, x)};
    r.constraint_points.clear();
    std::vector<double> a(4), work(2);
    ASSERT_FALSE(jacobian(r, x, c, lower, upper, a, work));
    // One point per row for x0 (backward from its upper bound), none for the fixed x1.
    ASSERT_EQ(r.constraint_points.size(), 2u);
    for (const auto& p : r.constraint_points) EXPECT_TRUE(inside(p, lower, upper));
    // x0 x1 is linear in x0, so differencing adds no truncation error, while the backward
    // difference of -x0^2 gives -2 + STEP and needs the wider tolerance.
    EXPECT_NEAR(a[0], 0.5, 1e-12);  // d(x0 x1)/dx0
    EXPECT_EQ(a[1], 0.0);
    EXPECT_NEAR(a[2], -2.0, 1e-7);  // d(x1 - x0^2)/dx0
    EXPECT_EQ(a[3], 0.0);
    EXPECT_TRUE(r.points.empty());  // the objective is not evaluated
}

TEST(OptSlsqpDifferences, JacobianUsesAnalyticRowsAndChecksFiniteness) {
    struct Rows {
        // Selects the path: 7 and NaN make constraint_jacobian return true, so its row is used;
        // infinity makes it return false, and the row is differenced.
        double bad = 0.0;
        std::size_t constraint_count() const { return 1; }
        ConstraintKind constraint_kind(std::size_t) const { return ConstraintKind::Inequality; }
        double value(std::span<const double>) { return 0.0; }
        // At x = 1 this returns 1, in agreement with c; only a forward point beyond 1 yields bad.
        double constraint(std::size_t, std::span<const double> x) { return x[0] > 1.0 ? bad : x[0]; }
        bool constraint_jacobian(std::size_t, std::span<const double>, std::span<double> out) {
            out[0] = bad;
            return std::isnan(bad) || bad == 7.0;
        }
    };
    const std::vector<double> x{1.0}, lower{-INF}, upper{INF}, c{1.0};
    std::vector<double> a(1), work(1);
    Rows analytic{7.0};
    ASSERT_FALSE(jacobian(analytic, x, c, lower, upper, a, work));
    // Differencing would give (7 - 1) / STEP, about 4e8, so exactly 7 shows that the analytic row
    // was taken.
    EXPECT_EQ(a[0], 7.0);
    Rows nan_row{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(jacobian(nan_row, x, c, lower, upper, a, work), Termination::Nonfinite);
    Rows nan_value{INF};  // no analytic row; the difference point returns inf
    EXPECT_EQ(jacobian(nan_value, x, c, lower, upper, a, work), Termination::Nonfinite);
}

}  // namespace differences_test
}  // namespace orvane::opt::slsqp
