/*
 * Checks year-on-year inflation coupons with a cap, a floor or both, where flags say which sides
 * exist and a pricer attached to the wrapper is passed on to the underlying coupon. Most rates are
 * compared with closed results: put-call parity when both levels coincide, the swaplet plus
 * floorlet less caplet, or the bounded spread when the gearing is zero. The remaining tests cover
 * the levels reported after a negative gearing swaps the sides, the errors when a pricer is absent
 * or too plain, and the settings and notifications shared with the underlying.
 */
#include "core/cashflows/capped_floored_yoy_inflation_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace capped_floored_yoy_inflation_coupon_test {

using yoy_test::constant_surface;
using yoy_test::Counter;
using yoy_test::YoYMarket;

// Forecast at 2.5%; fixing date 15 December 2024.
std::shared_ptr<YoYInflationCoupon> underlying(const YoYMarket& m, Real gearing, Real spread) {
    // The fixing date is the payment month less the three-month lag. The accrual period holds 365
    // days because it starts after 29 February 2024, so its Actual/365 year fraction is exactly 1.
    return YoYInflationCoupon::make(Date(15, Month::March, 2025), 100.0, Date(15, Month::March, 2024),
                                    Date(15, Month::March, 2025), 0, m.index, Period(3, TimeUnit::Months),
                                    CpiInterpolationType::Flat, Actual365Fixed::make(), gearing, spread);
}

std::shared_ptr<YoYInflationCouponPricer> optionlet_pricer(const YoYMarket& m, YoYOptionletDistribution d) {
    // A Black volatility is relative to the rate: 0.4 on a forecast of 2.5% is about 0.01 in
    // absolute terms, the size used for the other two distributions.
    const Real vol = d == YoYOptionletDistribution::Black ? 0.4 : 0.01;
    return YoYInflationOptionletCouponPricer::make(d, constant_surface(Date(15, Month::December, 2023), vol),
                                                   m.nominal);
}

// With cap and floor at one level the optionlets cancel all uncertainty, so the result may not
// depend on the distribution or its volatility. For gearing 2, spread 0.001 and level 0.045 the
// strike is 0.022, and 0.051 + 2 · (0.022 − 0.025) = 0.045.
TEST(CappedFlooredYoYInflationCoupon, CollarOfOneLevelPaysThatLevel) {
    const YoYMarket m;
    struct Case {
        Real gearing, spread, level;
    } cases[] = {{1.0, 0.0, 0.02}, {1.0, 0.0, 0.03}, {2.0, 0.001, 0.045}, {-1.0, 0.05, 0.03}};
    for (const auto d : {YoYOptionletDistribution::Black, YoYOptionletDistribution::UnitDisplaced,
                         YoYOptionletDistribution::Bachelier}) {
        for (std::size_t row = 0; row < std::size(cases); ++row) {
            const auto& c = cases[row];
            SCOPED_TRACE(::testing::Message() << "row " << row);
            const auto cp = CappedFlooredYoYInflationCoupon::make(underlying(m, c.gearing, c.spread), true, true,
                                                                  c.level, c.level);
            // For the row with gearing −1 the strike is (0.03 − 0.05) / −1 = 0.02. The swaplet is
            // 0.025 and −1 · (0.02 − 0.025) adds the 0.005 that reaches 0.03.
            cp->attach_pricer(optionlet_pricer(m, d));
            // gearing·F + spread + gearing·(put − call) at one strike: put-call parity.
            EXPECT_NEAR(cp->rate(), c.level, 1e-12) << static_cast<int>(d) << " " << c.gearing;
            EXPECT_NEAR(cp->amount(), c.level * (365.0 / 365.0) * 100.0, 1e-10);
        }
    }
}

