/*
 * Checks the rate of an Ibor coupon wrapped with a cap, a floor or both against values worked out
 * by hand or with the Black and Bachelier formulas. A market fixture supplies one coupon whose
 * fixing is already stored and one whose fixing must be forecast. Each test wraps such a coupon
 * and then reads its rate, with the pricer set on the underlying coupon and not on the wrapper.
 * The expected rate is the underlying rate plus the gearing times the floorlet, less the gearing
 * times the caplet, at strikes of (level − spread) / gearing.
 */
#include "core/cashflows/capped_floored_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/settings.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace capped_floored_coupon_test {

using coupon_test::constant_surface;
using coupon_test::flat_curve;

// Euribor 3M on a 5% curve; today 15 January 2024; the 10 January fixing
// (for the coupon accruing from 12 January) is stored at 4%.
struct Market {
    // Default member initialisers run before the constructor body, so the settings and the date
    // exist when the index is built on them.
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{15, Month::January, 2024};
    std::shared_ptr<const IborIndex> index;

    Market() {
        settings->set_evaluation_date(today);
        index = Euribor::three_months(flat_curve(today, 0.05), settings);
        index->add_fixing(Date(10, Month::January, 2024), 0.04);
    }

    // The period has 91 days (19 + 29 + 31 + 12, 2024 being a leap year), which is where the
    // 91/360 in the amount check comes from.
    [[nodiscard]] std::shared_ptr<IborCoupon> past(Real gearing, Real spread) const {
        return IborCoupon::make(Date(12, Month::April, 2024), 100.0, Date(12, Month::January, 2024),
                                Date(12, Month::April, 2024), std::nullopt, index, gearing, spread);
    }
    // Fixing 10 April 2024.
    [[nodiscard]] std::shared_ptr<IborCoupon> future(Real gearing, Real spread) const {
        return IborCoupon::make(Date(12, Month::July, 2024), 100.0, Date(12, Month::April, 2024),
                                Date(12, Month::July, 2024), std::nullopt, index, gearing, spread);
    }
};

// A stored fixing leaves no uncertainty, so each optionlet is worth its intrinsic value and the
// pricer works without a surface. In the first row the caplet is 0.04 − 0.035 = 0.005, and 0.04 −
// 0.005 gives 0.035.
TEST(CappedFlooredCoupon, PastFixingUsesTheIntrinsicValueWithoutSurface) {
    const Market m;
    struct Case {
        Real gearing, spread;
        std::optional<Real> cap, floor;
        Real expected;
    } cases[] = {
        {1.0, 0.0, 0.035, std::nullopt, 0.035},
        {1.0, 0.0, 0.045, std::nullopt, 0.04},
        {1.0, 0.0, std::nullopt, 0.05, 0.05},
        // swaplet 0.081, effective cap (0.06 − 0.001)/2 = 0.0295: caplet 2·0.0105
        {2.0, 0.001, 0.06, 0.01, 0.06},
        {2.0, 0.001, 0.2, 0.09, 0.09},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        // In the last row the floor strike is (0.09 − 0.001) / 2 = 0.0445, so the floorlet adds 2
        // · (0.0445 − 0.04) = 0.009 to 0.081. The cap strike of 0.0995 is out of reach.
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto underlying = m.past(c.gearing, c.spread);
        underlying->set_pricer(BlackIborCouponPricer::make());
        const auto coupon = CappedFlooredCoupon::make(underlying, c.cap, c.floor);
        EXPECT_NEAR(coupon->rate(), c.expected, 1e-15) << c.gearing << " " << c.expected;
        EXPECT_NEAR(coupon->amount(), coupon->rate() * (91.0 / 360.0) * 100.0, 1e-13);
    }
}

TEST(CappedFlooredCoupon, NegativeGearingCapActsAsAFloorOnTheFixing) {
    const Market m;
    const auto underlying = m.past(-1.0, 0.07);
    underlying->set_pricer(BlackIborCouponPricer::make());
    // Coupon rate 0.07 − F = 0.03, capped at 0.02: the fixing is floored at 0.05.
    const auto coupon = CappedFlooredCoupon::make(underlying, 0.02, std::nullopt);
    // The flags describe the option on the fixing, so with a negative gearing the cap given to
    // make() shows up as a floor.
    EXPECT_FALSE(coupon->is_capped());
    EXPECT_TRUE(coupon->is_floored());
    // The level is reported as the coupon rate given to make(), not as the strike of 0.05 on the
    // fixing.
    EXPECT_EQ(coupon->floor(), 0.02);
    EXPECT_NEAR(coupon->rate(), 0.02, 1e-15);
    // The check uses the values as given.
    EXPECT_CORE_ERROR((void)CappedFlooredCoupon::make(underlying, 0.03, 0.04),
                      "cap level (0.03) less than floor level (0.04)");
    // The same refusal under a positive gearing shows that the check does not depend on the
    // gearing's sign.
    EXPECT_CORE_ERROR((void)CappedFlooredCoupon::make(m.past(1.0, 0.0), 0.03, 0.04),
                      "cap level (0.03) less than floor level (0.04)");
}

