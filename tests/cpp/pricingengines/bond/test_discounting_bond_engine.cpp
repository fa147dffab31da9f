/*
 * Runs the discounting engine through real bonds and, in the last test, on its own with
 * hand-filled arguments. The bond tests separate two results: the NPV, discounted to the curve's
 * reference date, and the settlement value, discounted to the settlement date. They also check
 * which flags admit a coupon paid today and that relinking the curve invalidates a finished
 * valuation. The direct test shows that a failed calculation leaves both results empty.
 */
#include "core/pricingengines/bond/discounting_bond_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/bonds/zero_coupon_bond.hpp"
#include "core/quotes/quote.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace discounting_bond_engine_test {

using bond_test::coupon;
using bond_test::flat;
using bond_test::flat_handle;
using bond_test::settings_on;
using bond_test::today;

const Date jul24(15, Month::July, 2024);
const Date jan25(15, Month::January, 2025);

TEST(DiscountingBondEngine, DiscountsTheRedemptionOfAZeroCouponBond) {
    const auto s = settings_on();
    const auto bond = ZeroCouponBond::make(0, Target::make(), 100.0, Date(14, Month::January, 2025),
                                           BusinessDayConvention::Following, 100.0, std::nullopt, s);
    // The engine gets the same settings object as the bond, so both work from one evaluation date
    // and one set of cash flow flags.
    bond->set_pricing_engine(DiscountingBondEngine::make(flat_handle(0.05), std::nullopt, s));
    // Zero settlement days on a curve starting today make settlement and reference date coincide,
    // so the dirty price and the NPV agree at 100·exp(−0.05).
    EXPECT_NEAR(bond->dirty_price(), 95.1229424500714, 1e-10);
    EXPECT_NEAR(bond->npv(), 95.1229424500714, 1e-10);
    EXPECT_EQ(bond->valuation_date(), today);
    // A zero-coupon bond accrues nothing, so the two prices match exactly.
    EXPECT_EQ(bond->clean_price(), bond->dirty_price());
}

TEST(DiscountingBondEngine, SettlementValueIsDiscountedToTheSettlementDate) {
    // A Friday is chosen on purpose: two business days later is Tuesday 16 January, four calendar
    // days on, which separates the two discounting dates.
    const auto s = settings_on(Date(12, Month::January, 2024));
    const Date reference(12, Month::January, 2024);
    const auto bond = ZeroCouponBond::make(2, Target::make(), 100.0, Date(14, Month::January, 2025),
                                           BusinessDayConvention::Following, 100.0, std::nullopt, s);
    const auto curve = flat(0.05, reference);
    bond->set_pricing_engine(DiscountingBondEngine::make(Handle<YieldTermStructure>(curve), std::nullopt, s));
    const Date settlement(16, Month::January, 2024);
    EXPECT_NEAR(bond->npv(), 100.0 * curve->discount_date(Date(14, Month::January, 2025)), 1e-12);
    // From 16 January 2024 to 14 January 2025 is 364 days, against 368 days for the NPV. The next
    // check ties the two together through the discount factor at settlement.
    EXPECT_NEAR(bond->settlement_value(), 100.0 * std::exp(-0.05 * 364.0 / 365.0), 1e-12);
    EXPECT_NEAR(bond->settlement_value(), bond->npv() / curve->discount_date(settlement), 1e-12);
}

