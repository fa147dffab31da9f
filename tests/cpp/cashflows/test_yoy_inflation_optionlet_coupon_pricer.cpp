/*
 * Checks a pricer that values caplets and floorlets on year-on-year inflation coupons under three
 * distributions. A test builds the pricer from a volatility surface and a nominal curve, calls
 * initialize with a coupon, and then asks for rates; without that call they are errors. The
 * forward comes from the coupon's index, while the surface supplies the variance between its base
 * date and the fixing date. When that span is zero or negative the pricer falls back to intrinsic
 * value. The last test covers attaching a pricer to a coupon, which is refused when the two depend
 * on different Settings objects.
 */
#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_inflation_optionlet_coupon_pricer_test {

using yoy_test::constant_surface;
using yoy_test::YoYMarket;

const Period THREE_MONTHS(3, TimeUnit::Months);
constexpr YoYOptionletDistribution DISTRIBUTIONS[] = {
    YoYOptionletDistribution::Black, YoYOptionletDistribution::UnitDisplaced, YoYOptionletDistribution::Bachelier};

// Forecast at 2.5%, gearing 2, spread 0.1%; fixing date 15 December 2024.
std::shared_ptr<YoYInflationCoupon> future_coupon(const YoYMarket& m) {
    return YoYInflationCoupon::make(Date(15, Month::March, 2025), 100.0, Date(15, Month::March, 2024),
                                    Date(15, Month::March, 2025), 0, m.index, THREE_MONTHS,
                                    CpiInterpolationType::Flat, Actual365Fixed::make(), 2.0, 0.001);
}

// The Black volatility is relative to the rate itself, so 0.3 is moderate for a rate of 2.5%. The
// other two measure moves in absolute terms or relative to one plus the rate, where 0.01 has a
// similar scale.
Real volatility_of(YoYOptionletDistribution d) { return d == YoYOptionletDistribution::Black ? 0.3 : 0.01; }

TEST(YoYInflationOptionletCouponPricer, OptionletsUnderEachDistribution) {
    const YoYMarket m;
    const auto cp = future_coupon(m);
    // From here to the fixing on 15 December 2024 the span includes 29 February 2024, hence 366
    // days over a 365-day year and a variance of vol * vol * 366 / 365.
    const Date base(15, Month::December, 2023);
    for (const auto d : DISTRIBUTIONS) {
        const auto pricer = YoYInflationOptionletCouponPricer::make(d, constant_surface(base, volatility_of(d)),
                                                                    m.nominal);
        EXPECT_EQ(pricer->distribution(), d);
        // Captures the coupon's gearing, forward and fixing date, which the rate calls below
        // depend on.
        pricer->initialize(*cp);
        ASSERT_EQ(pricer->fixing_date(), Date(15, Month::December, 2024));
        // One year (366 days) from the surface's base date to the fixing date.
        const Real std_dev = volatility_of(d) * std::sqrt(366.0 / 365.0);
        // The expected value is the gearing times the formula with a discount factor of 1.0, since
        // this is a rate and not a present value. The coupon's spread of 0.001 plays no part in
        // it.
        EXPECT_EQ(pricer->caplet_rate(0.02), 2.0 * yoy_optionlet_price(d, OptionType::Call, 0.02, 0.025, std_dev, 1.0));
        EXPECT_EQ(pricer->floorlet_rate(0.03),
                  2.0 * yoy_optionlet_price(d, OptionType::Put, 0.03, 0.025, std_dev, 1.0));
        // Unlike the caplet and floorlet rates, this one is not multiplied by the gearing.
        EXPECT_EQ(pricer->optionlet_rate(OptionType::Call, 0.02),
                  yoy_optionlet_price(d, OptionType::Call, 0.02, 0.025, std_dev, 1.0));
        // The intrinsic part is 2 * (0.025 - 0.02) = 0.01, and a positive variance must add time
        // value on top.
        EXPECT_GT(pricer->caplet_rate(0.02), 2.0 * 0.005);
    }
    // The named constructors pick their distribution.
    const auto vol = constant_surface(base, 0.01);
    EXPECT_EQ(YoYInflationOptionletCouponPricer::black(vol, m.nominal)->distribution(),
              YoYOptionletDistribution::Black);
    EXPECT_EQ(YoYInflationOptionletCouponPricer::unit_displaced(vol, m.nominal)->distribution(),
              YoYOptionletDistribution::UnitDisplaced);
    EXPECT_EQ(YoYInflationOptionletCouponPricer::bachelier(vol, m.nominal)->distribution(),
              YoYOptionletDistribution::Bachelier);
}

TEST(YoYInflationOptionletCouponPricer, IntrinsicValueOnceTheFixingIsNotAfterTheBaseDate) {
    const YoYMarket m;
    const auto cp = future_coupon(m);
    // The first base date equals the fixing date and the second lies after it, covering both zero
    // and negative time.
    for (const Date base : {Date(15, Month::December, 2024), Date(1, Month::January, 2025)}) {
        for (const auto d : DISTRIBUTIONS) {
            // A volatility of 0.3 would add visible time value under each distribution, so the
            // plain intrinsic results below show that it is not used.
            const auto pricer = YoYInflationOptionletCouponPricer::make(d, constant_surface(base, 0.3), m.nominal);
            pricer->initialize(*cp);
            // The comparison allows for rounding, because 0.025 - 0.02 is not exactly 0.005 in
            // binary. The out-of-the-money cases are compared exactly, since they are cut off at
            // zero.
            EXPECT_DOUBLE_EQ(pricer->caplet_rate(0.02), 2.0 * 0.005);
            EXPECT_EQ(pricer->caplet_rate(0.03), 0.0);
            EXPECT_DOUBLE_EQ(pricer->floorlet_rate(0.03), 2.0 * 0.005);
            EXPECT_EQ(pricer->floorlet_rate(0.02), 0.0);
            // A strike the lognormal formula refuses is fine without it.
            EXPECT_DOUBLE_EQ(pricer->caplet_rate(-0.01), 2.0 * 0.035);
        }
    }
}

