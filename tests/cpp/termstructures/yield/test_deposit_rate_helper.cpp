/*
 * Checks the curve helper built from a deposit rate and an IBOR index. The index supplies the
 * fixing, start and maturity dates relative to the evaluation date, and the helper works them out
 * again when that date moves. Prices come from a private copy of the index that is linked to the
 * curve, which leaves the caller's index alone. If re-dating fails, the helper keeps its last good
 * dates and throws the stored error from implied_quote() until a good date arrives.
 */
#include "core/termstructures/yield/deposit_rate_helper.hpp"

#include <gtest/gtest.h>

#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::deposit_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;
using termstructure_testing::Watch;

TEST(DepositRateHelper, WeekendEvaluationDateStartsAtTheNextBusinessDaysValueDate) {
    // Saturday 2024-03-16: the reference date is Monday the 18th, spot two
    // TARGET days later
    Market market(Date(16, Month::March, 2024));
    const auto helper = DepositRateHelper::make(handle_of(SimpleQuote::make(0.03)), market.euribor3m);
    EXPECT_EQ(helper->earliest_date(), Date(20, Month::March, 2024));
    EXPECT_EQ(helper->fixing_date(), Date(18, Month::March, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(20, Month::June, 2024));
    // A deposit has a single payment, so nothing beyond its maturity is needed and the three dates
    // coincide with it.
    for (const Date d : {helper->latest_date(), helper->latest_relevant_date(), helper->pillar_date()})
        EXPECT_EQ(d, helper->maturity_date());

    Watch heard(helper->observable());
    market.settings->set_evaluation_date(Date(22, Month::March, 2024));  // Friday
    // Four dates change, but listeners are told once.
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(helper->fixing_date(), Date(22, Month::March, 2024));
    // From Friday the 22nd, two business days lead over the weekend to Tuesday the 26th.
    EXPECT_EQ(helper->earliest_date(), Date(26, Month::March, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(26, Month::June, 2024));
    EXPECT_EQ(helper->pillar_date(), Date(26, Month::June, 2024));
}

TEST(DepositRateHelper, OneDepositCurveDiscountsAtTheDepositRate) {
    Market market(Date(15, Month::January, 2024));
    const Real rate = 0.0375;
    const auto helper = DepositRateHelper::from_rate(market.euribor6m, rate);
    // The curve starts on the deposit's own start date, so the discount to maturity covers the
    // deposit period and nothing before it.
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(helper->earliest_date(), {helper},
                                                                      Actual360::make());
    // From 17 January to 17 July 2024 is 182 days, so tau is 182 / 360 = 0.50556 and the discount
    // at 3.75% is 1 / 1.018958, about 0.98139.
    const Real tau = Actual360::make().year_fraction(helper->earliest_date(), helper->maturity_date());
    EXPECT_NEAR(curve->discount_date(helper->maturity_date()), 1.0 / (1.0 + rate * tau), 1e-12);
    EXPECT_NEAR(helper->implied_quote(), rate, 1e-12);
    EXPECT_DOUBLE_EQ(helper->base().quote_value(), rate);
}

TEST(DepositRateHelper, CallersIndexIsNeverRelinked) {
    Market market(Date(15, Month::January, 2024));
    const auto helper = DepositRateHelper::from_rate(market.euribor3m, 0.03);
    helper->set_term_structure(flat_curve(Date(15, Month::January, 2024), 0.03));
    EXPECT_TRUE(market.euribor3m->forwarding_term_structure().is_empty());
    // The helper holds another index object with the same name. Linking the caller's own index
    // would change the forecasts of everything else that uses it.
    EXPECT_NE(helper->index(), market.euribor3m);
    EXPECT_EQ(helper->index()->name(), market.euribor3m->name());
}

TEST(DepositRateHelper, MissingEvaluationDateFailsConstructionAndLaterRedating) {
    const auto settings = Settings::make();
    const auto index = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    EXPECT_CORE_ERROR((void)DepositRateHelper::from_rate(index, 0.03),
                      "no evaluation date set: a rate helper needs a reference date");

    // a date that disappears after construction is recorded, not thrown
    Market market(Date(15, Month::January, 2024));
    const auto helper = DepositRateHelper::from_rate(market.euribor3m, 0.03);
    const Date pillar = helper->pillar_date();
    // The date is cleared directly in the helper's state, not through the Settings object, so the
    // test has to call initialize_dates() itself to trigger the re-dating.
    helper->base().relative_state()->borrow_mut()->evaluation_date.reset();
    helper->initialize_dates();
    EXPECT_EQ(helper->pillar_date(), pillar);
    const auto curve = flat_curve(Date(15, Month::January, 2024), 0.03);
    // With a curve linked, the error below can no longer be the missing curve; it has to be the
    // recorded date failure.
    helper->set_term_structure(curve);
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "no evaluation date set: a rate helper needs a reference date");
}

TEST(DepositRateHelper, DatesLeavingTheSupportedRangeAreReportedAsErrors) {
    // A three-month deposit starting in late December 2199 matures in March 2200, beyond the last
    // supported date.
    Market late(Date(20, Month::December, 2199));
    EXPECT_CORE_ERROR((void)DepositRateHelper::from_rate(late.euribor3m, 0.03),
                      "helper dates exceed supported range");

    Market market(Date(15, Month::January, 2024));
    const auto helper = DepositRateHelper::from_rate(market.euribor3m, 0.03);
    const Date pillar = helper->pillar_date();
    const auto curve = flat_curve(Date(15, Month::January, 2024), 0.03);
    helper->set_term_structure(curve);
    const Real before = helper->implied_quote();
    // the notification itself does not throw; the helper keeps its dates
    market.settings->set_evaluation_date(Date(20, Month::December, 2199));
    EXPECT_EQ(helper->pillar_date(), pillar);
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "helper dates exceed supported range");
    // a later good date clears the record
    market.settings->set_evaluation_date(Date(15, Month::January, 2024));
    // The same value as before the failure shows that both the dates and the curve link survived
    // it.
    EXPECT_DOUBLE_EQ(helper->implied_quote(), before);
}

TEST(DepositRateHelper, UnlinkedHelperReportsTheMissingCurve) {
    Market market(Date(15, Month::January, 2024));
    const auto helper = DepositRateHelper::from_rate(market.euribor3m, 0.03);
    // The dates are valid here, so the absent curve is the one thing left to report.
    EXPECT_CORE_ERROR((void)helper->implied_quote(), "term structure not set to this instance of bootstrap helper");
}

TEST(DepositRateHelper, DescribesItselfByItsIndexTenor) {
    Market market(Date(15, Month::January, 2024));
    EXPECT_EQ(DepositRateHelper::from_rate(market.euribor3m, 0.03)->description(), "3M deposit");
    EXPECT_EQ(DepositRateHelper::from_rate(market.euribor6m, 0.03)->description(), "6M deposit");
}

}  // namespace orvane::deposit_rate_helper_test
