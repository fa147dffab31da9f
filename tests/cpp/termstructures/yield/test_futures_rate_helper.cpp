/*
 * Checks how futures helpers settle their start and end dates, turn a forward rate into a price
 * and pass on changes of their convexity quote. The helpers come from three factories: one counts
 * a length in months, one takes or derives an end date, and one reads tenor and day counter from
 * an index. The date tests link no curve, since the dates are known once the helper is built. The
 * pricing test has to link a curve before it asks for an implied quote, and the notification
 * checks attach their watch before they touch the quote.
 */
#include "core/termstructures/yield/futures_rate_helper.hpp"

#include <gtest/gtest.h>

#include "core/time/calendars/target.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::futures_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;
using termstructure_testing::Watch;

// A futures price is 100 minus the rate in percent, so the default of 96.0 stands for a rate of
// 4%.
Handle<Quote> price(Real value = 96.0) { return handle_of(SimpleQuote::make(value)); }

TEST(FuturesRateHelper, StartDatesFollowTheFuturesConvention) {
    const DayCounter dc = Actual360::make();
    const Calendar target = Target::make();
    const auto bdc = BusinessDayConvention::ModifiedFollowing;
    // 13 March 2024 is the second Wednesday of its month, while an IMM date is the third, here the
    // 20th.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::make(price(), Date(13, Month::March, 2024), 3, target, bdc, false, dc,
                                                    Handle<Quote>(), FuturesType::Imm),
                      "2024-03-13 is not a valid IMM date");
    const auto imm = FuturesRateHelper::make(price(), Date(20, Month::March, 2024), 3, target, bdc, false, dc,
                                             Handle<Quote>(), FuturesType::Imm);
    EXPECT_EQ(imm->earliest_date(), Date(20, Month::March, 2024));
    // The end is the start plus three calendar months, not the IMM date of June, which would be
    // the 19th.
    EXPECT_EQ(imm->maturity_date(), Date(20, Month::June, 2024));
    // 20 March to 20 June is 31 + 30 + 31 = 92 days.
    EXPECT_DOUBLE_EQ(imm->year_fraction(), 92.0 / 360.0);

    // ASX: the second Friday
    EXPECT_CORE_ERROR((void)FuturesRateHelper::from_end_date(price(), Date(15, Month::March, 2024), std::nullopt, dc,
                                                             Handle<Quote>(), FuturesType::Asx),
                      "2024-03-15 is not a valid ASX date");
    // 8 March is the second Friday. With no end given, the helper ends on the second Friday three
    // months on, 14 June.
    const auto asx = FuturesRateHelper::from_end_date(price(), Date(8, Month::March, 2024), std::nullopt, dc,
                                                      Handle<Quote>(), FuturesType::Asx);
    EXPECT_EQ(asx->maturity_date(), Date(14, Month::June, 2024));
    // Custom accepts any start
    EXPECT_NO_THROW((void)FuturesRateHelper::make(price(), Date(13, Month::March, 2024), 3, target, bdc, false, dc,
                                                  Handle<Quote>(), FuturesType::Custom));
}

TEST(FuturesRateHelper, EndDateRules) {
    const DayCounter dc = Actual360::make();
    const Date start(20, Month::March, 2024);
    const auto third = FuturesRateHelper::from_end_date(price(), start, std::nullopt, dc, Handle<Quote>(),
                                                        FuturesType::Imm);
    // The derived end is the third Wednesday of June, a day before the 20 June that counting three
    // months gives.
    EXPECT_EQ(third->maturity_date(), Date(19, Month::June, 2024));
    for (const Date d : {third->latest_date(), third->latest_relevant_date(), third->pillar_date()})
        EXPECT_EQ(d, Date(19, Month::June, 2024));
    // An end equal to the start is refused as well, since the accrual period would be empty.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::from_end_date(price(), start, start, dc, Handle<Quote>(),
                                                             FuturesType::Imm),
                      "end date (2024-03-20) must be greater than start date (2024-03-20)");
    // Custom follows no date cycle from which an end could be derived.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::from_end_date(price(), start, std::nullopt, dc, Handle<Quote>(),
                                                             FuturesType::Custom),
                      "a Custom futures helper requires an explicit end date");
    // Custom takes the end as given
    const auto custom = FuturesRateHelper::from_end_date(price(), start, Date(1, Month::May, 2024), dc,
                                                         Handle<Quote>(), FuturesType::Custom);
    EXPECT_EQ(custom->maturity_date(), Date(1, Month::May, 2024));
}

TEST(FuturesRateHelper, FromIndexUsesTheIndexTenorAndDayCounter) {
    Market market(Date(15, Month::January, 2024));
    const auto helper = FuturesRateHelper::from_index(price(), Date(20, Month::March, 2024), market.euribor3m,
                                                      Handle<Quote>(), FuturesType::Imm);
    // The end comes from the three-month tenor of the index, so it is 20 June and not the IMM date
    // of 19 June.
    EXPECT_EQ(helper->maturity_date(), Date(20, Month::June, 2024));
    EXPECT_DOUBLE_EQ(helper->year_fraction(), 92.0 / 360.0);
}

