/*
 * Runs strong_wolfe on one-dimensional and two-dimensional objectives whose steps can be worked
 * out by hand, then checks the interpolation it zooms with on its own. A search takes the start as
 * point, value and gradient, a direction, and three buffers owned by the caller. Its result is
 * spread over the returned outcome, the x and g buffers, and the Counters, which hold both the
 * call counts and the evaluation budget. Each search that checks counts therefore gets its own
 * Counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "optimize/line_search.hpp"

namespace orvane::opt {
namespace line_search_test {

// f(x) = sum x_i^2 with its analytic gradient, so that values are counted alone.
struct Square {
    double value(std::span<const double> x) {
        double s = 0.0;
        for (const double v : x) s += v * v;
        return s;
    }
    bool gradient(std::span<const double> x, std::span<double> out) {
        for (std::size_t i = 0; i < x.size(); ++i) out[i] = 2.0 * x[i];
        return true;
    }
};

// f(x) = -x: linear, constant slope along d = +1.
struct Linear {
    double value(std::span<const double> x) { return -x[0]; }
    bool gradient(std::span<const double>, std::span<double> out) {
        out[0] = -1.0;
        return true;
    }
};

// The search tries step 1.0 first. The linear test below runs into the last two values: 1e10 is
// max_step and 60 is the number of trials. 1e-4 and 0.9 are the usual sufficient decrease and
// curvature constants.
inline WolfeSettings bfgs_settings() { return WolfeSettings{std::nullopt, 1e-4, 0.9, 1.0, 1e10, 60}; }

}  // namespace line_search_test

namespace {

// The slope along d is 2 * -2 = -4. Step 1 lands on x = -1 with f = 1, no lower than the start, so
// [0, 1] becomes the bracket. The quadratic through value 1, slope -4 and value 1 has its minimum
// at 0.5, which gives x = 0. These numbers are exact in binary, so plain equality is right.
TEST(OptLineSearch, QuadraticZoomAcceptsTheMinimiser) {
    line_search_test::Square f;
    Counters c;
    const std::vector<double> x0{1.0}, g0{2.0}, d{-2.0};
    std::vector<double> x(1), g(1), work(1);
    const auto settings = line_search_test::bfgs_settings();
    const auto out = strong_wolfe(c, f, FiniteDifference::Forward, LineStart{x0, 1.0, g0}, d, settings, x, g, work);
    ASSERT_EQ(out.kind, LineSearchOutcome::Kind::Accepted);
    EXPECT_EQ(out.alpha, 0.5);
    EXPECT_EQ(out.f, 0.0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(c.nfev, 2u);
    // Step 1 already fails on its value, so a gradient is taken just at the accepted step.
    EXPECT_EQ(c.njev, 1u);
}

// The three rows give a slope g0 . d of 0, 1 and NaN. The NaN row matters because a test written
// as slope >= 0 is false for NaN and would let it pass.
TEST(OptLineSearch, NotDescentFailsBeforeEvaluating) {
    line_search_test::Square f;
    const double nan = std::nan("");
    struct Case {
        std::vector<double> g0, d;
    } cases[] = {{{1.0, 1.0}, {1.0, -1.0}}, {{1.0, 0.0}, {1.0, 0.0}}, {{nan, 0.0}, {-1.0, 0.0}}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& cs = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Counters c;
        const std::vector<double> x0{1.0, 1.0};
        std::vector<double> x(2), g(2), work(2);
        const auto out = strong_wolfe(c, f, FiniteDifference::Forward, LineStart{x0, 2.0, cs.g0}, cs.d,
                                      line_search_test::bfgs_settings(), x, g, work);
        EXPECT_EQ(out.kind, LineSearchOutcome::Kind::Failed);
        EXPECT_EQ(out.failure, LineSearchFailure::NotDescent);
        EXPECT_EQ(c.nfev, 0u);
        EXPECT_EQ(c.njev, 0u);
    }
    EXPECT_EQ(line_search_failure_text(LineSearchFailure::NotDescent),
              "the search direction is not a descent direction");
    EXPECT_EQ(line_search_failure_text(LineSearchFailure::NoStep), "no step satisfies the strong Wolfe conditions");
}

// The slope stays at -1, so the decrease condition holds at every step while the curvature
// condition, |slope| at most 0.9, cannot. The step keeps doubling until the cap: 2^33 is about
// 8.6e9, and the next doubling would pass 1e10.
TEST(OptLineSearch, LinearObjectiveBracketsToTheLargestStep) {
    line_search_test::Linear f;
    Counters c;
    const std::vector<double> x0{0.0}, g0{-1.0}, d{1.0};
    std::vector<double> x(1), g(1), work(1);
    const auto out = strong_wolfe(c, f, FiniteDifference::Forward, LineStart{x0, 0.0, g0}, d,
                                  line_search_test::bfgs_settings(), x, g, work);
    EXPECT_EQ(out.kind, LineSearchOutcome::Kind::Failed);
    EXPECT_EQ(out.failure, LineSearchFailure::NoStep);
    EXPECT_EQ(c.nfev, 35u);  // 1, 2, 4, ..., 2^33, then 1e10
    EXPECT_EQ(x[0], 1e10);

    // Without the step cap the trial budget ends it: 60 values, the 61st refused.
    Counters c2;
    auto uncapped = line_search_test::bfgs_settings();
    // Sixty doublings from 1 reach only 2^59, so this cap is out of reach.
    uncapped.max_step = 1e300;
    const auto out2 = strong_wolfe(c2, f, FiniteDifference::Forward, LineStart{x0, 0.0, g0}, d, uncapped, x, g, work);
    EXPECT_EQ(out2.failure, LineSearchFailure::NoStep);
    EXPECT_EQ(c2.nfev, 60u);
}

// A spent budget or a nonfinite value must come back as Stopped with its reason, not as Failed, so
// that a caller can tell them from a search that found no step.
TEST(OptLineSearch, StopsPassThrough) {
    line_search_test::Square f;
    Counters c;
    c.maxfev = 0;  // budget already spent
    const std::vector<double> x0{1.0}, g0{2.0}, d{-2.0};
    std::vector<double> x(1), g(1), work(1);
    const auto out = strong_wolfe(c, f, FiniteDifference::Forward, LineStart{x0, 1.0, g0}, d,
                                  line_search_test::bfgs_settings(), x, g, work);
    EXPECT_EQ(out.kind, LineSearchOutcome::Kind::Stopped);
    EXPECT_EQ(out.stop, Termination::MaxEvaluations);
    // The first trial is x = 1 + 1 * (-2) = -1, so the very first value is NaN.
    auto nan_far = [](std::span<const double> v) { return v[0] < 0.0 ? std::nan("") : v[0] * v[0]; };
    Counters c2;
    const auto out2 = strong_wolfe(c2, nan_far, FiniteDifference::Forward, LineStart{x0, 1.0, g0}, d,
                                   line_search_test::bfgs_settings(), x, g, work);
    EXPECT_EQ(out2.kind, LineSearchOutcome::Kind::Stopped);
    EXPECT_EQ(out2.stop, Termination::Nonfinite);
}

TEST(OptLineSearch, Interpolation) {
    // The cubic through a quadratic's values and slopes is exact: (a - 0.3)^2.
    const Trial lo{0.0, 0.09, -0.6, true};
    const Trial hi{1.0, 0.49, 1.4, true};
    EXPECT_NEAR(interpolate(lo, hi), 0.3, 1e-15);
    // Quadratic through lo's value and slope and hi's value.
    EXPECT_EQ(interpolate(Trial{0.0, 1.0, -4.0, true}, Trial{1.0, 1.0, 0.0, false}), 0.5);
    // Each row makes the fitted step unusable, so the midpoint is expected. Row 0 would give 4 /
    // (2 * 103), about 0.019. Row 3 runs from 2 down to 1 and would give 2 - 1 / 1.1, about 1.09,
    // within a tenth of the interval from hi.
    struct Case {
        Trial lo, hi;
        double expected;
    } midpoints[] = {
        {{0.0, 1.0, -4.0, true}, {1.0, 100.0, 0.0, false}, 0.5},   // minimiser too close to lo
        {{0.0, 1.0, -4.0, true}, {2.0, -7.0, 0.0, false}, 1.0},    // zero denominator
        {{0.0, 2.0, -1.0, true}, {1.0, 0.0, -4.0, true}, 0.5},     // negative radicand
        {{2.0, 0.0, 1.0, true}, {1.0, -0.45, 0.0, false}, 1.5},    // reversed interval, too close to hi
    };
    for (std::size_t row = 0; row < std::size(midpoints); ++row) {
        const auto& m = midpoints[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(interpolate(m.lo, m.hi), m.expected);
    }
}

}  // namespace
}  // namespace orvane::opt
