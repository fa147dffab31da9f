#include "core/instruments/bonds/bond.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/swap.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/instruments/bonds/bond_test_market.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace bond_instrument_test {

using bond_test::coupon;
using bond_test::CountingBondEngine;
using bond_test::settings_on;
using bond_test::today;

const Date jul24(15, Month::July, 2024);
const Date jan25(15, Month::January, 2025);
const Date jul25(15, Month::July, 2025);
const Date jan26(15, Month::January, 2026);

// Two semiannual coupons on 100 and the redemption of 100 on 15 January 2025.
std::shared_ptr<Bond> bullet(const std::shared_ptr<Settings>& s, std::uint32_t settlement_days = 0) {
    auto bond = Bond::make(settlement_days, NullCalendar::make(), std::nullopt,
                           {coupon(today, jul24, 100.0), coupon(jul24, jan25, 100.0)}, s);
    bond->add_redemptions_to_cashflows({});
    return bond;
}

TEST(Bond, FlowsOnOneDateKeepTheirOrderAndRedemptionsFollowCoupons) {
    const auto s = settings_on();
    const auto late_a = coupon(jul24, jan25, 100.0, 0.01);
    const auto early = coupon(today, jul24, 100.0, 0.02);
    const auto late_b = coupon(jul24, jan25, 100.0, 0.03);
    const auto bond = Bond::make(0, NullCalendar::make(), std::nullopt, {late_a, early, late_b}, s);
    ASSERT_EQ(bond->cashflows().size(), 3u);
    EXPECT_EQ(bond->cashflows()[0], early);
    EXPECT_EQ(bond->cashflows()[1], late_a);
    EXPECT_EQ(bond->cashflows()[2], late_b);
    EXPECT_EQ(bond->maturity_date(), jan25);

    bond->add_redemptions_to_cashflows({100.0});
    ASSERT_EQ(bond->cashflows().size(), 4u);
    EXPECT_EQ(bond->cashflows()[1], late_a);
    EXPECT_EQ(bond->cashflows()[2], late_b);
    ASSERT_EQ(bond->redemptions().size(), 1u);
    EXPECT_EQ(bond->cashflows()[3], bond->redemptions()[0]);
    EXPECT_NE(dynamic_cast<const Redemption*>(bond->redemptions()[0].get()), nullptr);
    EXPECT_EQ(bond->redemptions()[0]->date(), jan25);
    EXPECT_EQ(bond->redemptions()[0]->amount(), 100.0);
}

TEST(Bond, NotionalOfABulletBondDropsToZeroOnItsLastPayment) {
    const auto bond = bullet(settings_on());
    EXPECT_EQ(bond->notional_schedule(), (std::vector<Date>{Date(), jan25}));
    EXPECT_EQ(bond->notionals(), (std::vector<Real>{100.0, 0.0}));
    const struct {
        Date date;
        Real notional;
    } cases[] = {{Date(1, Month::January, 2000), 100.0}, {jan25 - 1, 100.0}, {jan25, 0.0}, {jan25 + 1, 0.0}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(bond->notional(c.date), c.notional);
    }
    // Without a date: the settlement date, here the evaluation date.
    EXPECT_EQ(bond->notional(), 100.0);
}

TEST(Bond, AmortizingCouponsGiveAmortizingPaymentsThenARedemption) {
    const auto s = settings_on();
    const Leg coupons{coupon(today, jul24, 100.0), coupon(jul24, jan25, 100.0), coupon(jan25, jul25, 50.0),
                      coupon(jul25, jan26, 50.0)};
    const auto bond = Bond::make(0, NullCalendar::make(), std::nullopt, coupons, s);
    bond->add_redemptions_to_cashflows({100.0});
    EXPECT_EQ(bond->notional_schedule(), (std::vector<Date>{Date(), jan25, jan26}));
    EXPECT_EQ(bond->notionals(), (std::vector<Real>{100.0, 50.0, 0.0}));
    ASSERT_EQ(bond->redemptions().size(), 2u);
    const auto& amortizing = bond->redemptions()[0];
    const auto& redemption = bond->redemptions()[1];
    EXPECT_NE(dynamic_cast<const AmortizingPayment*>(amortizing.get()), nullptr);
    EXPECT_EQ(amortizing->date(), jan25);
    EXPECT_EQ(amortizing->amount(), 50.0);
    EXPECT_NE(dynamic_cast<const Redemption*>(redemption.get()), nullptr);
    EXPECT_EQ(redemption->date(), jan26);
    EXPECT_EQ(redemption->amount(), 50.0);
    // The repayment follows the coupon paying on its date.
    ASSERT_EQ(bond->cashflows().size(), 6u);
    EXPECT_EQ(bond->cashflows()[2], amortizing);
    EXPECT_EQ(bond->cashflows()[5], redemption);
    // On the amortization date the notional is already reduced.
    EXPECT_EQ(bond->notional(jan25 - 1), 100.0);
    EXPECT_EQ(bond->notional(jan25), 50.0);
    EXPECT_EQ(bond->notional(jan26 - 1), 50.0);
    EXPECT_EQ(bond->notional(jan26), 0.0);
}

