/*
 * Checks a curve built from dated forward rates that are constant backwards from each node.
 * Discount factors come from integrating those forwards, and the last one carries on past the
 * final node when extrapolation is allowed. The input lists are checked at construction, so bad
 * ones never give a curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/termstructures/yield/forward_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;
using FlatForwardCurve = InterpolatedForwardCurve<BackwardFlat>;
const Date FC_REF(15, Month::March, 2024);

TEST(InterpolatedForwardCurve, SingleNodeIsAFlatCurve) {
    auto c = FlatForwardCurve::with_calendar({FC_REF}, {0.03}, Actual365Fixed::make(), std::nullopt);
    EXPECT_EQ(c->max_date(), FC_REF);
    EXPECT_EQ(c->discount(0.0), 1.0);
    // The only node is the reference date, so the curve ends at time 0 and later times need
    // extrapolation.
    EXPECT_CORE_ERROR((void)c->discount(0.5), "time (0.5) is past max curve time (0)");
    for (const Real t : {1e-4, 0.5, 3.0, 50.0}) EXPECT_NEAR(c->discount(t, true), std::exp(-0.03 * t), 1e-15) << t;
    EXPECT_EQ(c->as_any(), c.get());
}

TEST(InterpolatedForwardCurve, BackwardFlatForwardsIntegrate) {
    const std::vector<Date> dates{FC_REF, FC_REF + 365, FC_REF + 1095};
    auto c = FlatForwardCurve::with_calendar(dates, {0.01, 0.02, 0.04}, Actual365Fixed::make(), std::nullopt);
    // The forward on (t[k-1], t[k]] is the value at t[k].
    EXPECT_NEAR(c->discount(0.5), std::exp(-0.01), 1e-15);
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.02), 1e-15);
    // The integral is 0.02 * 1 + 0.04 * 1 = 0.06. The first value, 0.01, covers no interval and
    // never enters it.
    EXPECT_NEAR(c->discount(2.0), std::exp(-0.06), 1e-15);
    EXPECT_NEAR(c->discount(3.0), std::exp(-0.10), 1e-15);
    // Flat at the last forward beyond the last node.
    EXPECT_NEAR(c->discount(5.0, true), std::exp(-0.18), 1e-15);
    // Both ends lie beyond the last node at 3 years.
    EXPECT_NEAR(c->forward_rate(4.0, 6.0, CONT, NOFREQ, true).rate(), 0.04, 1e-14);
    // Day 400 falls between the nodes at 365 and 1095, so it takes the later node's value.
    EXPECT_NEAR(c->forward_rate_between(FC_REF + 400, FC_REF + 400, Actual365Fixed::make(), CONT, NOFREQ).rate(),
                0.04, 1e-10);
    EXPECT_EQ(c->forwards()[1], 0.02);
    EXPECT_EQ(c->dates()[2], FC_REF + 1095);
}

TEST(InterpolatedForwardCurve, ConstructionRefusals) {
    const DayCounter dc = Actual365Fixed::make();
    EXPECT_CORE_ERROR((void)FlatForwardCurve::with_calendar({}, {}, dc, std::nullopt), "not enough input dates given");
    EXPECT_CORE_ERROR((void)FlatForwardCurve::with_calendar({FC_REF}, {0.01, 0.02}, dc, std::nullopt),
                      "dates/data count mismatch");
    // Equal dates are refused as well as falling ones; they would leave an interval of zero
    // length.
    EXPECT_CORE_ERROR((void)FlatForwardCurve::with_calendar({FC_REF, FC_REF}, {0.01, 0.02}, dc, std::nullopt),
                      "dates not sorted: 2024-03-15 passed after 2024-03-15");
}

}  // namespace
}  // namespace orvane
