/*
 * Checks a yield curve built on a single rate, either a constant or one read from a quote through
 * a handle. Discount factors come from that rate under its own compounding, and other conventions
 * must express the same growth. The rate is fetched on the first query and kept until a
 * notification, so most tests query, change something upstream, then query again and count what a
 * watcher heard. Bad rates and empty handles surface at the query, not at construction. Moving
 * curves also take their reference date from the evaluation date in a shared settings object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace flat_forward_test {

// A quote that counts how often its value is read.
class CountingQuote final : public Quote {
public:
    // Gives the curve something to register with, so that a later set() can tell it to drop its
    // cached rate.
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real value() const override {
        ++reads;
        return rate;
    }
    [[nodiscard]] bool is_valid() const override { return true; }
    // The rate is stored before the notification, so an observer that reads back at once finds the
    // new value. Unlike SimpleQuote, it notifies even when the value is the same.
    void set(Real r) {
        rate = r;
        observable_.notify_observers();
    }
    Real rate = 0.05;
    // Mutable because value() is const yet has to count its own calls.
    mutable int reads = 0;

private:
    Observable observable_;
};

}  // namespace flat_forward_test

namespace {

using termstructure_testing::Watch;
using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;
const Date FF_REF(15, Month::March, 2024);

// At time 0 the discount factor is 1 whatever the rate, so the zero rate of 0.05 expected there
// cannot be recovered from that factor alone.
TEST(FlatForward, ContinuousFivePercent) {
    auto c = FlatForward::with_rate(FF_REF, 0.05, Actual365Fixed::make(), CONT, NOFREQ);
    EXPECT_EQ(c->discount(0.0), 1.0);
    EXPECT_NEAR(c->discount(1.0), 0.951229424500714, 1e-15);
    for (const Real t : {0.0, 1e-4, 0.5, 1.0, 7.25, 30.0}) {
        EXPECT_NEAR(c->discount(t), std::exp(-0.05 * t), 1e-15) << t;
        EXPECT_NEAR(c->zero_rate(t, CONT, NOFREQ).rate(), 0.05, 1e-12) << t;
    }
    EXPECT_EQ(c->reference_date(), FF_REF);
    EXPECT_EQ(c->as_any(), c.get());
}

// The last four rows sit on both sides of the first half-year period. SimpleThenCompounded gives
// 1/1.01 at 0.25 years and 1.02^-6 at 3 years, while CompoundedThenSimple swaps the two rules and
// gives 1.02^-0.5 and 1/1.12. The quarterly row is ten periods at 1% each.
TEST(FlatForward, DiscountFollowsTheCompounding) {
    const Real r = 0.04;
    const struct {
        Compounding compounding;
        Frequency frequency;
        Real t;
        Real expected;
    } cases[] = {
        {Compounding::Simple, NOFREQ, 2.0, 1.0 / (1.0 + r * 2.0)},
        {Compounding::Compounded, Frequency::Annual, 2.5, std::pow(1.0 + r, -2.5)},
        {Compounding::Compounded, Frequency::Quarterly, 2.5, std::pow(1.0 + r / 4.0, -10.0)},
        {CONT, NOFREQ, 2.5, std::exp(-r * 2.5)},
        {Compounding::SimpleThenCompounded, Frequency::Semiannual, 0.25, 1.0 / (1.0 + r * 0.25)},
        {Compounding::SimpleThenCompounded, Frequency::Semiannual, 3.0, std::pow(1.0 + r / 2.0, -6.0)},
        {Compounding::CompoundedThenSimple, Frequency::Semiannual, 0.25, std::pow(1.0 + r / 2.0, -0.5)},
        {Compounding::CompoundedThenSimple, Frequency::Semiannual, 3.0, 1.0 / (1.0 + r * 3.0)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        auto curve = FlatForward::with_rate(FF_REF, r, Actual365Fixed::make(), c.compounding, c.frequency);
        EXPECT_EQ(curve->discount(0.0), 1.0);
        EXPECT_NEAR(curve->discount(c.t), c.expected, 1e-15) << static_cast<int>(c.compounding) << " " << c.t;
    }
}

// The notification and the recalculation are checked separately: the watcher hears the change
// first, and only the next discount shows that the cached 0.05 was dropped.
TEST(FlatForward, QuoteChangesReachTheCurveAndItsObservers) {
    auto quote = SimpleQuote::make(0.05);
    auto c = FlatForward::make(FF_REF, Handle<Quote>(quote), Actual365Fixed::make(), CONT, NOFREQ);
    Watch watch(c->observable());
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.05), 1e-15);
    quote->set_value(0.03);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.03), 1e-15);
    quote->set_value(0.03);  // no change, no notification
    EXPECT_EQ(watch.count(), 1);
}

TEST(FlatForward, UnusableRateFailsAtEveryQuery) {
    // Construction accepts a compounded rate without a frequency; the mismatch is found when the
    // rate is first used. The query is repeated because a failed calculation must not leave the
    // curve looking as if it had been calculated.
    auto c = FlatForward::with_rate(FF_REF, 0.05, Actual365Fixed::make(), Compounding::Compounded, NOFREQ);
    EXPECT_CORE_ERROR((void)c->discount(1.0), "frequency not allowed for this interest rate");
    EXPECT_CORE_ERROR((void)c->discount(1.0), "frequency not allowed for this interest rate");

    // A quote made without a value is accepted at construction as well. Giving it a value later is
    // enough to make the same curve usable, so the earlier failure must not stick.
    auto quote = SimpleQuote::make();
    auto d = FlatForward::make(FF_REF, Handle<Quote>(quote), Actual365Fixed::make(), CONT, NOFREQ);
    EXPECT_CORE_ERROR((void)d->discount(1.0), "invalid SimpleQuote");
    quote->set_value(0.02);
    EXPECT_NEAR(d->discount(1.0), std::exp(-0.02), 1e-15);

    // A simple factor that is not positive.
    auto e = FlatForward::with_rate(FF_REF, -0.5, Actual365Fixed::make(), Compounding::Simple, NOFREQ);
    // The factor is 1 + (-0.5 * 3) = -0.5, and its inverse would be a negative discount. At times
    // below 2 the same rate still gives a positive factor.
    EXPECT_CORE_ERROR((void)e->discount(3.0), "non-positive compound factor (-0.5) for rate -0.5 at time 3");
}

TEST(FlatForward, NonFiniteRateIsRefusedAtEveryQuery) {
    // A NaN rate would make every discount NaN, an infinite one 0 or
    // infinity. A quoted rate is refused while the quote holds it (the cached
    // rate is dropped on the change); a constant one, a quote of the curve's
    // own, at every query.
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    const struct {
        Real rate;
        const char* message;
    } cases[] = {
        {nan, "flat forward rate must be finite, not NaN"},
        {inf, "flat forward rate must be finite, not inf"},
        {-inf, "flat forward rate must be finite, not -inf"},
    };
    // Only the moving curve needs the settings; the fixed and quoted curves have their reference
    // date given.
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    auto quote = SimpleQuote::make(0.02);
    auto quoted = FlatForward::make(FF_REF, Handle<Quote>(quote), Actual365Fixed::make(), CONT, NOFREQ);
    EXPECT_NEAR(quoted->discount(1.0), std::exp(-0.02), 1e-15);  // the rate is cached from here on
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        auto fixed = FlatForward::with_rate(FF_REF, c.rate, Actual365Fixed::make(), CONT, NOFREQ);
        EXPECT_CORE_ERROR((void)fixed->discount(1.0), c.message);
        // The second call must fail just like the first, which shows that the refusal is not a
        // one-time event followed by a NaN or infinite answer.
        EXPECT_CORE_ERROR((void)fixed->discount(1.0), c.message);
        // A moving reference date goes through another factory, and zero_rate is another way in
        // than discount, so this row covers both at once.
        auto moving = FlatForward::moving_with_rate(2, WeekendsOnly::make(), Actual365Fixed::make(), CONT, NOFREQ,
                                                    settings, c.rate);
        EXPECT_CORE_ERROR((void)moving->zero_rate(2.0, CONT, NOFREQ), c.message);
        // The curve holds a valid cached 0.02 at this point. If the change did not reach it, the
        // queries below would answer from the old rate instead of failing.
        quote->set_value(c.rate);
        EXPECT_CORE_ERROR((void)quoted->discount(1.0), c.message);
        EXPECT_CORE_ERROR((void)quoted->forward_rate(1.0, 2.0, CONT, NOFREQ), c.message);
        // Going back to 0.02 proves that the curve recovers, and it also gives the next row a good
        // cached rate to lose.
        quote->set_value(0.02);
        EXPECT_NEAR(quoted->discount(1.0), std::exp(-0.02), 1e-15);
    }
    // A quote that is not finite from the start fails at the first query too.
    auto born_nan = FlatForward::make(FF_REF, Handle<Quote>(SimpleQuote::make(nan)), Actual365Fixed::make(), CONT,
                                      NOFREQ);
    EXPECT_CORE_ERROR((void)born_nan->discount(1.0), "flat forward rate must be finite, not NaN");
}

// With a rate of 8 the discount at 100 years is e^-800, below the smallest positive double, so it
// is exactly 0 and its logarithm is infinite. The zero and forward rates must therefore come from
// the rate itself and not from discount factors.
TEST(FlatForward, AnswersItsOwnRateWhereTheDiscountFactorUnderflows) {
    const auto a365 = Actual365Fixed::make();
    const auto c = FlatForward::with_rate(FF_REF, 8.0, a365, CONT, NOFREQ);
    EXPECT_EQ(c->discount(100.0), 0.0);
    // Under the curve's own conventions: the rate itself.
    EXPECT_EQ(c->zero_rate(100.0, CONT, NOFREQ).rate(), 8.0);
    // 36500 days are exactly 100 years of 365 days, so the date form must agree with the time form
    // above.
    EXPECT_EQ(c->zero_rate_date(FF_REF + 36500, a365, CONT, NOFREQ).rate(), 8.0);
    EXPECT_EQ(c->forward_rate(99.0, 100.0, CONT, NOFREQ).rate(), 8.0);
    // A forward over an empty interval has no growth to divide by, yet the curve still answers its
    // own rate.
    EXPECT_EQ(c->forward_rate(100.0, 100.0, CONT, NOFREQ).rate(), 8.0);
    // 36135 days are 99 * 365, so this is the same one-year span from 99 to 100 as in the time
    // form.
    EXPECT_EQ(c->forward_rate_between(FF_REF + 36135, FF_REF + 36500, a365, CONT, NOFREQ).rate(), 8.0);
    // The instantaneous forward between dates accrues the growth over [a, a + 1e-4] over the constant 1e-4.
    const Real a = 100.0 - 0.00005;
    // Near 100 a double cannot hold a + 0.0001 exactly, so the difference is not quite 1e-4. The
    // expected value repeats that rounding; a plain 8.0 would miss by far more than the 1e-14
    // allowed.
    EXPECT_NEAR(c->forward_rate_between(FF_REF + 36500, FF_REF + 36500, a365, CONT, NOFREQ).rate(),
                8.0 * ((a + 0.0001) - a) / 0.0001, 1e-14);
    // Converted to other conventions: the same growth, e^8 a year.
    const InterestRate annual = c->zero_rate(100.0, Compounding::Compounded, Frequency::Annual);
    // The annual rate is e^8 - 1, about 2980, so the tolerance is scaled by the value instead of
    // being absolute.
    EXPECT_NEAR(annual.rate(), std::expm1(8.0), 1e-12 * std::expm1(8.0));
    EXPECT_EQ(annual.compounding(), Compounding::Compounded);
    EXPECT_EQ(annual.frequency(), Frequency::Annual);
    // The same 36500 days are about 101.39 years on an Actual/360 basis, so the growth exponent of
    // 800 is spread over more time and the rate drops to about 7.89.
    EXPECT_NEAR(c->zero_rate_date(FF_REF + 36500, Actual360::make(), CONT, NOFREQ).rate(), 8.0 * 360.0 / 365.0,
                1e-14);
    // A growth that no simple rate over 100 years can express stays refused.
    EXPECT_CORE_ERROR((void)c->zero_rate(100.0, Compounding::Simple, NOFREQ),
                      "non-finite zero rate at time 100: inf (discount factor 0)");

    // 100% compounded annually: 2^-1100 underflows too.
    const auto doubling = FlatForward::with_rate(FF_REF, 1.0, a365, Compounding::Compounded, Frequency::Annual);
    // The true argument allows extrapolation, which is needed because 1100 years from 2024 lie far
    // beyond the last valid date of the curve.
    EXPECT_EQ(doubling->discount(1100.0, true), 0.0);
    EXPECT_EQ(doubling->zero_rate(1100.0, Compounding::Compounded, Frequency::Annual, true).rate(), 1.0);
    EXPECT_EQ(doubling->forward_rate(1000.0, 1100.0, Compounding::Compounded, Frequency::Annual, true).rate(), 1.0);
    // Doubling each year is a continuous rate of ln 2, about 0.693.
    EXPECT_NEAR(doubling->zero_rate(1100.0, CONT, NOFREQ, true).rate(), std::log(2.0), 1e-15);
    // Two half-year periods must together double the money, so (1 + r/2)^2 = 2 and r is about
    // 0.828.
    EXPECT_NEAR(doubling->zero_rate(1100.0, Compounding::Compounded, Frequency::Semiannual, true).rate(),
                2.0 * (std::sqrt(2.0) - 1.0), 1e-14);

    // A falling curve's factor overflows instead: refused, not answered.
    const auto negative = FlatForward::with_rate(FF_REF, -8.0, a365, CONT, NOFREQ);
    // The factor here is e^800, above the largest double. Even under the curve's own conventions
    // the query fails, so the shortcut for underflow does not apply to it.
    EXPECT_CORE_ERROR((void)negative->zero_rate(100.0, CONT, NOFREQ), "non-finite discount factor at time 100: inf");
}

TEST(FlatForward, EmptyHandleThenLinked) {
    RelinkableHandle<Quote> handle;
    auto c = FlatForward::make(FF_REF, handle, Actual365Fixed::make(), CONT, NOFREQ);
    Watch watch(c->observable());
    // An empty handle is accepted at construction and fails only when the rate is needed.
    EXPECT_CORE_ERROR((void)c->discount(1.0), "empty Handle cannot be dereferenced");
    handle.link_to(SimpleQuote::make(0.01));
    // Linking the handle counts as a change in itself, although neither quote's value was ever set
    // again. The curve must listen to the handle and not just to the quote it held at first.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.01), 1e-15);
    handle.link_to(SimpleQuote::make(0.02));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.02), 1e-15);
}

TEST(FlatForward, MaximumDateIsTheLastValidDate) {
    const Date ref(1, Month::January, 2199);
    auto c = FlatForward::with_rate(ref, 0.05, Actual365Fixed::make(), CONT, NOFREQ);
    // A second pointer to the same curve, used at the end to show that extrapolation is switched
    // on in the object and not per pointer.
    const std::shared_ptr<const YieldTermStructure> other = c;
    EXPECT_EQ(c->max_date(), Date(31, Month::December, 2199));
    // From 1 January to 31 December 2199 there are 364 days, so the last time falls just short of
    // one year.
    EXPECT_EQ(c->max_time(), 364.0 / 365.0);
    EXPECT_CORE_ERROR((void)c->discount(2.0), fmt("time (2) is past max curve time ({})", 364.0 / 365.0));
    // The flag lifts the limit for this call only; the curve's own setting is not touched until
    // enable_extrapolation below.
    EXPECT_NEAR(c->discount(2.0, true), std::exp(-0.1), 1e-15);
    c->enable_extrapolation();
    EXPECT_NEAR(other->discount(2.0), std::exp(-0.1), 1e-15);
}

TEST(FlatForward, MovingCurveFollowsTheEvaluationDate) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));  // a Friday
    auto c = FlatForward::moving_with_rate(2, WeekendsOnly::make(), Actual365Fixed::make(), CONT, NOFREQ, settings,
                                           0.05);
    Watch watch(c->observable());
    // Two business days after Friday the 7th skip the weekend and land on Tuesday the 11th.
    EXPECT_EQ(c->reference_date(), Date(11, Month::June, 2024));
    EXPECT_EQ(c->settlement_days(), 2u);
    // The span from 11 June 2024 to 11 June 2025 is 365 days, exactly time 1 on this day counter.
    EXPECT_NEAR(c->discount_date(Date(11, Month::June, 2025)), std::exp(-0.05), 1e-15);
    settings->set_evaluation_date(Date(10, Month::June, 2024));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(c->reference_date(), Date(12, Month::June, 2024));
    EXPECT_NEAR(c->discount_date(Date(12, Month::June, 2025)), std::exp(-0.05), 1e-15);
    // The 11th was the reference date a moment ago and is now one day before it, so the same date
    // has become a negative time.
    EXPECT_CORE_ERROR((void)c->discount_date(Date(11, Month::June, 2024)),
                      fmt("negative time ({}) given", -1.0 / 365.0));
}

TEST(FlatForward, QuoteIsReadOnlyWhenQueriedAndOncePerValue) {
    auto quote = std::make_shared<flat_forward_test::CountingQuote>();
    auto c = FlatForward::make(FF_REF, Handle<Quote>(quote), Actual365Fixed::make(), CONT, NOFREQ);
    Watch watch(c->observable());
    EXPECT_EQ(quote->reads, 0);
    (void)c->discount(1.0);
    (void)c->discount(2.0);
    (void)c->zero_rate(3.0, CONT, NOFREQ);
    // Three queries at different times share one read, because what is cached is the rate and not
    // the discount at a given time.
    EXPECT_EQ(quote->reads, 1);
    // Two changes with no query in between: both are passed on to the watcher, yet the value 0.04
    // is never read.
    quote->set(0.04);
    quote->set(0.03);
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(quote->reads, 1);  // notifications recalculate nothing
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.03), 1e-15);
    EXPECT_EQ(quote->reads, 2);
}

TEST(FlatForward, QuoteNotificationAlsoResetsAMovingReferenceDate) {
    // One notification through the quote handle reaches the updater too: the
    // moving date is recomputed even though the evaluation date is the same.
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));  // a Friday
    const Calendar calendar = WeekendsOnly::make();
    auto quote = SimpleQuote::make(0.05);
    // Built through the constructor because the test needs a moving date together with a quote,
    // and the factories used above offer only one or the other.
    auto c = std::make_shared<FlatForward>(
        TermStructureBase::moving(1, calendar, Actual365Fixed::make(), settings), Handle<Quote>(quote), CONT, NOFREQ);
    Watch watch(c->observable());
    EXPECT_EQ(c->reference_date(), Date(10, Month::June, 2024));
    // Adding a holiday changes the calendar the curve uses but notifies nobody, so the cached
    // reference date is now stale.
    calendar.added_holidays()->borrow_mut()->insert(Date(10, Month::June, 2024));
    EXPECT_EQ(c->reference_date(), Date(10, Month::June, 2024));  // cached
    quote->set_value(0.04);
    EXPECT_EQ(watch.count(), 1);
    // With Monday the 10th a holiday, one business day after Friday the 7th is Tuesday the 11th.
    // This date can only come from a recalculation, since the evaluation date has not moved.
    EXPECT_EQ(c->reference_date(), Date(11, Month::June, 2024));
    EXPECT_NEAR(c->discount(1.0), std::exp(-0.04), 1e-15);
    settings->set_evaluation_date(Date(11, Month::June, 2024));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(c->reference_date(), Date(12, Month::June, 2024));
}

TEST(FlatForward, TheCurveOwnsItsQuoteObserver) {
    auto quote = SimpleQuote::make(0.05);
    Handle<Quote> handle(quote);
    {
        // The inner block ends the curve's life while the quote and the handle live on.
        auto c = FlatForward::make(FF_REF, handle, Actual365Fixed::make(), CONT, NOFREQ);
        EXPECT_EQ(handle.observable()->registration_count(), 1u);
    }
    quote->set_value(0.04);  // prunes the dead registration
    // The count is read only after a notification, since that is when registrations of destroyed
    // observers are removed.
    EXPECT_EQ(handle.observable()->registration_count(), 0u);
}

}  // namespace
}  // namespace orvane