TEST(Bond, RedemptionListIsReadFromItsSecondEntryAndRepeatsItsLast) {
    const auto s = settings_on();
    const Leg coupons{coupon(today, jul24, 100.0), coupon(jul24, jan25, 50.0), coupon(jan25, jul25, 20.0)};
    const struct {
        std::vector<Real> redemptions;
        Real first, second, third;
    } cases[] = {
        {{}, 50.0, 30.0, 20.0},
        {{90.0}, 45.0, 27.0, 18.0},
        {{999.0, 110.0}, 55.0, 33.0, 22.0},
        {{999.0, 110.0, 50.0, 200.0}, 55.0, 15.0, 40.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto bond = Bond::make(0, NullCalendar::make(), std::nullopt, coupons, s);
        bond->add_redemptions_to_cashflows(c.redemptions);
        ASSERT_EQ(bond->redemptions().size(), 3u);
        EXPECT_DOUBLE_EQ(bond->redemptions()[0]->amount(), c.first);
        EXPECT_DOUBLE_EQ(bond->redemptions()[1]->amount(), c.second);
        EXPECT_DOUBLE_EQ(bond->redemptions()[2]->amount(), c.third);
    }
}

TEST(Bond, NominalsWithinRoundingKeepOneNotionalAndInfiniteOnesNeverDo) {
    const auto s = settings_on();
    const Real close_to_100 = 100.0 * (1.0 + 1e-15);
    auto bond = Bond::make(0, NullCalendar::make(), std::nullopt,
                           {coupon(today, jul24, 100.0), coupon(jul24, jan25, close_to_100)}, s);
    bond->add_redemptions_to_cashflows({});
    EXPECT_EQ(bond->notionals().size(), 2u);
    const Real inf = std::numeric_limits<Real>::infinity();
    bond = Bond::make(0, NullCalendar::make(), std::nullopt, {coupon(today, jul24, inf), coupon(jul24, jan25, inf)}, s);
    bond->add_redemptions_to_cashflows({});
    EXPECT_EQ(bond->notionals().size(), 3u);
}

TEST(Bond, Refusals) {
    const auto s = settings_on();
    const auto flow = SimpleCashFlow::make(jul24, 10.0);
    // Issue date on or after the first payment.
    EXPECT_CORE_ERROR((void)Bond::make(0, NullCalendar::make(), jul24, {coupon(today, jul24, 100.0)}, s),
                      "issue date must be earlier than first payment date");
    EXPECT_CORE_ERROR((void)Bond::make(0, NullCalendar::make(), jul24 + 1, {flow}, s),
                      "issue date must be earlier than first payment date");
    EXPECT_NO_THROW((void)Bond::make(0, NullCalendar::make(), jul24 - 1, {flow}, s));

    const auto no_coupons = Bond::make(0, NullCalendar::make(), std::nullopt, {flow}, s);
    EXPECT_CORE_ERROR(no_coupons->add_redemptions_to_cashflows({}), "no coupons provided");
    EXPECT_EQ(no_coupons->cashflows().size(), 1u);
    EXPECT_CORE_ERROR((void)no_coupons->notional(today), "no notional schedule provided");
    EXPECT_CORE_ERROR((void)no_coupons->accrued_amount(today), "no notional schedule provided");
    EXPECT_CORE_ERROR((void)no_coupons->dirty_price(), "no notional schedule provided");

    // A repayment that cannot be created leaves the bond as it was.
    const auto undated_coupon = FixedRateCoupon::make(
        CouponBase(Date(), 100.0, today, jul24),
        InterestRate(Actual365Fixed::make(), Compounding::Simple, Frequency::Annual, 0.05));
    const auto broken = Bond::make(0, NullCalendar::make(), std::nullopt, {undated_coupon}, s);
    EXPECT_CORE_ERROR(broken->add_redemptions_to_cashflows({}), "null date SimpleCashFlow");
    EXPECT_EQ(broken->cashflows().size(), 1u);
    EXPECT_TRUE(broken->redemptions().empty());
    EXPECT_TRUE(broken->notional_schedule().empty());

    const auto empty = Bond::make(0, NullCalendar::make(), std::nullopt, {}, s);
    EXPECT_CORE_ERROR((void)empty->maturity_date(), "empty leg");

    const auto undated = bullet(Settings::make());
    for (auto call : {+[](const Bond& b) { (void)b.settlement_date(); }, +[](const Bond& b) { (void)b.notional(); },
                      +[](const Bond& b) { (void)b.accrued_amount(); },
                      +[](const Bond& b) { (void)b.next_cash_flow_date(); }})
        EXPECT_CORE_ERROR(call(*undated), "no evaluation date set: a bond needs a settlement date");
    EXPECT_EQ(undated->notional(today), 100.0);
}

TEST(Bond, SettlementDateMovesOverBusinessDaysAndStopsAtALaterIssueDate) {
    const auto s = settings_on(Date(12, Month::January, 2024));  // a Friday
    const auto target = Target::make();
    const auto two_days = Bond::make(2, target, std::nullopt, {coupon(today, jul24, 100.0)}, s);
    EXPECT_EQ(two_days->settlement_date(), Date(16, Month::January, 2024));
    const Date issue(20, Month::January, 2024);
    const auto issued_later = Bond::make(2, target, issue, {coupon(today, jul24, 100.0)}, s);
    EXPECT_EQ(issued_later->settlement_date(), issue);
    const auto issued_before = Bond::make(2, target, Date(1, Month::January, 2024), {coupon(today, jul24, 100.0)}, s);
    EXPECT_EQ(issued_before->settlement_date(), Date(16, Month::January, 2024));
}

TEST(Bond, ZeroNotionalPricesAreZeroWithoutAnEngine) {
    const auto s = settings_on(jan25);
    const auto bond = bullet(s);
    ASSERT_EQ(bond->notional(), 0.0);
    EXPECT_EQ(bond->dirty_price(), 0.0);
    EXPECT_EQ(bond->clean_price(), 0.0);
    EXPECT_EQ(bond->accrued_amount(), 0.0);
    EXPECT_FALSE(bond->is_calculated());
}

TEST(Bond, ExpiredBondIsWorthNothingAndItsEngineIsNotRun) {
    const auto s = settings_on(jan25 + 1);
    const auto bond = bullet(s);
    const auto engine = std::make_shared<CountingBondEngine>();
    bond->set_pricing_engine(engine);
    EXPECT_TRUE(bond->is_expired());
    EXPECT_EQ(bond->npv(), 0.0);
    EXPECT_EQ(bond->settlement_value(), 0.0);
    EXPECT_EQ(engine->runs, 0);
    // A bond without flows is expired too.
    EXPECT_TRUE(Bond::make(0, NullCalendar::make(), std::nullopt, {}, s)->is_expired());
    EXPECT_CORE_ERROR((void)bullet(Settings::make())->is_expired(),
                      "no evaluation date set: an event needs a reference date");
}

TEST(Bond, EngineReceivesSettlementDateFlowsAndCalendar) {
    const auto s = settings_on(Date(12, Month::January, 2024));
    const auto bond = Bond::make(2, Target::make(), std::nullopt, {coupon(today, jul24, 100.0)}, s);
    bond->add_redemptions_to_cashflows({});
    const auto engine = std::make_shared<CountingBondEngine>();
    engine->value = 101.0;
    engine->settlement = 99.0;
    bond->set_pricing_engine(engine);
    EXPECT_EQ(bond->npv(), 101.0);
    EXPECT_EQ(bond->settlement_value(), 99.0);
    EXPECT_EQ(bond->dirty_price(), 99.0);
    EXPECT_DOUBLE_EQ(bond->clean_price(), 99.0 - bond->accrued_amount());
    const auto& arguments = dynamic_cast<const BondArguments&>(engine->arguments_mut());
    EXPECT_EQ(arguments.settlement_date, Date(16, Month::January, 2024));
    EXPECT_EQ(arguments.cashflows, bond->cashflows());
    EXPECT_EQ(arguments.calendar.name(), Target::make().name());
    EXPECT_EQ(engine->runs, 1);

    // A change of evaluation date invalidates the bond.
    s->set_evaluation_date(Date(15, Month::January, 2024));
    EXPECT_FALSE(bond->is_calculated());
    (void)bond->npv();
    EXPECT_EQ(engine->runs, 2);
    EXPECT_EQ(dynamic_cast<const BondArguments&>(engine->arguments_mut()).settlement_date,
              Date(17, Month::January, 2024));

    // An engine that serves no settlement value.
    struct Silent final : GenericEngine<BondArguments, BondResults> {
        void calculate() override { results_.npv = 1.0; }
    };
    bond->set_pricing_engine(std::make_shared<Silent>());
    EXPECT_EQ(bond->npv(), 1.0);
    EXPECT_CORE_ERROR((void)bond->settlement_value(), "settlement value not provided");
    EXPECT_CORE_ERROR((void)bond->dirty_price(), "settlement value not provided");
}

TEST(Bond, UpdateMarksTheBondStaleAndTellsObserversUnlessFrozen) {
    const auto s = settings_on(today);
    const auto bond = bullet(s);
    const auto engine = std::make_shared<CountingBondEngine>();
    bond->set_pricing_engine(engine);
    const termstructure_testing::Watch watch(bond->observable());
    (void)bond->npv();
    bond->update();
    EXPECT_FALSE(bond->is_calculated());
    EXPECT_EQ(watch.count(), 1);
    (void)bond->npv();
    EXPECT_EQ(engine->runs, 2);
    // Frozen: stale, but nobody is told and the cached value stays.
    bond->freeze();
    bond->update();
    EXPECT_EQ(watch.count(), 1);
    (void)bond->npv();
    EXPECT_EQ(engine->runs, 2);
}

TEST(Bond, EngineOfAnotherKindIsRefused) {
    const auto bond = bullet(settings_on());
    struct SwapRecords final : GenericEngine<SwapArguments, SwapResults> {
        void calculate() override {}
    };
    struct OtherResults final : GenericEngine<BondArguments, SwapResults> {
        void calculate() override {}
    };
    bond->set_pricing_engine(std::make_shared<SwapRecords>());
    EXPECT_CORE_ERROR((void)bond->npv(), "wrong argument type");
    bond->set_pricing_engine(std::make_shared<OtherResults>());
    EXPECT_CORE_ERROR((void)bond->npv(), "wrong result type");
}

TEST(Bond, ArgumentsValidateSettlementDateThenFlows) {
    BondArguments arguments;
    EXPECT_EQ(arguments.calendar.name(), NullCalendar::make().name());
    EXPECT_CORE_ERROR(arguments.validate(), "no settlement date provided");
    arguments.settlement_date = today;
    EXPECT_CORE_ERROR(arguments.validate(), "no cash flow provided");
    arguments.cashflows.push_back(SimpleCashFlow::make(jul24, 1.0));
    EXPECT_NO_THROW(arguments.validate());

    BondResults results;
    results.npv = 1.0;
    results.settlement_value = 2.0;
    results.set_additional("x", 1.0);
    results.reset();
    EXPECT_FALSE(results.npv.has_value());
    EXPECT_FALSE(results.settlement_value.has_value());
    EXPECT_TRUE(results.additional_results.empty());
    EXPECT_EQ(results.as_instrument_results(), &results);
    results.require_finite();
    results.settlement_value = std::numeric_limits<Real>::infinity();
    EXPECT_CORE_ERROR(results.require_finite(), "non-finite settlement value: inf");
}

TEST(Bond, AccruedAmountIsPer100OfTheNotionalAndNextCashFlowSkipsTodaysPayment) {
    const auto s = settings_on(Date(15, Month::April, 2024));
    const auto bond = bullet(s);
    // 91 days of 5% simple Actual/365 (Fixed) interest on 100.
    EXPECT_NEAR(bond->accrued_amount(), 100.0 * 0.05 * 91.0 / 365.0, 1e-13);
    EXPECT_EQ(bond->accrued_amount(today), 0.0);
    EXPECT_EQ(bond->next_cash_flow_date(), jul24);
    // A flow paid on the date counts as paid.
    EXPECT_EQ(bond->next_cash_flow_date(jul24), jan25);
    EXPECT_EQ(bond->next_cash_flow_date(jan25), std::nullopt);

    // Per 100 of the amortized notional.
    const Leg coupons{coupon(today, jul24, 200.0), coupon(jul24, jan25, 100.0)};
    const auto amortizing = Bond::make(0, NullCalendar::make(), std::nullopt, coupons, s);
    amortizing->add_redemptions_to_cashflows({});
    const Date d(15, Month::October, 2024);
    EXPECT_NEAR(amortizing->accrued_amount(d), 100.0 * 0.05 * 92.0 / 365.0, 1e-13);

    // An infinite notional accrues inf / inf.
    const auto infinite = Bond::make(0, NullCalendar::make(), std::nullopt,
                                     {coupon(today, jul24, std::numeric_limits<Real>::infinity())}, s);
    infinite->add_redemptions_to_cashflows({});
    EXPECT_CORE_ERROR((void)infinite->accrued_amount(), "accrued amount must be finite");
}

}  // namespace bond_instrument_test
}  // namespace orvane
