/*
 * Checks how credit default swap helpers, quoted by running spread or by upfront, derive their
 * dates, reprice their own quote and report failures. The tests build helpers through two factory
 * functions on a CdsBootstrapMarket, whose settings, quotes and discount curve the helpers share
 * with the test. Where a hazard-rate curve is made from helpers, reading data() runs the bootstrap
 * and hands the curve to them, so implied_quote() comes after it. Moving the evaluation date, a
 * quote or the discount link afterwards exercises redating and recalculation.
 */
#include "core/termstructures/credit/cds_helper.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "support/fatal.hpp"
#include "tests/cpp/termstructures/credit/cds_bootstrap_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cds_helper_test {
namespace {

using testing::CdsBootstrapMarket;
using HazardCurve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>;

const Date kToday(15, Month::February, 2024);  // a Thursday

// The helper is quoted by market.quotes[0] whatever the tenor, so the tests compare
// implied_quote() with that quote's value. With the default of one settlement day, a trade on 21
// June 2021 has its protection start on 22 June 2021.
std::shared_ptr<SpreadCdsHelper> spread_helper(const CdsBootstrapMarket& market, const Period& tenor,
                                               PricingModel model, DateGeneration rule = DateGeneration::CDS2015,
                                               std::int32_t settlement_days = 1) {
    CdsHelperTerms terms;
    terms.model = model;
    return SpreadCdsHelper::with_terms(Handle<Quote>(market.quotes[0]), tenor, settlement_days, WeekendsOnly::make(),
                                       Frequency::Quarterly, BusinessDayConvention::Following, rule,
                                       CdsBootstrapMarket::RECOVERY, Actual360::make(), market.discount,
                                       market.settings, terms);
}

// The quote comes from the caller, so a test can move it after the helper exists. The schedule
// rule is fixed to CDS here, and the 3 passed before the settings is the number of weekdays from
// the evaluation date to the upfront payment.
std::shared_ptr<UpfrontCdsHelper> upfront_helper(const CdsBootstrapMarket& market,
                                                 const std::shared_ptr<SimpleQuote>& quote, const Period& tenor,
                                                 PricingModel model) {
    CdsHelperTerms terms;
    terms.model = model;
    return UpfrontCdsHelper::with_terms(Handle<Quote>(quote), tenor, 1, WeekendsOnly::make(), Frequency::Quarterly,
                                        BusinessDayConvention::Following, DateGeneration::CDS,
                                        CdsBootstrapMarket::RECOVERY, 0.01, Actual360::make(), market.discount, terms,
                                        3, market.settings);
}

TEST(CdsHelper, PricesNothingBeforeACurveIsSet) {
    CdsBootstrapMarket market(kToday);
    const auto helper = spread_helper(market, Period(5, TimeUnit::Years), PricingModel::Midpoint);
    EXPECT_CORE_ERROR((void)helper->implied_quote(),
                      "the helper's credit default swap is built when the bootstrapping curve is set: a curve "
                      "bootstraps, and sets its helpers, at its first read (its nodes, a probability or a rate), "
                      "not at its construction");
    // The link to a bootstrapping curve is still empty, which is the state behind the error above.
    EXPECT_TRUE(helper->probability().is_empty());
    // The quote is still readable and the dates are set.
    EXPECT_EQ(helper->base().quote_value(), market.quotes[0]->value());
    EXPECT_NE(helper->pillar_date(), Date());
}

TEST(CdsHelper, PillarIsTheAdjustedEndOrTheDayAfterUnderIsda) {
    // Traded on Monday 21 June 2021: the 5-year CDS2015 contract rolls back
    // to the March roll and matures on 20 June 2026, a Saturday.
    CdsBootstrapMarket market(Date(21, Month::June, 2021));
    struct Case {
        PricingModel model;
        Date pillar;
    };
    // Saturday 20 June 2026 moves to Monday 22 June under the Following convention, which is the
    // mid-point pillar. The ISDA model needs the curve one day further, hence 23 June.
    const Case cases[] = {{PricingModel::Midpoint, Date(22, Month::June, 2026)},
                          {PricingModel::Isda, Date(23, Month::June, 2026)}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto helper = spread_helper(market, Period(5, TimeUnit::Years), c.model);
        // The schedule keeps the unadjusted Saturday under both models; the adjustment shows in
        // the pillar and in the three dates checked equal to it below.
        EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::June, 2026));
        EXPECT_EQ(helper->protection_start(), Date(22, Month::June, 2021));
        EXPECT_EQ(helper->earliest_date(), helper->schedule().start_date());
        EXPECT_EQ(helper->pillar_date(), c.pillar);
        EXPECT_EQ(helper->latest_date(), c.pillar);
        EXPECT_EQ(helper->maturity_date(), c.pillar);
        EXPECT_EQ(helper->latest_relevant_date(), c.pillar);
    }
}