TEST(FuturesRateHelper, ImpliedPriceOffAFlatSimpleForward) {
    const Date start(20, Month::March, 2024);
    const auto convexity = SimpleQuote::make(0.001);
    const auto plain = FuturesRateHelper::from_end_date(price(), start, std::nullopt, Actual360::make(),
                                                        Handle<Quote>(), FuturesType::Imm);
    const auto adjusted = FuturesRateHelper::from_end_date(price(), start, std::nullopt, Actual360::make(),
                                                           handle_of(convexity), FuturesType::Imm);
    // simple compounding from the start: P(start)/P(end) = 1 + 4% tau
    const auto curve = flat_curve(start, 0.04, Compounding::Simple, Actual360::make());
    plain->set_term_structure(curve);
    adjusted->set_term_structure(curve);
    // The curve starts on the futures start, so the simple forward over the 91 days is
    // (P(start)/P(end) - 1) / tau = 4%, and the price is 100 * (1 - 0.04) = 96.
    EXPECT_NEAR(plain->implied_quote(), 96.0, 1e-12);
    // The convexity adjustment adds to the forward rate and so lowers the price: 100 * (1 - 0.04 -
    // 0.001) = 95.9.
    EXPECT_NEAR(adjusted->implied_quote(), 95.9, 1e-12);
    // An empty convexity handle counts as zero.
    EXPECT_EQ(plain->convexity_adjustment(), 0.0);
    EXPECT_EQ(adjusted->convexity_adjustment(), 0.001);

    // the helper hears its convexity quote
    Watch heard(adjusted->observable());
    convexity->set_value(0.002);
    EXPECT_EQ(heard.count(), 1);
    // The new quote is read without linking the curve again: 100 * (1 - 0.04 - 0.002) = 95.8.
    EXPECT_NEAR(adjusted->implied_quote(), 95.8, 1e-12);
}

TEST(FuturesRateHelper, ConvexityHandleLinkedLaterIsRead) {
    // The handle is still empty when the helper is built, so the helper has to keep the handle
    // itself and not a quote read from it.
    RelinkableHandle<Quote> convexity;
    const auto helper = FuturesRateHelper::from_end_date(price(), Date(20, Month::March, 2024), std::nullopt,
                                                         Actual360::make(), convexity, FuturesType::Imm);
    EXPECT_EQ(helper->convexity_adjustment(), 0.0);
    Watch heard(helper->observable());
    const auto quote = SimpleQuote::make(0.0005);
    convexity.link_to(quote);
    // Linking a quote is a change of its own and notifies once.
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(helper->convexity_adjustment(), 0.0005);
    quote->set_value(0.0007);
    // The count is cumulative: one for the link, one for the new value that arrives through it.
    EXPECT_EQ(heard.count(), 2);
}

TEST(FuturesRateHelper, DatesLeavingTheSupportedRangeAreErrors) {
    const DayCounter dc = Actual360::make();
    // The start is a third Wednesday, so it passes the IMM check, and the error comes from the
    // derived end, which falls in 2200.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::from_end_date(price(), Date(20, Month::November, 2199), std::nullopt,
                                                             dc, Handle<Quote>(), FuturesType::Imm),
                      "helper dates exceed supported range");
    // The largest 32-bit unsigned length would become -1 if narrowed to a signed int, so it has to
    // be refused before it can turn into an end ahead of the start.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::make(price(), Date(20, Month::March, 2024), 4294967295U, Target::make(),
                                                    BusinessDayConvention::Following, false, dc, Handle<Quote>(),
                                                    FuturesType::Imm),
                      "helper dates exceed supported range");
    // 3000 months fit in an int but lead to the year 2274, so the resulting date needs its own
    // range check.
    EXPECT_CORE_ERROR((void)FuturesRateHelper::make(price(), Date(20, Month::March, 2024), 3000, Target::make(),
                                                    BusinessDayConvention::Following, false, dc, Handle<Quote>(),
                                                    FuturesType::Imm),
                      "helper dates exceed supported range");
}

TEST(FuturesRateHelper, DescribesItselfByItsDates) {
    const auto imm = FuturesRateHelper::make(price(), Date(20, Month::March, 2024), 3, Target::make(),
                                             BusinessDayConvention::ModifiedFollowing, false, Actual360::make(),
                                             Handle<Quote>(), FuturesType::Imm);
    // The text names the start and the end but not the futures type.
    EXPECT_EQ(imm->description(), "future from 2024-03-20 to 2024-06-20");
}

}  // namespace orvane::futures_rate_helper_test
