/*
 * Tests a swap that exchanges one compounded fixed payment for the growth of a price index, both
 * settled at the end. A small market supplies the settings and a monthly index with just two
 * figures, chosen so that the fair rate is a round number, and its helper builds swaps with
 * sensible defaults. The tests cover the rules on how far back the index is observed, the fair
 * rate and the basis point value, the dates that are adjusted and those that are not, and a
 * maturity whose index figure is still unknown. An engine is attached only where a present value
 * is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/instruments/zero_coupon_inflation_swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_coupon_inflation_swap_test {
namespace {

// Lies before the maturity, so the swap is alive, while the index figure that decides its final
// payment is already in the fixings.
const Date TODAY(1, Month::December, 2022);
const Date START(15, Month::January, 2021);
// Two Actual/365 Fixed years after the start.
const Date MATURITY(15, Month::January, 2023);
// One month less than the index's publication lag, equal to it, and one month more.
const Period M1(1, TimeUnit::Months);
const Period M2(2, TimeUnit::Months);
const Period M3(3, TimeUnit::Months);

// A monthly index published two months late, with figures 100 for October
// 2020 and 110.25 for October 2022.
struct Market {
    Market() {
        settings->set_evaluation_date(TODAY);
        rpi->add_fixing(Date(1, Month::October, 2020), 100.0);
        // 110.25 / 100 = 1.1025 = 1.05 squared, which is 5% a year over the two years of the swap.
        rpi->add_fixing(Date(1, Month::October, 2022), 110.25);
    }
    // With the defaults, start and maturity minus three months fall in October 2020 and October
    // 2022, the two months that have figures. Other lags or maturities are fine for building a
    // swap, but may ask for a figure that does not exist.
    std::shared_ptr<ZeroCouponInflationSwap> swap(SwapType type, Real rate, const Period& lag = M3,
                                                  CpiInterpolationType interpolation = CpiInterpolationType::Flat,
                                                  Date maturity = MATURITY) const {
        return ZeroCouponInflationSwap::make(type, 1e6, START, maturity, NullCalendar::make(),
                                             BusinessDayConvention::Following, Actual365Fixed::make(), rate, rpi, lag,
                                             interpolation, std::nullopt, std::nullopt, settings);
    }
    // Has to be declared before the index, whose initializer uses it: members are initialized in
    // the order of declaration. Both exist by the time the constructor's body sets the date and
    // the fixings.
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi = ZeroInflationIndex::make(
        "RPI", Region("UK", "UK"), false, Frequency::Monthly, M2, Currency::gbp(), settings);
};

TEST(ZeroCouponInflationSwap, ChecksTheObservationLagAgainstTheIndex) {
    const Market m;
    const auto flat = CpiInterpolationType::Flat;
    const auto linear = CpiInterpolationType::Linear;
    // A flat observation needs the figure of a single month, so the lag must be at least the
    // index's two months: three and two pass, one does not.
    EXPECT_NO_THROW((void)m.swap(SwapType::Payer, 0.0, M3, flat));
    EXPECT_NO_THROW((void)m.swap(SwapType::Payer, 0.0, M2, flat));
    EXPECT_CORE_ERROR((void)m.swap(SwapType::Payer, 0.0, M1, flat),
                      "index tries to observe inflation fixings that do not yet exist: availability lag 2M versus obs "
                      "lag = 1M");
    // Linear interpolation also needs the following month's figure, which costs one month of the
    // lag. Three months leave two, just enough; two months leave only one.
    EXPECT_NO_THROW((void)m.swap(SwapType::Payer, 0.0, M3, linear));
    EXPECT_CORE_ERROR((void)m.swap(SwapType::Payer, 0.0, M2, linear),
                      "inconsistency between swap observation lag 2M, interpolated index period 1M and index "
                      "availability 2M: need (obsLag-index period) >= availLag");
    // One month has no fixed number of days, so it cannot be taken away from 90 days and the lag
    // is refused.
    EXPECT_CORE_ERROR((void)m.swap(SwapType::Payer, 0.0, Period(90, TimeUnit::Days), linear),
                      "impossible addition between 90D and -1M");

    // 90 days against three months cannot be decided.
    const auto late = ZeroInflationIndex::make("CPI", Region("UK", "UK"), false, Frequency::Monthly, M3,
                                                    Currency::gbp(), m.settings);
    // Three months span 89 to 92 days, so 90 days may be shorter or longer. The undecided case is
    // refused with the same message as a lag that is too short.
    EXPECT_CORE_ERROR((void)ZeroCouponInflationSwap::make(SwapType::Payer, 1.0, START, MATURITY, NullCalendar::make(),
                                                          BusinessDayConvention::Following, Actual365Fixed::make(),
                                                          0.0, late, Period(90, TimeUnit::Days), flat,
                                                          std::nullopt, std::nullopt, m.settings),
                      "index tries to observe inflation fixings that do not yet exist: availability lag 3M versus obs "
                      "lag = 90D");
}

TEST(ZeroCouponInflationSwap, RefusesAnIndexOnAnotherSettingsObject) {
    // Another Settings holding the same date and fixings is still another one.
    const Market m;
    // The index keeps the market's settings while the swap gets this one; the comparison is by
    // object, not by content.
    const auto twin = Settings::make();
    twin->set_evaluation_date(TODAY);
    EXPECT_CORE_ERROR((void)ZeroCouponInflationSwap::make(SwapType::Payer, 1e6, START, MATURITY, NullCalendar::make(),
                                                          BusinessDayConvention::Following, Actual365Fixed::make(),
                                                          0.0, m.rpi, M3, CpiInterpolationType::Flat, std::nullopt,
                                                          std::nullopt, twin),
                      "swap and index must share settings");
}

TEST(ZeroCouponInflationSwap, FairRateMatchesTheInflationGrowthAndZeroesTheValue) {
    const Market m;
    const auto swap = m.swap(SwapType::Payer, 0.0);
    // The period is 730 days, exactly two years on Actual/365 Fixed, so the rate is the square
    // root of 1.1025 less 1. No engine is attached: the fair rate follows from the index alone,
    // without discounting.
    EXPECT_NEAR(swap->fair_rate(), 0.05, 1e-14);
    // Start and maturity are each moved back by the three months' lag. The day stays the 15th, and
    // flat interpolation then uses the figure for that month.
    EXPECT_EQ(swap->observation_date(), Date(15, Month::October, 2022));
    EXPECT_EQ(swap->inflation_flow()->base_date(), Date(15, Month::October, 2020));
    EXPECT_EQ(swap->maturity_date(), MATURITY);

    // Both legs pay on one date: at the fair rate the legs cancel.
    const auto priced = m.swap(SwapType::Payer, swap->fair_rate());
    const Handle<YieldTermStructure> discount(
        FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    priced->set_pricing_engine(
        DiscountingSwapEngine::make(discount, std::nullopt, std::nullopt, std::nullopt, m.settings));
    EXPECT_NEAR(priced->npv(), 0.0, 1e-8);
    EXPECT_NEAR(priced->fixed_leg_npv(), -priced->inflation_leg_npv(), 1e-8);
    EXPECT_GT(priced->fixed_leg_npv(), 0.0);

    // The payer receives the fixed leg, so a basis point more is worth more.
    EXPECT_EQ(priced->payer()[0], 1.0);
    // The signs are the opposite of those of the year-on-year swap, where the payer has -1 on the
    // fixed leg.
    EXPECT_EQ(priced->payer()[1], -1.0);
    // The maturity is a Sunday, but the null calendar treats every day as a business day, so the
    // payment is discounted from that very date.
    const Real d = discount.current_link()->discount_date(MATURITY);
    const Real k = priced->fixed_rate();
    EXPECT_GT(priced->fixed_leg_bps(), 0.0);
    // The rate is compounded, so a basis point is worth the difference of two powers and not
    // simply rate times time. At 5% this is 1.0501^2 - 1.05^2 = 0.00021001, or 210.01 on the
    // nominal before discounting.
    EXPECT_NEAR(priced->fixed_leg_bps(), d * 1e6 * (std::pow(1.0 + k + 0.0001, 2.0) - std::pow(1.0 + k, 2.0)), 1e-9);

    const auto receiver = m.swap(SwapType::Receiver, k);
    receiver->set_pricing_engine(
        DiscountingSwapEngine::make(discount, std::nullopt, std::nullopt, std::nullopt, m.settings));
    EXPECT_EQ(receiver->payer()[0], -1.0);
    EXPECT_NEAR(receiver->fixed_leg_bps(), -priced->fixed_leg_bps(), 1e-12);
}

TEST(ZeroCouponInflationSwap, PaymentsRollWhileObservationAndAccrualUseTheUnadjustedMaturity) {
    const Market m;
    // Saturday 14 January 2023.
    const Date saturday(14, Month::January, 2023);
    // Built directly because the helper offers neither a second calendar nor a second convention.
    // The two legs roll in opposite directions, so a mix-up between them would show.
    const auto swap = ZeroCouponInflationSwap::make(
        SwapType::Payer, 1e6, START, saturday, Target::make(), BusinessDayConvention::Following,
        Actual365Fixed::make(), 0.01, m.rpi, M3, CpiInterpolationType::Flat, Target::make(),
        BusinessDayConvention::Preceding, m.settings);
    // Following moves the fixed payment to Monday the 16th; Preceding moves the inflation payment
    // back to Friday the 13th.
    EXPECT_EQ(swap->fixed_leg()[0]->date(), Date(16, Month::January, 2023));
    EXPECT_EQ(swap->inflation_leg()[0]->date(), Date(13, Month::January, 2023));
    EXPECT_EQ(swap->maturity_date(), saturday);
    // Three months before the Saturday itself. Counting from either payment date would give the
    // 16th or the 13th of October.
    EXPECT_EQ(swap->observation_date(), Date(14, Month::October, 2022));
    // 729 days, slightly less than two years. The amount must use this time and not the one up to
    // the Monday on which it is paid.
    const Real t = Actual365Fixed::make().year_fraction(START, saturday);
    EXPECT_EQ(swap->fixed_leg()[0]->amount(), 1e6 * (std::pow(1.01, t) - 1.0));
}

TEST(ZeroCouponInflationSwap, FairRateNeedsACurveForAForecastMaturity) {
    const Market m;
    // Three months before June 2023 is March 2023, for which there is no fixing. The figure would
    // have to be forecast, and the index was made without a curve. Building the swap still works;
    // only the request for the fair rate fails.
    const auto swap = m.swap(SwapType::Payer, 0.0, M3, CpiInterpolationType::Flat, Date(15, Month::June, 2023));
    EXPECT_CORE_ERROR((void)swap->fair_rate(), "empty Handle cannot be dereferenced");
}

}  // namespace
}  // namespace zero_coupon_inflation_swap_test
}  // namespace orvane