TEST(CdsHelper, AMaturedZeroTenorContractFailsAtConstruction) {
    CdsBootstrapMarket market(Date(21, Month::June, 2021));
    // On this date the CDS2015 rule still counts from the March roll, so a zero tenor would end on
    // 20 June 2021, one day before the trade.
    EXPECT_CORE_ERROR((void)spread_helper(market, Period(0, TimeUnit::Months), PricingModel::Midpoint),
                      "the CDS2015 contract quoted at a zero tenor on 2021-06-21 has already matured");
    // Four months fails on the tenor itself, so the message differs from the one for a matured
    // contract.
    EXPECT_CORE_ERROR((void)spread_helper(market, Period(4, TimeUnit::Months), PricingModel::Midpoint),
                      "cds_maturity expects a tenor that is a multiple of 3 months.");
}

TEST(CdsHelper, FollowsTheEvaluationDateAndKeepsAFailedRedating) {
    CdsBootstrapMarket market(Date(1, Month::May, 2024));
    // On 1 May 2024 the zero-tenor contract still has its 20 June 2024 maturity ahead of it, so
    // construction succeeds here, unlike in the test above.
    const auto helper = spread_helper(market, Period(0, TimeUnit::Months), PricingModel::Midpoint);
    EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::June, 2024));
    const auto curve = HazardCurve::make(market.today, {helper}, Actual365Fixed::make());
    (void)curve->data();
    EXPECT_NEAR(helper->implied_quote(), market.quotes[0]->value(), 1e-10);

    // After the June roll the zero-tenor contract has matured.
    market.settings->set_evaluation_date(Date(25, Month::June, 2024));
    // Setting the evaluation date does not throw. The helper keeps the error from its failed
    // redating and raises it when a price is asked for.
    const std::string matured = "the CDS2015 contract quoted at a zero tenor on 2024-06-25 has already matured";
    EXPECT_CORE_ERROR((void)helper->implied_quote(), matured);
    // A bootstrap does not revive the stale contract.
    EXPECT_THROW((void)curve->data(), CoreError);
    // The text is the same as before the attempted bootstrap, so the helper still reports its own
    // redating error and not one from the curve.
    EXPECT_CORE_ERROR((void)helper->implied_quote(), matured);

    // After the September roll it quotes the December contract again.
    market.settings->set_evaluation_date(Date(23, Month::September, 2024));
    // A redating that succeeds replaces the stored error, so the same helper object becomes usable
    // again without being rebuilt.
    EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::December, 2024));
    EXPECT_EQ(helper->protection_start(), Date(24, Month::September, 2024));
    // The curve's reference date stays behind: the mid-point engine prices on.
    EXPECT_NO_THROW((void)curve->data());
    EXPECT_NEAR(helper->implied_quote(), market.quotes[0]->value(), 1e-10);
}

