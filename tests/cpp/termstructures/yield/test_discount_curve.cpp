/*
 * Checks yield curves interpolated on discount factors, with a log-linear and a cubic scheme. Most
 * tests share four nodes whose exponents are simple sums of forwards, so expected values can be
 * worked out by hand. The first node anchors the curve: its discount must be exactly 1 and its
 * date becomes the reference date, whatever the evaluation date is. Past the last node a query
 * fails unless extrapolation is allowed, by argument or on the curve, and then the last
 * instantaneous forward is carried on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace discount_curve_test {

const Date DC_REF(15, Month::March, 2024);

// Nodes at 0, 1, 2 and 4 years (Actual/365 Fixed) with piecewise flat
// continuous forwards 3%, 4% and 5%.
std::vector<Date> node_dates() { return {DC_REF, DC_REF + 365, DC_REF + 730, DC_REF + 1460}; }
// The exponents add up forward by forward: 0.03 after one year, 0.03 + 0.04 = 0.07 after two, and
// 0.07 + 2 * 0.05 = 0.17 after four.
std::vector<Real> node_discounts() {
    return {1.0, std::exp(-0.03), std::exp(-0.07), std::exp(-0.17)};
}

}  // namespace discount_curve_test

namespace {

using discount_curve_test::DC_REF;
using discount_curve_test::node_dates;
using discount_curve_test::node_discounts;
using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;
using LogLinearDiscount = InterpolatedDiscountCurve<LogLinear>;
using CubicDiscount = InterpolatedDiscountCurve<Cubic>;

TEST(InterpolatedDiscountCurve, ConstructionRefusals) {
    const DayCounter dc = Actual365Fixed::make();
    const std::vector<Date> two{DC_REF, DC_REF + 365};
    // NaN compares false with any number, so a check written as "discount <= 0 is bad" would let
    // it through. The rows with NaN make sure that it is refused both as the first discount and as
    // a later one.
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const char* first = "the first discount must be == 1.0 to flag the corresponding date as reference date";
    const struct {
        std::vector<Date> dates;
        std::vector<Real> discounts;
        const char* msg;
    } cases[] = {
        {{DC_REF}, {1.0}, "not enough input dates given"},
        {two, {1.0, 0.9, 0.8}, "dates/data count mismatch"},
        {two, {0.99, 0.9}, first},
        {two, {nan, 0.9}, first},
        {two, {1.0, 0.0}, "negative discount"},
        {two, {1.0, -0.1}, "negative discount"},
        {two, {1.0, nan}, "negative discount"},
        {{DC_REF, DC_REF}, {1.0, 0.9}, "dates not sorted: 2024-03-15 passed after 2024-03-15"},
    };
    // Both schemes must give the same message for each row, which shows that these checks do not
    // depend on the interpolation. An infinite discount, tested after the loop, is positive and so
    // gets past the sign check.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)LogLinearDiscount::make(c.dates, c.discounts, dc, std::nullopt), c.msg);
        EXPECT_CORE_ERROR((void)CubicDiscount::make(c.dates, c.discounts, dc, std::nullopt), c.msg);
    }
    // The selector's own checks come last.
    EXPECT_THROW((void)LogLinearDiscount::make(two, {1.0, std::numeric_limits<Real>::infinity()}, dc, std::nullopt),
                 CoreError);
}

TEST(InterpolatedDiscountCurve, AnchoredOnTheFirstNode) {
    auto settings = Settings::make();
    // A date far from the nodes, and the object is not passed to the curve: the reference date
    // below can come from the first node alone.
    settings->set_evaluation_date(Date(1, Month::January, 2020));
    auto c = LogLinearDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), WeekendsOnly::make());
    EXPECT_EQ(c->reference_date(), DC_REF);
    EXPECT_EQ(c->max_date(), DC_REF + 1460);
    // Exact comparison is fine because 1460 / 365 is exactly 4.
    EXPECT_EQ(c->max_time(), 4.0);
    EXPECT_EQ(c->calendar()->name(), "weekends only");
    EXPECT_EQ(c->discount(0.0), 1.0);
    EXPECT_EQ(c->as_any(), c.get());
    EXPECT_EQ(c->dates().size(), 4u);
    EXPECT_EQ(c->times()[3], 4.0);
    EXPECT_CORE_ERROR((void)c->discount(4.5), "time (4.5) is past max curve time (4)");
    // One day past the last node is already refused: 1461 / 365 is about 4.0027.
    EXPECT_CORE_ERROR((void)c->discount_date(DC_REF + 1461),
                      fmt("time ({}) is past max curve time (4)", 1461.0 / 365.0));
}

TEST(InterpolatedDiscountCurve, LogLinearNodesAndForwards) {
    auto c = LogLinearDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), std::nullopt);
    const std::vector<Real> d = node_discounts();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(c->discount(c->times()[i]), d[i], 1e-15);
    // Log-linear discounts are flat forwards between nodes.
    EXPECT_NEAR(c->discount(0.5), std::exp(-0.015), 1e-15);
    // Three years take the whole of the first two forwards and one year of the third: 0.07 + 0.05
    // = 0.12.
    EXPECT_NEAR(c->discount(3.0), std::exp(-0.12), 1e-15);
    EXPECT_NEAR(c->forward_rate(2.5, 3.5, CONT, NOFREQ).rate(), 0.05, 1e-13);
    // The zero rate averages the forwards up to that time, here (0.03 + 0.04) / 2 = 0.035.
    EXPECT_NEAR(c->zero_rate(2.0, CONT, NOFREQ).rate(), 0.035, 1e-14);
    EXPECT_NEAR(c->zero_rate_date(DC_REF + 730, Actual365Fixed::make(), CONT, NOFREQ).rate(), 0.035, 1e-14);
}

TEST(InterpolatedDiscountCurve, ExtrapolatesWithTheLastForward) {
    auto loglinear = LogLinearDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), std::nullopt);
    // Starting at 4.0 checks that the extrapolated branch meets the last node without a jump; at
    // 5.0 the exponent is 0.17 + 0.05 = 0.22.
    for (const Real t : {4.0, 5.0, 10.0, 40.0})
        EXPECT_NEAR(loglinear->discount(t, true), std::exp(-0.17 - 0.05 * (t - 4.0)), 1e-14) << t;
    EXPECT_NEAR(loglinear->forward_rate(6.0, 9.0, CONT, NOFREQ, true).rate(), 0.05, 1e-13);

    // log D is linear beyond T with slope D'(T)/D(T) of the cubic.
    auto cubic = CubicDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), std::nullopt);
    const Real d_t = cubic->discount(4.0);
    // The difference is taken to the left of the last node, inside the cubic, so it measures the
    // slope that the extrapolation should continue. Its step of 1e-6 also explains the looser
    // tolerance below.
    const Real slope = (cubic->discount(4.0) - cubic->discount(4.0 - 1e-6)) / 1e-6 / d_t;
    for (const Real t : {4.5, 6.0, 12.0})
        EXPECT_NEAR(std::log(cubic->discount(t, true) / d_t) / (t - 4.0), slope, 1e-6) << t;
    const Real f1 = cubic->forward_rate(5.0, 6.0, CONT, NOFREQ, true).rate();
    const Real f2 = cubic->forward_rate(20.0, 30.0, CONT, NOFREQ, true).rate();
    // Two distant windows of different length give the same forward, and no numerical derivative
    // is involved, so the tolerance can be tight.
    EXPECT_NEAR(f1, f2, 1e-13);
}

TEST(InterpolatedDiscountCurve, CubicReproducesItsNodes) {
    auto c = CubicDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), std::nullopt);
    const std::vector<Real> d = node_discounts();
    // Tested at the curve's own node times, where the interpolation has to return its inputs;
    // between nodes the cubic is left unchecked.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(c->discount(c->times()[i]), d[i], 1e-15);
    EXPECT_EQ(c->discount(0.0), 1.0);
    EXPECT_EQ(c->as_any(), c.get());
}

TEST(InterpolatedDiscountCurve, NeverNotifies) {
    auto c = LogLinearDiscount::make(node_dates(), node_discounts(), Actual365Fixed::make(), std::nullopt);
    // The watch is in place before the setting changes, so a notification from
    // enable_extrapolation() would be counted.
    termstructure_testing::Watch watch(c->observable());
    c->enable_extrapolation();
    // No flag is passed this time: the curve-wide setting is enough to go past four years.
    EXPECT_NEAR(c->discount(5.0), std::exp(-0.22), 1e-14);
    EXPECT_EQ(watch.count(), 0);
}

}  // namespace
}  // namespace orvane
