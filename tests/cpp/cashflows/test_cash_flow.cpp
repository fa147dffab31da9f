/*
 * Checks when a cash flow trades ex-coupon, using a small concrete flow with fixed dates and an
 * amount of 1. The reference date is the one passed in or, failing that, the evaluation date in
 * the settings, and it is compared with the flow's ex-coupon date if there is one.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cashflow_test {

Date flow_date(int s) { return Date::from_serial(s); }

// Implements the CashFlow interface with stored values, so the inherited trading_ex_coupon() is
// tested without a real coupon type.
struct Flow final : CashFlow {
    Flow(Date pay, std::optional<Date> ex) : pay_(pay), ex_(ex) {}
    const Observable& observable() const override { return observable_; }
    Date date() const override { return pay_; }
    Real amount() const override { return 1.0; }
    std::optional<Date> ex_coupon_date() const override { return ex_; }
    const Coupon* as_coupon() const override { return nullptr; }
    Observable observable_;
    Date pay_;
    std::optional<Date> ex_;
};

}  // namespace cashflow_test

namespace {

using cashflow_test::flow_date;

TEST(CashFlow, TradingExCoupon) {
    auto s = Settings::make();
    const cashflow_test::Flow plain(flow_date(45100), std::nullopt);
    // The ex-coupon date lies ten days before payment.
    const cashflow_test::Flow coupon(flow_date(45100), flow_date(45090));

    // Without an ex-coupon date no reference date is needed.
    EXPECT_FALSE(plain.trading_ex_coupon(*s));
    EXPECT_CORE_ERROR((void)coupon.trading_ex_coupon(*s), "no evaluation date set: an event needs a reference date");
    EXPECT_TRUE(coupon.trading_ex_coupon(*s, flow_date(45090)));  // explicit reference date

    // The ex-coupon date itself counts as ex, one day earlier does not, and the answer stays true
    // at 45200, after the payment at 45100.
    struct Case {
        int today;
        bool ex;
    } cases[] = {{45089, false}, {45090, true}, {45095, true}, {45200, true}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        s->set_evaluation_date(flow_date(c.today));
        EXPECT_EQ(coupon.trading_ex_coupon(*s), c.ex) << c.today;
        EXPECT_FALSE(plain.trading_ex_coupon(*s));
    }
    // The evaluation date is still 45200 from the last row and would give true.
    EXPECT_FALSE(coupon.trading_ex_coupon(*s, flow_date(45000)));  // the given date wins
}

}  // namespace
}  // namespace orvane
