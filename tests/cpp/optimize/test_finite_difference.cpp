/*
 * Checks gradient estimates by looking at the points where the objective is evaluated, not just at
 * the resulting numbers. Recorder has no gradient method, so it forces differences and keeps each
 * point, while Analytic supplies its own gradient. The tests call gradient_with_step or
 * bounded_gradient with a Counters object and read three things afterwards: the gradient, the
 * counts, and the returned value, which is empty on success and otherwise holds the reason for
 * stopping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/finite_difference.hpp"

namespace orvane::opt {
namespace fd_test {

// Records every point it is evaluated at.
struct Recorder {
    std::vector<std::vector<double>> points = {};
    double value(std::span<const double> x) {
        // Copies the coordinates, because the span may view a working buffer that changes between
        // evaluations.
        points.emplace_back(x.begin(), x.end());
        double sum = 0.0;
        // The sum of (i + 1) * x_i^2 has the gradient 2 * (i + 1) * x_i, a different factor per
        // coordinate, so mixed-up indices show.
        for (std::size_t i = 0; i < x.size(); ++i) sum += (static_cast<double>(i) + 1.0) * x[i] * x[i];
        return sum;
    }
};

struct Analytic {
    std::size_t calls = 0;
    // A constant value would give zero differences, so a gradient of 2x can only come from the
    // method below.
    double value(std::span<const double>) { return 0.0; }
    bool gradient(std::span<const double> x, std::span<double> out) {
        ++calls;
        for (std::size_t i = 0; i < x.size(); ++i) out[i] = 2.0 * x[i];
        return true;
    }
};

}  // namespace fd_test

namespace {

TEST(OptFiniteDifference, RelativeSteps) {
    // The forward step is 2^-26, the square root of 2^-52. It is a power of two and compares
    // exactly; the central step is the cube root of 2^-52, which has to be rounded.
    EXPECT_EQ(relative_step(FiniteDifference::Forward), 1.4901161193847656e-8);
    EXPECT_NEAR(relative_step(FiniteDifference::Central), 6.055454452393343e-6, 1e-20);
}

TEST(OptFiniteDifference, ForwardAndCentralCounts) {
    const std::vector<double> x{0.5, -100.0, 3.0};
    for (const auto scheme : {FiniteDifference::Forward, FiniteDifference::Central}) {
        fd_test::Recorder rec;
        Counters c;
        std::vector<double> g(3), work(3);
        const double fx = rec.value(x);
        // Drops the starting point, so that points[0] is the first one chosen by the difference
        // scheme.
        rec.points.clear();
        EXPECT_EQ(gradient_with_step(c, rec, x, scheme, std::nullopt, g, fx, work), std::nullopt);
        // Forward differences reuse fx and need one new value per coordinate; central ones need
        // two.
        const std::size_t per = scheme == FiniteDifference::Forward ? 1 : 2;
        EXPECT_EQ(c.nfev, 3 * per);
        EXPECT_EQ(c.njev, 1u);
        // The relative step: max(|x_i|, 1) * 2^-26 for forward differences.
        if (scheme == FiniteDifference::Forward) {
            EXPECT_EQ(rec.points[0][0], 0.5 + 1.4901161193847656e-8);
            // The second point moves coordinate 1, and its step grows with the magnitude: 100 *
            // 2^-26.
            EXPECT_EQ(rec.points[1][1], -100.0 + 1.4901161193847656e-6);
        } else {
            EXPECT_EQ(rec.points[0][0], 0.5 + relative_step(scheme));  // upper point first
            EXPECT_EQ(rec.points[1][0], 0.5 - relative_step(scheme));
        }
        const double tol = 1e-5;  // rounding of f ~ 2e4 over steps ~ 1e-8 .. 6e-6
        EXPECT_NEAR(g[0], 1.0, tol);
        // The exact gradient at this point is {1, -400, 18}; the tolerance is scaled with it
        // because the error grows with the size of the entry.
        EXPECT_NEAR(g[1], -400.0, 400.0 * tol);
        EXPECT_NEAR(g[2], 18.0, 18.0 * tol);
        // the caller's point is untouched by the working copy
        EXPECT_EQ(x, (std::vector<double>{0.5, -100.0, 3.0}));
    }
}

TEST(OptFiniteDifference, AbsoluteStepTooSmallMovesOneUlp) {
    fd_test::Recorder rec;
    Counters c;
    const std::vector<double> x{1.0, 0.0};
    std::vector<double> g(2), work(2);
    // 1.0 + 1e-20 rounds back to 1.0, which would leave a zero denominator. The step is therefore
    // widened to the next representable number.
    EXPECT_EQ(gradient_with_step(c, rec, x, FiniteDifference::Forward, 1e-20, g, 1.0, work), std::nullopt);
    EXPECT_EQ(rec.points[0][0], 1.0 + 0x1p-52);
    // the difference divides by the points actually used: (f(1 + 2^-52) - 1) / 2^-52
    EXPECT_EQ(g[0], ((1.0 + 0x1p-52) * (1.0 + 0x1p-52) - 1.0) / 0x1p-52);
    EXPECT_EQ(rec.points[1][1], 1e-20);  // a step that moves zero is used as given
    rec.points.clear();
    const std::vector<double> one{1.0};
    std::vector<double> g1(1), w1(1);
    EXPECT_EQ(gradient_with_step(c, rec, one, FiniteDifference::Central, 1e-20, g1, 1.0, w1), std::nullopt);
    EXPECT_EQ(rec.points[0][0], 1.0 + 0x1p-52);
    // Doubles just below 1 are half as far apart as those just above, so the lower point is 2^-53
    // away and the upper 2^-52. The divisor must be the real gap between them, not twice a nominal
    // step.
    EXPECT_EQ(rec.points[1][0], 1.0 - 0x1p-53);
    EXPECT_EQ(g1[0], ((1.0 + 0x1p-52) * (1.0 + 0x1p-52) - (1.0 - 0x1p-53) * (1.0 - 0x1p-53)) / (0x1p-52 + 0x1p-53));
}

TEST(OptFiniteDifference, AnalyticGradientCostsNoValues) {
    fd_test::Analytic obj;
    Counters c;
    const std::vector<double> x{1.0, 2.0};
    std::vector<double> g(2), work(2);
    EXPECT_EQ(gradient_with_step(c, obj, x, FiniteDifference::Central, std::nullopt, g, 0.0, work), std::nullopt);
    EXPECT_EQ(c.nfev, 0u);
    EXPECT_EQ(c.njev, 1u);
    EXPECT_EQ(g, (std::vector<double>{2.0, 4.0}));
}

TEST(OptFiniteDifference, BudgetAndNonfiniteStops) {
    fd_test::Recorder rec;
    Counters c;
    c.maxfev = 5;
    // With one of five evaluations already spent, four coordinates can be done and the fifth has
    // to stop.
    c.nfev = 1;  // the starting value
    const std::vector<double> x(10, 1.0);
    std::vector<double> g(10), work(10);
    // 55 is the value at the all-ones point, 1 + 2 + ... + 10.
    EXPECT_EQ(gradient_with_step(c, rec, x, FiniteDifference::Forward, std::nullopt, g, 55.0, work),
              std::optional(Termination::MaxEvaluations));
    EXPECT_EQ(rec.points.size(), 4u);
    // An abandoned gradient is not counted, although its four evaluations were made.
    EXPECT_EQ(c.njev, 0u);

    auto blows_up = [](std::span<const double> x) {
        // Finite at the point itself and infinite for any step upwards, so the failure comes from
        // the difference point.
        return x[0] > 1.0 ? std::numeric_limits<double>::infinity() : 0.0;
    };
    Counters c2;
    std::vector<double> g2(1), w2(1);
    const std::vector<double> one{1.0};
    EXPECT_EQ(gradient_with_step(c2, blows_up, one, FiniteDifference::Forward, std::nullopt, g2, 0.0, w2),
              std::optional(Termination::Nonfinite));
    EXPECT_EQ(c2.njev, 0u);

    // an analytic gradient with a NaN counts, then stops
    struct NanGradient {
        double value(std::span<const double>) { return 0.0; }
        bool gradient(std::span<const double>, std::span<double> out) {
            out[0] = std::nan("");
            return true;
        }
    } nan_gradient;
    Counters c3;
    EXPECT_EQ(gradient_with_step(c3, nan_gradient, one, FiniteDifference::Forward, std::nullopt, g2, 0.0, w2),
              std::optional(Termination::Nonfinite));
    EXPECT_EQ(c3.njev, 1u);
}

TEST(OptFiniteDifference, BoundedGradientStaysInTheBox) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double h = relative_step(FiniteDifference::Forward);
    const double hc = relative_step(FiniteDifference::Central);
    // x0 at its upper bound, x1 fixed, x2 at its lower bound, x3 free
    const std::vector<double> x{2.0, 5.0, -1.0, 0.5};
    // Equal bounds fix x1, and the infinite sides leave the other coordinates room in at least one
    // direction.
    const std::vector<double> lower{-inf, 5.0, -1.0, -inf};
    const std::vector<double> upper{2.0, 5.0, inf, inf};
    for (const auto scheme : {FiniteDifference::Forward, FiniteDifference::Central}) {
        fd_test::Recorder rec;
        const double fx = rec.value(x);
        rec.points.clear();
        Counters c;
        std::vector<double> g(4), work(4);
        EXPECT_EQ(bounded_gradient(c, rec, x, lower, upper, std::nullopt, scheme, g, fx, work), std::nullopt);
        for (const auto& p : rec.points)
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_GE(p[i], lower[i]);
                EXPECT_LE(p[i], upper[i]);
            }
        // The fixed coordinate gets a zero entry without any evaluation, as the count below
        // confirms.
        EXPECT_EQ(g[1], 0.0);
        // The factor 2 is max(|x0|, 1) at x0 = 2.
        const double step0 = (scheme == FiniteDifference::Forward ? h : hc) * 2.0;
        EXPECT_EQ(rec.points[0][0], 2.0 - step0);  // backward difference with the scheme's step
        // A one-sided difference of x^2 is off by the step itself, about 1.2e-5 with the central
        // step, hence the wider tolerance.
        EXPECT_NEAR(g[0], 4.0, 1e-4);
        EXPECT_NEAR(g[2], -6.0, 1e-4);
        EXPECT_NEAR(g[3], 4.0, 1e-4);
        // Forward takes one point for each of x0, x2 and x3. Central takes one each for x0 and x2,
        // which sit on a bound, and two for x3.
        const std::size_t expected = scheme == FiniteDifference::Forward ? 3 : 4;  // x3 alone is central
        EXPECT_EQ(c.nfev, expected);
        EXPECT_EQ(c.njev, 1u);
    }
}

TEST(OptFiniteDifference, BoundedGradientNudgesByOneUlpInsideTheBox) {
    fd_test::Recorder rec;
    Counters c;
    // The upper bound is the very next double after x, so the nudged point lands on the bound,
    // which is still allowed.
    const std::vector<double> x{1.0}, lower{0.0}, upper{1.0 + 0x1p-52};
    std::vector<double> g(1), work(1);
    EXPECT_EQ(bounded_gradient(c, rec, x, lower, upper, 1e-20, FiniteDifference::Forward, g, 1.0, work), std::nullopt);
    EXPECT_EQ(rec.points[0][0], 1.0 + 0x1p-52);
}

}  // namespace
}  // namespace orvane::opt
