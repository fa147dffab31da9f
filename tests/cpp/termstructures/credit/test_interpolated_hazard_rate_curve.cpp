/*
 * Checks a curve interpolated backward flat on hazard rates, where survival is the exponential of
 * minus the integrated rate and the density is the rate times survival. Most tests share one
 * three-node curve whose first rate is far from the others, so that any use of it after time 0
 * would stand out. The last test runs the node-to-survival function without a curve and compares
 * it with the curve's own result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_hazard_rate_curve_test {
namespace {

using HazardCurve = InterpolatedHazardRateCurve<BackwardFlat>;

// Both years have 365 days, which makes the node times whole numbers that can be compared exactly.
const Date D0(1, Month::January, 2021);
const Date D1(1, Month::January, 2022);
const Date D2(1, Month::January, 2023);

// Times 0, 1 and 2 under Actual/365 (Fixed).
std::shared_ptr<HazardCurve> three_nodes() {
    // The 0.5 must never enter an integral; the other two rates cover (0, 1] and (1, 2].
    return HazardCurve::with_calendar({D0, D1, D2}, {0.5, 0.01, 0.03}, Actual365Fixed::make(), std::nullopt);
}

TEST(InterpolatedHazardRateCurve, RatesAreBackwardFlat) {
    auto c = three_nodes();
    EXPECT_EQ(c->reference_date(), D0);
    EXPECT_EQ(c->max_date(), D2);
    EXPECT_EQ(c->max_time(), 2.0);
    // The first rate only shows at time 0.
    EXPECT_EQ(c->hazard_rate(0.0), 0.5);
    EXPECT_EQ(c->hazard_rate(0.5), 0.01);
    // A time exactly on a node still belongs to the interval that ends there, so this is 0.01 and
    // not 0.03.
    EXPECT_EQ(c->hazard_rate(1.0), 0.01);
    EXPECT_EQ(c->hazard_rate(1.5), 0.03);
    EXPECT_EQ(c->hazard_rate(2.0), 0.03);
    // 1 July 2022 is 181 days past the second node, about time 1.496, hence the third rate.
    EXPECT_EQ(c->hazard_rate_date(Date(1, Month::July, 2022)), 0.03);
}

TEST(InterpolatedHazardRateCurve, SurvivalIntegratesTheRates) {
    auto c = three_nodes();
    EXPECT_EQ(c->survival_probability(0.0), 1.0);
    EXPECT_DOUBLE_EQ(c->survival_probability(0.5), std::exp(-0.005));
    // The integral is 0.01 * 1 + 0.03 * 0.5 = 0.025; at the last node it is 0.01 + 0.03 = 0.04.
    EXPECT_DOUBLE_EQ(c->survival_probability(1.5), std::exp(-0.025));
    EXPECT_DOUBLE_EQ(c->survival_probability_date(D2), std::exp(-0.04));
    // Past the last node the last rate continues, when extrapolation is allowed.
    EXPECT_CORE_ERROR((void)c->survival_probability(3.0), "time (3) is past max curve time (2)");
    // One further year at 0.03 takes the integral from 0.04 to 0.07.
    EXPECT_DOUBLE_EQ(c->survival_probability(3.0, true), std::exp(-0.07));
    EXPECT_EQ(c->hazard_rate(3.0, true), 0.03);
    // Once enabled on the curve, extrapolation no longer has to be requested in each call.
    c->enable_extrapolation();
    EXPECT_DOUBLE_EQ(c->default_probability(3.0), 1.0 - std::exp(-0.07));
    EXPECT_TRUE(c->jump_dates().empty());
}

TEST(InterpolatedHazardRateCurve, DensityIsHazardTimesSurvival) {
    auto c = three_nodes();
    // The times include both sides of the node at 1, where the rate jumps, and points past the
    // end. Equality is exact because the density must be this same product.
    for (const Real t : {0.0, 0.3, 1.0, 1.0 + 1e-12, 1.7, 2.0, 2.5, 10.0})
        EXPECT_EQ(c->default_density(t, true), c->hazard_rate(t, true) * c->survival_probability(t, true)) << t;
}

TEST(InterpolatedHazardRateCurve, SingleNodeCurve) {
    auto c = HazardCurve::with_calendar({D0}, {0.02}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(c->survival_probability(0.0), 1.0);
    EXPECT_EQ(c->hazard_rate(0.0), 0.02);
    EXPECT_DOUBLE_EQ(c->survival_probability(1.0, true), std::exp(-0.02));
    // A single node puts the maximum time at 0, so any positive time is already extrapolation.
    EXPECT_CORE_ERROR((void)c->survival_probability(1.0), "time (1) is past max curve time (0)");
    EXPECT_CORE_ERROR((void)c->survival_probability(1e-3), "time (0.001) is past max curve time (0)");
}

TEST(InterpolatedHazardRateCurve, ConstructionErrors) {
    const Real inf = std::numeric_limits<Real>::infinity();
    // NaN is reported as a negative rate, while infinity passes the sign check and is refused with
    // a message about the y values. A null date is caught even as the only date.
    const struct {
        std::vector<Date> dates;
        std::vector<Real> rates;
        std::string message;
    } cases[] = {
        {{}, {}, "not enough input dates given"},
        {{D0, D1}, {0.01}, "dates/data count mismatch"},
        {{D0, D1}, {0.01, -0.01}, "negative hazard rate"},
        {{D0, D1}, {std::nan(""), 0.01}, "negative hazard rate"},
        {{D0, D1}, {0.01, inf}, "y values must be finite, got inf"},
        {{D0, Date(), D2}, {0.01, 0.01, 0.01}, "null curve date"},
        {{Date()}, {0.01}, "null curve date"},
        {{D1, D0}, {0.01, 0.01}, "dates not sorted: 2021-01-01 passed after 2022-01-01"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& k = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)HazardCurve::with_calendar(k.dates, k.rates, Actual365Fixed::make(), std::nullopt),
                          k.message);
    }
}

TEST(InterpolatedHazardRateCurve, NodesAndKind) {
    auto c = three_nodes();
    EXPECT_EQ(std::vector<Date>(c->dates().begin(), c->dates().end()), (std::vector<Date>{D0, D1, D2}));
    EXPECT_EQ(std::vector<Real>(c->times().begin(), c->times().end()), (std::vector<Real>{0.0, 1.0, 2.0}));
    EXPECT_EQ(std::vector<Real>(c->hazard_rates().begin(), c->hazard_rates().end()),
              (std::vector<Real>{0.5, 0.01, 0.03}));
    const std::shared_ptr<const DefaultProbabilityTermStructure> base = c;
    // The kind of curve must be recoverable from a base pointer: the matching cast returns this
    // object, and the cast to the flat curve returns null.
    EXPECT_EQ(dynamic_cast<const HazardCurve*>(base->as_any()), c.get());
    EXPECT_EQ(dynamic_cast<const FlatHazardRate*>(base->as_any()), nullptr);
}

TEST(InterpolatedHazardRateCurve, NodeFunctionIsSharedWithOtherCurves) {
    // The node-to-survival function alone, on the same nodes.
    const BackwardFlatInterpolation nodes({0.0, 1.0, 2.0}, {0.5, 0.01, 0.03});
    EXPECT_EQ(survival_probability_from_nodes(nodes, 0.0), 1.0);
    // Compared exactly: the curve and the free function must give the same number, not merely
    // close ones.
    EXPECT_EQ(survival_probability_from_nodes(nodes, 1.5), three_nodes()->survival_probability(1.5));
    // No range check applies here. The integral is 0.01 + 0.03 * 3 = 0.1.
    EXPECT_DOUBLE_EQ(survival_probability_from_nodes(nodes, 4.0), std::exp(-0.1));
}

}  // namespace
}  // namespace interpolated_hazard_rate_curve_test
}  // namespace orvane