TEST(CdsHelper, MovingOneMonthShiftsTheScheduleAndThePillar) {
    CdsBootstrapMarket market(kToday);
    const auto helper = spread_helper(market, Period(1, TimeUnit::Years), PricingModel::Midpoint,
                                      DateGeneration::CDS);
    // One year from 15 February 2024 is 15 February 2025, and the next quarterly 20th after that
    // is 20 March 2025.
    EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::March, 2025));
    market.settings->set_evaluation_date(Date(15, Month::March, 2024));
    // 15 March 2025 still lies before 20 March, so moving the evaluation date by a month leaves
    // the end where it was.
    EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::March, 2025));
    market.settings->set_evaluation_date(Date(15, Month::April, 2024));
    // 15 April 2025 is past the March date, so the end jumps a whole quarter to 20 June.
    EXPECT_EQ(helper->schedule().end_date(), Date(20, Month::June, 2025));
    // 20 June 2025 is a Friday, so no adjustment applies and the mid-point pillar equals the
    // schedule end.
    EXPECT_EQ(helper->pillar_date(), Date(20, Month::June, 2025));
    EXPECT_EQ(helper->protection_start(), Date(16, Month::April, 2024));
}

TEST(CdsHelper, DateStepsOutOfRangeAreCoreErrors) {
    CdsBootstrapMarket market(Date(20, Month::December, 2199));
    // The failing step is the evaluation date plus 30 settlement days: serial 109563 + 30 =
    // 109593, beyond the last serial 109574. The text is shared because the helper moved to this
    // date at the end of the test must report the same step.
    const std::string past_range = "Date's serial number (" +
                                   std::to_string(Date(20, Month::December, 2199).serial_number() + 30) +
                                   ") outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]";
    EXPECT_CORE_ERROR((void)spread_helper(market, Period(1, TimeUnit::Years), PricingModel::Midpoint,
                                          DateGeneration::Backward, 30),
                      past_range);
    // A maturity past 2199 fails as a CoreError too, whatever the rule.
    CdsBootstrapMarket late(Date(15, Month::January, 2195));
    // The serials follow from 109574 for 2199-12-31. Four years of 365 days (2200 is no leap year)
    // lead to 111034 for 2203-12-31, 2204-12-20 is day 355 of its year and so 111389, and
    // 2205-01-16 is 27 days later at 111416.
    struct Case {
        DateGeneration rule;
        std::int64_t serial;  // of the first date stepped into
    };
    // The roll steps from the December 2194 anchor to 2204-12-20; the plain
    // rule from the protection start to 2205-01-16.
    const Case cases[] = {{DateGeneration::CDS, 111389}, {DateGeneration::Backward, 111416}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The handlers are written out so that a FatalError is recorded as a failure with its own
        // text, apart from the CoreError that the row expects.
        try {
            (void)spread_helper(late, Period(10, TimeUnit::Years), PricingModel::Isda, c.rule);
            ADD_FAILURE() << "expected a CoreError";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message(), "Date's serial number (" + std::to_string(c.serial) +
                                       ") outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
        } catch (const FatalError& e) {
            ADD_FAILURE() << "fatal: " << e.text();
        }
    }
    // A later move out of range is kept and reported.
    CdsBootstrapMarket moving(kToday);
    // Thirty days from February 2024 stay in range, so this construction succeeds and the error
    // can come from the later move alone.
    const auto helper = spread_helper(moving, Period(1, TimeUnit::Years), PricingModel::Midpoint,
                                      DateGeneration::Backward, 30);
    moving.settings->set_evaluation_date(Date(20, Month::December, 2199));
    EXPECT_CORE_ERROR((void)helper->implied_quote(), past_range);
}

