/*
 * Builds zero coupon bonds and checks the one redemption each pays, the notional that drops to
 * zero with it, and the errors raised for unusable terms. No pricing engine is attached, so the
 * checks read the flows, dates and notionals of the bond itself.
 */
#include "core/instruments/bonds/zero_coupon_bond.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace zero_coupon_bond_test {

using bond_test::settings_on;

TEST(ZeroCouponBond, MaturingOnAHolidayPaysOnTheAdjustedDateButKeepsItsMaturity) {
    const auto s = settings_on();
    const Date christmas(25, Month::December, 2024);
    const Date payment(27, Month::December, 2024);  // 26 December is a TARGET holiday too
    const auto bond = ZeroCouponBond::make(0, Target::make(), 100.0, christmas, BusinessDayConvention::Following,
                                           100.0, std::nullopt, s);
    EXPECT_EQ(bond->maturity_date(), christmas);
    ASSERT_EQ(bond->cashflows().size(), 1u);
    ASSERT_EQ(bond->redemptions().size(), 1u);
    // Smart pointers compare by address, so the redemption list must hold the very flow found in
    // the cash flows, not an equal copy.
    EXPECT_EQ(bond->cashflows()[0], bond->redemptions()[0]);
    EXPECT_NE(dynamic_cast<const Redemption*>(bond->cashflows()[0].get()), nullptr);
    EXPECT_EQ(bond->cashflows()[0]->date(), payment);
    // The notional changes on the payment date, not at maturity. It is therefore still 100 on 25
    // and 26 December and already 0 on the 27th, the day the redemption is paid.
    EXPECT_EQ(bond->notional_schedule(), (std::vector<Date>{Date(), payment}));
    EXPECT_EQ(bond->notional(christmas), 100.0);
    EXPECT_EQ(bond->notional(payment - 1), 100.0);
    EXPECT_EQ(bond->notional(payment), 0.0);
}

TEST(ZeroCouponBond, RedemptionIsQuotedPer100OfTheFaceAmount) {
    const auto bond = ZeroCouponBond::make(0, Target::make(), 1000.0, Date(14, Month::January, 2025),
                                           BusinessDayConvention::Following, 105.0, std::nullopt, settings_on());
    // 1000 * 105 / 100 = 1050. The premium stays out of the notionals, which step from 1000 to 0.
    EXPECT_EQ(bond->cashflows()[0]->amount(), 1050.0);
    EXPECT_EQ(bond->notionals(), (std::vector<Real>{1000.0, 0.0}));
}

TEST(ZeroCouponBond, Refusals) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Date maturity(14, Month::January, 2025);
    // Row 1 breaks three inputs at once and expects the face message, which pins that check as the
    // first. In row 3 both inputs are finite, but 1e308 * 1000 / 100 = 1e309 exceeds the largest
    // double, so the computed amount needs a check of its own.
    const struct {
        Real face;
        Real redemption;
        Date maturity;
        const char* message;
    } cases[] = {
        {inf, 100.0, maturity, "face amount must be finite"},
        {nan, nan, Date(), "face amount must be finite"},
        {100.0, -inf, maturity, "redemption must be finite"},
        {1e308, 1000.0, maturity, "redemption amount must be finite"},
        {100.0, 100.0, Date(), "null maturity date"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)ZeroCouponBond::make(0, Target::make(), c.face, c.maturity,
                                                     BusinessDayConvention::Following, c.redemption, std::nullopt,
                                                     settings_on()),
                          c.message);
    }
    // A face amount whose redemption is the null real is refused by the flow.
    EXPECT_CORE_ERROR((void)ZeroCouponBond::make(0, Target::make(), NULL_REAL, maturity,
                                                 BusinessDayConvention::Following, 100.0, std::nullopt, settings_on()),
                      "null amount SimpleCashFlow");
}

}  // namespace zero_coupon_bond_test
}  // namespace orvane
