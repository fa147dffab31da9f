#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace convexmonotone_test {

// Each section integrates to its forward times its length.
void expect_averages_kept(const ConvexMonotoneInterpolation& f, const std::vector<Real>& x,
                          const std::vector<Real>& y, const std::string& label) {
    for (std::size_t j = 1; j < x.size(); ++j) {
        const Real h = x[j] - x[j - 1];
        EXPECT_NEAR(f.primitive(x[j]) - f.primitive(x[j - 1]), y[j] * h, 1e-12 * (1.0 + std::fabs(y[j]) * h))
            << label << " section " << j;
    }
}

// Each free section ends where the next one starts.
void expect_continuous(const ConvexMonotoneInterpolation& f, const std::vector<Real>& x, const std::string& label) {
    const std::size_t free_sections = f.section_count() - (f.constant_last_period() ? 1 : 0);
    for (std::size_t k = 0; k + 1 < free_sections; ++k) {
        EXPECT_NEAR(f.section(k).value(x[k + 1]), f.value(x[k + 1]), 1e-12) << label << " node " << k + 1;
        EXPECT_NEAR(f.section(k).f_next(), f.value(x[k + 1]), 1e-12) << label << " node " << k + 1;
    }
}


static_assert(Interpolator<ConvexMonotone>);
static_assert(LocalInterpolator<ConvexMonotone>);

TEST(ConvexMonotoneInterpolation, TwoNodesGiveTheForwardEverywhere) {
    auto f = ConvexMonotone{0.3, 0.7, true}.interpolate(std::vector<Real>{1, 3}, std::vector<Real>{99, 0.05});
    for (Real x : {1.0, 2.0, 3.0}) {
        EXPECT_EQ(f.value(x), 0.05);
        EXPECT_NEAR(f.primitive(x), (x - 1.0) * 0.05, 1e-17);
    }
    EXPECT_CORE_ERROR((void)f.value(4.0), "interpolation range is [1, 3]: extrapolation at 4 not allowed");
    f.set_allow_extrapolation(true);
    EXPECT_EQ(f.value(4.0), 0.05);
    EXPECT_NEAR(f.primitive(0.0), -0.05, 1e-17);
    EXPECT_CORE_ERROR((void)f.primitive(std::nan("")), "interpolation cannot be evaluated at NaN");
}

