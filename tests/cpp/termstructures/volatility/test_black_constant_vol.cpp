/*
 * Tests a Black volatility surface with a single value for all times and strikes, given either as
 * a number or through a quote handle. Variance is the square of that value times the time. The
 * value is checked when a query runs, so a bad or missing quote lets construction succeed and
 * raises an error at the query. A new quote value and a relinked handle must both reach the
 * surface's observers and its next answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace black_constant_vol_test {

using termstructure_testing::Watch;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Date BC_REF(15, Month::June, 2024);

TEST(BlackConstantVol, OneVolatilityEverywhere) {
    // std::nullopt leaves the calendar out, and the queries below work without one.
    const auto vol = BlackConstantVol::make(BC_REF, std::nullopt, 0.2, Actual365Fixed::make());
    for (const Real k : {-MAX_REAL, -3.0, 0.0, 0.01, 1.0, 1e6, MAX_REAL}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vol->black_vol(0.0, k), 0.2);
        EXPECT_EQ(vol->black_vol(12.5, k), 0.2);
        // 0.2 squared times 2 years is 0.08, for negative and extreme strikes as well.
        EXPECT_NEAR(vol->black_variance(2.0, k), 0.08, 1e-16);
    }
    EXPECT_EQ(vol->black_variance(0.0, 1.0), 0.0);
    EXPECT_EQ(vol->max_date(), Date(31, Month::December, 2199));
    EXPECT_EQ(vol->min_strike(), -MAX_REAL);
    EXPECT_EQ(vol->max_strike(), MAX_REAL);
    EXPECT_EQ(vol->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_EQ(vol->reference_date(), BC_REF);
    EXPECT_FALSE(vol->calendar().has_value());
    // The last valid date is inside the range; no later date exists.
    EXPECT_EQ(vol->black_vol_date(Date(31, Month::December, 2199), 1.0), 0.2);
    EXPECT_NEAR(vol->black_variance_date(BC_REF + 730, 1.0), 0.08, 1e-16);
    // Outside the range the time checks still apply.
    EXPECT_CORE_ERROR((void)vol->black_vol(200.0, 1.0), fmt("time (200) is past max curve time ({})", vol->max_time()));
    // Time 200 is beyond the last date, which lies about 175.5 years after BC_REF; the extrapolate
    // argument admits it and the volatility stays the same.
    EXPECT_EQ(vol->black_vol(200.0, 1.0, true), 0.2);
}

TEST(BlackConstantVol, CalendarGivesOptionDates) {
    const auto vol = BlackConstantVol::make(BC_REF, Target::make(), 0.2, Actual365Fixed::make());
    // 15 July 2024 is a Monday, so the one-month date needs no roll.
    EXPECT_EQ(vol->option_date_from_tenor(Period(1, TimeUnit::Months)), Date(15, Month::July, 2024));
}

TEST(BlackConstantVol, FollowsItsQuote) {
    const auto quote = SimpleQuote::make(0.2);
    // The surface receives this handle and follows its link, which is why link_to further down
    // reaches it.
    const RelinkableHandle<Quote> handle(quote);
    const auto vol = BlackConstantVol::with_quote(BC_REF, std::nullopt, handle, Actual365Fixed::make());
    const Watch watch(vol->observable());
    EXPECT_EQ(vol->black_vol(1.0, 1.0), 0.2);

    quote->set_value(0.25);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(vol->black_vol(1.0, 1.0), 0.25);
    EXPECT_NEAR(vol->black_variance(2.0, 1.0), 0.125, 1e-16);

    // A relink reaches the observers and the next query too.
    handle.link_to(SimpleQuote::make(0.3));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(vol->black_vol(1.0, 1.0), 0.3);
    // The old quote is no longer listened to.
    quote->set_value(0.5);
    // Still 2: a surface that went on listening to the replaced quote would bring the count to 3.
    EXPECT_EQ(watch.count(), 2);
}

TEST(BlackConstantVol, UnusableQuoteFailsAtTheQuery) {
    const auto quote = SimpleQuote::make(NaN);
    // The NaN does not stop construction; each kind of query below then raises the same error.
    const auto vol =
        BlackConstantVol::with_quote(BC_REF, std::nullopt, Handle<Quote>(quote), Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)vol->black_vol(1.0, 1.0), "volatility (NaN) must be finite");
    EXPECT_CORE_ERROR((void)vol->black_variance(1.0, 1.0), "volatility (NaN) must be finite");
    EXPECT_CORE_ERROR((void)vol->black_variance_date(BC_REF + 1, 1.0), "volatility (NaN) must be finite");
    EXPECT_CORE_ERROR((void)vol->black_forward_vol(0.5, 1.0, 1.0), "volatility (NaN) must be finite");

    // A plain number is checked at the query too, not by make.
    const auto infinite = BlackConstantVol::make(BC_REF, std::nullopt, std::numeric_limits<Real>::infinity(),
                                                 Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)infinite->black_variance(1.0, 1.0), "volatility (inf) must be finite");

    // A quote without a value, and after it a handle without a quote, fail with messages of their
    // own instead of the finiteness one.
    const auto unset =
        BlackConstantVol::with_quote(BC_REF, std::nullopt, Handle<Quote>(SimpleQuote::make()), Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)unset->black_vol(1.0, 1.0), "invalid SimpleQuote");

    const auto empty = BlackConstantVol::with_quote(BC_REF, std::nullopt, Handle<Quote>(), Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)empty->black_variance(1.0, 1.0), "empty Handle cannot be dereferenced");
    // The structure itself is usable without its quote.
    EXPECT_EQ(empty->max_date(), Date(31, Month::December, 2199));
}

// A negative volatility is a valid answer (its square is the variance).
TEST(BlackConstantVol, NegativeVolatilityPassesThrough) {
    const auto vol = BlackConstantVol::make(BC_REF, std::nullopt, -0.2, Actual365Fixed::make());
    EXPECT_EQ(vol->black_vol(1.0, 1.0), -0.2);
    // The sign vanishes in the square: (-0.2) * (-0.2) * 1 = 0.04.
    EXPECT_NEAR(vol->black_variance(1.0, 1.0), 0.04, 1e-16);
}

// The queries of the engines' inner loops allocate nothing.
TEST(BlackConstantVol, QueriesAllocateNothing) {
    const auto vol = BlackConstantVol::with_quote(BC_REF, std::nullopt, Handle<Quote>(SimpleQuote::make(0.2)),
                                                  Actual365Fixed::make());
    Real sum = 0.0;
    // No query is made before the counter is read, so the very first one is measured as well.
    const std::size_t start = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        sum += vol->black_variance(0.1 * i, 1.0);
        sum += vol->black_vol_date(BC_REF + i, 1.0);
        // At i = 0 both times are 0, and the forward volatility must still be 0.2 for the total
        // below to hold.
        sum += vol->black_forward_vol(0.05 * i, 0.1 * i, 1.0);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    // The values of i from 0 to 99 add up to 4950, so the variances contribute 0.04 * 0.1 * 4950 =
    // 19.8; with 20 from each of the two volatility series the total is 59.8.
    EXPECT_NEAR(sum, 100 * 0.2 + 0.04 * 0.1 * 4950 + 100 * 0.2, 1e-9);
}

}  // namespace black_constant_vol_test
}  // namespace orvane
