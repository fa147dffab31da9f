// The concrete rate helpers together: strips bootstrapped and repriced, and
// the allocation budget of a solver iteration.
#include "core/termstructures/yield/rate_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/termstructures/yield/fra_rate_helper.hpp"
#include "core/termstructures/yield/futures_rate_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/termstructures/yield/rate_helper_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::rate_helper_test {

using rate_helper_testing::allocation_count;
using rate_helper_testing::handle_of;
using rate_helper_testing::Market;

// Serves both as the market's date and as the date each curve is built with, so the two agree
// until a test moves the evaluation date.
const Date TODAY(15, Month::January, 2024);

struct Strip {
    Market market{TODAY};
    // Runs parallel to helpers: quotes[k] is the market value of helpers[k]. The tests pair them
    // by index and use these pointers to change a quote after the curve is built.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<RateHelper>> helpers;

    // Has to be called exactly once per helper, in the order the helpers are pushed; a second
    // quote for one helper would shift the later pairs.
    Handle<Quote> quote(Real value) {
        quotes.push_back(SimpleQuote::make(value));
        return handle_of(quotes.back());
    }

    Strip() {
        helpers.push_back(DepositRateHelper::make(quote(0.0390), market.euribor3m));
        helpers.push_back(
            FraRateHelper::try_new(quote(0.0380), Period(3, TimeUnit::Months), market.euribor3m, false));
        // This quote is a price, not a rate: 96.35 corresponds to 3.65%. The date is the third
        // Wednesday of September 2024, as an IMM future requires. The empty handle is passed
        // directly, not through quote(), so it takes no slot in quotes.
        helpers.push_back(FuturesRateHelper::from_index(quote(96.35), Date(18, Month::September, 2024),
                                                        market.euribor3m, Handle<Quote>(), FuturesType::Imm));
        // The first entry names the pair type and the braced ones convert to it. These swaps take
        // indices 3 to 6.
        for (const auto& [years, rate] : {std::pair{2, 0.0340}, {3, 0.0325}, {5, 0.0310}, {10, 0.0305}})
            helpers.push_back(SwapRateHelper::try_with_details(
                quote(rate), Period(years, TimeUnit::Years), Target::make(), Frequency::Annual,
                BusinessDayConvention::ModifiedFollowing,
                Thirty360::with_convention(Thirty360::Convention::BondBasis), market.euribor6m));
    }
};

TEST(RateHelpers, StripIsRepricedByItsCurve) {
    Strip strip;
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(TODAY, strip.helpers, Actual365Fixed::make());
    curve->calculate();
    for (std::size_t k = 0; k < strip.helpers.size(); ++k) {
        const auto& helper = *strip.helpers[k];
        // The tolerance is absolute, so the future at index 2 must match to 1e-10 in price and the
        // others to 1e-10 in rate.
        EXPECT_NEAR(helper.implied_quote(), strip.quotes[k]->value(), 1e-10) << k;
    }
    // a quote change re-bootstraps
    strip.quotes[4]->set_value(0.0335);
    // Index 4 is the three-year swap, moved from 0.0325. It is read before the curve itself is
    // asked for anything, so the helper alone must see the new bootstrap.
    EXPECT_NEAR(strip.helpers[4]->implied_quote(), 0.0335, 1e-10);
    (void)curve->discount(1.0);
    EXPECT_NEAR(strip.helpers[4]->implied_quote(), 0.0335, 1e-10);
    // so does a move of the evaluation date
    strip.market.settings->set_evaluation_date(Date(16, Month::January, 2024));
    (void)curve->discount(1.0);
    // Compares with the live quotes, so index 4 is now expected at 0.0335.
    for (std::size_t k = 0; k < strip.helpers.size(); ++k)
        EXPECT_NEAR(strip.helpers[k]->implied_quote(), strip.quotes[k]->value(), 1e-10) << k;
}

// Deposit, FRA, swap and OIS helpers on one curve (a single-curve set-up).
struct MixedStrip {
    Market market{TODAY};
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<RateHelper>> helpers;

    Handle<Quote> quote(Real value) {
        quotes.push_back(SimpleQuote::make(value));
        return handle_of(quotes.back());
    }

    MixedStrip() {
        // The index gets an empty curve handle, so it brings no forecasting curve of its own. Both
        // OIS helpers share it.
        const auto estr = OvernightIndex::make(Estr::make(Handle<YieldTermStructure>(), market.settings));
        helpers.push_back(DepositRateHelper::make(quote(0.0390), market.euribor3m));
        // The last flag is true here and false in Strip, so the two strips cover both settings.
        helpers.push_back(
            FraRateHelper::try_new(quote(0.0380), Period(3, TimeUnit::Months), market.euribor3m, true));
        helpers.push_back(OISRateHelper::try_new(2, Period(1, TimeUnit::Years), quote(0.0360), estr, std::nullopt, 0,
                                                 BusinessDayConvention::Following, Frequency::Annual,
                                                 Period(0, TimeUnit::Days), Handle<Quote>(),
                                                 Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                                 market.settings));
        for (const auto& [years, rate] : {std::pair{2, 0.0340}, {5, 0.0310}})
            helpers.push_back(SwapRateHelper::try_with_details(
                quote(rate), Period(years, TimeUnit::Years), Target::make(), Frequency::Annual,
                BusinessDayConvention::ModifiedFollowing,
                Thirty360::with_convention(Thirty360::Convention::BondBasis), market.euribor6m));
        // Pushed last to keep maturities ascending; it is index 5, which the allocation test
        // changes.
        helpers.push_back(OISRateHelper::try_new(2, Period(7, TimeUnit::Years), quote(0.0300), estr, std::nullopt, 0,
                                                 BusinessDayConvention::Following, Frequency::Annual,
                                                 Period(0, TimeUnit::Days), Handle<Quote>(),
                                                 Pillar::LastRelevantDate, Date(), RateAveraging::Compound,
                                                 market.settings));
    }
};

TEST(RateHelpers, MixedStripIsRepricedByItsCurve) {
    MixedStrip strip;
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(TODAY, strip.helpers, Actual365Fixed::make());
    curve->calculate();
    for (std::size_t k = 0; k < strip.helpers.size(); ++k)
        EXPECT_NEAR(strip.helpers[k]->implied_quote(), strip.quotes[k]->value(), 1e-10) << k;
}

TEST(RateHelpers, SolverIterationsAllocateNothing) {
    MixedStrip strip;
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(TODAY, strip.helpers, Actual365Fixed::make());
    curve->calculate();
    // what one objective evaluation does per helper
    Real sum = 0.0;
    // This pass runs before the counter is read, so anything allocated on a first call stays out
    // of the measurement.
    for (const auto& helper : strip.helpers) sum += helper->quote_error();
    const std::size_t start = allocation_count();
    // Ten passes over six helpers make 60 evaluations, and a single allocation in any of them
    // fails the test.
    for (int pass = 0; pass < 10; ++pass)
        for (const auto& helper : strip.helpers) sum += helper->quote_error();
    EXPECT_EQ(allocation_count() - start, 0U);
    EXPECT_TRUE(std::isfinite(sum));

    // a re-bootstrap allocates a bounded amount, not per iteration
    strip.quotes[5]->set_value(0.0326);
    // Read after set_value, so allocations made while the quote notifies its observers are not
    // counted.
    const std::size_t again = allocation_count();
    curve->calculate();
    // One allocation per evaluation would break the bound quickly: six helpers at seven
    // evaluations each already give 42.
    EXPECT_LT(allocation_count() - again, 40U);
}

}  // namespace orvane::rate_helper_test
