/*
 * Checks simple dated payments: what their factories refuse, how the related types differ, and
 * when a payment counts as having occurred. The last test drives has_occurred from a table that
 * combines a reference date, a call argument and a setting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/settings.hpp"
#include "core/types.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace simple_cash_flow_test {

const Date today(5, Month::March, 2024);

TEST(SimpleCashFlow, RefusesTheNullDateBeforeTheNullAmount) {
    EXPECT_CORE_ERROR((void)SimpleCashFlow::make(Date(), NULL_REAL), "null date SimpleCashFlow");
    EXPECT_CORE_ERROR((void)SimpleCashFlow::make(today, NULL_REAL), "null amount SimpleCashFlow");
    // The related types are refused with the same messages, which name SimpleCashFlow whatever
    // type was asked for.
    EXPECT_CORE_ERROR((void)Redemption::make(Date(), 1.0), "null date SimpleCashFlow");
    EXPECT_CORE_ERROR((void)AmortizingPayment::make(today, NULL_REAL), "null amount SimpleCashFlow");
    // A negative amount is valid; only the null values are refused.
    const auto flow = SimpleCashFlow::make(today, -12.5);
    EXPECT_EQ(flow->date(), today);
    EXPECT_EQ(flow->amount(), -12.5);
}

TEST(SimpleCashFlow, RedemptionIsNeitherACouponNorASimpleCashFlow) {
    const std::shared_ptr<CashFlow> flow = Redemption::make(today, 100.0);
    EXPECT_EQ(flow->as_coupon(), nullptr);
    EXPECT_EQ(flow->ex_coupon_date(), std::nullopt);
    EXPECT_EQ(std::dynamic_pointer_cast<SimpleCashFlow>(flow), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<AmortizingPayment>(flow), nullptr);
    // No ex-coupon date: no evaluation date needed.
    const auto settings = Settings::make();
    EXPECT_FALSE(flow->trading_ex_coupon(*settings));
}

TEST(SimpleCashFlow, HasOccurredOnTheEvaluationDate) {
    struct Case {
        const char* what;
        std::optional<Date> ref_date;
        // Whether a flow on the reference date still counts: true keeps it alive, so has_occurred
        // gives false.
        std::optional<bool> argument;
        // When set, it overrides the argument if the reference date is the evaluation date, as in
        // the second row, where true beats false.
        std::optional<bool> todays_cash_flows;
        bool occurred;
    } cases[] = {
        {"defaults: today's flow occurred", std::nullopt, std::nullopt, std::nullopt, true},
        {"today's flows kept alive against the argument", std::nullopt, false, true, false},
        {"argument true keeps it alive", std::nullopt, true, std::nullopt, false},
        // Another reference date ignores include_todays_cash_flows.
        {"other reference date, argument false", today + 1, false, true, true},
        {"other reference date, argument true", today + 1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto settings = Settings::make();
        settings->set_evaluation_date(today);
        settings->set_include_todays_cash_flows(c.todays_cash_flows);
        // The flow is dated on the reference date itself, so each row tests the boundary day.
        const Date on = c.ref_date.value_or(today);
        EXPECT_EQ(SimpleCashFlow::make(on, 1.0)->has_occurred(*settings, c.ref_date, c.argument), c.occurred);
    }
}

}  // namespace simple_cash_flow_test
}  // namespace orvane
