/*
 * Checks the helper that wraps a year-on-year inflation swap for curve building. The helper takes
 * its swap start from the market's evaluation date and its pillar from the lagged maturity, then
 * implies the swap's fair rate from whichever curve it was last linked to. Setting mismatches and
 * a missing evaluation date fail at construction, whereas date errors after a later move are kept
 * and raised on pricing. A further date move rebuilds the swap and clears such an error.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/termstructures/inflation/interpolated_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "tests/cpp/termstructures/inflation/inflation_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_test {
namespace yoy_helper {
namespace {

// Equal rates at both nodes make interpolation constant, so a fair rate can be predicted without
// knowing the coupon dates.
std::shared_ptr<InterpolatedYoYInflationCurve<Linear>> flat_yoy(Real rate) {
    return InterpolatedYoYInflationCurve<Linear>::make(
        TODAY, {Date(1, Month::March, 2024), Date(1, Month::March, 2040)}, {rate, rate}, Frequency::Monthly,
        Actual365Fixed::make());
}

TEST(YearOnYearInflationSwapHelper, DatesFollowTheLaggedPeriodOfTheMaturity) {
    InflationMarket market;
    const auto flat = market.yoy_helper(3, 0.03);
    EXPECT_EQ(flat->earliest_date(), Date(1, Month::March, 2027));
    EXPECT_EQ(flat->pillar_date(), Date(1, Month::March, 2027));
    EXPECT_EQ(flat->latest_date(), Date(1, Month::March, 2027));
    const auto linear = market.yoy_helper(3, 0.03, CpiInterpolationType::Linear);
    EXPECT_EQ(linear->earliest_date(), Date(1, Month::March, 2027));
    // Linear interpolation also needs the following month's index figure, so the pillar moves on
    // by a month while the earliest date stays.
    EXPECT_EQ(linear->pillar_date(), Date(1, Month::April, 2027));
    EXPECT_EQ(linear->latest_relevant_date(), Date(1, Month::April, 2027));
}

TEST(YearOnYearInflationSwapHelper, ImpliesTheSwapFairRateOnTheLinkedCurve) {
    InflationMarket market;
    const auto h = market.yoy_helper(5, 0.03);
    const auto swap = h->swap();
    EXPECT_EQ(swap->swap_type(), SwapType::Payer);
    EXPECT_EQ(swap->nominal(), 1.0);
    EXPECT_EQ(swap->fixed_schedule().dates().front(), TODAY);
    EXPECT_EQ(swap->yoy_leg().size(), 5u);

    // The swap exists by now, but no curve has been linked to forecast its coupons.
    EXPECT_THROW((void)h->implied_quote(), CoreError);
    // Linked weakly: the caller keeps the curve alive.
    const auto curve = flat_yoy(0.025);
    h->set_term_structure(curve);
    // A flat year-on-year curve under matching day counts: the fair rate is that rate.
    EXPECT_NEAR(h->implied_quote(), 0.025, 1e-12);
    // The error is quote less implied rate: 0.03 - 0.025 = 0.005.
    EXPECT_NEAR(h->quote_error(), 0.005, 1e-12);
    // A new curve is seen by the next request, without rebuilding the swap.
    const auto lower = flat_yoy(0.02);
    h->set_term_structure(lower);
    EXPECT_NEAR(h->implied_quote(), 0.02, 1e-12);
    EXPECT_EQ(h->swap(), swap);
}

TEST(YearOnYearInflationSwapHelper, RefusesAnIndexOnAnotherSettingsObject) {
    // The same date on another Settings object is still another one.
    InflationMarket market;
    const InflationMarket other;
    market.yyrpi = other.yyrpi;
    // The strip's quotes and nominal curve still belong to the first market; the replaced index
    // alone triggers the refusal.
    EXPECT_CORE_ERROR((void)market.yoy_helper(2, 0.03), "helper and index must share settings");
}

TEST(YearOnYearInflationSwapHelper, NeedsANominalCurveAndAnEvaluationDate) {
    InflationMarket market;
    market.nominal = Handle<YieldTermStructure>();
    const auto h = market.yoy_helper(2, 0.03);
    const auto curve = flat_yoy(0.025);
    h->set_term_structure(curve);
    // The missing nominal curve does not stop construction; it is noticed when the swap has to be
    // discounted.
    EXPECT_CORE_ERROR((void)h->implied_quote(), "discounting term structure handle is empty");

    // The last argument leaves the evaluation date unset, and the helper cannot choose a swap
    // start without one.
    InflationMarket undated(Period(1, TimeUnit::Months), true, false);
    EXPECT_CORE_ERROR((void)undated.yoy_helper(2, 0.03), "no evaluation date set: the helper's swap starts at it");
}

TEST(YearOnYearInflationSwapHelper, AnEvaluationDatePastTheMaturityIsKeptAsAnError) {
    InflationMarket market;
    const auto h = market.yoy_helper(1, 0.03);
    const Date pillar = h->pillar_date();
    market.settings->set_evaluation_date(TODAY + Period(2, TimeUnit::Years));
    // The start is now a year past the maturity. The move itself did not throw; the stored error
    // is raised here, while the earlier pillar is kept.
    EXPECT_CORE_ERROR((void)h->implied_quote(), "invalid schedule date range");
    EXPECT_EQ(h->pillar_date(), pillar);
    market.settings->set_evaluation_date(TODAY + 1);
    EXPECT_EQ(h->swap()->fixed_schedule().dates().front(), TODAY + 1);
}

TEST(YearOnYearInflationSwapHelper, AnEvaluationDateWhoseScheduleStepsBefore1901IsKeptAsAnError) {
    // The backward schedule steps a whole year past today: from 1901 that is
    // a date in 1900, an error of the helper rather than a fault of the
    // evaluation-date notification.
    InflationMarket market;
    const auto h = market.yoy_helper(1, 0.03);
    EXPECT_NO_THROW(market.settings->set_evaluation_date(Date(1, Month::January, 1901)));
    // Serial 169 is 17 June 1900, 198 days below serial 367 for 1 January 1901, reached by yearly
    // steps back from the maturity.
    EXPECT_CORE_ERROR((void)h->implied_quote(),
                      "Date's serial number (169) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
    market.settings->set_evaluation_date(TODAY + 1);
    // A usable date rebuilds the schedule, so the earlier failure does not stick.
    EXPECT_EQ(h->swap()->fixed_schedule().dates().front(), TODAY + 1);
}

TEST(YearOnYearInflationSwapHelper, DescribesItselfByItsMaturity) {
    InflationMarket market;
    const auto helper = market.yoy_helper(3, 0.03);
    EXPECT_EQ(helper->description(), fmt("year-on-year inflation swap maturing {}", helper->maturity()));
}

}  // namespace
}  // namespace yoy_helper
}  // namespace inflation_test
}  // namespace orvane
