/*
 * Checks the helper that turns a quoted overnight-indexed swap rate into a bootstrap instrument.
 * The helper derives its swap's dates from the evaluation date of its settings, receives a curve
 * through set_term_structure and then answers with the swap's fair rate. The tests compare that
 * rate and the dates with independently built values, and follow notifications from quotes through
 * a discount curve to the helper and on to a curve bootstrapped on it. A sweep over several years
 * of business days covers the one-day tenor.
 */
#include "core/termstructures/yield/ois_rate_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/make_ois.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::ois_rate_helper_test {

using rate_helper_testing::flat_curve;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;
using termstructure_testing::Watch;

// A Monday, so two settlement days lead to Wednesday 17 January with no weekend in between.
const Date TODAY(15, Month::January, 2024);

// Builds a spot-starting helper on ESTR. The rate argument is ignored when a quote is passed;
// tests that move the market later pass their own quote and keep a pointer to it.
std::shared_ptr<OISRateHelper> ois(const std::shared_ptr<Settings>& settings, Period tenor, Real rate,
                                   std::uint32_t payment_lag = 0, Pillar pillar = Pillar::LastRelevantDate,
                                   Date custom = Date(),
                                   std::optional<Handle<YieldTermStructure>> discount = std::nullopt,
                                   Handle<Quote> spread = Handle<Quote>(),
                                   const std::shared_ptr<SimpleQuote>& quote = nullptr) {
    // The index is made on the same settings as the helper, which try_new insists on. Its
    // forwarding handle stays empty because the curve arrives later through set_term_structure.
    const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), settings));
    return OISRateHelper::try_new(2, tenor, handle_of(quote ? quote : SimpleQuote::make(rate)), estr,
                                  std::move(discount), payment_lag, BusinessDayConvention::Following,
                                  Frequency::Annual, Period(0, TimeUnit::Days), std::move(spread), pillar, custom,
                                  RateAveraging::Compound, settings);
}

TEST(OISRateHelper, QuotesTheFairRateOfItsSwap) {
    Market market(TODAY);
    const auto helper = ois(market.settings, Period(3, TimeUnit::Years), 0.03);
    EXPECT_EQ(helper->earliest_date(), Date(17, Month::January, 2024));
    EXPECT_EQ(helper->maturity_date(), Date(18, Month::January, 2027));  // off a Sunday
    const auto curve = flat_curve(TODAY, 0.03);
    // Has to precede implied_quote(): until then the helper's swap has no curve to forecast from.
    helper->set_term_structure(curve);
    const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(curve), market.settings));
    // No fixed rate is given, so the built swap carries its own fair rate. Agreement to 1e-14
    // requires the helper to use the same start, schedule and payment frequency.
    const auto reference = MakeOis(Period(3, TimeUnit::Years), estr, std::nullopt, Period(0, TimeUnit::Days),
                                   market.settings)
                               .with_settlement_days(2)
                               .with_payment_frequency(Frequency::Annual)
                               .build();
    EXPECT_NEAR(helper->implied_quote(), reference->fixed_rate(), 1e-14);
}

TEST(OISRateHelper, LatestDateIsTheLatestRelevantDate) {
    Market market(TODAY);
    // a payment lag pushes the last payment past the maturity
    const auto lagged = ois(market.settings, Period(1, TimeUnit::Years), 0.03, 2);
    EXPECT_EQ(lagged->maturity_date(), Date(17, Month::January, 2025));
    // The maturity is a Friday, so a lag of two business days skips the weekend and pays on
    // Tuesday 21 January.
    EXPECT_EQ(lagged->latest_relevant_date(), Date(21, Month::January, 2025));
    EXPECT_EQ(lagged->latest_date(), lagged->latest_relevant_date());
    // even with a custom pillar
    const Date custom(1, Month::January, 2025);
    const auto pinned = ois(market.settings, Period(1, TimeUnit::Years), 0.03, 2, Pillar::CustomDate, custom);
    // 1 January is a holiday, yet the custom pillar is kept as given and not rolled to a business
    // day.
    EXPECT_EQ(pinned->pillar_date(), custom);
    // The pillar decides where the node goes, while the latest date tells how far the curve must
    // reach. Pulling the pillar forward must not shorten that range, or the last payment would
    // fall outside it.
    EXPECT_EQ(pinned->latest_date(), Date(21, Month::January, 2025));
}

