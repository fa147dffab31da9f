/*
 * Checks a year-on-year inflation curve that solves one rate node per swap helper and keeps node
 * zero at a supplied base rate. Each test builds its own InflationMarket and passes a strip of its
 * helpers, whose quotes live in that market, to the curve. Solving waits for a query such as
 * dates, data or calculate, and a later quote change makes the next query solve again. The order
 * of queries, quote changes and counter reads therefore matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/inflation/inflation_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_test {
namespace yoy_curve {
namespace {

using Curve = PiecewiseYoYInflationCurve<Linear>;
const Date BASE(1, Month::March, 2024);
const Real BASE_RATE = 0.035;

// Accepts nothing.
struct RejectingSeasonality final : Seasonality {
    Real correct_zero_rate(Date, Real rate, const InflationTermStructure&) const override { return rate; }
    Real correct_yoy_rate(Date, Real rate, const InflationTermStructure&) const override { return rate; }
    // The rates above pass through unchanged, so a failure can only come from this refusal, not
    // from a distorted rate.
    bool is_consistent(const InflationTermStructure&) const override { return false; }
};

std::shared_ptr<Curve> curve_on(std::vector<std::shared_ptr<YoYInflationHelper>> helpers) {
    return Curve::make(TODAY, BASE, BASE_RATE, Frequency::Monthly, Actual365Fixed::make(), std::move(helpers));
}

TEST(PiecewiseYoYInflationCurve, RefusesNoHelpersOrARejectingSeasonality) {
    EXPECT_CORE_ERROR((void)curve_on({}), "no bootstrap helpers given");
    InflationMarket market;
    EXPECT_CORE_ERROR((void)Curve::make(TODAY, BASE, BASE_RATE, Frequency::Monthly, Actual365Fixed::make(),
                                        market.yoy_strip(2), std::make_shared<RejectingSeasonality>()),
                      "Seasonality inconsistent with inflation term structure");
}

TEST(PiecewiseYoYInflationCurve, BootstrapsLazilyKeepingTheBaseRateInNodeZero) {
    InflationMarket market;
    auto helpers = market.yoy_strip(10);
    // An unusable quote is not noticed before the first query.
    auto bad = SimpleQuote::make();
    // Keeps quotes[9] and helpers[9] on the same quote object, which holds no value until it is
    // set to 0.0255 below.
    market.quotes[9] = bad;
    helpers[9] = YearOnYearInflationSwapHelper::make(
        quote_handle(bad), THREE_MONTHS, TODAY + Period(10, TimeUnit::Years), NullCalendar::make(),
        BusinessDayConvention::Following, Actual365Fixed::make(), *market.yyrpi, CpiInterpolationType::Flat,
        market.nominal, Pillar::MaturityDate, Date(), market.settings);
    const auto curve = curve_on(helpers);
    auto counter = make_shared_cell<Counter>();
    curve->observable().register_observer(counter);
    EXPECT_THROW(curve->calculate(), CoreError);
    bad->set_value(0.0255);

    const std::vector<Date> dates = curve->dates();
    // One node for the base date plus one for each of the ten helpers.
    ASSERT_EQ(dates.size(), 11u);
    EXPECT_EQ(dates[0], BASE);
    EXPECT_EQ(dates[1], Date(1, Month::March, 2025));
    EXPECT_LT(curve->times()[0], 0.0);
    const std::vector<Real> data = curve->data();
    // Exact equality holds because this node is an input and is not solved for.
    EXPECT_EQ(data[0], BASE_RATE);
    for (std::size_t k = 0; k < helpers.size(); ++k) EXPECT_NEAR(helpers[k]->quote_error(), 0.0, 1e-10) << k;
    // One coupon, observed at the first pillar: the node is the quote.
    EXPECT_NEAR(data[1], 0.03, 1e-10);
    EXPECT_EQ(curve->max_date(), Date(1, Month::March, 2034));

    // A quote change invalidates the calculated curve and tells its observers.
    const int seen = counter->borrow()->count;
    market.quotes[0]->set_value(0.031);
    // The queries above left the curve calculated, so this change reaches the observer, and
    // exactly once.
    EXPECT_EQ(counter->borrow()->count, seen + 1);
    EXPECT_NEAR(curve->data()[1], 0.031, 1e-10);
    EXPECT_EQ(curve->data()[0], BASE_RATE);
}

TEST(PiecewiseYoYInflationCurve, ForecastsTheYearOnYearIndexThroughALinkedCopy) {
    InflationMarket market;
    const auto curve = curve_on(market.yoy_strip(3));
    const auto linked = market.yyrpi->clone_linked_to(Handle<YoYInflationTermStructure>(curve));
    // 1 March 2026 is the two-year pillar, so the forecast reads node 2 without interpolating
    // between nodes.
    EXPECT_NEAR(linked->fixing(Date(1, Month::March, 2026)), curve->data()[2], 1e-15);
    // The caller's index stays unlinked.
    EXPECT_TRUE(market.yyrpi->yoy_inflation_term_structure().is_empty());
}

}  // namespace
}  // namespace yoy_curve
}  // namespace inflation_test
}  // namespace orvane