TEST(ConvexMonotoneInterpolation, RefusesBadSettingsAndNodes) {
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case {
        std::vector<Real> x, y;
        ConvexMonotoneSettings settings;
        std::string message;
    };
    const ConvexMonotoneSettings ok{0.3, 0.7, true};
    const Case cases[] = {
        {{0, 1}, {1}, ok, "x and y must have equal length (2 vs 1)"},
        {{0, 1}, {1, 1}, {2.0, 1.5, true}, "monotonicity must lie between 0 and 1, got 1.5"},
        {{0, 1}, {1, 1}, {0.5, std::nan(""), true}, "monotonicity must lie between 0 and 1, got NaN"},
        {{0, 1}, {1, 1}, {-0.1, 0.5, true}, "quadraticity must lie between 0 and 1, got -0.1"},
        {{0}, {1}, ok, "single point provided, not supported by convex monotone method as first point is ignored"},
        {{0, inf}, {1, 1}, ok, "x values must be finite, got inf"},
        {{0, 1}, {1, std::nan("")}, ok, "y values must be finite, got NaN"},
        {{0, 2, 1}, {1, 1, 1}, ok, "x values must be strictly increasing"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(ConvexMonotoneInterpolation(c.x, c.y, c.settings), c.message);
    }
    EXPECT_CORE_ERROR(ConvexMonotoneInterpolation({0, 1, 2}, {1, 1, 1}, ok, false, std::pair<std::size_t, Real>{2, 0.1}),
                      "too many existing helpers have been supplied");
}

TEST(ConvexMonotoneInterpolation, EqualForwardsGiveAFlatCurve) {
    const std::vector<Real> x{0, 0.5, 1, 2, 5};
    const std::vector<Real> y{0.3, 0.03, 0.03, 0.03, 0.03};
    const auto f = ConvexMonotone{0.3, 0.7, true}.interpolate(x, y);
    for (Real t = 0.0; t <= 5.0; t += 0.25) {
        EXPECT_NEAR(f.value(t), 0.03, 1e-16) << t;
        EXPECT_NEAR(f.primitive(t), 0.03 * t, 1e-15) << t;
    }
}

TEST(ConvexMonotoneInterpolation, NodeValuesFromNeighbouringForwards) {
    const std::vector<Real> x{0, 1, 2};
    const std::vector<Real> y{0.5, 0.01, 0.07};
    // f(1) = 0.04, f(2) = 1.5 * 0.07 - 0.5 * 0.04 = 0.085, f(0) = 1.5 * 0.01 - 0.5 * 0.04 = -0.005
    const auto free = ConvexMonotone{0.0, 0.7, false}.interpolate(x, y);
    EXPECT_NEAR(free.value(0.0), -0.005, 1e-15);
    EXPECT_NEAR(free.section(0).f_next(), 0.04, 1e-15);
    EXPECT_NEAR(free.value(1.0), 0.04, 1e-15);
    EXPECT_NEAR(free.value(2.0), 0.085, 1e-15);  // served by the extrapolation helper
    const auto floored = ConvexMonotone{0.0, 0.7, true}.interpolate(x, y);
    EXPECT_EQ(floored.value(0.0), 0.0);
    for (Real t = 0.0; t <= 1.0; t += 0.01) EXPECT_GE(floored.value(t), 0.0) << t;
    expect_averages_kept(floored, x, y, "floored");
}

TEST(ConvexMonotoneInterpolation, SectionsKeepTheirAveragesAndJoinUp) {
    const std::vector<Real> x{0.0, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 15.0, 20.0};
    const std::vector<Real> y{0.02, 0.021, 0.025, 0.031, 0.028, 0.019, 0.002, 0.004, 0.045, 0.04, 0.041};
    for (Real q : {0.0, 0.3, 1.0}) {
        for (Real m : {0.0, 0.7, 1.0}) {
            for (bool positive : {false, true}) {
                const std::string label = "q=" + std::to_string(q) + " m=" + std::to_string(m) +
                                          (positive ? " positive" : "");
                const auto f = ConvexMonotone{q, m, positive}.interpolate(x, y);
                expect_averages_kept(f, x, y, label);
                expect_continuous(f, x, label);
                if (positive) {
                    for (Real t = 0.0; t <= 20.0; t += 0.01) ASSERT_GE(f.value(t), -1e-15) << label << " " << t;
                }
                for (Real t = 0.0; t <= 20.0; t += 0.01) ASSERT_TRUE(std::isfinite(f.value(t))) << label << " " << t;
            }
        }
    }
}

TEST(ConvexMonotoneInterpolation, AFlooredShapeCannotKeepANegativeAverage) {
    // node values 0.009 around a section averaging -0.002: the floored
    // quadratic and fourth form are non-negative, so their primitive cannot
    // fall by 0.002 over the section, and the curve's primitive jumps
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0.02, 0.02, -0.002, 0.02};
    for (Real q : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "q " << q);
        const auto floored = ConvexMonotone{q, 0.7, true}.interpolate(x, y);
        EXPECT_EQ(floored.section_off_average(y), std::optional<std::size_t>(2));
        EXPECT_GT(std::fabs(floored.primitive(2.0) - floored.section(1).primitive(2.0)), 1e-4);
        // without the floor every shape carries its average, negative or not
        const auto free = ConvexMonotone{q, 0.7, false}.interpolate(x, y);
        EXPECT_EQ(free.section_off_average(y), std::nullopt);
        expect_averages_kept(free, x, y, "free");
    }
    const auto f = ConvexMonotone{0.3, 0.7, true}.interpolate(x, y);
    EXPECT_CORE_ERROR((void)f.section_off_average(std::vector<Real>{0.02, 0.02}), "x and y must have equal length (4 vs 2)");
}

TEST(ConvexMonotoneInterpolation, SectionsThatKeepTheirAveragesAreFoundSo) {
    struct Case {
        std::vector<Real> x, y;
    };
    const Case cases[] = {
        {{0.0, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 15.0, 20.0},
         {0.02, 0.021, 0.025, 0.031, 0.028, 0.019, 0.002, 0.004, 0.045, 0.04, 0.041}},
        {{0, 1, 2, 3, 4}, {0.02, 0.02, 0, 0, 0}},  // zero sections squeezed to nothing
        {{0, 1, 2, 3}, {1, 3, 2, 0.5}},            // a concave floored quadratic
        {{0, 1, 2, 3, 4}, {1, 1, 2, 2, 3}},        // break points on section ends
        {{1, 3}, {99, -0.05}},                     // two nodes
        // a level of 0.3 bp whose averages differ by rounding: every section drawn
        // straight, each off its average by a few 1e-15 (2e-10 of the level)
        {{0, 0.75, 1, 2, 4, 12}, {3e-5, 3e-5, 3e-5 + 4e-15, 3e-5 - 3e-15, 3e-5 + 2e-15, 3e-5 - 4e-15}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        for (Real q : {0.0, 0.3, 1.0}) {
            for (Real m : {0.0, 0.7, 1.0}) {
                for (bool positive : {false, true}) {
                    // a zero average floored with the break point on the section's
                    // start divides zero by zero (NaN over the section): not a shape
                    // that keeps its average
                    if (row == 1 && m == 1.0 && positive && q < 1.0) continue;
                    const auto f = ConvexMonotone{q, m, positive}.interpolate(c.x, c.y);
                    EXPECT_EQ(f.section_off_average(c.y), std::nullopt)
                        << "row " << row << " q " << q << " m " << m << " positive " << positive;
                }
            }
        }
    }
    // the last period held flat keeps its average, negative or not
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0.01, 0.02, 0.03, -0.05};
    EXPECT_EQ(ConvexMonotoneInterpolation(x, y, {0.3, 0.7, true}, true).section_off_average(y), std::nullopt);
}