TEST(CappedFlooredYoYInflationCoupon, RateIsSwapletPlusFloorletMinusCaplet) {
    const YoYMarket m;
    const auto base = underlying(m, 2.0, 0.001);
    const auto pricer = optionlet_pricer(m, YoYOptionletDistribution::Bachelier);
    const auto cp = CappedFlooredYoYInflationCoupon::make(base, true, true, 0.06, 0.04);
    cp->attach_pricer(pricer);
    // Attaching through the wrapper sets the pricer on the underlying itself, so both rate with
    // the same object.
    EXPECT_EQ(base->pricer(), pricer);
    const Real rate = cp->rate();
    // The pricer takes strikes on the index, 0.0195 and 0.0295, and its optionlet rates already
    // carry the gearing, so no further factor of 2 appears.
    const Real expected = (2.0 * 0.025 + 0.001) + pricer->floorlet_rate((0.04 - 0.001) / 2.0) -
                          pricer->caplet_rate((0.06 - 0.001) / 2.0);
    EXPECT_EQ(rate, expected);
    // The swaplet of 0.051 lies between the levels, and the time value of the optionlets must not
    // push the collared rate past either of them.
    EXPECT_GT(rate, 0.04);
    EXPECT_LT(rate, 0.06);
    EXPECT_EQ(cp->accrued_amount(Date(15, Month::March, 2024)), 0.0);
    EXPECT_DOUBLE_EQ(cp->accrued_amount(Date(15, Month::March, 2025)), cp->amount());
}

TEST(CappedFlooredYoYInflationCoupon, ConstructionAndStoredLevels) {
    const YoYMarket m;
    // With both flags set the levels must be in order; the next case passes the same pair with the
    // floor flag off and is accepted.
    EXPECT_CORE_ERROR((void)CappedFlooredYoYInflationCoupon::make(underlying(m, 1.0, 0.0), true, true, 0.01, 0.02),
                      "cap level (0.01) less than floor level (0.02)");
    // An absent side's level is ignored.
    const auto cap_only = CappedFlooredYoYInflationCoupon::make(underlying(m, 1.0, 0.0), true, false, 0.01, 0.02);
    EXPECT_TRUE(cap_only->is_capped());
    EXPECT_FALSE(cap_only->is_floored());
    EXPECT_EQ(cap_only->cap(), 0.01);
    // A side that is off reports 0, not the 0.02 handed to make(), so the flag must be read before
    // the level.
    EXPECT_EQ(cap_only->floor(), 0.0);
    // A negative gearing turns a floor on the coupon into a cap on the index.
    const auto swapped = CappedFlooredYoYInflationCoupon::make(underlying(m, -1.0, 0.05), false, true, 0.0, 0.03);
    EXPECT_TRUE(swapped->is_capped());
    EXPECT_FALSE(swapped->is_floored());
    // The level moves to the other side along with the flag but stays a coupon rate: 0.03, not the
    // index strike of 0.02.
    EXPECT_EQ(swapped->cap(), 0.03);
    EXPECT_EQ(swapped->floor(), 0.0);
    // The dates and day counter are the underlying's.
    EXPECT_EQ(swapped->date(), Date(15, Month::March, 2025));
    EXPECT_EQ(swapped->accrual_start_date(), Date(15, Month::March, 2024));
    EXPECT_EQ(swapped->nominal(), 100.0);
    EXPECT_EQ(swapped->day_counter().name(), "Actual/365 (Fixed)");
}

