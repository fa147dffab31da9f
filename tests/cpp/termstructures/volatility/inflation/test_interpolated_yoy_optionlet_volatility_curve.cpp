/*
 * Checks a year-on-year volatility curve given by dated nodes: its input checks, linear
 * interpolation in time between nodes, and the base level read off the first segment. Node times
 * are measured from the reference date and can be negative, since the base date lies before it,
 * while total variance is measured from the base date. The last test covers extended_value, which
 * continues the end segments, on its own.
 */
#include "core/termstructures/volatility/inflation/interpolated_yoy_optionlet_volatility_curve.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/termstructures/volatility/inflation/yoy_volatility_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_yoy_optionlet_volatility_curve_test {

using namespace yoy_volatility_test;

const Date BASE(1, Month::December, 2023);       // 15 March 2024 - 3 months, period start
const Date YEAR_LATER(1, Month::December, 2024);

TEST(InterpolatedYoYOptionletVolatilityCurve, ConstructionChecks) {
    const YoYMarket m;
    EXPECT_CORE_ERROR((void)node_curve(m, {BASE, YEAR_LATER}, {0.1, 0.1, 0.1}),
                      "must have same number of dates and vols: 2 vs 3");
    EXPECT_CORE_ERROR((void)node_curve(m, {BASE}, {0.1}), "must have at least two dates: 1");
    EXPECT_CORE_ERROR((void)node_curve(m, {YEAR_LATER, BASE}, {0.1, 0.1}),
                      "dates not sorted: 2023-12-01 passed after 2024-12-01");
}

TEST(InterpolatedYoYOptionletVolatilityCurve, LinearInTimeBetweenNodes) {
    const YoYMarket m;
    const auto curve = node_curve(m, {BASE, YEAR_LATER}, {0.10, 0.20});
    EXPECT_EQ(curve->base_date(), BASE);
    // The first node lies on the base date, so the base level is that node's volatility.
    EXPECT_DOUBLE_EQ(curve->base_level(), 0.10);
    // fixing 1 September 2024 + 3 months: lag-adjusted 1 June 2024, 183 of 366 days along
    const Date fixing(1, Month::September, 2024);
    const Real vol = curve->volatility(fixing, THREE_MONTHS, 0.05);
    EXPECT_NEAR(vol, 0.10 + 0.10 * 183.0 / 366.0, 1e-15);
    // Two day counts are at work: the volatility is 183/366 of the way between the nodes, giving
    // 0.15, while the variance multiplies its square by 183/365, the time since the base date.
    EXPECT_NEAR(curve->total_variance(fixing, THREE_MONTHS, 0.05), vol * vol * 183.0 / 365.0, 1e-15);
    // same period, same answer
    EXPECT_EQ(curve->volatility(Date(20, Month::September, 2024), THREE_MONTHS, 0.05), vol);

    // max date: 15 March 2024 + ceil(0.72) = 1 year, past the last node
    EXPECT_EQ(curve->max_date(), Date(17, Month::March, 2025));
    // The lagged date, 1 January 2025, passes the maximum date check but lies beyond the last
    // node: 292/365 = 0.8 against 261/365 = 0.715. The interpolation refuses it. The next query,
    // lagged to 1 April, already fails the date check.
    EXPECT_CORE_ERROR((void)curve->volatility(Date(1, Month::April, 2025), THREE_MONTHS, 0.05),
                      "interpolation range is [-0.2876712328767123, 0.7150684931506849]: extrapolation at "
                      "0.8 not allowed");
    EXPECT_CORE_ERROR((void)curve->volatility(Date(1, Month::July, 2025), THREE_MONTHS, 0.05),
                      "date (2025-04-01) is past max curve date (2025-03-17)");
    EXPECT_CORE_ERROR((void)curve->volatility(Date(1, Month::July, 2024), THREE_MONTHS, 0.2),
                      "strike (0.2) is outside the curve domain [0,0.1] at date = 2024-04-01");
    EXPECT_CORE_ERROR((void)curve->volatility(Date(1, Month::February, 2024), THREE_MONTHS, 0.05),
                      "date (2023-11-01) is before base date (2023-12-01)");
}

TEST(InterpolatedYoYOptionletVolatilityCurve, BaseLevelContinuesTheFirstSegment) {
    const YoYMarket m;
    // first node 2 months after the base date; slope 0.1 per 366 days
    const Date first(1, Month::February, 2024);
    const Date second(1, Month::February, 2025);
    const auto curve = node_curve(m, {first, second}, {0.10, 0.20});
    const Real slope = 0.10 / (366.0 / 365.0);
    // The first segment is followed 62 days back, from 1 February 2024 to 1 December 2023: 0.10 -
    // 0.10 * 62/366, about 0.0831.
    EXPECT_NEAR(curve->base_level(), 0.10 - slope * 62.0 / 365.0, 1e-15);
}

TEST(InterpolatedYoYOptionletVolatilityCurve, ExtendedValue) {
    const LinearInterpolation interpolation({0.0, 1.0, 3.0}, {1.0, 2.0, 1.0});
    struct Case {
        Real x;
        Real expected;
    };
    // Outside the nodes the nearest segment goes on as a straight line. At -1 the first slope of 1
    // gives 1 - 1 = 0; at 5 the last slope of -0.5 gives 1 - 0.5 * 2 = 0. At the end nodes the
    // node values come back.
    const Case cases[] = {{0.5, 1.5}, {-1.0, 0.0}, {3.0, 1.0}, {5.0, 0.0}, {0.0, 1.0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_DOUBLE_EQ(extended_value(interpolation, cases[i].x), cases[i].expected);
    }
}

}  // namespace interpolated_yoy_optionlet_volatility_curve_test
}  // namespace orvane
