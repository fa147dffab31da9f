/*
 * Checks the order in which the Black pricer for Ibor coupons reports its refusals, and which of
 * its results need a captured coupon, a forecast or an evaluation date. A pricer captures a coupon
 * either through initialize() or when a coupon it was set on is asked for its rate, and keeps it
 * for later direct calls. Most cases use an empty curve handle on purpose, so that forecasting
 * fails and the tests can see which error surfaces first.
 */
#include "core/cashflows/black_ibor_coupon_pricer.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/settings.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_ibor_coupon_pricer_test {

using coupon_test::flat_curve;

TEST(BlackIborCouponPricer, RefusesUseBeforeInitialize) {
    const auto pricer = BlackIborCouponPricer::make();
    EXPECT_TRUE(pricer->caplet_volatility().is_empty());
    // the pricer's own empty handle, the same one each time
    EXPECT_TRUE(pricer->caplet_volatility().same_link(pricer->caplet_volatility()));
    EXPECT_FALSE(pricer->caplet_volatility().same_link(BlackIborCouponPricer::make()->caplet_volatility()));
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate(), "pricer not initialized: no coupon captured");
    EXPECT_CORE_ERROR((void)pricer->optionlet_rate(OptionType::Call, 0.01, 0.02),
                      "pricer not initialized: no coupon captured");
    // This call takes the fixing as an argument, so it works without a coupon and hands the value
    // back unadjusted.
    EXPECT_EQ(pricer->swaplet_rate_for(0.03), 0.03);
}

TEST(BlackIborCouponPricer, InArrearsIsRefusedBeforeTheFixingError) {
    const auto settings = Settings::make();
    const Date today(10, Month::January, 2024);
    settings->set_evaluation_date(today);
    const auto index = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    const auto c = IborCoupon::make(Date(12, Month::April, 2024), 1.0, Date(12, Month::January, 2024),
                                    Date(12, Month::April, 2024), std::nullopt, index, 1.0, 0.0, std::nullopt,
                                    std::nullopt, std::nullopt, true);
    // The fixing falls two business days before the accrual end, not before its start on 12
    // January, because the last argument above makes the coupon fix in arrears.
    EXPECT_EQ(c->fixing_date(), Date(10, Month::April, 2024));
    const auto pricer = BlackIborCouponPricer::make();
    c->set_pricer(pricer);
    // The forecast fails on the empty curve handle, yet the in-arrears refusal comes first.
    EXPECT_CORE_ERROR((void)c->index_fixing(), "null term structure set to this instance of Euribor3M Actual/360");
    EXPECT_CORE_ERROR((void)c->rate(), "in-arrears convexity adjustment not provided");
    // Supplying the fixing does not avoid the refusal. The pricer holds the in-arrears coupon by
    // now, whereas without a coupon the same method returned its argument.
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate_for(0.02), "in-arrears convexity adjustment not provided");
}

TEST(BlackIborCouponPricer, FixingErrorsPassThroughUnchanged) {
    const auto settings = Settings::make();
    const Date today(10, Month::January, 2024);
    settings->set_evaluation_date(today);
    const auto index = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    const auto c = IborCoupon::make(Date(12, Month::July, 2024), 1.0, Date(12, Month::April, 2024),
                                    Date(12, Month::July, 2024), std::nullopt, index);
    const auto pricer = BlackIborCouponPricer::make();
    c->set_pricer(pricer);
    EXPECT_CORE_ERROR((void)c->rate(), "null term structure set to this instance of Euribor3M Actual/360");
    // The failed rate() above still left the coupon captured, so the direct call reports the
    // index's error and not the "not initialized" one.
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate(), "null term structure set to this instance of Euribor3M Actual/360");
    // An error can be passed in place of a fixing; it comes back with its text intact instead of
    // being replaced by a volatility error.
    EXPECT_CORE_ERROR((void)pricer->caplet_rate(CoreError("broken fixing", "core/x.cpp", 1), 0.01), "broken fixing");
    // A known fixing needs no volatility.
    settings->set_evaluation_date(Date(15, Month::April, 2024));
    // The coupon fixes on 10 April, now in the past. No fixing is stored for it and the curve is
    // empty, yet initialize() does not throw.
    pricer->initialize(*c);
    // Only intrinsic value is left: 0.05 - 0.03 = 0.02 for the caplet, and zero for the floorlet,
    // whose strike lies below the fixing.
    EXPECT_DOUBLE_EQ(pricer->caplet_rate(0.05, 0.03), 0.02);
    EXPECT_EQ(pricer->floorlet_rate(0.05, 0.03), 0.0);
}

TEST(BlackIborCouponPricer, CapletWithoutEvaluationDateFails) {
    const auto settings = Settings::make();
    const auto index = Euribor::three_months(flat_curve(Date(10, Month::January, 2024), 0.05), settings);
    const auto c = IborCoupon::make(Date(12, Month::July, 2024), 1.0, Date(12, Month::April, 2024),
                                    Date(12, Month::July, 2024), std::nullopt, index);
    const auto pricer = BlackIborCouponPricer::make();
    // Capturing a coupon works without an evaluation date; the calls below are the ones that need
    // it. The curve is a real one here, so the date is all that can fail.
    pricer->initialize(*c);
    EXPECT_CORE_ERROR((void)pricer->optionlet_rate(OptionType::Put, 0.01, 0.02),
                      "no evaluation date set: a caplet needs a reference date");
    // The swaplet fails inside the index fixing, hence the different text from the optionlet's own
    // check.
    EXPECT_CORE_ERROR((void)pricer->swaplet_rate(), "no evaluation date set: an index fixing needs a reference date");
}

}  // namespace black_ibor_coupon_pricer_test
}  // namespace orvane
