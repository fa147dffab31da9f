/*
 * Checks piecewise cubic interpolation, where a rule picks a derivative at each node and each
 * segment is the cubic matching its end values and end derivatives. Most tests build a curve from
 * nodes and settings, then compare node derivatives or values with hand-worked numbers or with a
 * cubic polynomial the spline must reproduce. Others cover the monotonicity filter, the refusals,
 * the range rule and rebuilding with new conditions or nodes. The last test installs a
 * process-wide interrupt hook and has to clear it before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cubic_test {

using Approx = CubicDerivativeApprox;
using Boundary = CubicBoundaryCondition;

// The end values stay at their defaults. The natural-spline tests depend on that, since they
// expect zero curvature at both ends without setting left_value or right_value.
CubicSettings spline(Boundary left, Boundary right, bool monotonic = false) {
    CubicSettings s;
    s.approximation = Approx::Spline;
    s.left_condition = left;
    s.right_condition = right;
    s.monotonic = monotonic;
    return s;
}

// End conditions are left at their defaults, which matters when the approximation passed in is
// Spline.
CubicSettings local(Approx a) {
    CubicSettings s;
    s.approximation = a;
    return s;
}

// The node derivatives are the first derivatives at the nodes; at the last
// node the left segment's derivative is the one that ends there.
std::vector<Real> node_derivatives(const CubicInterpolation& f) {
    std::vector<Real> d;
    for (Real x : f.x()) d.push_back(f.derivative(x));
    return d;
}


// Checked at compile time: if Cubic stops meeting the concept, this test no longer builds.
static_assert(Interpolator<Cubic>);

// The slopes are 1 and 3. The middle derivative is their harmonic mean, 2 * 1 * 3 / (1 + 3) = 1.5,
// and each end takes (3 * slope - 1.5) / 2, giving 0.75 and 3.75. At 0.5 the cubic is the mean of
// the end values plus h * (d0 - d1) / 8: 0.5 - 0.75 / 8 = 0.40625.
TEST(CubicInterpolation, KrugerSelectorMatchesHandComputedDerivatives) {
    const auto f = Cubic{}.interpolate(std::vector<Real>{0, 1, 2}, std::vector<Real>{0, 1, 4});
    EXPECT_EQ(node_derivatives(f), (std::vector<Real>{0.75, 1.5, 3.75}));
    EXPECT_EQ(f.value(0.5), 0.40625);
    EXPECT_EQ(f.derivative(1.0), 1.5);
    EXPECT_EQ(f.value(1.0), 1.0);
    EXPECT_EQ(f.value(2.0), 4.0);
}

TEST(CubicInterpolation, NaturalSplineHasZeroCurvatureAtTheEnds) {
    const auto f = CubicInterpolation::build({0, 1, 2}, {0, 1, 0},
                                             spline(Boundary::SecondDerivative, Boundary::SecondDerivative));
    EXPECT_EQ(node_derivatives(f), (std::vector<Real>{1.5, 0, -1.5}));
    EXPECT_EQ(f.value(0.5), 0.6875);
    EXPECT_EQ(f.second_derivative(0.0), 0.0);
    EXPECT_EQ(f.second_derivative(2.0), 0.0);
    // the primitive integrates the cubic: by symmetry half the total at the middle node
    EXPECT_NEAR(f.primitive(2.0), 2.0 * f.primitive(1.0), 1e-15);
    EXPECT_NEAR(f.primitive(1.0), 0.5 + 1.5 / 12.0, 1e-15);  // Hermite: h(y0+y1)/2 + h^2(d0-d1)/12
}

TEST(CubicInterpolation, EveryApproximationOnACubicPolynomial) {
    // y = x^3 on 0, 1, 2, 3
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0, 1, 8, 27};
    struct Case {
        const char* name;
        CubicSettings settings;
        std::vector<Real> d;
    };
    // The slopes are 1, 7 and 19. Parabolic averages neighbours, (1 + 7) / 2 = 4, and extends to
    // the end as 1.5 * 1 - 0.5 * 7 = -2. Fritsch-Butland uses 3 * min * max / (max + 2 * min), so
    // 21 / 9 = 7/3. Harmonic gives 14 / 8 = 1.75 and replaces the -2 at the left end by 0, because
    // its sign opposes the first slope. Kruger's left end is (3 * 1 - 1.75) / 2 = 0.625.
    const Case cases[] = {
        {"not-a-knot", spline(Boundary::NotAKnot, Boundary::NotAKnot), {0, 3, 12, 27}},
        {"lagrange", spline(Boundary::Lagrange, Boundary::Lagrange), {0, 3, 12, 27}},
        {"parabolic", local(Approx::Parabolic), {-2, 4, 13, 25}},
        {"fritsch-butland", local(Approx::FritschButland), {-2, 7.0 / 3.0, 133.0 / 11.0, 25}},
        {"harmonic", local(Approx::Harmonic), {0, 1.75, 133.0 / 13.0, 25}},
        {"kruger", local(Approx::Kruger), {0.625, 1.75, 133.0 / 13.0, 304.0 / 13.0}},
        {"akima", local(Approx::Akima), {4.9, 4.12, 1843.0 / 253.0, 7315.0 / 379.0}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto f = CubicInterpolation::build(x, y, c.settings);
        const auto d = node_derivatives(f);
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], c.d[i], 1e-13) << c.name << " node " << i;
    }
    // These two end conditions hold for the cubic itself, so the spline is x^3 between the nodes
    // too: 1.5^3 = 3.375, and the second derivative is 6 * 2.5 = 15.
    for (auto b : {Boundary::NotAKnot, Boundary::Lagrange}) {
        const auto f = CubicInterpolation::build(x, y, spline(b, b));
        EXPECT_NEAR(f.value(1.5), 3.375, 1e-14);
        EXPECT_NEAR(f.second_derivative(2.5), 15.0, 1e-12);
    }
}

TEST(CubicInterpolation, AkimaInteriorRulesAndHarmonicEndLimits) {
    // unit spacing; the slopes decide which Akima rule serves nodes 2 and 3
    struct Case {
        const char* rules;
        std::vector<Real> y;
        Real d2, d3;
    };
    // Akima weights the slope on each side by the change between the two slopes on the other side.
    // For 0 1 3 6 10, node 2 gets (3 * 1 + 1 * 3) / 4 = 1.5 and node 3 gets (4 * 3 + 2 * 6) / 6 =
    // 4. When one weight is zero a single slope remains, and when both are zero, as at node 2 of 1
    // 1 3 3 5, the formula would be 0 / 0 and the plain average 2 is used.
    const Case cases[] = {
        {"1 and 2", {0, 1, 2, 4, 7, 10}, 1.0, 3.0},    // slopes 1 1 2 3 3
        {"4 and 3", {0, 1, 2, 5, 8, 13}, 2.0, 3.0},    // slopes 1 1 3 3 5
        {"5 and 5", {0, 0, 1, 4, 10, 20}, 1.5, 4.0},   // slopes 0 1 3 6 10
    };
    const std::vector<Real> x{0, 1, 2, 3, 4, 5};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto f = CubicInterpolation::build(x, c.y, local(Approx::Akima));
        EXPECT_EQ(f.derivative(2.0), c.d2) << c.rules;
        EXPECT_EQ(f.derivative(3.0), c.d3) << c.rules;
    }
    // slopes 1 and -10: the left parabolic end 6.5 is cut to 3 S0, the
    // interior extremum gets 0, the right end -15.5 stays
    const auto h = CubicInterpolation::build({0, 1, 2}, {0, 1, -9}, local(Approx::Harmonic));
    EXPECT_EQ(node_derivatives(h), (std::vector<Real>{3.0, 0.0, -15.5}));
}

TEST(CubicInterpolation, HymanFilterKeepsMonotoneDataMonotone) {
    std::vector<Real> x{0.0}, y{0.0};
    // A fixed seed and wrapping unsigned arithmetic give the same nodes on every run. Gaps lie
    // between 0.1 and 1.1, and every fifth step in y is zero, so steep rises sit next to flat
    // stretches where an unfiltered cubic can overshoot.
    unsigned state = 7u;
    for (int i = 1; i < 25; ++i) {
        state = state * 1103515245u + 12345u;
        const Real r = static_cast<Real>((state >> 8) % 1000) / 1000.0;
        x.push_back(x.back() + 0.1 + r);
        y.push_back(y.back() + (i % 5 == 0 ? 0.0 : r * r * 3.0));  // flat stretches and jumps
    }
    for (auto a : {Approx::Spline, Approx::Parabolic, Approx::Kruger, Approx::Akima}) {
        CubicSettings settings = local(a);
        settings.monotonic = true;
        const auto f = CubicInterpolation::build(x, y, settings);
        Real previous = f.value(x.front());
        for (int k = 1; k <= 2000; ++k) {
            const Real t = x.front() + (x.back() - x.front()) * k / 2000.0;
            const Real v = f.value(t);
            // The small allowance covers rounding on flat stretches; a real dip would be far
            // larger.
            ASSERT_GE(v, previous - 1e-13) << static_cast<int>(a) << " at " << t;
            previous = v;
        }
    }
}

TEST(CubicInterpolation, SplineReproducesCubicsOnUnevenNodes) {
    const std::vector<Real> x{-1.0, -0.2, 0.5, 1.7, 2.0, 3.1};
    std::vector<Real> y;
    auto p = [](Real t) { return 2.0 - t + 0.5 * t * t - 0.3 * t * t * t; };
    for (Real t : x) y.push_back(p(t));
    for (auto b : {Boundary::NotAKnot, Boundary::Lagrange}) {
        const auto f = CubicInterpolation::build(x, y, spline(b, b));
        // Rounding in the repeated 0.1 steps cannot trip the range check, because the loop
        // condition ends the walk before t passes the last node.
        for (Real t = -1.0; t <= 3.1; t += 0.1) EXPECT_NEAR(f.value(t), p(t), 1e-12) << t;
    }
    // A cubic also satisfies its own end slopes or end curvatures, and the spline with given end
    // values is unique, so feeding in p' or p'' at the ends must return p. Here p'(t) = -1 + t -
    // 0.9 t^2, which is -2.9 at t = -1.
    CubicSettings clamped = spline(Boundary::FirstDerivative, Boundary::FirstDerivative);
    clamped.left_value = -1.0 - 1.0 - 0.9;  // p'(-1)
    clamped.right_value = -1.0 + 3.1 - 0.9 * 3.1 * 3.1;
    const auto f = CubicInterpolation::build(x, y, clamped);
    for (Real t = -1.0; t <= 3.1; t += 0.1) EXPECT_NEAR(f.value(t), p(t), 1e-12) << t;
    EXPECT_NEAR(f.derivative(-1.0), clamped.left_value, 1e-14);

    CubicSettings curved = spline(Boundary::SecondDerivative, Boundary::SecondDerivative);
    curved.left_value = 1.0 + 1.8;  // p''(-1) = 1 - 1.8 t
    curved.right_value = 1.0 - 1.8 * 3.1;
    const auto g = CubicInterpolation::build(x, y, curved);
    for (Real t = -1.0; t <= 3.1; t += 0.1) EXPECT_NEAR(g.value(t), p(t), 1e-12) << t;
}

TEST(CubicInterpolation, HymanFilterRemovesOvershoot) {
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0, 2, 2, 3};
    const auto plain =
        CubicInterpolation::build(x, y, spline(Boundary::SecondDerivative, Boundary::SecondDerivative));
    const auto d = node_derivatives(plain);
    // The slopes are 2, 0 and 1. The natural ends need 2 * d0 + d1 = 3 * 2 and the inner nodes d0
    // + 4 * d1 + d2 = 3 * (2 + 0), which 2.6, 0.8 and 0.2 satisfy. The flat middle segment then
    // bulges to 2 + (0.8 - 0.2) / 8 = 2.075 at 1.5.
    const std::vector<Real> expected{2.6, 0.8, 0.2, 1.4};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(d[i], expected[i], 1e-15);
    EXPECT_GT(plain.value(1.5), 2.0);

    const auto filtered =
        CubicInterpolation::build(x, y, spline(Boundary::SecondDerivative, Boundary::SecondDerivative, true));
    // Both middle nodes touch the flat segment, so the filter sets their derivatives to zero and
    // the segment becomes the constant 2.
    EXPECT_EQ(filtered.derivative(1.0), 0.0);
    EXPECT_EQ(filtered.derivative(2.0), 0.0);
    EXPECT_EQ(filtered.value(1.5), 2.0);
    // monotone data stays monotone after filtering
    for (int k = 0; k < 300; ++k) EXPECT_LE(filtered.value(k * 0.01), filtered.value((k + 1) * 0.01)) << k;
}

TEST(CubicInterpolation, TwoNodesGiveAStraightLine) {
    // Akima is left out because it refuses fewer than four points. The spline case also requires
    // the default end conditions to accept two nodes.
    for (auto a : {Approx::Parabolic, Approx::Kruger, Approx::FritschButland, Approx::Harmonic, Approx::Spline}) {
        const auto f = CubicInterpolation::build({1, 3}, {2, 6}, local(a));
        EXPECT_EQ(f.value(2.0), 4.0);
        EXPECT_EQ(f.derivative(1.5), 2.0);
        EXPECT_EQ(f.second_derivative(2.5), 0.0);
    }
}

TEST(CubicInterpolation, RefusesBadNodesAndUnsatisfiableConditions) {
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case {
        std::vector<Real> x, y;
        CubicSettings settings;
        std::string message;
    };
    const CubicSettings k = local(Approx::Kruger);
    // The point minimum depends on the pair of end conditions, not on each alone: one not-a-knot
    // end needs three points, two need four. With a not-a-knot and a Lagrange end on three points,
    // the Lagrange message is the one reported.
    const Case cases[] = {
        {{0, 1}, {0, 1, 2}, k, "x and y must have equal length (2 vs 3)"},
        {{0}, {0}, k, "cubic interpolation needs at least 2 points, got 1"},
        {{0, inf}, {0, 1}, k, "x values must be finite, got inf"},
        {{0, 1}, {0, -inf}, k, "y values must be finite, got -inf"},
        {{0, 2, 1}, {0, 1, 2}, k, "x values must be strictly increasing"},
        {{0, 1, 2}, {0, 1, 2}, local(Approx::Akima), "Akima approximation requires at least 4 points, got 3"},
        {{0, 1, 2},
         {0, 1, 2},
         spline(Boundary::NotAKnot, Boundary::NotAKnot),
         "two not-a-knot spline boundary conditions require at least 4 points, got 3"},
        {{0, 1},
         {0, 1},
         spline(Boundary::NotAKnot, Boundary::SecondDerivative),
         "the not-a-knot spline boundary condition requires at least 3 points, got 2"},
        {{0, 1},
         {0, 1},
         spline(Boundary::SecondDerivative, Boundary::NotAKnot),
         "the not-a-knot spline boundary condition requires at least 3 points, got 2"},
        {{0, 1, 2},
         {0, 1, 2},
         spline(Boundary::Lagrange, Boundary::SecondDerivative),
         "the Lagrange spline boundary condition requires at least 4 points, got 3"},
        {{0, 1, 2},
         {0, 1, 2},
         spline(Boundary::NotAKnot, Boundary::Lagrange),
         "the Lagrange spline boundary condition requires at least 4 points, got 3"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)CubicInterpolation::build(c.x, c.y, c.settings), c.message);
    }
    // one not-a-knot end is enough with three nodes
    EXPECT_NO_THROW((void)CubicInterpolation::build({0, 1, 2}, {0, 1, 4},
                                                    spline(Boundary::NotAKnot, Boundary::SecondDerivative)));
}

TEST(CubicInterpolation, RangeChecksCoverEveryOperation) {
    auto f = Cubic{}.interpolate(std::vector<Real>{0, 1, 2}, std::vector<Real>{0, 1, 4});
    const char* outside = "interpolation range is [0, 2]: extrapolation at 3 not allowed";
    EXPECT_CORE_ERROR((void)f.value(3.0), outside);
    EXPECT_CORE_ERROR((void)f.derivative(3.0), outside);
    EXPECT_CORE_ERROR((void)f.second_derivative(3.0), outside);
    EXPECT_CORE_ERROR((void)f.primitive(3.0), outside);
    f.set_allow_extrapolation(true);
    EXPECT_CORE_ERROR((void)f.second_derivative(std::nan("")), "interpolation cannot be evaluated at NaN");
    // the last segment's cubic continues: y = 1 + t(1.5 + t(b + t c)) on [1, 2]
    const Real t = 2.0;
    // With h = 1 and slope 3 on the last segment, b = 3 * 3 - 3.75 - 2 * 1.5 = 2.25 and c = -0.75.
    // At x = 3, t is measured from the segment's start at 1, so the value is 1 + 2 * (1.5 + 2 *
    // (2.25 - 1.5)) = 7.
    const Real b = (3.0 * 3.0 - 3.75 - 2.0 * 1.5);
    const Real c = (3.75 + 1.5 - 2.0 * 3.0);
    EXPECT_EQ(f.value(3.0), 1.0 + t * (1.5 + t * (b + t * c)));
}

TEST(CubicInterpolation, WithBoundaryConditionsRebuildsAndKeepsTheFlag) {
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0, 1, 8, 27};
    auto natural = CubicInterpolation::build(x, y, spline(Boundary::SecondDerivative, Boundary::SecondDerivative));
    natural.set_allow_extrapolation(true);
    // The call consumes its object, hence the std::move; natural is not used afterwards. The
    // rebuilt curve is x^3 itself, so extrapolating to 4 gives 64, which also shows the
    // extrapolation flag survived.
    const auto lagrange =
        std::move(natural).with_boundary_conditions(Boundary::Lagrange, Boundary::Lagrange, 0.0, 0.0);
    EXPECT_TRUE(lagrange.allow_extrapolation());
    EXPECT_NEAR(lagrange.value(4.0), 64.0, 1e-11);
    EXPECT_EQ(lagrange.settings().left_condition, Boundary::Lagrange);

    auto again = CubicInterpolation::build(x, y, spline(Boundary::SecondDerivative, Boundary::SecondDerivative));
    EXPECT_CORE_ERROR((void)std::move(again).with_boundary_conditions(
                          Boundary::FirstDerivative, Boundary::FirstDerivative,
                          std::numeric_limits<Real>::infinity(), 1.0),
                      "boundary values must be finite, got left inf, right 1");
    // Three nodes suffice for the first build, so the refusal shows that a rebuild checks the
    // point count again for the new conditions.
    auto short_one = CubicInterpolation::build({0, 1, 2}, {0, 1, 2}, spline(Boundary::SecondDerivative,
                                                                              Boundary::SecondDerivative));
    EXPECT_CORE_ERROR((void)std::move(short_one).with_boundary_conditions(Boundary::Lagrange, Boundary::Lagrange,
                                                                          0.0, 0.0),
                      "the Lagrange spline boundary condition requires at least 4 points, got 3");
}

// A set-up over tens of millions of points (a finite-difference grid's)
// takes seconds: each pass over the points polls the interrupt hook once per
// 2^15 points, the results do not depend on where the passes are split, and
// a set-up over fewer points never polls.
TEST(CubicInterpolation, LargeSetUpsPollTheInterruptHookEvery32kPoints) {
    // Static storage lets the hook's lambda count without capturing anything.
    static int polls;
    set_interrupt_hook([] { ++polls; });
    constexpr std::size_t run = std::size_t{1} << 15;
    struct Case {
        const char* name;
        CubicSettings settings;
        std::size_t points;
        int polls;
    };
    // 5 polls per pass over 5 runs and 3 points: 13 passes (the checks, the
    // widths, slopes, derivatives and coefficients, and their storage), 2
    // more for the spline system, 30 for its six rows of storage, 1 more for
    // the monotonicity filter
    const Case cases[] = {
        {"spline", spline(Boundary::NotAKnot, Boundary::NotAKnot), 5 * run + 3, 15 * 5 + 30},
        {"monotonic spline", spline(Boundary::SecondDerivative, Boundary::SecondDerivative, true), 5 * run + 3,
         16 * 5 + 30},
        {"parabolic", local(Approx::Parabolic), 5 * run + 3, 13 * 5},
        {"akima", local(Approx::Akima), 5 * run + 3, 12 * 5 + 4},  // its rule skips two points at each end
        {"small", spline(Boundary::NotAKnot, Boundary::NotAKnot), run / 8, 0},
    };
    // a cubic on uneven nodes: the not-a-knot spline reproduces it across
    // the runs
    auto p = [](Real t) { return 2.0 - t + 0.5 * t * t - 0.3 * t * t * t; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Real> x(c.points), y(c.points);
        for (std::size_t i = 0; i < c.points; ++i) {
            // The offset gives gaps of 1.25, 1.25 and 0.5 times 1e-4 in turn, keeping x strictly
            // increasing but uneven.
            x[i] = (static_cast<Real>(i) + 0.25 * static_cast<Real>(i % 3)) * 1e-4;
            y[i] = p(x[i]);
        }
        polls = 0;
        const auto f = CubicInterpolation::build(x, y, c.settings);
        EXPECT_EQ(polls, c.polls);
        if (c.settings.approximation == Approx::Spline && !c.settings.monotonic) {
            // Samples the segment just before each multiple of the run length, where a pass that
            // lost its state between runs would show.
            for (std::size_t i = run - 2; i < c.points; i += run)
                EXPECT_NEAR(f.value(0.5 * (x[i] + x[i + 1])), p(0.5 * (x[i] + x[i + 1])), 1e-10) << i;
        }
        // a rebuild in storage held polls as well, also while it copies the nodes
        auto g = CubicInterpolation::build({0.0, 1.0, 2.0, 3.0}, {0.0, 1.0, 0.0, 1.0}, c.settings);
        polls = 0;
        g.assign(x, y, c.settings);
        EXPECT_GE(polls, c.polls);
        for (std::size_t i = 1; i + 1 < c.points; i += run / 3) {
            const Real t = 0.5 * (x[i] + x[i + 1]);
            // Exact equality is intended: rebuilding in existing storage must give the same values
            // as a fresh build.
            EXPECT_EQ(g.value(t), f.value(t));
        }
    }
    struct Interrupted {};
    // An exception thrown by the hook must leave build and reach the caller. Two full runs of
    // points are enough for a poll to happen.
    set_interrupt_hook([] { throw Interrupted{}; });
    std::vector<Real> x(2 * run), y(2 * run, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<Real>(i);
    EXPECT_THROW((void)CubicInterpolation::build(x, y, spline(Boundary::NotAKnot, Boundary::NotAKnot)), Interrupted);
    // The hook outlives this test, so leaving the throwing one installed would interrupt later
    // large set-ups in the same process.
    set_interrupt_hook(nullptr);
}

}  // namespace cubic_test
}  // namespace orvane