TEST(CappedFlooredCoupon, FutureFixingNeedsAVolatility) {
    const Market m;
    const auto underlying = m.future(1.0, 0.0);
    const auto coupon = CappedFlooredCoupon::make(underlying, 0.05, std::nullopt);
    // A coupon can be wrapped before its underlying has a pricer; the lack of one is reported only
    // when a rate is asked for.
    EXPECT_CORE_ERROR((void)coupon->rate(), "pricer not set");
    const auto pricer = BlackIborCouponPricer::make();
    underlying->set_pricer(pricer);
    // The surface is missed here, unlike with a stored fixing, because a forecast fixing gives the
    // optionlet time value.
    EXPECT_CORE_ERROR((void)coupon->rate(), "missing optionlet volatility");
    EXPECT_CORE_ERROR((void)coupon->amount(), "missing optionlet volatility");

    // Shifted-lognormal surface: swaplet − Black caplet on the displaced rates.
    pricer->set_caplet_volatility(constant_surface(m.today, 0.3, VolatilityType::ShiftedLognormal, 0.01));
    const Real forward = underlying->index_fixing();
    // 86 days from the evaluation date to the fixing, so t is about 0.2356 and the standard
    // deviation 0.3 · √t about 0.1456.
    const Real t = (Date(10, Month::April, 2024) - m.today) / 365.0;
    // The discount argument is 1.0 because a rate is compared here, not a present value; the last
    // argument is the surface's displacement.
    const Real caplet = black_formula(OptionType::Call, 0.05, forward, 0.3 * std::sqrt(t), 1.0, 0.01);
    EXPECT_NEAR(coupon->rate(), forward - caplet, 1e-15);

    // Normal surface with a collar under gearing 2 and a spread.
    const auto geared = m.future(2.0, 0.004);
    geared->set_pricer(BlackIborCouponPricer::with_vol(constant_surface(m.today, 0.01, VolatilityType::Normal)));
    const auto collar = CappedFlooredCoupon::make(geared, 0.11, 0.09);
    const Real f2 = geared->index_fixing();
    const Real s = 0.01 * std::sqrt(t);
    // The index strikes are 0.053 for the cap and 0.043 for the floor, and the gearing of 2 scales
    // each optionlet.
    const Real cap = 2.0 * bachelier_black_formula(OptionType::Call, (0.11 - 0.004) / 2.0, f2, s, 1.0);
    const Real floor = 2.0 * bachelier_black_formula(OptionType::Put, (0.09 - 0.004) / 2.0, f2, s, 1.0);
    EXPECT_NEAR(collar->rate(), 2.0 * f2 + 0.004 + floor - cap, 1e-15);
    // Both optionlets must have value, or the collar check above could pass with one of them left
    // out.
    EXPECT_GT(floor, 0.0);
    EXPECT_GT(cap, 0.0);
}

TEST(CappedFlooredCoupon, SharesTheUnderlyingsRecordAndNotifications) {
    const Market m;
    const auto underlying = m.future(1.0, 0.0);
    const auto coupon = CappedFlooredCoupon::make(underlying, 0.05, std::nullopt);
    // Addresses are compared, so an equal copy of the record or of the observable would fail.
    EXPECT_EQ(&coupon->coupon_base(), &underlying->coupon_base());
    EXPECT_EQ(&coupon->observable(), &underlying->observable());
    EXPECT_EQ(coupon->date(), Date(12, Month::July, 2024));
    // On the accrual start date nothing has accrued and 0 is returned without a pricer; a date
    // inside the period needs the rate and so fails below.
    EXPECT_EQ(coupon->accrued_amount(Date(12, Month::April, 2024)), 0.0);
    EXPECT_CORE_ERROR((void)coupon->accrued_amount(Date(12, Month::May, 2024)), "pricer not set");
}

}  // namespace capped_floored_coupon_test
}  // namespace orvane