TEST(YoYInflationOptionletCouponPricer, Errors) {
    const YoYMarket m;
    const auto cp = future_coupon(m);
    const auto vol = constant_surface(Date(15, Month::December, 2023), 0.3);

    const auto fresh = YoYInflationOptionletCouponPricer::black(vol, m.nominal);
    EXPECT_CORE_ERROR((void)fresh->caplet_rate(0.02), "pricer not initialized: no coupon captured");
    EXPECT_CORE_ERROR((void)fresh->swaplet_rate(), "pricer not initialized: no coupon captured");
    // Before initialize, swaplet_price reports a lacking nominal curve even though one was passed
    // in, so its message differs from that of the rate calls.
    EXPECT_CORE_ERROR((void)fresh->swaplet_price(), "no nominal term structure provided");

    // An empty handle is accepted both here and by initialize; the error comes when an optionlet
    // is priced.
    const auto no_vol = YoYInflationOptionletCouponPricer::black(Handle<YoYOptionletVolatilitySurface>(), m.nominal);
    no_vol->initialize(*cp);
    EXPECT_CORE_ERROR((void)no_vol->floorlet_rate(0.02), "missing optionlet volatility");
    // The swaplet needs no volatility.
    EXPECT_DOUBLE_EQ(no_vol->swaplet_rate(), 2.0 * 0.025 + 0.001);

    // Formula errors pass through.
    const auto black = YoYInflationOptionletCouponPricer::black(vol, m.nominal);
    black->initialize(*cp);
    // The surface starts a year before the fixing, so the lognormal formula does run and refuses
    // the strike that the intrinsic branch above accepts.
    EXPECT_CORE_ERROR((void)black->caplet_rate(-0.01), "strike + displacement (-0.01 + 0) must be non-negative");

    // A missing fixing is the forward's error, reported by every optionlet.
    const auto missing = YoYInflationCoupon::make(Date(15, Month::December, 2023), 100.0,
                                                  Date(15, Month::December, 2022), Date(15, Month::December, 2023),
                                                  0, m.index, THREE_MONTHS, CpiInterpolationType::Flat,
                                                  Actual365Fixed::make());
    // The coupon ends on 15 December 2023 and observes September, a month before the history
    // begins. The surface starts in January 2023, well before that fixing, so the volatility is
    // available and the forward is what fails.
    const auto pricer = YoYInflationOptionletCouponPricer::bachelier(constant_surface(Date(1, Month::January, 2023),
                                                                                      0.01),
                                                                     m.nominal);
    // Initializing succeeds although the fixing is absent; the error waits until a rate or price
    // is requested.
    pricer->initialize(*missing);
    EXPECT_CORE_ERROR((void)pricer->caplet_rate(0.02), "Missing Generic CPI fixing for 2023-09-01");
    EXPECT_CORE_ERROR((void)pricer->floorlet_rate(0.02), "Missing Generic CPI fixing for 2023-09-01");
    EXPECT_CORE_ERROR((void)pricer->swaplet_price(), "Missing Generic CPI fixing for 2023-09-01");
}

TEST(YoYInflationOptionletCouponPricer, ACouponRefusesAPricerMovingOnAnotherSettingsBeforeItRegisters) {
    // The optionlets would be dated on the surface's evaluation date, the
    // fixings read on the index's: a twin on the same date is still another.
    const YoYMarket m;
    // Holds the same evaluation date in a separate Settings object, so a check that compared dates
    // would wrongly let its pricer through.
    const YoYMarket other;
    // The surface takes its reference date from the given market's Settings, which ties the pricer
    // to them. The fixed-date surface used elsewhere has no such tie.
    const auto on = [](const YoYMarket& market) {
        return YoYInflationOptionletCouponPricer::black(
            Handle<YoYOptionletVolatilitySurface>(ConstantYoYOptionletVolatility::make(
                0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
                Frequency::Monthly, 0.3, -1.0, 1.0, false, market.settings)),
            market.nominal);
    };
    const auto cp = future_coupon(m);
    const auto foreign = on(other);
    // Counted before the attempt, so the comparison afterwards shows whether the refused coupon
    // left a registration behind.
    const std::size_t registered = foreign->observable().registration_count();
    EXPECT_CORE_ERROR(cp->set_pricer(foreign), "coupon and pricer must share settings");
    EXPECT_EQ(foreign->observable().registration_count(), registered);
    // The coupon had no pricer before, and a refused one must not be left in place.
    EXPECT_EQ(cp->pricer(), nullptr);
    // on the index's own Settings, or on fixed dates, the coupon takes it
    cp->set_pricer(on(m));
    // This surface has a fixed base date and takes no Settings, so there is nothing to conflict.
    // The call also shows that a pricer already set can be replaced.
    cp->set_pricer(YoYInflationOptionletCouponPricer::black(constant_surface(m.today, 0.3), m.nominal));
    EXPECT_NE(cp->pricer(), nullptr);
}

}  // namespace yoy_inflation_optionlet_coupon_pricer_test
}  // namespace orvane