TEST(CappedFlooredYoYInflationCoupon, PricerRequirements) {
    const YoYMarket m;
    // Neither flag: the underlying's rate, with a plain pricer.
    const auto plain = CappedFlooredYoYInflationCoupon::make(underlying(m, 1.0, 0.001), false, false, 0.05, 0.01);
    EXPECT_CORE_ERROR((void)plain->rate(), "pricer not set");
    const auto swaplet = SwapletYoYInflationCouponPricer::make();
    plain->attach_pricer(swaplet);
    // The cap of 0.05 and the floor of 0.01 passed with both flags off play no part in this rate.
    EXPECT_EQ(plain->rate(), 0.025 + 0.001);
    // A floor needs a pricer that rates optionlets; the same pricer still
    // serves the unfloored coupon.
    const auto floored = CappedFlooredYoYInflationCoupon::make(underlying(m, 1.0, 0.001), false, true, 0.0, 0.01);
    // This coupon has an underlying of its own, so the pricer attached to the other one does not
    // reach it.
    EXPECT_CORE_ERROR((void)floored->rate(), "pricer not set");
    floored->attach_pricer(swaplet);
    EXPECT_CORE_ERROR((void)floored->rate(), "this pricer needs a volatility surface to rate an optionlet");
    // One pricer object serves both coupons, and its failure on the floored one must leave the
    // plain one's rate unchanged.
    EXPECT_EQ(plain->rate(), 0.025 + 0.001);
}

// With zero gearing the strike (level − spread) / gearing has no value, so the levels are applied
// straight to the spread of 0.01. The row with cap 0.03 and floor 0.02 lifts 0.01 to 0.02, which
// the cap then leaves alone.
TEST(CappedFlooredYoYInflationCoupon, ZeroGearingBoundsTheSpreadWithoutOptionlets) {
    const YoYMarket m;
    struct Case {
        bool has_cap, has_floor;
        Real cap, floor, expected;
    } cases[] = {
        {false, true, 0.0, 0.02, 0.02},    // floor above the spread
        {false, true, 0.0, 0.005, 0.01},   // floor below the spread
        {true, false, 0.005, 0.0, 0.005},  // cap below the spread
        {true, false, 0.03, 0.0, 0.01},
        {true, true, 0.03, 0.02, 0.02},
        {true, true, 0.008, 0.002, 0.008},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto cp = CappedFlooredYoYInflationCoupon::make(underlying(m, 0.0, 0.01), c.has_cap, c.has_floor,
                                                              c.cap, c.floor);
        // The bounds keep their sides.
        EXPECT_EQ(cp->is_capped(), c.has_cap);
        EXPECT_EQ(cp->is_floored(), c.has_floor);
        // A plain pricer suffices: no optionlet is rated.
        cp->attach_pricer(SwapletYoYInflationCouponPricer::make());
        EXPECT_EQ(cp->rate(), c.expected) << c.cap << " " << c.floor;
        // A pricer that can rate optionlets must give the identical rate, since no volatility
        // enters the result.
        cp->attach_pricer(optionlet_pricer(m, YoYOptionletDistribution::Black));
        EXPECT_EQ(cp->rate(), c.expected);
    }
}

TEST(CappedFlooredYoYInflationCoupon, ReadsTheSettingsOfItsUnderlyingIndex) {
    const YoYMarket m;
    const auto cp = CappedFlooredYoYInflationCoupon::make(underlying(m, 1.0, 0.0), true, true, 0.03, 0.01);
    // Pointers are compared: the coupon must refer to the same settings object as its index, not
    // to an equal one.
    EXPECT_EQ(cp->index_settings(), m.settings.get());
}

TEST(CappedFlooredYoYInflationCoupon, NotifiesWithItsUnderlying) {
    const YoYMarket m;
    const auto base = underlying(m, 1.0, 0.0);
    const auto cp = CappedFlooredYoYInflationCoupon::make(base, true, false, 0.03, 0.0);
    EXPECT_EQ(&cp->observable(), &base->observable());
    const auto counter = make_shared_cell<Counter>();
    // The observer has to be registered before the fixing is added, or the count would stay at 0.
    cp->observable().register_observer(counter);
    m.index->add_fixing(Date(1, Month::February, 2024), 0.034);
    // The new fixing travels from the index through the underlying to the shared observable, and
    // must arrive once, not once for each layer.
    EXPECT_EQ(counter->borrow()->count, 1);
}

}  // namespace capped_floored_yoy_inflation_coupon_test
}  // namespace orvane