// A coupon paid on the evaluation date, with zero settlement days and
// the curve anchored on that date: which of the settlement value and the NPV
// count it.
TEST(DiscountingBondEngine, CouponPaidOnTheEvaluationDateFollowsTheFlags) {
    // The rows encode a precedence for the NPV: the flag for today's flows wins if set, then the
    // engine's flag, then the reference-date setting. Row 3 shows the engine's false beating the
    // setting's true, and row 6 shows a false for today's flows beating both. The settlement value
    // counts the coupon when today's flows are set to true, and ignores the other two flags.
    const struct Case {
        std::optional<bool> todays_flows;
        bool reference_date_events;
        std::optional<bool> engine_flag;
        bool in_settlement_value;
        bool in_npv;
    } cases[] = {
        {std::nullopt, false, std::nullopt, false, false},
        {std::nullopt, true, std::nullopt, false, true},
        {std::nullopt, false, true, false, true},
        {std::nullopt, true, false, false, false},
        {true, false, false, true, true},
        {true, false, std::nullopt, true, true},
        {false, true, true, false, false},
    };
    const Date start(15, Month::July, 2023);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto s = settings_on();
        s->set_include_todays_cash_flows(c.todays_flows);
        s->set_include_reference_date_events(c.reference_date_events);
        const auto bond =
            Bond::make(0, NullCalendar::make(), std::nullopt, {coupon(start, today, 100.0), coupon(today, jul24, 100.0)}, s);
        bond->add_redemptions_to_cashflows({});
        const auto curve = flat(0.05);
        bond->set_pricing_engine(DiscountingBondEngine::make(Handle<YieldTermStructure>(curve), c.engine_flag, s));
        const Real todays = bond->cashflows()[0]->amount();
        // Index 1 is the second coupon and index 2 the redemption appended above. Both are paid on
        // jul24, so one discount factor serves them. Today's coupon is added undiscounted, since
        // the curve starts today.
        const Real rest = (bond->cashflows()[1]->amount() + bond->cashflows()[2]->amount()) * curve->discount_date(jul24);
        EXPECT_NEAR(bond->settlement_value(), rest + (c.in_settlement_value ? todays : 0.0), 1e-12);
        EXPECT_NEAR(bond->npv(), rest + (c.in_npv ? todays : 0.0), 1e-12);
    }
}

TEST(DiscountingBondEngine, FollowsItsCurveHandle) {
    const auto s = settings_on();
    const auto bond = ZeroCouponBond::make(0, NullCalendar::make(), 100.0, today + 365,
                                           BusinessDayConvention::Unadjusted, 100.0, std::nullopt, s);
    RelinkableHandle<YieldTermStructure> handle;
    bond->set_pricing_engine(DiscountingBondEngine::make(handle, std::nullopt, s));
    // An empty handle is accepted when the engine is made and refused when a value is asked for.
    // The failure is not cached, so the bond prices normally once a curve is linked.
    EXPECT_CORE_ERROR((void)bond->npv(), "discounting term structure handle is empty");
    handle.link_to(flat(0.05));
    EXPECT_NEAR(bond->npv(), 100.0 * std::exp(-0.05), 1e-12);
    handle.link_to(flat(0.03));
    // Must come before the next npv() call, which would recalculate and hide whether the relink
    // had reached the bond.
    EXPECT_FALSE(bond->is_calculated());
    EXPECT_NEAR(bond->npv(), 100.0 * std::exp(-0.03), 1e-12);
}

TEST(DiscountingBondEngine, MissingSettlementDateIsRefusedAndResultsStayReset) {
    const auto s = settings_on();
    DiscountingBondEngine engine(flat_handle(0.05), std::nullopt, s);
    // A reference into the engine's own arguments, so later edits through it change what the
    // engine would read. The cast throws if the engine holds another argument type.
    auto& arguments = dynamic_cast<BondArguments&>(engine.arguments_mut());
    arguments.cashflows.push_back(SimpleCashFlow::make(jul24, 1.0));
    EXPECT_CORE_ERROR(engine.calculate(), "no settlement date provided");
    const auto& results = dynamic_cast<const BondResults&>(engine.results());
    EXPECT_FALSE(results.npv.has_value());
    EXPECT_FALSE(results.settlement_value.has_value());
    // A curve that cannot discount: its error, and nothing written.
    arguments.settlement_date = today;
    // This curve has a reference date but no quote behind its rate, so the failure comes from
    // discounting and not from an empty curve handle.
    DiscountingBondEngine quoteless(
        Handle<YieldTermStructure>(FlatForward::make(today, Handle<Quote>(), Actual365Fixed::make(),
                                                     Compounding::Continuous, Frequency::Annual)),
        std::nullopt, s);
    // Copies the flow and the settlement date now set, so that the missing-date check passes and
    // the calculation gets as far as the curve.
    dynamic_cast<BondArguments&>(quoteless.arguments_mut()) = arguments;
    EXPECT_THROW(quoteless.calculate(), CoreError);
    const auto& quoteless_results = dynamic_cast<const BondResults&>(quoteless.results());
    EXPECT_FALSE(quoteless_results.npv.has_value());
    EXPECT_FALSE(quoteless_results.settlement_value.has_value());
    // The first engine has not been run again, so its results must still be empty after the second
    // engine's failure.
    EXPECT_FALSE(results.npv.has_value());
    EXPECT_FALSE(results.settlement_value.has_value());
}

}  // namespace discounting_bond_engine_test
}  // namespace orvane
