/*
 * Checks the helper that turns a forward rate agreement quote into a curve input: the dates it
 * derives, the rate it implies from a curve, and the inputs it refuses. A window is either
 * relative, counted from spot and dated again when the evaluation date moves, or given by two
 * explicit dates that stay put. In indexed form the implied rate is the index's own forecast,
 * otherwise it is the simple forward between start and end. An implied quote needs a curve set
 * first, and a failed redating is reported there.
 */
#include "core/termstructures/yield/fra_rate_helper.hpp"

#include <gtest/gtest.h>

#include "core/indexes/ibor_index.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::fra_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;

const Date TODAY(15, Month::January, 2024);  // Monday; spot 2024-01-17

TEST(FraRateHelper, ThreeByThreeEndsSixMonthsAfterSpot) {
    Market market(TODAY);
    // The period is the time from spot to the start; the end adds the index tenor, so 3M on a
    // three-month index ends at spot plus six months.
    const auto helper =
        FraRateHelper::try_new(handle_of(SimpleQuote::make(0.035)), Period(3, TimeUnit::Months), market.euribor3m);
    EXPECT_EQ(helper->earliest_date(), Date(17, Month::April, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(17, Month::July, 2024));
    // The fixing is two business days before the start, Wednesday 17 April.
    EXPECT_EQ(helper->fixing_date(), Date(15, Month::April, 2024));
    // indexed: the index maturity of the start, on the maturity calendar
    EXPECT_EQ(helper->latest_relevant_date(), market.euribor3m->maturity_date(helper->earliest_date()));
    EXPECT_EQ(helper->pillar_date(), helper->latest_relevant_date());
    EXPECT_EQ(helper->latest_date(), helper->pillar_date());

    // spot 2024-01-30: the start, 2024-04-30, is a month end, so the index
    // maturity of the start rolls to 2024-07-31; the end is spot + 6M
    Market eom(Date(26, Month::January, 2024));
    const auto late = FraRateHelper::try_new(handle_of(SimpleQuote::make(0.035)), Period(3, TimeUnit::Months),
                                             eom.euribor3m);
    EXPECT_EQ(late->earliest_date(), Date(30, Month::April, 2024));
    // The end is counted from spot in one step, 30 January plus six months, so the month-end rule
    // that moves the index maturity does not touch it.
    EXPECT_EQ(late->maturity_date(), Date(30, Month::July, 2024));
    EXPECT_EQ(late->latest_relevant_date(), Date(31, Month::July, 2024));
    EXPECT_EQ(late->pillar_date(), Date(31, Month::July, 2024));
    // Without indexing, the price depends on the end date itself, so the relevant date goes back
    // to 30 July.
    const auto plain = FraRateHelper::try_new(handle_of(SimpleQuote::make(0.035)), Period(3, TimeUnit::Months),
                                              eom.euribor3m, false);
    EXPECT_EQ(plain->latest_relevant_date(), Date(30, Month::July, 2024));
}

TEST(FraRateHelper, IndexedAndNonIndexedImpliedQuotes) {
    Market market(TODAY);
    const auto curve = flat_curve(TODAY, 0.03);
    const auto plain = FraRateHelper::try_new(handle_of(SimpleQuote::make(0.035)), Period(3, TimeUnit::Months),
                                              market.euribor3m, false);
    plain->set_term_structure(curve);
    const Date start = plain->earliest_date();
    const Date end = plain->maturity_date();
    // From 17 April to 17 July there are 91 days, so tau is 91/360, about 0.2528.
    const Real tau = Actual360::make().year_fraction(start, end);
    // The growth between the two dates, less one, is divided by tau to give a simple rate.
    EXPECT_DOUBLE_EQ(plain->implied_quote(), (curve->discount_date(start) / curve->discount_date(end) - 1.0) / tau);
    EXPECT_DOUBLE_EQ(plain->spanning_time(), tau);

    const auto indexed = FraRateHelper::try_new(handle_of(SimpleQuote::make(0.035)), Period(3, TimeUnit::Months),
                                                market.euribor3m, true);
    indexed->set_term_structure(curve);
    // A copy of the index that forecasts from the same curve gives an independent reference for
    // the indexed rate.
    const auto reference = market.euribor3m->clone_with(Handle<YieldTermStructure>(curve));
    EXPECT_DOUBLE_EQ(indexed->implied_quote(), reference->fixing(indexed->fixing_date(), true));
    // The error is the market quote minus the implied one, so it is positive when the curve's rate
    // is too low.
    EXPECT_DOUBLE_EQ(indexed->quote_error(), 0.035 - indexed->implied_quote());
}

TEST(FraRateHelper, ZeroMonthsStartsAtSpotAndMonthCountsAreBounded) {
    Market market(TODAY);
    const auto helper = FraRateHelper::try_from_months(handle_of(SimpleQuote::make(0.03)), 0, market.euribor3m);
    EXPECT_EQ(helper->earliest_date(), Date(17, Month::January, 2024));
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold, so the count is refused
    // before any date is computed.
    EXPECT_CORE_ERROR((void)FraRateHelper::try_from_months(handle_of(SimpleQuote::make(0.03)), 2147483648ULL,
                                                           market.euribor3m),
                      "months to start exceed supported range");
    // representable, but the window leaves the date range
    EXPECT_CORE_ERROR((void)FraRateHelper::try_from_months(handle_of(SimpleQuote::make(0.03)), 100000,
                                                           market.euribor3m),
                      "helper dates exceed supported range");
}

TEST(FraRateHelper, PeriodsThatCannotBeAddedFailConstruction) {
    Market market(TODAY);
    // The end needs the sum of the start period and the index tenor, and days cannot be added to
    // months because months differ in length.
    EXPECT_CORE_ERROR((void)FraRateHelper::try_new(handle_of(SimpleQuote::make(0.03)), Period(10, TimeUnit::Days),
                                                   market.euribor3m),
                      "impossible addition between 10D and 3M");
    // Here from_rate throws at once, unlike with a missing custom pillar date, where it returns a
    // helper that holds the error.
    EXPECT_CORE_ERROR((void)FraRateHelper::from_rate(0.03, Period(2, TimeUnit::Weeks), market.euribor6m),
                      "impossible addition between 2W and 6M");
}

TEST(FraRateHelper, CustomPillarsAreCheckedAtConstructionAndOnRedating) {
    Market market(TODAY);
    auto make = [&](Date custom) {
        return FraRateHelper::try_new(handle_of(SimpleQuote::make(0.03)), Period(3, TimeUnit::Months),
                                      market.euribor3m, true, Pillar::CustomDate, custom);
    };
    const Date start(17, Month::April, 2024);
    const Date relevant(17, Month::July, 2024);
    // Both ends of the allowed range are valid pillars; the checks below step one day outside each
    // of them.
    EXPECT_EQ(make(start)->pillar_date(), start);
    EXPECT_EQ(make(relevant)->pillar_date(), relevant);
    EXPECT_CORE_ERROR((void)make(Date()), "custom pillar date must be provided");
    EXPECT_CORE_ERROR((void)make(start - 1), "pillar date must be later than or equal to the instrument's earliest date");
    EXPECT_CORE_ERROR((void)make(relevant + 1),
                      "pillar date must be before or equal to the instrument's latest relevant date");
    // the from_rate form returns the helper and reports the failure later
    const auto kept = FraRateHelper::from_rate(0.03, Period(3, TimeUnit::Months), market.euribor3m, true,
                                               Pillar::CustomDate, Date());
    // The failure is kept in the helper's status and is raised when the implied quote is asked
    // for.
    ASSERT_TRUE(kept->status().has_value());
    EXPECT_CORE_ERROR((void)kept->implied_quote(), "custom pillar date must be provided");
    EXPECT_CORE_ERROR((void)FraRateHelper::try_from_rate(0.03, Period(3, TimeUnit::Months), market.euribor3m, true,
                                                         Pillar::CustomDate, Date()),
                      "custom pillar date must be provided");

    // valid today, invalid once the window moves past the custom date
    const auto helper = make(start);
    const auto curve = flat_curve(TODAY, 0.03);
    // The curve is set up front so that the only thing wrong after the move is the pillar, and the
    // last query can succeed.
    helper->set_term_structure(curve);
    // Spot moves to 24 January and the start would move to 24 April, past the custom pillar of 17
    // April.
    market.settings->set_evaluation_date(Date(22, Month::January, 2024));
    EXPECT_EQ(helper->pillar_date(), start);
    // The failed redating leaves the earlier dates in place, so the getters still show the old
    // window while the implied quote reports the error.
    EXPECT_EQ(helper->earliest_date(), start);
    EXPECT_CORE_ERROR((void)helper->implied_quote(),
                      "pillar date must be later than or equal to the instrument's earliest date");
    // Going back makes the pillar valid again and clears the stored error, so the helper need not
    // be rebuilt.
    market.settings->set_evaluation_date(TODAY);
    EXPECT_NO_THROW((void)helper->implied_quote());
}

TEST(FraRateHelper, ExplicitWindowNeverMoves) {
    Market market(TODAY);
    const Date start(17, Month::April, 2024);
    const Date end(17, Month::July, 2024);
    const auto helper = FraRateHelper::try_from_dates(handle_of(SimpleQuote::make(0.03)), start, end,
                                                      market.euribor3m, false, Pillar::MaturityDate);
    EXPECT_EQ(helper->earliest_date(), start);
    EXPECT_EQ(helper->maturity_date(), end);
    EXPECT_EQ(helper->pillar_date(), end);
    // A window counted from spot would move with this change; explicit dates must not.
    market.settings->set_evaluation_date(Date(1, Month::February, 2024));
    EXPECT_EQ(helper->earliest_date(), start);
    EXPECT_EQ(helper->maturity_date(), end);
}

TEST(FraRateHelper, MissingEvaluationDateFailsConstruction) {
    // Fresh settings with no evaluation date set, so spot cannot be worked out.
    const auto settings = Settings::make();
    const auto index = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    EXPECT_CORE_ERROR((void)FraRateHelper::try_new(handle_of(SimpleQuote::make(0.03)), Period(3, TimeUnit::Months),
                                                   index),
                      "no evaluation date set: a rate helper needs a reference date");
    // the explicit window needs no evaluation date
    EXPECT_NO_THROW((void)FraRateHelper::try_from_dates(handle_of(SimpleQuote::make(0.03)),
                                                        Date(17, Month::April, 2024), Date(17, Month::July, 2024),
                                                        index));
}

TEST(FraRateHelper, DescribesItselfByItsMonthsOrItsDates) {
    Market market(TODAY);
    const auto quote = [] { return handle_of(SimpleQuote::make(0.03)); };
    // The first number is the months to the start and the second adds the index tenor: 21 + 3 =
    // 24.
    EXPECT_EQ(FraRateHelper::try_new(quote(), Period(21, TimeUnit::Months), market.euribor3m)->description(),
              "21x24 FRA");
    // A year is written as 12 months, and the six-month index takes the end to 18.
    EXPECT_EQ(FraRateHelper::try_new(quote(), Period(1, TimeUnit::Years), market.euribor6m)->description(),
              "12x18 FRA");
    // Weeks have no whole number of months, so the description names the index and the start
    // period instead.
    const auto one_week = Euribor::make(Period(1, TimeUnit::Weeks), Handle<YieldTermStructure>(), market.settings);
    EXPECT_EQ(FraRateHelper::try_new(quote(), Period(2, TimeUnit::Weeks), one_week)->description(),
              "FRA on the 1W index starting 2W after spot");
    EXPECT_EQ(FraRateHelper::try_from_dates(quote(), Date(17, Month::April, 2024), Date(17, Month::July, 2024),
                                            market.euribor3m)
                  ->description(),
              "FRA from 2024-04-17 to 2024-07-17");
}

}  // namespace orvane::fra_rate_helper_test