TEST(OISRateHelper, SpreadAndExogenousDiscountAreObserved) {
    Market market(TODAY);
    const auto spread = SimpleQuote::make(0.0);
    const auto rate = SimpleQuote::make(0.02);
    // Puts the rate quote behind a flat curve and a handle, so its change has to travel through
    // both before the helper hears it.
    const Handle<YieldTermStructure> discount(
        FlatForward::make(TODAY, handle_of(rate), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const auto helper = ois(market.settings, Period(2, TimeUnit::Years), 0.03, 0, Pillar::LastRelevantDate, Date(),
                            discount, handle_of(spread));
    Watch heard(helper->observable());
    spread->set_value(0.001);
    // Exactly one notification per change: the counts rise 1, 2 across the two quotes, so neither
    // source is missed or heard twice.
    EXPECT_EQ(heard.count(), 1);
    rate->set_value(0.025);
    EXPECT_EQ(heard.count(), 2);
}

TEST(OISRateHelper, ConstructionAndRebuildErrors) {
    const auto settings = Settings::make();
    // These settings have no evaluation date, and the swap's start is counted from it, so
    // construction itself must fail.
    EXPECT_CORE_ERROR((void)ois(settings, Period(2, TimeUnit::Years), 0.03),
                      "no evaluation date set: MakeOIS needs a reference date to derive the start date");
    Market market(TODAY);
    // A start in 2024 plus 200 years ends in 2224, past the last year that dates can represent.
    EXPECT_CORE_ERROR((void)ois(market.settings, Period(200, TimeUnit::Years), 0.03),
                      "helper dates exceed supported range");
    // Valid when built: the start is 17 January 2024, and the custom pillar on 1 February lies
    // after it.
    const auto helper = ois(market.settings, Period(2, TimeUnit::Years), 0.03, 0, Pillar::CustomDate,
                            Date(1, Month::February, 2024));
    // Moving the date to Thursday 1 February shifts the start to Monday 5 February, which leaves
    // the fixed pillar before the start.
    market.settings->set_evaluation_date(Date(1, Month::February, 2024));
    // Reading the pillar after the move does not throw. The error is held back until the helper is
    // asked for a quote.
    EXPECT_EQ(helper->pillar_date(), Date(1, Month::February, 2024));
    const auto curve = flat_curve(TODAY, 0.03);
    helper->set_term_structure(curve);
    EXPECT_CORE_ERROR((void)helper->implied_quote(),
                      "pillar date must be later than or equal to the instrument's earliest date");
}

// The repaired observation: a forwarding curve bootstrapped against an OIS
// curve follows it, holding after an OIS quote change the nodes that a fresh
// build gives.
TEST(OISRateHelper, ForwardingCurveFollowsItsOisDiscountCurve) {
    using Curve = PiecewiseYieldCurve<Discount, LogLinear>;
    Market market(TODAY);
    // Keeps the quotes reachable so that one can be moved after the curves are built.
    std::vector<std::shared_ptr<SimpleQuote>> ois_quotes;
    std::vector<std::shared_ptr<RateHelper>> ois_helpers;
    for (const auto& [years, rate] : {std::pair{1, 0.030}, {3, 0.028}, {6, 0.027}}) {
        ois_quotes.push_back(SimpleQuote::make(rate));
        // The rate and the quote start at the same number, but the helper follows the quote, so
        // later changes to it reach the curve.
        ois_helpers.push_back(ois(market.settings, Period(years, TimeUnit::Years), rate, 0, Pillar::LastRelevantDate,
                                  Date(), std::nullopt, Handle<Quote>(), ois_quotes.back()));
    }
    const auto ois_curve = Curve::make(TODAY, ois_helpers, Actual365Fixed::make());
    const Handle<YieldTermStructure> discount(ois_curve);

    // Each call makes new helpers and a new curve over the same discount handle. A second call
    // after the quote change therefore gives a cold build against the current OIS curve.
    auto forwarding_curve = [&] {
        std::vector<std::shared_ptr<RateHelper>> helpers;
        for (const auto& [years, rate] : {std::pair{2, 0.031}, {5, 0.032}})
            helpers.push_back(SwapRateHelper::try_with_details(
                handle_of(SimpleQuote::make(rate)), Period(years, TimeUnit::Years), Target::make(),
                Frequency::Annual, BusinessDayConvention::ModifiedFollowing,
                Thirty360::with_convention(Thirty360::Convention::BondBasis), market.euribor6m, Handle<Quote>(),
                Period(0, TimeUnit::Days), discount));
        return Curve::make(TODAY, helpers, Actual365Fixed::make());
    };
    const auto forwarding = forwarding_curve();
    // Forces the first solve, so the quote change has calculated nodes to invalidate and there is
    // an old result to compare with.
    const std::vector<Real> before = forwarding->data();

    Watch heard(forwarding->observable());
    // Cuts the three-year OIS quote from 2.8% to 2.0%; no input of the forwarding curve other than
    // its discounting changes.
    ois_quotes[1]->set_value(0.020);
    EXPECT_GE(heard.count(), 1);
    const std::vector<Real> after = forwarding->data();
    const std::vector<Real> fresh = forwarding_curve()->data();
    ASSERT_EQ(after.size(), fresh.size());
    for (std::size_t k = 0; k < fresh.size(); ++k) EXPECT_NEAR(after[k], fresh[k], 1e-13) << k;
    // Guards against an empty success: if the OIS move had no effect, stale nodes would also match
    // the fresh build above.
    EXPECT_GT(std::fabs(after.back() - before.back()), 1e-6);
}

TEST(OISRateHelper, DescribesItselfByItsTenorAndStart) {
    Market market(TODAY);
    EXPECT_EQ(ois(market.settings, Period(1, TimeUnit::Months), 0.03)->description(), "1M OIS");
    EXPECT_EQ(ois(market.settings, Period(10, TimeUnit::Years), 0.03)->description(), "10Y OIS");
    const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), market.settings));
    // Calls try_new directly because ois() fixes the forward start at zero days. A nonzero one
    // adds the second half of the description.
    const auto forward = OISRateHelper::try_new(
        2, Period(6, TimeUnit::Months), handle_of(SimpleQuote::make(0.03)), estr, std::nullopt, 0,
        BusinessDayConvention::Following, Frequency::Annual, Period(3, TimeUnit::Months), Handle<Quote>(),
        Pillar::LastRelevantDate, Date(), RateAveraging::Compound, market.settings);
    EXPECT_EQ(forward->description(), "6M OIS starting in 3M");
}

