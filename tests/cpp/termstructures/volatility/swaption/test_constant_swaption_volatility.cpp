/*
 * Pins down the swaption volatility surface that answers one number for each expiry, swap length
 * and strike in range. The tests build it from a plain number or a live quote, with a fixed or a
 * moving reference date, then read it through its date, time and tenor queries. A query passes the
 * range checks before the value is read, so a bad date or length is reported ahead of other
 * errors. Quote, handle and evaluation date changes are counted by a Watch on the surface's
 * observable, which has to be created before the change it is meant to see.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace constant_swaption_volatility_test {

using termstructure_testing::Watch;
// Used as a quote value to show that the surface hands NaN on instead of refusing it.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Date CS_REF(10, Month::January, 2025);

// Builds the fixed-date form from a plain number, so these surfaces depend on neither a quote nor
// the evaluation date. The shift is accepted for both volatility types here, and the type matters
// when the shift is read.
std::shared_ptr<ConstantSwaptionVolatility> flat(Real vol, VolatilityType type = VolatilityType::ShiftedLognormal,
                                                 Real shift = 0.0) {
    return ConstantSwaptionVolatility::make(CS_REF, Target::make(), BusinessDayConvention::Following, vol,
                                            Actual365Fixed::make(), type, shift);
}

TEST(ConstantSwaptionVolatility, OneVolatilityEverywhere) {
    const auto vol = flat(0.2);
    // The tenor query first turns 1Y into an option date, which needs the calendar that flat()
    // supplies.
    EXPECT_EQ(vol->volatility_tenors(Period(1, TimeUnit::Years), Period(10, TimeUnit::Years), 0.03), 0.2);
    // 10 January 2026 is 365 days later
    const Date one_year(10, Month::January, 2026);
    // Variance is volatility squared times time: 0.2 * 0.2 * 365/365 = 0.04. The tolerance absorbs
    // the rounding of the square.
    EXPECT_NEAR(vol->black_variance(one_year, 10.0, 0.03), 0.04, 1e-17);
    // The strike limits are plus and minus MAX_REAL and both ends are inclusive, so even these
    // extremes need no extrapolation flag.
    for (const Real k : {-MAX_REAL, -0.01, 0.0, 0.05, MAX_REAL}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vol->volatility_time(7.5, 3.0, k), 0.2);
    }
    EXPECT_EQ(vol->max_date(), Date(31, Month::December, 2199));
    EXPECT_EQ(vol->max_swap_tenor(), Period(100, TimeUnit::Years));
    EXPECT_EQ(vol->max_swap_length(), 100.0);
    EXPECT_EQ(vol->min_strike(), -MAX_REAL);
    EXPECT_EQ(vol->max_strike(), MAX_REAL);
    EXPECT_EQ(vol->volatility_type(), VolatilityType::ShiftedLognormal);
    // The maximum date itself is still a valid expiry.
    EXPECT_EQ(vol->volatility(Date(31, Month::December, 2199), 1.0, 0.0), 0.2);
    EXPECT_CORE_ERROR((void)vol->discrete_grid(),
                      "swaption vol structure is not grid-backed (not a SwaptionVolatilityDiscrete); the SABR cube "
                      "dense ATM-calibration fill requires a discrete ATM surface");
}

TEST(ConstantSwaptionVolatility, SwapLengthAndDateRange) {
    const auto vol = flat(0.2);
    // The longest swap length is inclusive: 100.0 passes and 100.5 needs the extrapolation flag.
    EXPECT_EQ(vol->volatility(CS_REF + 30, 100.0, 0.0), 0.2);
    EXPECT_CORE_ERROR((void)vol->volatility(CS_REF + 30, 100.5, 0.0), "swap length (100.5) is past max length (100)");
    EXPECT_EQ(vol->volatility(CS_REF + 30, 100.5, 0.0, true), 0.2);
    // Extrapolation lifts the upper limits but not the lower one, so a date before the reference
    // date fails even with the flag set.
    EXPECT_CORE_ERROR((void)vol->volatility(CS_REF - 1, 1.0, 0.0, true),
                      "date (2025-01-09) before reference date (2025-01-10)");
    // At the reference date the time is zero, so the variance is 0.2 * 0.2 * 0 = 0 and the date
    // counts as in range.
    EXPECT_EQ(vol->black_variance(CS_REF, 1.0, 0.0), 0.0);
}

// The shift is stored whatever the type, and reading it is what fails on a Normal surface.
// Volatilities of such a surface stay readable.
TEST(ConstantSwaptionVolatility, ShiftOnlyForLognormalSurfaces) {
    const auto lognormal = flat(0.2, VolatilityType::ShiftedLognormal, 0.01);
    EXPECT_EQ(lognormal->shift(CS_REF + 400, 5.0), 0.01);
    EXPECT_EQ(lognormal->shift_time(12.0, 30.0), 0.01);
    const auto normal = flat(0.008, VolatilityType::Normal, 0.01);
    // A negative strike is fine here, as the strike range has no floor at zero.
    EXPECT_EQ(normal->volatility(CS_REF + 400, 5.0, -0.01), 0.008);
    EXPECT_CORE_ERROR((void)normal->shift(CS_REF + 400, 5.0), "shift parameter only makes sense for lognormal volatilities");
    EXPECT_CORE_ERROR((void)normal->shift_time(1.0, 5.0), "shift parameter only makes sense for lognormal volatilities");
    // the range checks come first
    EXPECT_CORE_ERROR((void)normal->shift_time(1.0, 0.0), "non-positive swap length (0) given");
    // This call breaks two rules, the early date and the Normal type, and the date message wins.
    EXPECT_CORE_ERROR((void)normal->shift(CS_REF - 1, 5.0), "date (2025-01-09) before reference date (2025-01-10)");
}

// The surface reads its quote through the handle at each query, so both a new quote value and a
// relinked handle show up without rebuilding it.
TEST(ConstantSwaptionVolatility, FollowsALiveQuote) {
    const auto quote = SimpleQuote::make(0.2);
    const RelinkableHandle<Quote> handle(quote);
    // No calendar is given. Queries by time work without one, while the tenor query at the end of
    // the test does not.
    const auto vol = ConstantSwaptionVolatility::with_quote(CS_REF, std::nullopt, BusinessDayConvention::Following,
                                                            handle, Actual365Fixed::make(),
                                                            VolatilityType::ShiftedLognormal);
    const Watch watch(vol->observable());
    EXPECT_EQ(vol->volatility_time(1.0, 1.0, 0.0), 0.2);
    quote->set_value(0.25);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(vol->volatility_time(1.0, 1.0, 0.0), 0.25);
    // Relinking reaches the observers just as a value change does, and adds exactly one
    // notification.
    handle.link_to(SimpleQuote::make(0.3));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(vol->volatility_time(1.0, 1.0, 0.0), 0.3);
    // values are returned unchecked
    handle.link_to(SimpleQuote::make(-0.1));
    EXPECT_EQ(vol->volatility_time(1.0, 1.0, 0.0), -0.1);
    handle.link_to(SimpleQuote::make(NaN));
    EXPECT_TRUE(std::isnan(vol->volatility_time(1.0, 1.0, 0.0)));
    // A quote made without a value is a valid link. The error comes from reading it at query time,
    // not from relinking.
    handle.link_to(SimpleQuote::make());
    EXPECT_CORE_ERROR((void)vol->volatility_time(1.0, 1.0, 0.0), "invalid SimpleQuote");
    handle.link_to(nullptr);
    EXPECT_CORE_ERROR((void)vol->volatility_time(1.0, 1.0, 0.0), "empty Handle cannot be dereferenced");
    // no calendar: no option dates from tenors
    EXPECT_CORE_ERROR((void)vol->option_date_from_tenor(Period(1, TimeUnit::Years)),
                      "no calendar provided for this volatility term structure");
}

// A moving surface takes its reference date from the evaluation date plus the settlement days, so
// it shifts when the settings change.
TEST(ConstantSwaptionVolatility, MovingFormsFollowTheEvaluationDate) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(CS_REF);
    const auto quote = SimpleQuote::make(0.2);
    // Friday 10 January plus two business days skips the weekend and gives Tuesday the 14th. From
    // Friday the 17th the same rule gives the 21st.
    const auto number = ConstantSwaptionVolatility::moving(2, Target::make(), BusinessDayConvention::Following, 0.15,
                                                           Actual365Fixed::make(), VolatilityType::Normal, settings);
    // Zero settlement days on a calendar without holidays keep the reference date equal to the
    // evaluation date.
    const auto live = ConstantSwaptionVolatility::moving_with_quote(
        0, NullCalendar::make(), BusinessDayConvention::Following, Handle<Quote>(quote), Actual365Fixed::make(),
        VolatilityType::ShiftedLognormal, settings, 0.02);
    const Watch number_watch(number->observable());
    const Watch live_watch(live->observable());
    EXPECT_EQ(number->reference_date(), Date(14, Month::January, 2025));
    EXPECT_EQ(live->reference_date(), CS_REF);
    EXPECT_EQ(number->settlement_days(), 2u);
    settings->set_evaluation_date(Date(17, Month::January, 2025));
    EXPECT_EQ(number_watch.count(), 1);
    EXPECT_EQ(live_watch.count(), 1);
    EXPECT_EQ(number->reference_date(), Date(21, Month::January, 2025));
    EXPECT_EQ(live->reference_date(), Date(17, Month::January, 2025));
    EXPECT_EQ(number->volatility_time(2.0, 10.0, 0.0), 0.15);
    quote->set_value(0.22);
    EXPECT_EQ(live_watch.count(), 2);
    // This surface was built from a plain number, so the quote change leaves its count where the
    // date change put it.
    EXPECT_EQ(number_watch.count(), 1);
    EXPECT_EQ(live->volatility_time(2.0, 10.0, 0.0), 0.22);
    EXPECT_EQ(live->shift_time(2.0, 10.0), 0.02);
}

// The flag passed as false leaves the surface unregistered with its quote. Values stay live, since
// they are read on demand, but observers hear nothing.
TEST(ConstantSwaptionVolatility, AssembleRegistersOnlyWhenAsked) {
    const auto quote = SimpleQuote::make(0.2);
    const auto silent = ConstantSwaptionVolatility::assemble(
        TermStructureBase::with_reference_date(CS_REF, std::nullopt, Actual365Fixed::make()),
        BusinessDayConvention::ModifiedFollowing, Handle<Quote>(quote), VolatilityType::ShiftedLognormal, false, 0.0);
    const Watch watch(silent->observable());
    quote->set_value(0.3);
    EXPECT_EQ(watch.count(), 0);
    EXPECT_EQ(silent->volatility_time(1.0, 1.0, 0.0), 0.3);
    EXPECT_EQ(silent->business_day_convention(), BusinessDayConvention::ModifiedFollowing);
}

}  // namespace constant_swaption_volatility_test
}  // namespace orvane
