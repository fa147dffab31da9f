/*
 * Checks a volatility surface that answers one number for all expiries and finite strikes. The
 * tests query it by time, date and tenor, where a tenor becomes a date through the calendar and a
 * date becomes a time through the day counter, and compare the three paths. They also pin the
 * order in which bad inputs are refused, what can be asked without a calendar or day counter, and
 * how changes of the quote, its handle or the evaluation date reach observers. A last test counts
 * allocations during queries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt::global_test {
// A running count defined elsewhere in the test program; its absolute value means nothing here,
// and the allocation test uses the difference between two readings.
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace constant_optionlet_volatility_test {

using termstructure_testing::Watch;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
// The weekday matters: one year later falls on a Saturday, and two TARGET days later skip a
// weekend, so both calendar rules are exercised.
const Date REF(14, Month::June, 2024);  // a Friday

// The number form on a fixed reference date, with a calendar and a day counter, so that time, date
// and tenor queries all work.
std::shared_ptr<ConstantOptionletVolatility> flat(Real vol, VolatilityType type = VolatilityType::ShiftedLognormal,
                                                  Real displacement = 0.0) {
    return ConstantOptionletVolatility::make(REF, Target::make(), BusinessDayConvention::Following, vol,
                                             Actual365Fixed::make(), type, displacement);
}

TEST(ConstantOptionletVolatility, OneVolatilityForEveryExpiryAndFiniteStrike) {
    const auto vol = flat(0.2);
    // The list includes both ends of the strike range and negative strikes, none of which may
    // change the answer.
    for (const Real k : {-1e300, -MAX_REAL, -0.01, 0.0, 0.03, 1e300, MAX_REAL}) {
        SCOPED_TRACE(k);
        // Compared exactly, because the stored number should come back without arithmetic; the
        // variance below is a product and gets a tolerance.
        EXPECT_EQ(vol->volatility(0.0, k), 0.2);
        EXPECT_EQ(vol->volatility(30.0, k), 0.2);
        EXPECT_EQ(vol->volatility_date(REF + 400, k), 0.2);
        EXPECT_EQ(vol->volatility_tenor(Period(3, TimeUnit::Years), k), 0.2);
        // Variance is volatility squared times time: 0.2 * 0.2 * 2 = 0.08.
        EXPECT_NEAR(vol->black_variance(2.0, k), 0.08, 1e-16);
    }
    // The date form measures the time with the surface's day counter.
    EXPECT_NEAR(vol->black_variance_date(REF + 730, 0.03), 0.04 * 2.0, 1e-16);
    // The expected value is written as squared volatility times the year fraction, 0.04 * 100/365,
    // or about 0.011, so that it rounds like the computed one and can be compared exactly.
    EXPECT_EQ(vol->black_variance_date(REF + 100, 0.03), 0.2 * 0.2 * (100.0 / 365.0));
    // The tenor form rolls on the calendar: 14 June 2025 is a Saturday.
    const Date one_year(16, Month::June, 2025);
    // Following moves the Saturday to Monday the 16th.
    EXPECT_EQ(vol->option_date_from_tenor(Period(1, TimeUnit::Years)), one_year);
    EXPECT_EQ(vol->black_variance_tenor(Period(1, TimeUnit::Years), 0.03),
              vol->black_variance_date(one_year, 0.03));
    // At time zero there is no variance left, and the query must answer this instead of failing.
    EXPECT_EQ(vol->black_variance(0.0, 0.03), 0.0);

    // The surface has an end, though a distant one; the next test steps past it.
    EXPECT_EQ(vol->max_date(), Date(31, Month::December, 2199));
    EXPECT_EQ(vol->min_strike(), -MAX_REAL);
    EXPECT_EQ(vol->max_strike(), MAX_REAL);
    EXPECT_EQ(vol->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_EQ(vol->volatility_type(), VolatilityType::ShiftedLognormal);
    EXPECT_EQ(vol->displacement(), 0.0);
}

TEST(ConstantOptionletVolatility, QueriesRefuseOutOfRangeInputs) {
    const auto vol = flat(0.2);
    // One year beyond the last date, so only extrapolation can answer it.
    const Real past = vol->max_time() + 1.0;
    EXPECT_CORE_ERROR((void)vol->volatility(0.5, INF), "strike (inf) must be finite");
    EXPECT_CORE_ERROR((void)vol->volatility(0.5, -INF), "strike (-inf) must be finite");
    EXPECT_CORE_ERROR((void)vol->black_variance_date(REF + 1, NaN), "strike (NaN) must be finite");
    // ...even when extrapolating.
    EXPECT_CORE_ERROR((void)vol->black_variance(0.5, INF, true), "strike (inf) must be finite");
    // The surface-wide switch lifts the time limit but not the strike check. It is turned off
    // again because the range checks that follow expect a refusal.
    vol->enable_extrapolation();
    EXPECT_CORE_ERROR((void)vol->volatility_date(REF + 1, INF), "strike (inf) must be finite");
    vol->disable_extrapolation();

    EXPECT_CORE_ERROR((void)vol->volatility(past, 0.03),
                      fmt("time ({}) is past max curve time ({})", past, vol->max_time()));
    EXPECT_CORE_ERROR((void)vol->black_variance(past, 0.03),
                      fmt("time ({}) is past max curve time ({})", past, vol->max_time()));
    EXPECT_CORE_ERROR((void)vol->smile_section(past),
                      fmt("time ({}) is past max curve time ({})", past, vol->max_time()));
    // The last argument allows extrapolation for this call alone; the surface's own switch is
    // still off.
    EXPECT_EQ(vol->volatility(past, 0.03, true), 0.2);
    // The time is over 170 years, so the variance is about 7 and the tolerance is wider than the
    // 1e-16 used for small values.
    EXPECT_NEAR(vol->black_variance(past, 0.03, true), 0.04 * past, 1e-12);
    vol->enable_extrapolation();
    EXPECT_EQ(vol->volatility(past, 0.03), 0.2);
    vol->disable_extrapolation();

    // A negative time and a date before the reference date always fail; the
    // range is checked before the strike.
    EXPECT_CORE_ERROR((void)vol->volatility(-0.1, INF, true), "negative time (-0.1) given");
    // A NaN time is refused with the same message as a negative one, even when extrapolating.
    EXPECT_CORE_ERROR((void)vol->smile_section(NaN, true), "negative time (NaN) given");
    // Both the date and the strike are bad here; the date message shows which check runs first.
    EXPECT_CORE_ERROR((void)vol->black_variance_date(REF - 1, INF, true),
                      "date (2024-06-13) before reference date (2024-06-14)");
    EXPECT_CORE_ERROR((void)vol->smile_section_date(REF - 1, true),
                      "date (2024-06-13) before reference date (2024-06-14)");
    // The tenor is turned into a date before the range check, so the message names the resulting
    // date: one week back from Friday the 14th is Friday the 7th.
    EXPECT_CORE_ERROR((void)vol->smile_section_tenor(Period(-1, TimeUnit::Weeks)),
                      "date (2024-06-07) before reference date (2024-06-14)");
    EXPECT_CORE_ERROR((void)vol->volatility_tenor(Period(-1, TimeUnit::Days), 0.03),
                      "date (2024-06-13) before reference date (2024-06-14)");
}

TEST(ConstantOptionletVolatility, SmileSectionNeedsADayCounter) {
    // Calendar and day counter are both optional at construction; what needs them fails when it is
    // asked.
    const auto no_dc = ConstantOptionletVolatility::make(REF, std::nullopt, BusinessDayConvention::Following, 0.2,
                                                         std::nullopt, VolatilityType::ShiftedLognormal, 0.0);
    // Extrapolation is on so that the maximum time is not needed and the section's own day counter
    // check is the one that answers.
    EXPECT_CORE_ERROR((void)no_dc->smile_section(1.0, true), "missing optionlet day counter");
    // The check sits in the implementation too, so a direct call to it meets the same refusal.
    EXPECT_CORE_ERROR((void)no_dc->smile_section_impl(1.0), "missing optionlet day counter");
    // The time queries need a day counter too (for the maximum time).
    EXPECT_CORE_ERROR((void)no_dc->volatility(1.0, 0.03), "no day counter provided for this term structure");
    // When extrapolating, the maximum time is not looked up, so a time query works without a day
    // counter.
    EXPECT_EQ(no_dc->volatility(1.0, 0.03, true), 0.2);
    // Without a calendar, no tenor queries.
    EXPECT_CORE_ERROR((void)no_dc->volatility_tenor(Period(1, TimeUnit::Years), 0.03),
                      "no calendar provided for this volatility term structure");

    // The displacement differs between the cases, so a section that dropped it or mixed up the
    // types would show.
    struct Case {
        VolatilityType type;
        Real displacement;
    };
    for (const Case c : {Case{VolatilityType::ShiftedLognormal, 0.02}, Case{VolatilityType::Normal, 0.0}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const auto vol = flat(0.2, c.type, c.displacement);
        const auto section = vol->smile_section(1.5);
        EXPECT_EQ(section->exercise_time(), 1.5);
        EXPECT_EQ(section->volatility_type(), c.type);
        EXPECT_EQ(section->shift(), c.displacement);
        EXPECT_EQ(section->day_counter(), Actual365Fixed::make());
        // A constant volatility knows no forward rate, so the section has no at-the-money level to
        // offer.
        EXPECT_FALSE(section->atm_level().has_value());
        for (const Real k : {-0.01, 0.0, 0.05, 1e300}) EXPECT_EQ(section->volatility(k), 0.2);
        // 365 days over 365 give exactly 1.
        EXPECT_EQ(vol->smile_section_date(REF + 365)->exercise_time(), 1.0);
        // The tenor rolls to Monday 16 June 2025, 367 days after the reference date, so the
        // exercise time is 367/365 and not 1.
        EXPECT_EQ(vol->smile_section_tenor(Period(1, TimeUnit::Years))->exercise_time(),
                  vol->time_from_reference(Date(16, Month::June, 2025)));
    }
}

TEST(ConstantOptionletVolatility, QuoteFormNotifiesAndNumberFormNeverChanges) {
    const auto quote = SimpleQuote::make(0.2);
    // Relinkable, so the test can change the quote's value and later swap the quote itself.
    const RelinkableHandle<Quote> handle(quote);
    const auto vol = ConstantOptionletVolatility::with_quote(REF, std::nullopt, BusinessDayConvention::Following,
                                                             handle, Actual365Fixed::make(),
                                                             VolatilityType::Normal, 0.0);
    const Watch watch(vol->observable());
    // Taken before the quote moves, to show further down that a section holds the volatility of
    // the moment it was made.
    const auto section = vol->smile_section(1.0);
    quote->set_value(0.25);
    // Exactly one notification per change: a second would mean the surface is registered twice.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(vol->volatility(1.0, 0.03), 0.25);
    // 0.25 * 0.25 * 2 = 0.125.
    EXPECT_NEAR(vol->black_variance(2.0, 0.03), 0.125, 1e-16);
    // A section already handed out keeps its value.
    EXPECT_EQ(section->volatility(0.03), 0.2);
    // Linking another quote counts as a change, and from here on the surface must listen to the
    // new quote.
    handle.link_to(SimpleQuote::make(0.3));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(vol->volatility(1.0, 0.03), 0.3);
    quote->set_value(0.5);
    // The first quote is no longer linked, so its change must not reach the observer.
    EXPECT_EQ(watch.count(), 2);

    // The number form wraps a quote that nobody reaches.
    const auto fixed = flat(0.2);
    EXPECT_EQ(fixed->volatility_quote().current_link()->value(), 0.2);
    const Watch fixed_watch(fixed->observable());
    EXPECT_EQ(fixed->volatility(1.0, 0.03), 0.2);
    // A query on its own must not notify.
    EXPECT_EQ(fixed_watch.count(), 0);

    // Unusable quotes fail at the query, not at construction.
    const auto empty = ConstantOptionletVolatility::with_quote(REF, std::nullopt, BusinessDayConvention::Following,
                                                               Handle<Quote>(), Actual365Fixed::make(),
                                                               VolatilityType::Normal, 0.0);
    // An empty handle is accepted by the constructor because it may be linked later; the error
    // comes from reading it.
    EXPECT_CORE_ERROR((void)empty->volatility(1.0, 0.03), "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)empty->smile_section(1.0), "empty Handle cannot be dereferenced");
    // Here the handle is linked but its quote has no value, which gives a different message from
    // the empty handle.
    const auto unset = ConstantOptionletVolatility::with_quote(
        REF, std::nullopt, BusinessDayConvention::Following, Handle<Quote>(SimpleQuote::make()),
        Actual365Fixed::make(), VolatilityType::Normal, 0.0);
    EXPECT_CORE_ERROR((void)unset->black_variance_date(REF + 1, 0.03), "invalid SimpleQuote");
}

TEST(ConstantOptionletVolatility, MovingFormsFollowTheEvaluationDate) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(REF);
    const auto quote = SimpleQuote::make(0.01);
    // The reference date is two TARGET days after the evaluation date, so `settings` must carry a
    // date before reference_date() is asked.
    const auto vol = ConstantOptionletVolatility::moving_with_quote(
        2, Target::make(), BusinessDayConvention::ModifiedFollowing, Handle<Quote>(quote), Actual365Fixed::make(),
        VolatilityType::Normal, settings, 0.0);
    const auto number = ConstantOptionletVolatility::moving(0, NullCalendar::make(), BusinessDayConvention::Following,
                                                            0.2, Actual365Fixed::make(),
                                                            VolatilityType::ShiftedLognormal, settings, 0.01);
    // Friday the 14th plus two business days is Tuesday the 18th.
    EXPECT_EQ(vol->reference_date(), Date(18, Month::June, 2024));
    EXPECT_EQ(vol->settlement_days(), 2u);
    EXPECT_EQ(vol->business_day_convention(), BusinessDayConvention::ModifiedFollowing);
    // With zero days on a calendar without holidays the reference date is the evaluation date
    // itself.
    EXPECT_EQ(number->reference_date(), REF);
    EXPECT_EQ(number->displacement(), 0.01);

    const Watch watch(vol->observable());
    const Watch number_watch(number->observable());
    settings->set_evaluation_date(Date(19, Month::June, 2024));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(number_watch.count(), 1);
    // Wednesday the 19th plus two business days is Friday the 21st.
    EXPECT_EQ(vol->reference_date(), Date(21, Month::June, 2024));
    EXPECT_EQ(number->reference_date(), Date(19, Month::June, 2024));
    quote->set_value(0.012);
    EXPECT_EQ(watch.count(), 2);
    // A Saturday; the date form takes the date as it is, and only tenors are rolled.
    EXPECT_EQ(vol->volatility_date(Date(21, Month::June, 2025), 0.03), 0.012);
}

// Pricing asks for variances once per caplet, so a query that allocates would cost time in every
// repricing.
TEST(ConstantOptionletVolatility, VarianceQueriesAllocateNothing) {
    const auto vol = ConstantOptionletVolatility::with_quote(REF, std::nullopt, BusinessDayConvention::Following,
                                                             Handle<Quote>(SimpleQuote::make(0.2)),
                                                             Actual365Fixed::make(),
                                                             VolatilityType::ShiftedLognormal, 0.0);
    Real sum = 0.0;
    // Read after the surface is built, so that only the queries in the loop are counted.
    const std::size_t start = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        sum += vol->black_variance_date(REF + i, 0.03);
        sum += vol->volatility_date(REF + i, 0.03);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    // The days 0 to 99 add up to 4950, so the variances give 0.04 * 4950/365, about 0.54, and the
    // hundred volatilities add 20. Using the sum also keeps the loop's results in use.
    EXPECT_NEAR(sum, 0.04 * 4950.0 / 365.0 + 100 * 0.2, 1e-12);
}

}  // namespace constant_optionlet_volatility_test
}  // namespace orvane
