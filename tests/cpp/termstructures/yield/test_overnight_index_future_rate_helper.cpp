/*
 * Checks the helpers that bootstrap a curve from overnight-index futures prices. The SOFR factory
 * turns a contract month, year and frequency into a reference period and an averaging method,
 * while the general one takes the dates directly. Either way the helper is given a curve and
 * implies a futures price, which the tests compare with a separately built future. The last part
 * places the evaluation date inside the period, where published fixings replace forecasts and have
 * to reach the curve.
 */
#include "core/termstructures/yield/overnight_index_future_rate_helper.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/overnight_index_future.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::overnight_index_future_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using termstructure_testing::Watch;

// Lies before the reference periods used with it, so those contracts are forecast entirely and
// need no past fixings.
const Date TODAY(15, Month::January, 2024);

// Returns new settings on each call, so moving the evaluation date in one test cannot affect
// another.
std::shared_ptr<Settings> settings_on(Date today) {
    auto settings = Settings::make();
    settings->set_evaluation_date(today);
    return settings;
}

// Passes an empty convexity handle, so the price alone drives the helper. Prices are quoted as 100
// minus the rate in percent: the default 95 stands for 5%.
std::shared_ptr<OvernightIndexFutureRateHelper> sofr(const std::shared_ptr<Settings>& settings, std::uint32_t month,
                                                     std::int32_t year, Frequency frequency, Real price = 95.0,
                                                     Pillar pillar = Pillar::LastRelevantDate, Date custom = Date()) {
    return SofrFutureRateHelper::make(handle_of(SimpleQuote::make(price)), month, year, frequency, Handle<Quote>(),
                                      settings, pillar, custom);
}

TEST(SofrFutureRateHelper, ReferencePeriodsByFrequency) {
    const auto settings = settings_on(TODAY);
    const auto quarterly = sofr(settings, 3, 2024, Frequency::Quarterly);
    // Quarterly contracts run from the third Wednesday of the contract month to the third
    // Wednesday three months on: 20 March to 19 June 2024.
    EXPECT_EQ(quarterly->earliest_date(), Date(20, Month::March, 2024));
    EXPECT_EQ(quarterly->maturity_date(), Date(19, Month::June, 2024));
    EXPECT_EQ(quarterly->future()->averaging_method(), RateAveraging::Compound);
    // Futures have no payment lag, so the latest, latest relevant and pillar dates all fall on the
    // end of the period.
    for (const Date d : {quarterly->latest_date(), quarterly->latest_relevant_date(), quarterly->pillar_date()})
        EXPECT_EQ(d, Date(19, Month::June, 2024));

    const auto monthly = sofr(settings, 12, 2024, Frequency::Monthly);
    // Monthly contracts run from the first of the month to the first of the next. December is
    // chosen because the end has to carry into the following year.
    EXPECT_EQ(monthly->earliest_date(), Date(1, Month::December, 2024));
    EXPECT_EQ(monthly->maturity_date(), Date(1, Month::January, 2025));
    EXPECT_EQ(monthly->future()->averaging_method(), RateAveraging::Simple);
    // MaturityDate gives the same pillar as LastRelevantDate
    EXPECT_EQ(sofr(settings, 12, 2024, Frequency::Monthly, 95.0, Pillar::MaturityDate)->pillar_date(),
              Date(1, Month::January, 2025));
}

TEST(SofrFutureRateHelper, RefusedInputs) {
    const auto settings = settings_on(TODAY);
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 2024, Frequency::Semiannual),
                      "only monthly and quarterly SOFR futures accepted");
    // 0 and 13 are the nearest values outside the range, so an off-by-one in either bound shows
    // up.
    EXPECT_CORE_ERROR((void)sofr(settings, 0, 2024, Frequency::Monthly),
                      "month 0 outside January-December range [1,12]");
    EXPECT_CORE_ERROR((void)sofr(settings, 13, 2024, Frequency::Monthly),
                      "month 13 outside January-December range [1,12]");
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 1900, Frequency::Quarterly),
                      "year 1900 out of bound. It must be in [1901,2199]");
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 2200, Frequency::Quarterly),
                      "year 2200 out of bound. It must be in [1901,2199]");
    // Month and year pass their own checks here, but the period would end on 1 January 2200, one
    // day past the last supported year.
    EXPECT_CORE_ERROR((void)sofr(settings, 12, 2199, Frequency::Monthly), "helper dates exceed supported range");
    // Same for the quarterly rule: three months on from November 2199 is February 2200.
    EXPECT_CORE_ERROR((void)sofr(settings, 11, 2199, Frequency::Quarterly), "helper dates exceed supported range");
    // An empty price handle is rejected at once and not at the first pricing.
    EXPECT_CORE_ERROR((void)SofrFutureRateHelper::make(Handle<Quote>(), 3, 2024, Frequency::Quarterly,
                                                       Handle<Quote>(), settings),
                      "futures price handle is empty");
}