// A one-day OIS quoted on the last business day of a month followed by a
// holiday of the same month (Friday 30 July 2021, from spot) was refused
// with "helper dates exceed supported range": its schedule rolled the end
// back onto the start. Every business day of 2019-2024 now gives a helper
// whose maturity is the next business day after its start, for both indexes
// at every settlement lag.
TEST(OISRateHelper, OneDayHelpersBuildOnEveryBusinessDay) {
    // The plain function pointer lets both index factories run through the same loop.
    struct Family {
        const char* name;
        std::shared_ptr<IborIndex> (*make)(Handle<YieldTermStructure>, std::shared_ptr<Settings>);
    };
    const Family families[] = {{"ESTR", &Estr::make}, {"SOFR", &Sofr::make}};
    std::vector<std::string> failures;
    std::size_t built = 0;
    for (const Family& family : families) {
        for (const std::uint32_t settlement_days : {0U, 1U, 2U}) {
            const auto settings = Settings::make();
            // Made once per settlement lag and sharing the settings, so the index sees each
            // evaluation date set in the day loop below.
            const auto index = OvernightIndex::make(family.make(Handle<YieldTermStructure>(), settings));
            const Calendar calendar = index->fixing_calendar();
            for (Date day(1, Month::January, 2019); day <= Date(31, Month::December, 2024); day += 1) {
                // The index's own calendar decides which days count, so the days tested differ
                // between the two families.
                if (!calendar.is_business_day(day)) continue;
                // Must come before try_new, which derives the swap's dates from the evaluation
                // date.
                settings->set_evaluation_date(day);
                try {
                    const auto helper = OISRateHelper::try_new(
                        settlement_days, Period(1, TimeUnit::Days), handle_of(SimpleQuote::make(0.001)), index,
                        std::nullopt, 0, BusinessDayConvention::Following, Frequency::Annual,
                        Period(0, TimeUnit::Days), Handle<Quote>(), Pillar::LastRelevantDate, Date(),
                        RateAveraging::Compound, settings);
                    const Date start = helper->earliest_date();
                    // The expected maturity comes straight from the calendar and not from the
                    // swap's schedule. A start on Friday 30 July 2021 has to mature on Monday 2
                    // August.
                    if (helper->maturity_date() !=
                        calendar.advance(start, 1, TimeUnit::Days, BusinessDayConvention::Following, false))
                        failures.push_back(fmt("{} {} {}: {} to {}", family.name, settlement_days, day, start,
                                               helper->maturity_date()));
                    ++built;
                } catch (const CoreError& e) {
                    // Errors are collected and not rethrown, so one bad day does not hide the
                    // others and the message can name the index, lag and date.
                    failures.push_back(fmt("{} {} {}: {}", family.name, settlement_days, day, e.message()));
                }
            }
        }
    }
    // Two indexes, three lags and roughly 1500 business days each give a little over 9000 helpers.
    // Without this bound a loop that skipped everything would pass.
    EXPECT_GT(built, 9000U);
    // The streamed text is evaluated on failure alone, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

// The helper counts its dates from its own settings and the index forecasts from the index's. Two
// evaluation dates could disagree, so a mismatch is refused outright.
TEST(OISRateHelper, RefusesAnIndexOnAnotherSettingsBeforeAnyDate) {
    Market market(TODAY);
    const auto other = Settings::make();  // no evaluation date: the refusal comes first
    const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), other));
    EXPECT_CORE_ERROR((void)OISRateHelper::try_new(2, Period(1, TimeUnit::Years), handle_of(SimpleQuote::make(0.03)),
                                                   estr, std::nullopt, 0, BusinessDayConvention::Following,
                                                   Frequency::Annual, Period(0, TimeUnit::Days), Handle<Quote>(),
                                                   Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                                   market.settings),
                      "helper and index must share settings");
}

}  // namespace orvane::ois_rate_helper_test
