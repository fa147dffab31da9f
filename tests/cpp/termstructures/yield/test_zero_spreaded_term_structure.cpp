/*
 * Tests a curve that adds a quoted spread to the zero rates of another curve. A discount request
 * takes the underlying zero rate in the chosen compounding, adds the spread and converts back,
 * while dates, day counter and range come from the underlying curve through its handle. The
 * extrapolation flag is the exception: it is held as a copy that a notification refreshes. Other
 * tests cover changes passed on to observers and handles or quotes with nothing in them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/termstructures/yield/zero_spreaded_term_structure.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_spreaded_test {

const Date ZS_REF(15, Month::March, 2024);

// Builds a new curve at each call, so a test that switches extrapolation on leaves the others
// alone. Its nodes lie at 0, 1 and 5 years, which puts the end of the range at time 5.
std::shared_ptr<YieldTermStructure> upward_curve() {
    return InterpolatedZeroCurve<Linear>::with_compounding(
        {ZS_REF, ZS_REF + 365, ZS_REF + 1825}, {0.02, 0.03, 0.045}, Actual365Fixed::make(), std::nullopt,
        Compounding::Continuous, Frequency::NoFrequency);
}

}  // namespace zero_spreaded_test

namespace {

using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;
using termstructure_testing::Watch;
using zero_spreaded_test::upward_curve;
using zero_spreaded_test::ZS_REF;
using Spreaded = ZeroSpreadedTermStructure;

TEST(ZeroSpreadedTermStructure, OnePercentOverFivePercentFlat) {
    auto flat = FlatForward::with_rate(ZS_REF, 0.05, Actual365Fixed::make(), CONT, NOFREQ);
    auto s = Spreaded::with_compounding(Handle<YieldTermStructure>(flat), make_quote_handle(0.01), CONT, NOFREQ);
    EXPECT_NEAR(s->discount(1.0), std::exp(-0.06), 1e-15);
    EXPECT_NEAR(s->discount_date(ZS_REF + 730), std::exp(-0.12), 1e-15);
    EXPECT_EQ(s->discount(0.0), 1.0);
    EXPECT_EQ(s->reference_date(), ZS_REF);
    EXPECT_EQ(s->day_counter()->name(), "Actual/365 (Fixed)");
    EXPECT_EQ(s->max_time(), flat->max_time());
    EXPECT_EQ(s->max_date(), flat->max_date());
}

TEST(ZeroSpreadedTermStructure, SpreadAddsInTheChosenCompounding) {
    auto curve = upward_curve();
    Handle<YieldTermStructure> h(curve);
    const Real s = 0.0075;
    const Real times[] = {0.25, 1.0, 3.0, 5.0};
    // Zero spread: the underlying curve, whatever the compounding.
    for (const auto& [comp, freq] : {std::pair{CONT, NOFREQ}, std::pair{Compounding::Simple, NOFREQ},
                                     std::pair{Compounding::Compounded, Frequency::Semiannual}}) {
        // A zero spread leaves only the conversion to the compounding and back, which must cancel
        // to within rounding.
        auto zero = Spreaded::with_compounding(h, make_quote_handle(0.0), comp, freq);
        for (const Real t : times) EXPECT_NEAR(zero->discount(t), curve->discount(t), 1e-15) << t;
    }
    auto continuous = Spreaded::with_compounding(h, make_quote_handle(s), CONT, NOFREQ);
    auto annual = Spreaded::with_compounding(h, make_quote_handle(s), Compounding::Compounded, Frequency::Annual);
    for (const Real t : times) {
        EXPECT_NEAR(continuous->discount(t), curve->discount(t) * std::exp(-s * t), 1e-15) << t;
        const Real underlying = curve->zero_rate(t, Compounding::Compounded, Frequency::Annual).rate();
        // Turns the discount back into an annual rate to see the spread added there. At one year
        // the underlying 3% continuous is 3.04545% annual, so the result is 3.79545%, not
        // exp(0.0375) - 1.
        EXPECT_NEAR(std::pow(1.0 / annual->discount(t), 1.0 / t) - 1.0, underlying + s, 1e-14) << t;
    }
}

TEST(ZeroSpreadedTermStructure, RangeFollowsTheUnderlyingCurve) {
    auto curve = upward_curve();
    auto s = Spreaded::with_compounding(Handle<YieldTermStructure>(curve), make_quote_handle(0.01), CONT, NOFREQ);
    EXPECT_FALSE(s->allows_extrapolation());
    // The limit is the underlying curve's last time, but the spreaded curve applies it itself,
    // following its own flag.
    EXPECT_CORE_ERROR((void)s->discount(6.0), "time (6) is past max curve time (5)");
    // The underlying curve is always read with extrapolation.
    EXPECT_NEAR(s->discount(6.0, true), curve->discount(6.0, true) * std::exp(-0.06), 1e-15);
    EXPECT_CORE_ERROR((void)s->discount_date(ZS_REF - 1), fmt("negative time ({}) given", -1.0 / 365.0));
}

TEST(ZeroSpreadedTermStructure, ExtrapolationFlagIsCopiedOnNotification) {
    auto curve = upward_curve();
    curve->enable_extrapolation();
    auto spread = SimpleQuote::make(0.01);
    // The copy of this handle given to the spreaded curve shares its link, so link_to below
    // reaches that curve.
    RelinkableHandle<YieldTermStructure> h(curve);
    auto s = Spreaded::with_compounding(h, Handle<Quote>(spread), CONT, NOFREQ);
    EXPECT_TRUE(s->allows_extrapolation());
    EXPECT_NO_THROW((void)s->discount(6.0));

    curve->disable_extrapolation();  // silent: not seen yet
    EXPECT_TRUE(s->allows_extrapolation());
    Watch watch(s->observable());
    // The quote's notification, not the underlying curve, brings the flag up to date; until then
    // the copy stays true although the source is already false.
    spread->set_value(0.02);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(s->allows_extrapolation());
    EXPECT_NEAR(s->discount(2.0), curve->discount(2.0) * std::exp(-0.04), 1e-15);

    auto other = upward_curve();
    other->enable_extrapolation();
    h.link_to(other);
    EXPECT_EQ(watch.count(), 2);
    EXPECT_TRUE(s->allows_extrapolation());
}

TEST(ZeroSpreadedTermStructure, UnderlyingChangesReachItsObservers) {
    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    auto flat = FlatForward::moving_with_rate(0, WeekendsOnly::make(), Actual365Fixed::make(), CONT, NOFREQ,
                                              settings, 0.05);
    auto s = Spreaded::with_compounding(Handle<YieldTermStructure>(flat), make_quote_handle(0.01), CONT, NOFREQ);
    Watch watch(s->observable());
    EXPECT_EQ(s->reference_date(), Date(7, Month::June, 2024));
    // Friday to Monday; with an offset of 0 and both dates business days, the reference date
    // equals the evaluation date.
    settings->set_evaluation_date(Date(10, Month::June, 2024));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(s->reference_date(), Date(10, Month::June, 2024));
}

TEST(ZeroSpreadedTermStructure, EmptyHandles) {
    const char* empty = "empty Handle cannot be dereferenced";
    // An empty underlying handle is accepted at construction; errors come only from calls that
    // need what it should hold.
    auto s = Spreaded::with_compounding(Handle<YieldTermStructure>(), make_quote_handle(0.01), CONT, NOFREQ);
    EXPECT_FALSE(s->day_counter().has_value());
    EXPECT_FALSE(s->allows_extrapolation());
    // The missing day counter is reported before the reference date, which would fail as well.
    EXPECT_CORE_ERROR((void)s->time_from_reference(ZS_REF), "no day counter provided for this term structure");
    EXPECT_CORE_ERROR((void)s->reference_date(), empty);
    EXPECT_CORE_ERROR((void)s->max_time(), empty);
    EXPECT_CORE_ERROR((void)s->zero_yield_impl(1.0), empty);
    // Passing true keeps the range check from asking for max_time, which throws here.
    EXPECT_EQ(s->discount(0.0, true), 1.0);  // no yield is needed at t = 0

    auto flat = FlatForward::with_rate(ZS_REF, 0.05, Actual365Fixed::make(), CONT, NOFREQ);
    auto t = Spreaded::with_compounding(Handle<YieldTermStructure>(flat), Handle<Quote>(), CONT, NOFREQ);
    EXPECT_CORE_ERROR((void)t->discount(1.0), empty);
    // Here the handle is linked but its quote holds no value, so the error comes from the quote
    // instead of the handle.
    auto u = Spreaded::with_compounding(Handle<YieldTermStructure>(flat), Handle<Quote>(SimpleQuote::make()), CONT,
                                        NOFREQ);
    EXPECT_CORE_ERROR((void)u->discount(1.0), "invalid SimpleQuote");
}

}  // namespace
}  // namespace orvane
