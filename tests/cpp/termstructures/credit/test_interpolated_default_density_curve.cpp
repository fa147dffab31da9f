/*
 * Checks the survival, density and hazard figures of a curve interpolated on default densities,
 * against sums small enough to do by hand. Survival is one minus the integral of the density,
 * floored at zero, and the hazard rate is density over survival. Each test builds its curve
 * through with_calendar on nodes at times 0, 1 and 2 or a prefix of them, then queries it by time.
 * Reads past the last node need the extrapolate argument set to true.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/termstructures/credit/interpolated_default_density_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_default_density_curve_test {
namespace {

using FlatDensity = InterpolatedDefaultDensityCurve<BackwardFlat>;
using LinearDensity = InterpolatedDefaultDensityCurve<Linear>;

// 2021 and 2022 both have 365 days, so under Actual/365 (Fixed) these dates fall at exactly 0, 1
// and 2, and exact comparisons at the nodes are possible.
const Date D0(1, Month::January, 2021);
const Date D1(1, Month::January, 2022);
const Date D2(1, Month::January, 2023);

TEST(InterpolatedDefaultDensityCurve, BackwardFlatSurvivalIsOneMinusIntegral) {
    // Each density covers the interval ending at its node, so 0.05 shows only at time 0. Survival
    // at 1.5 is 1 - 0.1 * 1 - 0.2 * 0.5 = 0.8.
    auto c = FlatDensity::with_calendar({D0, D1, D2}, {0.05, 0.1, 0.2}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(c->survival_probability(0.0), 1.0);
    EXPECT_DOUBLE_EQ(c->survival_probability(0.5), 0.95);
    EXPECT_DOUBLE_EQ(c->survival_probability(1.5), 0.8);
    EXPECT_EQ(c->default_density(0.0), 0.05);
    EXPECT_EQ(c->default_density(1.5), 0.2);
    EXPECT_DOUBLE_EQ(c->hazard_rate(1.5), 0.2 / 0.8);
    // Flat at the last density beyond the last node.
    EXPECT_CORE_ERROR((void)c->survival_probability(3.0), "time (3) is past max curve time (2)");
    // The integral reaches 0.3 at time 2, and one more year at 0.2 leaves 0.5.
    EXPECT_DOUBLE_EQ(c->survival_probability(3.0, true), 0.5);
    EXPECT_EQ(c->default_density(3.0, true), 0.2);
}

TEST(InterpolatedDefaultDensityCurve, LinearSurvivalIntegratesTheSegments) {
    auto c = LinearDensity::with_calendar({D0, D1, D2}, {0.1, 0.2, 0.3}, Actual365Fixed::make(), std::nullopt);
    // 0.15 over the first year, 0.1125 over the next half year.
    EXPECT_DOUBLE_EQ(c->survival_probability(1.5), 1.0 - 0.2625);
    EXPECT_DOUBLE_EQ(c->default_density(1.5), 0.25);
    EXPECT_DOUBLE_EQ(c->hazard_rate(1.5), 0.25 / 0.7375);
    // The trapezoids give 0.15 + 0.25 = 0.4 by time 2; beyond it the density stays at 0.3 instead
    // of following the slope.
    EXPECT_DOUBLE_EQ(c->survival_probability(3.0, true), 1.0 - 0.4 - 0.3);
    EXPECT_EQ(c->default_density(3.0, true), 0.3);
}

TEST(InterpolatedDefaultDensityCurve, SurvivalStopsAtZero) {
    // The integrated density reaches 1 at t = 1.75 and passes it after.
    auto c = FlatDensity::with_calendar({D0, D1, D2}, {0.4, 0.4, 0.8}, Actual365Fixed::make(), std::nullopt);
    // 1 - 0.4 * 1 - 0.8 * 0.5 = 0.2, and the hazard rate is then 0.8 / 0.2 = 4.
    EXPECT_DOUBLE_EQ(c->survival_probability(1.5), 0.2);
    EXPECT_DOUBLE_EQ(c->hazard_rate(1.5), 4.0);
    for (const Real t : {1.9, 2.0, 5.0}) {
        EXPECT_EQ(c->survival_probability(t, true), 0.0) << t;
        EXPECT_EQ(c->default_probability(t, true), 1.0) << t;
        // With survival at zero the quotient has no value, so the hazard rate is defined as 0
        // there; the density itself is not cut off.
        EXPECT_EQ(c->hazard_rate(t, true), 0.0) << t;
        EXPECT_EQ(c->default_density(t, true), 0.8) << t;
    }
}

TEST(InterpolatedDefaultDensityCurve, OneDateIsEnoughOnlyForBackwardFlat) {
    // A line needs two points, while a single backward-flat density extends on its own: 1 - 0.01 *
    // 2 = 0.98 at time 2.
    EXPECT_CORE_ERROR((void)LinearDensity::with_calendar({D0}, {0.01}, Actual365Fixed::make(), std::nullopt),
                      "not enough input dates given");
    auto c = FlatDensity::with_calendar({D0}, {0.01}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(c->survival_probability(0.0), 1.0);
    EXPECT_DOUBLE_EQ(c->survival_probability(2.0, true), 0.98);
}

TEST(InterpolatedDefaultDensityCurve, ConstructionErrors) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const std::string bad = "default densities must be finite and nonnegative";
    // The density bound has no tolerance: even -1e-300 is refused, and NaN and infinity share its
    // message.
    const struct {
        std::vector<Date> dates;
        std::vector<Real> densities;
        std::string message;
    } cases[] = {
        {{}, {}, "not enough input dates given"},
        {{D0, D1}, {0.01}, "dates/data count mismatch"},
        {{D0, D1}, {0.01, -1e-300}, bad},
        {{D0, D1}, {std::nan(""), 0.01}, bad},
        {{D0, D1}, {0.01, inf}, bad},
        {{D0, Date()}, {0.01, 0.01}, "null curve date"},
        {{D1, D0}, {0.01, 0.01}, "dates not sorted: 2021-01-01 passed after 2022-01-01"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& k = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR(
            (void)FlatDensity::with_calendar(k.dates, k.densities, Actual365Fixed::make(), std::nullopt), k.message);
        EXPECT_CORE_ERROR(
            (void)LinearDensity::with_calendar(k.dates, k.densities, Actual365Fixed::make(), std::nullopt),
            k.message);
    }
    // Negative zero compares equal to zero and passes the sign check. As the first density it adds
    // nothing to the integral, which is 0.01 * 1.
    auto zero = FlatDensity::with_calendar({D0, D1}, {-0.0, 0.01}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(zero->survival_probability(1.0), 0.99);
}

TEST(InterpolatedDefaultDensityCurve, NodesAndKind) {
    auto c = LinearDensity::with_calendar({D0, D1}, {0.01, 0.02}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(std::vector<Date>(c->dates().begin(), c->dates().end()), (std::vector<Date>{D0, D1}));
    EXPECT_EQ(std::vector<Real>(c->densities().begin(), c->densities().end()), (std::vector<Real>{0.01, 0.02}));
    const std::shared_ptr<const DefaultProbabilityTermStructure> base = c;
    // as_any on the base must lead back to the very same object, and a cast to the other
    // interpolation must give null.
    EXPECT_EQ(dynamic_cast<const LinearDensity*>(base->as_any()), c.get());
    EXPECT_EQ(dynamic_cast<const FlatDensity*>(base->as_any()), nullptr);
    EXPECT_EQ(c->jumps(), nullptr);
}

}  // namespace
}  // namespace interpolated_default_density_curve_test
}  // namespace orvane