TEST(ConvexMonotoneInterpolation, ConcaveFlooredQuadraticKeepsItsAverage) {
    // the middle section lies in the quadratic region with a concave quadratic
    // (fP = 2.5, average 2, fN = 1.25): nothing to floor, so no squeeze
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{1, 3, 2, 0.5};
    const auto f = ConvexMonotone{0.0, 0.7, true}.interpolate(x, y);
    expect_averages_kept(f, x, y, "concave");
    expect_continuous(f, x, "concave");
    EXPECT_NEAR(f.value(1.0), 2.5, 1e-15);
    EXPECT_NEAR(f.section(1).f_next(), 1.25, 1e-15);
}

TEST(ConvexMonotoneInterpolation, BreakPointOnASectionEndStaysFinite) {
    // monotonicity 1 and a zero gradient at the section end put the break point at its start
    const std::vector<Real> x{0, 1, 2, 3, 4};
    const std::vector<Real> y{1, 1, 2, 2, 3};
    for (bool positive : {false, true}) {
        const auto f = ConvexMonotone{0.0, 1.0, positive}.interpolate(x, y);
        for (Real t : x) EXPECT_TRUE(std::isfinite(f.value(t))) << t;
        expect_averages_kept(f, x, y, positive ? "positive" : "free");
    }
}

TEST(ConvexMonotoneInterpolation, ZeroForwardSqueezedToNothingStaysFiniteAtItsEnds) {
    // A zero forward between a positive node value and a zero one: the
    // floored shapes shrink to zero width and the section is zero inside; its
    // ends keep the node values, and the extrapolation after it stays finite.
    struct Case {
        std::vector<Real> x, y;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, {0.02, 0.02, 0, 0, 0}},  // zero section in the middle
        {{0, 1, 2}, {0.02, 0.02, 0}},              // zero section at the end
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        for (Real q : {0.0, 0.3}) {
            auto f = ConvexMonotone{q, 0.7, true}.interpolate(c.x, c.y);
            f.set_allow_extrapolation(true);
            const std::string label = "q " + std::to_string(q) + ", " + std::to_string(c.x.size()) + " nodes";
            EXPECT_NEAR(f.value(1.0), 0.01, 1e-15) << label;
            EXPECT_NEAR(f.primitive(1.0), 0.02, 1e-15) << label;
            if (q == 0.0) {
                EXPECT_EQ(f.value(1.5), 0.0) << label;  // no quadratic share
            }
            for (Real t : {2.0, 2.5, 4.0, 5.0}) {
                EXPECT_NEAR(f.value(t), 0.0, 1e-15) << label << " at " << t;
                EXPECT_NEAR(f.primitive(t), 0.02, 1e-15) << label << " at " << t;
            }
            expect_averages_kept(f, c.x, c.y, label);
            expect_continuous(f, c.x, label);
        }
    }
}

TEST(ConvexMonotoneInterpolation, ConstantLastPeriodHoldsTheLastForward) {
    const std::vector<Real> x{0, 1, 2, 3};
    const std::vector<Real> y{0.01, 0.02, 0.03, 0.05};
    const ConvexMonotoneInterpolation f(x, y, {0.3, 0.7, true}, true);
    EXPECT_TRUE(f.constant_last_period());
    EXPECT_EQ(f.section_count(), 3u);
    EXPECT_EQ(f.value(2.0), 0.05);
    EXPECT_EQ(f.value(2.5), 0.05);
    EXPECT_EQ(f.value(3.0), 0.05);
    expect_averages_kept(f, x, y, "flat last");
}

TEST(ConvexMonotoneInterpolation, LocalVariantGrowsWithoutMovingEarlierSections) {
    const ConvexMonotone selector{0.3, 0.7, true};
    const std::vector<Real> x{0, 1, 2, 3, 4};
    const std::vector<Real> y{0.01, 0.02, 0.035, 0.03, 0.04};
    const std::span<const Real> xs(x), ys(y);
    const std::size_t window = 2;

    const auto first = selector.local_interpolate(xs.first(3), ys.first(3), window, nullptr, 5);
    EXPECT_TRUE(first.constant_last_period());
    const auto second = selector.local_interpolate(xs.first(4), ys.first(4), window, &first, 5);
    EXPECT_TRUE(second.constant_last_period());
    // up to the node where the earlier last period was held flat
    for (Real t = 0.0; t < 1.0; t += 0.125) EXPECT_EQ(second.value(t), first.value(t)) << t;
    const auto last = selector.local_interpolate(xs, ys, window, &second, 5);
    EXPECT_FALSE(last.constant_last_period());
    for (Real t = 0.0; t < 2.0; t += 0.125) EXPECT_EQ(last.value(t), second.value(t)) << t;
    expect_averages_kept(last, x, y, "grown");

    EXPECT_CORE_ERROR((void)selector.local_interpolate(xs.first(4), ys.first(4), window, nullptr, 5),
                      "a previous interpolation is required to grow the curve past the first localisation window");
}

}  // namespace convexmonotone_test
}  // namespace orvane