TEST(CdsHelper, UpfrontHelpersRepriceAndRestoreTheCashFlowFlag) {
    for (const PricingModel model : {PricingModel::Midpoint, PricingModel::Isda}) {
        CdsBootstrapMarket market(kToday);
        const std::vector<Real> upfronts = {-0.02, -0.01, 0.01, 0.03};
        std::vector<std::shared_ptr<SimpleQuote>> quotes;
        std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers;
        for (std::size_t k = 0; k < upfronts.size(); ++k) {
            quotes.push_back(SimpleQuote::make(upfronts[k]));
            // The tenors are 2, 4, 6 and 8 years, which gives the bootstrap a separate, increasing
            // pillar for each upfront.
            helpers.push_back(upfront_helper(market, quotes[k], Period(2 * (static_cast<int>(k) + 1), TimeUnit::Years),
                                             model));
        }
        const auto* first = dynamic_cast<const UpfrontCdsHelper*>(helpers[0].get());
        // A fatal assertion is needed because the next line dereferences the pointer.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->upfront_date(), Date(20, Month::February, 2024));  // three weekdays later

        const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
        // The flag is tried both unset and explicitly false, since restoring it means giving back
        // an empty optional as well as a value.
        for (const std::optional<bool> flag : {std::optional<bool>(), std::optional<bool>(false)}) {
            market.settings->set_include_todays_cash_flows(flag);
            (void)curve->data();
            for (std::size_t k = 0; k < helpers.size(); ++k)
                EXPECT_NEAR(helpers[k]->implied_quote(), upfronts[k], 1e-10);
            EXPECT_EQ(market.settings->include_todays_cash_flows(), flag);
            // Nudging the first quote by 1e-4 and back notifies its observers while leaving the
            // target upfront as it was, so the next read of the curve has to bootstrap again, this
            // time under the other flag.
            quotes[0]->set_value(upfronts[0] + 1e-4);
            quotes[0]->set_value(upfronts[0]);
        }
        // A calculation that fails restores the flag too: a helper priced on
        // a flat curve, without its discount curve.
        market.settings->set_include_todays_cash_flows(false);
        // Giving the helper a ready-made flat curve gets it past the check for a missing default
        // curve, so the calculation goes on to fail at the missing discount curve.
        const auto flat = FlatHazardRate::with_rate(kToday, Actual365Fixed::make(), 0.02);
        helpers[1]->set_term_structure(flat);
        market.discount.link_to(nullptr);
        EXPECT_CORE_ERROR((void)helpers[1]->implied_quote(), "no discount term structure set");
        EXPECT_EQ(market.settings->include_todays_cash_flows(), std::optional<bool>(false));
        // a helper on the refused curve repeats its refusal
        std::string refusal;
        try {
            (void)curve->data();
        } catch (const CoreError& e) {
            refusal = e.message();
        }
        // A result of 0 from rfind with start position 0 means that the text begins with the
        // prefix; the pillar and the cause after it are left open.
        EXPECT_EQ(refusal.rfind("bootstrap failed at pillar ", 0), 0U) << refusal;
        // The first helper is still attached to the bootstrapped curve, unlike the second one,
        // which was moved to the flat curve.
        EXPECT_CORE_ERROR((void)helpers[0]->implied_quote(), refusal);
        EXPECT_EQ(market.settings->include_todays_cash_flows(), std::optional<bool>(false));
    }
}

TEST(CdsHelper, DiscountCurveChangesReachTheBootstrappedCurve) {
    CdsBootstrapMarket market(kToday);
    const auto helpers = market.spread_helpers(PricingModel::Isda);
    const auto curve = HazardCurve::make(kToday, helpers, Actual365Fixed::make());
    // This is a copy, so it keeps the old nodes when the curve solves again.
    const std::vector<Real> before = curve->data();
    market.discount.link_to(
        FlatForward::with_rate(kToday, 0.06, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    // Relinking marks the curve as out of date but solves nothing; the data() call on the next
    // line does the work.
    EXPECT_FALSE(curve->lazy()->borrow()->calculated());
    EXPECT_NE(curve->data(), before);
    // The nodes changed because the discounting did, yet the helper must still return its market
    // spread, which remains the target of the bootstrap.
    EXPECT_NEAR(helpers[6]->implied_quote(), market.quotes[6]->value(), 1e-10);
}

TEST(CdsHelper, DescribesItselfByItsTenorAndQuote) {
    const CdsBootstrapMarket market(kToday);
    // Neither helper has been given a curve, so the description has to come from the terms alone.
    EXPECT_EQ(spread_helper(market, Period(5, TimeUnit::Years), PricingModel::Midpoint)->description(),
              "5Y CDS, running spread");
    EXPECT_EQ(upfront_helper(market, SimpleQuote::make(0.01), Period(3, TimeUnit::Years), PricingModel::Midpoint)
                  ->description(),
              "3Y CDS, upfront");
}

}  // namespace
}  // namespace cds_helper_test
}  // namespace orvane
