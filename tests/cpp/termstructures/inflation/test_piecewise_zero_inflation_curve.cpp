/*
 * Checks a zero-coupon inflation curve that is solved from swap helpers on the first query and
 * stays solved until a quote, evaluation date, fixing or seasonality changes. The base date is
 * either given to make or, with with_last_fixing_date, taken from the index's latest fixing at
 * each bootstrap, which moves errors from construction to the queries. Small helper and
 * seasonality doubles count pricings, refuse a curve, double its rates or avoid Settings
 * altogether. A test's market owns the quotes, fixings and evaluation date its curve listens to,
 * so changing the market between queries drives the invalidation being checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/indexes/cpi.hpp"
#include "core/termstructures/inflation/piecewise_zero_inflation_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/inflation/inflation_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_test {
namespace zero_curve {
namespace {

using Curve = PiecewiseZeroInflationCurve<Linear>;
const Date BASE(1, Month::March, 2024);

// Forwards to a real helper and counts the prices asked of it.
class CountingHelper final : public ZeroInflationHelper {
public:
    // Shares ownership of the wrapped helper, so the strip it came from may go out of scope while
    // the curve still uses it.
    explicit CountingHelper(std::shared_ptr<ZeroInflationHelper> inner) : inner_(std::move(inner)) {}
    // Dates, quote and settings are all read through the wrapped helper's base, so the curve
    // cannot tell the wrapper from the real helper.
    [[nodiscard]] const BootstrapHelperBase<ZeroInflationTermStructure>& base() const override {
        return inner_->base();
    }
    [[nodiscard]] Real implied_quote() const override {
        // Mutable because pricing is a const operation; the count is the evidence of when the
        // curve does its solving.
        ++prices;
        return inner_->implied_quote();
    }
    // Must be forwarded: the inner helper does the pricing, so it is the one that needs the curve
    // being solved.
    void set_term_structure(const std::shared_ptr<ZeroInflationTermStructure>& curve) const override {
        inner_->set_term_structure(curve);
    }
    mutable int prices = 0;

private:
    std::shared_ptr<ZeroInflationHelper> inner_;
};

// Accepts nothing.
struct RejectingSeasonality final : Seasonality {
    Real correct_zero_rate(Date, Real rate, const InflationTermStructure&) const override { return rate; }
    Real correct_yoy_rate(Date, Real rate, const InflationTermStructure&) const override { return rate; }
    bool is_consistent(const InflationTermStructure&) const override { return false; }
};

// Doubles every date-taking rate.
struct DoublingSeasonality final : Seasonality {
    // A rate of 0.01 comes out as 0.02. Consistency is not overridden here, so the base class
    // decides it.
    Real correct_zero_rate(Date, Real rate, const InflationTermStructure&) const override { return 2.0 * rate; }
    Real correct_yoy_rate(Date, Real rate, const InflationTermStructure&) const override { return 2.0 * rate; }
};

std::shared_ptr<Curve> curve_on(std::vector<std::shared_ptr<ZeroInflationHelper>> helpers) {
    return Curve::make(TODAY, BASE, Frequency::Monthly, Actual365Fixed::make(), std::move(helpers));
}

TEST(PiecewiseZeroInflationCurve, RefusesAnEmptyHelperList) {
    EXPECT_CORE_ERROR((void)Curve::make(TODAY, BASE, Frequency::Monthly, Actual365Fixed::make(), {}),
                      "no bootstrap helpers given");
    InflationMarket market;
    // The market exists only to supply an index; the empty list is refused here too, although this
    // form postpones its base date.
    EXPECT_CORE_ERROR((void)Curve::with_last_fixing_date(TODAY, *market.rpi, Frequency::Monthly,
                                                         Actual365Fixed::make(), {}),
                      "no bootstrap helpers given");
}

TEST(PiecewiseZeroInflationCurve, BootstrapsOnceOnFirstQueryAndRepricesEveryHelper) {
    InflationMarket market;
    std::vector<std::shared_ptr<CountingHelper>> counting;
    std::vector<std::shared_ptr<ZeroInflationHelper>> helpers;
    for (const auto& h : market.zc_strip(10)) {
        counting.push_back(std::make_shared<CountingHelper>(h));
        helpers.push_back(counting.back());
    }
    const auto curve = curve_on(helpers);
    // Construction prices nothing, so the counts are still zero before the first query.
    for (const auto& h : counting) EXPECT_EQ(h->prices, 0);

    const std::vector<Date> dates = curve->dates();
    ASSERT_EQ(dates.size(), 11u);
    EXPECT_EQ(dates[0], BASE);
    // pillars: the first day of the lagged period of each maturity
    EXPECT_EQ(dates[1], Date(1, Month::March, 2025));
    EXPECT_EQ(dates[10], Date(1, Month::March, 2034));
    const std::vector<Real> times = curve->times();
    EXPECT_LT(times[0], 0.0);
    const std::vector<Real> data = curve->data();
    // No helper quotes the base date, so node zero copies the first solved rate, unlike a curve
    // that is given a base rate.
    EXPECT_EQ(data[0], data[1]);
    for (std::size_t k = 0; k < counting.size(); ++k) {
        EXPECT_GT(counting[k]->prices, 0);
        EXPECT_NEAR(helpers[k]->quote_error(), 0.0, 1e-12) << "helper " << k;
    }
    // Both the swap's T and the index's forecast span whole years here, so
    // each node is the quote itself.
    EXPECT_NEAR(data[1], 0.02, 1e-12);
    // The ten-year helper is quoted at 0.0245, and its node must return that figure.
    EXPECT_NEAR(data[10], 0.0245, 1e-12);

    // The dates and data queries above have already solved the curve, so a snapshot taken here
    // must survive further queries unchanged.
    std::vector<int> before;
    for (const auto& h : counting) before.push_back(h->prices);
    (void)curve->nodes();
    (void)curve->zero_rate_date(Date(1, Month::March, 2026));
    // Equal counts show that nodes and zero_rate_date read the stored result and do not price any
    // helper again.
    for (std::size_t k = 0; k < counting.size(); ++k) EXPECT_EQ(counting[k]->prices, before[k]);
    EXPECT_EQ(curve->nodes().size(), 11u);
    EXPECT_EQ(curve->max_date(), Date(1, Month::March, 2034));
}

TEST(PiecewiseZeroInflationCurve, ForecastsTheIndexThroughALinkedCopy) {
    InflationMarket market;
    const auto curve = curve_on(market.zc_strip(5));
    const auto linked = market.rpi->clone_linked_to(Handle<ZeroInflationTermStructure>(curve));
    // Two years after the base date at the 2-year node's rate.
    const Date d(1, Month::March, 2026);
    // From 1 March 2024 to 1 March 2026 there are 730 days, exactly 2.0 years under Actual/365,
    // hence the exponent.
    EXPECT_NEAR(linked->fixing(d), rpi_level(BASE) * std::pow(1.0 + curve->data()[2], 2.0), 1e-9);
    // The caller's index never forecasts.
    EXPECT_CORE_ERROR((void)market.rpi->fixing(d), "empty Handle cannot be dereferenced");
}

TEST(PiecewiseZeroInflationCurve, ContinuesTheLastSegmentPastTheLastNode) {
    InflationMarket market;
    const auto curve = curve_on(market.zc_strip(3));
    const std::vector<Real> t = curve->times();
    const std::vector<Real> v = curve->data();
    // Nodes 2 and 3 bound the last segment of a three-helper curve, since node zero is the base
    // date.
    const Real slope = (v[3] - v[2]) / (t[3] - t[2]);
    // The flag allows extrapolation: one year past the end adds one slope to the last node. The
    // same call without the flag is refused.
    EXPECT_NEAR(curve->zero_rate(t[3] + 1.0, true), v[3] + 1.0 * slope, 1e-15);
    EXPECT_CORE_ERROR((void)curve->zero_rate(t[3] + 1.0), "time (" + to_display(t[3] + 1.0) +
                                                               ") is past max curve time (" + to_display(t[3]) + ")");
}

TEST(PiecewiseZeroInflationCurve, QuoteChangesInvalidateOnlyACalculatedCurve) {
    InflationMarket market;
    const auto curve = curve_on(market.zc_strip(3));
    auto counter = make_shared_cell<Counter>();
    curve->observable().register_observer(counter);

    // Not calculated yet: nobody is told.
    market.quotes[0]->set_value(0.021);
    // An evaluation-date move is held back in the same way as a quote change while there is no
    // calculated result to invalidate.
    market.settings->set_evaluation_date(TODAY + 1);
    EXPECT_EQ(counter->borrow()->count, 0);

    (void)curve->data();
    market.quotes[0]->set_value(0.022);
    EXPECT_EQ(counter->borrow()->count, 1);
    // The evaluation date now stands at TODAY + 1, so the spans are no longer whole years and the
    // node only comes close to the quote.
    EXPECT_NEAR(curve->data()[1], 0.022, 2e-4);

    // An evaluation-date move re-dates the helpers' swaps.
    market.settings->set_evaluation_date(TODAY + 2);
    // A lower bound, because one date move may notify more than once; the exact count is read
    // afterwards for the next comparison.
    EXPECT_GE(counter->borrow()->count, 2);
    const int seen = counter->borrow()->count;
    (void)curve->data();

    // A seasonality change notifies as well. The index forecasts from the
    // corrected rates, so the nodes halve to reprice the same quotes.
    const Date d(1, Month::March, 2026);
    const Real plain = curve->zero_rate_date(d);
    const Real node = curve->data()[2];
    curve->set_seasonality(std::make_shared<DoublingSeasonality>());
    EXPECT_EQ(counter->borrow()->count, seen + 1);
    // With the quotes unchanged, a node of 0.02 would have to become 0.01, which the seasonality
    // doubles back to 0.02.
    EXPECT_NEAR(curve->data()[2], node / 2.0, 1e-12);
    // The date-taking rate includes the correction, so halving the node and doubling the rate
    // cancel out.
    EXPECT_NEAR(curve->zero_rate_date(d), plain, 1e-12);
}

TEST(PiecewiseZeroInflationCurve, AFailedBootstrapIsRetried) {
    InflationMarket market;
    auto helpers = market.zc_strip(2);
    auto bad = SimpleQuote::make();
    // Built by hand because its quote is still empty; the first two helpers are usable, so the
    // failure comes from this one.
    helpers.push_back(ZeroCouponInflationSwapHelper::make(
        quote_handle(bad), THREE_MONTHS, TODAY + Period(3, TimeUnit::Years), NullCalendar::make(),
        BusinessDayConvention::Following, Actual365Fixed::make(), *market.rpi, CpiInterpolationType::Flat,
        Pillar::MaturityDate, Date(), market.settings));
    // No error until a query needs the nodes.
    const auto curve = curve_on(helpers);
    EXPECT_THROW(curve->calculate(), CoreError);
    // A second query fails again and does not hand out nodes left from the first attempt.
    EXPECT_THROW((void)curve->dates(), CoreError);
    bad->set_value(0.025);
    EXPECT_NO_THROW(curve->calculate());
    EXPECT_NEAR(helpers[2]->quote_error(), 0.0, 1e-12);
}

// With a fixed base date the consistency check runs inside make, before any query.
TEST(PiecewiseZeroInflationCurve, ARejectedSeasonalityFailsConstruction) {
    InflationMarket market;
    EXPECT_CORE_ERROR((void)Curve::make(TODAY, BASE, Frequency::Monthly, Actual365Fixed::make(), market.zc_strip(2),
                                        std::make_shared<RejectingSeasonality>()),
                      "Seasonality inconsistent with inflation term structure");
}

TEST(PiecewiseZeroInflationCurve, LazyBaseDateFollowsTheLatestFixing) {
    // The second argument leaves the index without stored fixings, so there is no date to start
    // the curve from.
    InflationMarket market(Period(1, TimeUnit::Months), false);
    const auto curve = Curve::with_last_fixing_date(TODAY, *market.rpi, Frequency::Monthly, Actual365Fixed::make(),
                                                    market.zc_strip(3));
    auto counter = make_shared_cell<Counter>();
    curve->observable().register_observer(counter);
    // Before a successful bootstrap base_date returns a null date without throwing, while
    // try_base_date reports why there is none.
    EXPECT_EQ(curve->base_date(), Date());
    EXPECT_CORE_ERROR(curve->calculate(), "no fixings stored for UK RPI");
    EXPECT_CORE_ERROR((void)curve->try_base_date(), "no fixings stored for UK RPI");
    EXPECT_CORE_ERROR((void)curve->zero_rate_date(Date(1, Month::March, 2026)), "no fixings stored for UK RPI");
    // With no nodes to read, the maximum date falls back to the reference date and does not raise
    // the error.
    EXPECT_EQ(curve->max_date(), TODAY);

    // The failed curve hears the new fixings.
    market.add_fixings(Date(1, Month::April, 2024));
    // At least one notification, since adding fixings may report more than one change.
    EXPECT_GE(counter->borrow()->count, 1);
    const std::vector<Date> dates = curve->dates();
    EXPECT_EQ(dates[0], Date(1, Month::April, 2024));
    EXPECT_EQ(curve->base_date(), Date(1, Month::April, 2024));
    EXPECT_EQ(curve->data()[0], curve->data()[1]);

    // A later figure moves the base date on the next query.
    market.add_fixings(Date(1, Month::May, 2024));
    // The index's latest fixing is read again at each bootstrap, so node zero moves from April to
    // May without building a new curve.
    EXPECT_EQ(curve->dates()[0], Date(1, Month::May, 2024));
    for (const auto& h : curve->helpers()) EXPECT_NEAR(h->quote_error(), 0.0, 1e-12);
}

TEST(PiecewiseZeroInflationCurve, LazyBaseDateChecksTheSeasonalityAtEveryBootstrap) {
    InflationMarket market;
    const auto curve =
        Curve::with_last_fixing_date(TODAY, *market.rpi, Frequency::Monthly, Actual365Fixed::make(),
                                     market.zc_strip(2), std::make_shared<RejectingSeasonality>());
    // Construction succeeded although the seasonality refuses; the second round shows that the
    // error is raised again and not cleared by the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_CORE_ERROR(curve->calculate(), "Seasonality inconsistent with inflation term structure");
        EXPECT_CORE_ERROR((void)curve->dates(), "Seasonality inconsistent with inflation term structure");
    }
}

// A helper with fixed dates and nothing read from a Settings object.
class FixedDateHelper final : public ZeroInflationHelper {
public:
    explicit FixedDateHelper(Date pillar) : base_(Handle<Quote>(SimpleQuote::make(0.02))) {
        // The pillar is set once and does not follow any evaluation date.
        base_.set_latest_date(pillar);
    }
    [[nodiscard]] const BootstrapHelperBase<ZeroInflationTermStructure>& base() const override { return base_; }
    [[nodiscard]] Real implied_quote() const override {
        // The implied quote is the curve's own rate at the pillar, so the node solves to 0.02.
        // Extrapolation is allowed because the pillar may lie beyond the range reached so far.
        return base_.term_structure()->zero_rate_date(base_.latest_date(), true);
    }

private:
    BootstrapHelperBase<ZeroInflationTermStructure> base_;
};

TEST(PiecewiseZeroInflationCurve, LazyBaseDateRefusesHelpersOnAnotherSettings) {
    // B is a twin of A: the same evaluation date and fixings, another object.
    InflationMarket a;
    InflationMarket b;
    std::vector<std::shared_ptr<ZeroInflationHelper>> mixed = a.zc_strip(2);
    mixed.push_back(b.zc_helper(3, 0.021));
    // Covers one foreign helper at the end of a matching strip and a strip that is foreign
    // throughout, so checking just the first helper would not pass.
    for (const auto& helpers : {mixed, b.zc_strip(2)}) {
        EXPECT_CORE_ERROR((void)Curve::with_last_fixing_date(TODAY, *a.rpi, Frequency::Monthly,
                                                             Actual365Fixed::make(), helpers),
                          "curve and helpers must share settings");
    }
    // asked through a helper that forwards its base; one that reads no Settings is not asked
    std::vector<std::shared_ptr<ZeroInflationHelper>> wrapped{std::make_shared<CountingHelper>(b.zc_helper(1, 0.02))};
    EXPECT_CORE_ERROR((void)Curve::with_last_fixing_date(TODAY, *a.rpi, Frequency::Monthly, Actual365Fixed::make(),
                                                         wrapped),
                      "curve and helpers must share settings");
    std::vector<std::shared_ptr<ZeroInflationHelper>> fixed = a.zc_strip(2);
    fixed.push_back(std::make_shared<FixedDateHelper>(Date(1, Month::March, 2028)));
    EXPECT_EQ(fixed.back()->pricing_settings(), nullptr);
    const auto curve =
        Curve::with_last_fixing_date(TODAY, *a.rpi, Frequency::Monthly, Actual365Fixed::make(), fixed);
    // Base date, two swap pillars and the fixed pillar of 2028 make four nodes; asking for them
    // also runs the bootstrap across both kinds of helper.
    EXPECT_EQ(curve->dates().size(), 4u);
}

}  // namespace
}  // namespace zero_curve
}  // namespace inflation_test
}  // namespace orvane
