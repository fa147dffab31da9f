/*
 * Checks the step that turns the unsigned leg values of a credit default swap into signed results,
 * without curves or an engine. A small builder supplies the contract terms, one shared set of leg
 * values supplies the amounts, and the tests call set_cds_results and read the optional figures
 * back. A figure with no definition must stay empty instead of turning into zero or infinity.
 */
#include "core/pricingengines/credit/cds_engine_base.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace orvane {
namespace {

CdsArguments priced_terms(ProtectionSide side, Real spread, std::optional<Real> upfront) {
    CdsArguments args;
    args.side = side;
    args.notional = 10.0;
    args.spread = spread;
    args.upfront = upfront;
    return args;
}

// All amounts are positive magnitudes; set_cds_results gives them their sign from the side.
const CdsLegValues kLegs{.coupon_leg = 2.0,
                         .default_leg = 3.0,
                         .upfront_npv = 0.5,
                         .upfront_discount = 0.9,
                         .accrual_rebate_npv = 0.25};

TEST(CdsResultsStep, BuyerPaysPremiumAndUpfrontSellerPaysProtectionAndRebate) {
    struct Case {
        ProtectionSide side;
        Real sign;  // of the buyer's figures
    };
    const Case cases[] = {{ProtectionSide::Buyer, 1.0}, {ProtectionSide::Seller, -1.0}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        CdsResults results;
        // Coupon leg and rebate both scale with the spread, so the fair spread divides by 2 - 0.25
        // = 1.75 and leaves the upfront of 0.5 out: about 0.01714.
        set_cds_results(priced_terms(c.side, 0.01, 0.05), kLegs, true, results);
        EXPECT_DOUBLE_EQ(*results.npv, c.sign * 0.75);  // ((-2 + 3) - 0.5) + 0.25 for the buyer
        EXPECT_DOUBLE_EQ(*results.coupon_leg_npv, -c.sign * 2.0);
        EXPECT_DOUBLE_EQ(*results.default_leg_npv, c.sign * 3.0);
        EXPECT_DOUBLE_EQ(*results.upfront_npv, -c.sign * 0.5);
        EXPECT_DOUBLE_EQ(*results.accrual_rebate_npv, c.sign * 0.25);
        // Side-independent: the spread and the upfront that zero the value.
        EXPECT_DOUBLE_EQ(*results.fair_spread, 3.0 * 0.01 / 1.75);
        // The value before the upfront, -2 + 3 + 0.25 = 1.25, over notional times upfront
        // discount, 9, gives about 0.1389.
        EXPECT_DOUBLE_EQ(*results.fair_upfront, 1.25 / (10.0 * 0.9));
        EXPECT_DOUBLE_EQ(*results.coupon_leg_bps, -c.sign * 2.0 * 1e-4 / 0.01);
        EXPECT_DOUBLE_EQ(*results.upfront_bps, -c.sign * 0.5 * 1e-4 / 0.05);
        EXPECT_FALSE(results.error_estimate.has_value());
        EXPECT_FALSE(results.valuation_date.has_value());
        EXPECT_TRUE(results.additional_results.empty());
    }
}

TEST(CdsResultsStep, FiguresWithoutADefinitionStayEmpty) {
    CdsResults results;
    CdsLegValues no_premium = kLegs;
    // The rebate stays at 0.25, so coupon less rebate is -0.25 and not zero, yet the fair spread
    // must still come out empty.
    no_premium.coupon_leg = 0.0;
    set_cds_results(priced_terms(ProtectionSide::Buyer, 0.0, std::nullopt), no_premium, false, results);
    EXPECT_TRUE(results.npv.has_value());
    EXPECT_FALSE(results.fair_spread.has_value());
    EXPECT_FALSE(results.fair_upfront.has_value());
    EXPECT_FALSE(results.coupon_leg_bps.has_value());
    EXPECT_FALSE(results.upfront_bps.has_value());
    // Negating a zero leg for the buyer can give -0.0, which compares equal to 0.0.
    EXPECT_EQ(*results.coupon_leg_npv, 0.0);

    CdsResults zero_upfront;
    // A zero rate leaves nothing to divide by for the upfront BPS, but the fair upfront does not
    // depend on the rate.
    set_cds_results(priced_terms(ProtectionSide::Seller, 0.01, 0.0), kLegs, true, zero_upfront);
    EXPECT_FALSE(zero_upfront.upfront_bps.has_value());
    EXPECT_TRUE(zero_upfront.fair_upfront.has_value());
}

TEST(CdsResults, ResetClearsEveryFigure) {
    CdsResults results;
    set_cds_results(priced_terms(ProtectionSide::Buyer, 0.01, 0.05), kLegs, true, results);
    results.reset();
    EXPECT_FALSE(results.npv.has_value());
    for (const auto* figure : {&results.fair_spread, &results.fair_upfront, &results.coupon_leg_bps,
                               &results.coupon_leg_npv, &results.default_leg_npv, &results.upfront_bps,
                               &results.upfront_npv, &results.accrual_rebate_npv}) {
        EXPECT_FALSE(figure->has_value());
    }
    EXPECT_EQ(results.as_instrument_results(), &results);
}

}  // namespace
}  // namespace orvane