TEST(OvernightIndexFutureRateHelper, CustomPillarBounds) {
    const auto settings = settings_on(TODAY);
    const Date start(20, Month::March, 2024);
    const Date end(19, Month::June, 2024);
    // Both ends of the reference period are themselves allowed as pillars; one day beyond either
    // end is refused below.
    EXPECT_EQ(sofr(settings, 3, 2024, Frequency::Quarterly, 95.0, Pillar::CustomDate, start)->pillar_date(), start);
    EXPECT_EQ(sofr(settings, 3, 2024, Frequency::Quarterly, 95.0, Pillar::CustomDate, end)->pillar_date(), end);
    // A null date gets its own message, so a forgotten argument is not reported as a date before
    // the period.
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 2024, Frequency::Quarterly, 95.0, Pillar::CustomDate, Date()),
                      "custom pillar date must be provided");
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 2024, Frequency::Quarterly, 95.0, Pillar::CustomDate, start - 1),
                      "custom pillar date before start of reference period");
    EXPECT_CORE_ERROR((void)sofr(settings, 3, 2024, Frequency::Quarterly, 95.0, Pillar::CustomDate, end + 1),
                      "custom pillar date after end of reference period");
}

TEST(OvernightIndexFutureRateHelper, ImpliedPriceIsTheFuturesPrice) {
    const auto settings = settings_on(TODAY);
    const auto convexity = SimpleQuote::make(0.0005);
    const auto sofr_index = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), settings));
    // Uses the general factory with explicit dates, and gives the index no curve: the helper must
    // supply the one set on it afterwards.
    const auto helper = OvernightIndexFutureRateHelper::make(
        handle_of(SimpleQuote::make(95.0)), Date(20, Month::March, 2024), Date(19, Month::June, 2024), sofr_index,
        handle_of(convexity), RateAveraging::Compound);
    const auto curve = flat_curve(TODAY, 0.05);
    helper->set_term_structure(curve);
    // The reference future forecasts from a clone of the index tied to the same curve, so both
    // prices share all inputs but not the helper's wiring.
    const auto priced = OvernightIndexFuture::make(sofr_index->clone_with(Handle<YieldTermStructure>(curve)),
                                                   Date(20, Month::March, 2024), Date(19, Month::June, 2024),
                                                   handle_of(convexity), RateAveraging::Compound);
    EXPECT_NEAR(helper->implied_quote(), priced->npv(), 1e-12);
    EXPECT_EQ(helper->convexity_adjustment(), 0.0005);
    // Registered after the pricing above, so the single count comes from the convexity quote
    // alone.
    Watch heard(helper->observable());
    convexity->set_value(0.001);
    EXPECT_EQ(heard.count(), 1);
}

// Inside the period, past fixings replace forecasts: a new fixing reaches the
// curve built on the helper and changes its nodes.
TEST(OvernightIndexFutureRateHelper, FixingInsideThePeriodNotifiesTheCurve) {
    // Eight days into the 20 March to 19 June period, which makes the contract part fixed and part
    // forecast.
    const Date today(28, Month::March, 2024);
    const auto settings = settings_on(today);
    std::vector<std::shared_ptr<RateHelper>> helpers{sofr(settings, 3, 2024, Frequency::Quarterly, 94.8)};
    // Can be built before any fixing exists because it solves at the first query. The past fixings
    // must be in place by then.
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(today, helpers,
                                                                      Actual365Fixed::make());
    // A separate index object from the one inside the helper. Fixings added here still have to
    // reach the helper through the shared settings.
    const auto sofr_index = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), settings));
    std::vector<std::pair<Date, Real>> fixings;
    // Stops short of today, whose rate is still forecast. Weekends are skipped, which leaves six
    // fixings: 20, 21, 22, 25, 26 and 27 March.
    for (Date d(20, Month::March, 2024); d < today; d = d + 1)
        if (sofr_index->valid_fixing_date(d)) fixings.emplace_back(d, 0.053);
    sofr_index->add_fixings(fixings);
    // The first query, and so the first solve, with today's rate taken from the curve.
    const Real before = curve->discount_date(Date(19, Month::June, 2024));
    EXPECT_NEAR(helpers[0]->implied_quote(), 94.8, 1e-10);

    Watch heard(curve->observable());
    // today's fixing is published
    std::vector<std::pair<Date, Real>> more{{today, 0.06}};
    sofr_index->add_fixings(more);
    EXPECT_GE(heard.count(), 1);
    const Real after = curve->discount_date(Date(19, Month::June, 2024));
    EXPECT_NEAR(helpers[0]->implied_quote(), 94.8, 1e-10);
    // A price of 94.8 means an average near 5.2%. With today fixed at 6% the remaining days have
    // to accrue less to keep that price, so the discount factor moves.
    EXPECT_NE(before, after);
}

TEST(OvernightIndexFutureRateHelper, DescribesItselfByItsReferencePeriod) {
    // The text gives the dates of the period and not the contract month that was passed in.
    EXPECT_EQ(sofr(settings_on(TODAY), 3, 2024, Frequency::Quarterly)->description(),
              "overnight-index future from 2024-03-20 to 2024-06-19");
}

}  // namespace orvane::overnight_index_future_rate_helper_test
