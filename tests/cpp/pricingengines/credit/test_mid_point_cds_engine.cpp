/*
 * Prices credit default swaps with the mid-point engine, which lets a default in a coupon period
 * fall at the middle of that period's remaining window. Contracts come from a shared builder on a
 * test market. The expected figures are survival probabilities times cash amounts, with zero rates
 * in the cases worked by hand so that discounting drops out. Other tests cover the order of input
 * checks, the rules for flows on or before settlement, the fair spread and fair upfront, and how a
 * change in a quote or a link reaches a contract already priced.
 */
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/make_credit_default_swap.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "tests/cpp/instruments/cds_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using testing::CdsTestMarket;

const Date kToday(15, Month::February, 2024);
const Date kTerm(20, Month::March, 2029);
constexpr Real kNotional = 1e7;
constexpr Real kRecovery = 0.4;

// An empty include flag leaves the choice about flows on the settlement date to the settings.
std::shared_ptr<MidPointCdsEngine> engine_on(const CdsTestMarket& market,
                                             std::optional<bool> include = std::nullopt) {
    return MidPointCdsEngine::make(market.probability, market.discount, include, market.settings, kRecovery);
}

// Returns the builder and not a contract, so a test can add an upfront, dates or a side before
// build().
MakeCreditDefaultSwap standard(const CdsTestMarket& market, Real spread = 0.01) {
    return MakeCreditDefaultSwap::from_term_date(kTerm, spread, market.settings).with_nominal(kNotional);
}

TEST(MidPointCdsEngine, ChecksItsInputsInOrderAndWritesNothingOnFailure) {
    CdsTestMarket market(kToday);
    const auto contract = standard(market).build();
    const auto engine_settings = Settings::make();
    RelinkableHandle<DefaultProbabilityTermStructure> probability;
    RelinkableHandle<YieldTermStructure> discount;
    // The handles are empty and the settings have no date, so construction must succeed before any
    // input is there; the checks run in calculate().
    const auto engine = MidPointCdsEngine::make(probability, discount, std::nullopt, engine_settings, kRecovery);
    auto& args = dynamic_cast<CdsArguments&>(engine->arguments_mut());
    const auto& results = dynamic_cast<const CdsResults&>(engine->results());

    // Each message is the failure expected before its own change is made, so the loop calculates
    // first and then applies the change. Side, notional and spread are set one at a time to show
    // that each of the three is needed.
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[&] { discount.link_to(market.discount.current_link()); }, "no discount term structure set"},
        {[&] { probability.link_to(market.probability.current_link()); }, "no probability term structure set"},
        {[&] { engine_settings->set_evaluation_date(kToday); },
         "no evaluation date set: the mid-point CDS engine needs today's date"},
        {[&] { args.side = ProtectionSide::Buyer; }, "side, notional or spread not set"},
        {[&] { args.notional = kNotional; }, "side, notional or spread not set"},
        {[&] { args.spread = 0.01; }, "side, notional or spread not set"},
        {[&] { args.claim = contract->claim(); }, "claim not set"},
        {[&] { args.protection_start = contract->protection_start(); }, "protection start date not set"},
        {[&] {
             args.upfront_payment = contract->upfront_payment();
             // A live coupon, then a flow that is not one.
             args.leg = {contract->leg()[0], SimpleCashFlow::make(Date(20, Month::June, 2024), 1.0)};
         },
         "upfront payment not set"},
        {[&] { args.leg.pop_back(); }, "premium leg flow #2 is not a coupon"},
    };
    for (const auto& [fix, message] : steps) {
        // Empties the results, so a value found after the failure could only come from that failed
        // run.
        engine->reset();
        EXPECT_CORE_ERROR(engine->calculate(), message);
        // The last failure comes from the second flow, after a valid coupon. Even then nothing of
        // the partly summed premium may be visible in the results.
        EXPECT_FALSE(results.npv.has_value()) << message;
        EXPECT_FALSE(results.upfront_npv.has_value()) << message;
        fix();
    }
    // The maturity was never set in the arguments, and this run still succeeds: the mid-point
    // engine takes its windows from the coupons.
    engine->calculate();
    EXPECT_TRUE(results.npv.has_value());
}

TEST(MidPointCdsEngine, RefusesACurveMovingOnAnotherSettingsBeforeItRegisters) {
    CdsTestMarket market(kToday);
    const auto other = Settings::make();  // the same date, another object
    other->set_evaluation_date(kToday);
    const auto hazard = SimpleQuote::make(0.02);
    RelinkableHandle<DefaultProbabilityTermStructure> moving;
    // Zero settlement days on a null calendar: the curve's reference date follows the evaluation
    // date of the other settings.
    moving.link_to(FlatHazardRate::moving(0, NullCalendar::make(), Handle<Quote>(hazard), Actual365Fixed::make(), other));
    // Counted before the attempt, so a registration left behind by the refused engine would show
    // up.
    const std::size_t registered = moving.observable()->registration_count();
    // Both settings hold the same date, so the refusal compares the objects. Equal dates today
    // would not stop the two from drifting apart later.
    EXPECT_CORE_ERROR((void)MidPointCdsEngine::make(moving, market.discount, std::nullopt, market.settings, kRecovery),
                      "engine and probability curve must share settings");
    EXPECT_EQ(moving.observable()->registration_count(), registered);
    // on the curve's own Settings it builds and registers
    (void)MidPointCdsEngine::make(moving, market.discount, std::nullopt, other, kRecovery);
    // The returned pointer is dropped at once, yet the count read here still includes that
    // engine's registration.
    EXPECT_EQ(moving.observable()->registration_count(), registered + 1);
}

TEST(MidPointCdsEngine, BuyerAndSellerSeeOppositeValuesAndOneFairSpread) {
    CdsTestMarket market(kToday);
    const auto engine = engine_on(market);
    const auto buyer = standard(market).with_upfront_rate(0.02).build();
    const auto seller = standard(market).with_upfront_rate(0.02).with_side(ProtectionSide::Seller).build();
    buyer->set_pricing_engine(engine);
    seller->set_pricing_engine(engine);
    // Rules out a value of zero, for which the mirror check below would hold trivially.
    EXPECT_NE(buyer->npv(), 0.0);
    // Exact equality works because both sides start from the same leg amounts and differ in sign
    // alone.
    EXPECT_EQ(buyer->npv(), -seller->npv());
    EXPECT_EQ(buyer->fair_spread(), seller->fair_spread());
    EXPECT_EQ(buyer->fair_upfront(), seller->fair_upfront());
    EXPECT_EQ(buyer->coupon_leg_npv(), -seller->coupon_leg_npv());
    EXPECT_EQ(buyer->default_leg_npv(), -seller->default_leg_npv());
    EXPECT_LT(buyer->coupon_leg_npv(), 0.0);
    EXPECT_GT(buyer->default_leg_npv(), 0.0);
    // Roughly h (1 - R): 2% hazard, 40% recovery.
    EXPECT_NEAR(buyer->fair_spread(), 0.02 * 0.6, 5e-4);
}

TEST(MidPointCdsEngine, RepricingAtTheFairSpreadGivesZero) {
    CdsTestMarket market(kToday);
    const auto engine = engine_on(market);
    for (ProtectionSide side : {ProtectionSide::Buyer, ProtectionSide::Seller}) {
        const auto quoted = standard(market).with_side(side).build();
        quoted->set_pricing_engine(engine);
        const Real fair = quoted->fair_spread();
        // Coupons and rebate are proportional to the spread, so a new contract at the fair spread
        // must have legs that cancel for either side.
        const auto at_fair = standard(market, fair).with_side(side).build();
        at_fair->set_pricing_engine(engine);
        EXPECT_NEAR(at_fair->npv(), 0.0, 1e-10 * kNotional);
        // The fair spread does not depend on the spread in the contract, so repricing must return
        // the same figure.
        EXPECT_NEAR(at_fair->fair_spread(), fair, 1e-13);
    }
}

TEST(MidPointCdsEngine, ZeroSpreadGivesNoCouponLegBps) {
    CdsTestMarket market(kToday);
    const auto cds = standard(market, 0.0).build();
    cds->set_pricing_engine(engine_on(market));
    EXPECT_EQ(cds->coupon_leg_npv(), 0.0);
    // BPS is the leg value times 1e-4 over the spread, which has no meaning at spread 0. The
    // engine leaves the figure empty and reading it throws.
    EXPECT_CORE_ERROR((void)cds->coupon_leg_bps(), "coupon-leg BPS not available");
    EXPECT_CORE_ERROR((void)cds->fair_spread(), "fair spread not available");
    EXPECT_CORE_ERROR((void)cds->upfront_bps(), "upfront BPS not available");  // upfront rate 0

    const auto running = standard(market, 0.01).build();
    running->set_pricing_engine(engine_on(market));
    // At a spread of 0.01 the factor is 1e-4 / 0.01, so one basis point is worth a hundredth of
    // the leg.
    EXPECT_NEAR(running->coupon_leg_bps(), running->coupon_leg_npv() * 1e-4 / 0.01, 1e-12);
}

TEST(MidPointCdsEngine, UpfrontOnTheSettlementDateCountsWhenTheIncludeRuleSaysSo) {
    struct Case {
        std::optional<bool> engine_include;
        std::optional<bool> todays_cash_flows;
        bool reference_date_events;
        bool counts;
    };
    // The settings' flag for today's flows decides if it is set, then the engine's own flag, and
    // with both empty the reference-date rule. In the second row the engine's false wins although
    // reference-date events are included.
    const Case cases[] = {
        {true, std::nullopt, false, true},
        {false, std::nullopt, true, false},
        // Today's flows: the settings' flag rules over the engine's.
        {false, true, false, true},
        {true, false, false, false},
        {std::nullopt, std::nullopt, false, false},
        {std::nullopt, std::nullopt, true, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // A new market for each row, so flags set on its settings do not carry over to the next.
        CdsTestMarket market(kToday);
        market.settings->set_include_todays_cash_flows(c.todays_cash_flows);
        market.settings->set_include_reference_date_events(c.reference_date_events);
        const auto cds = standard(market).with_upfront_rate(0.02).with_upfront_date(kToday).build();
        cds->set_pricing_engine(engine_on(market, c.engine_include));
        if (c.counts) {
            EXPECT_NEAR(cds->upfront_npv(), -0.02 * kNotional, 1e-6);  // paid by the buyer, discount 1
            // One basis point of ten million is 1,000, whatever the upfront rate, as long as the
            // rate is not zero.
            EXPECT_NEAR(cds->upfront_bps(), -1e-4 * kNotional, 1e-9);
            EXPECT_NO_THROW((void)cds->fair_upfront());
        } else {
            EXPECT_EQ(cds->upfront_npv(), 0.0);
            // Zero and not unavailable: the rate of 0.02 can still be divided by, and the payment
            // is simply worth nothing.
            EXPECT_EQ(cds->upfront_bps(), 0.0);
            EXPECT_CORE_ERROR((void)cds->fair_upfront(), "fair upfront not available");
        }
    }
}

TEST(MidPointCdsEngine, UpfrontAndRebatePaidBeforeSettlementAreWorthNothing) {
    CdsTestMarket market(kToday);
    const auto cds = standard(market)
                         .with_upfront_rate(0.02)
                         .with_trade_date(kToday - 10)
                         .with_upfront_date(kToday - 5)
                         .build();
    // The rebate has to be a real amount, or its value of zero below would prove nothing.
    ASSERT_GT(cds->accrual_rebate()->amount(), 0.0);
    // Even an engine told to include flows on the settlement date must drop payments made before
    // it.
    cds->set_pricing_engine(engine_on(market, true));
    EXPECT_EQ(cds->upfront_npv(), 0.0);
    EXPECT_EQ(cds->accrual_rebate_npv(), 0.0);
    EXPECT_CORE_ERROR((void)cds->fair_upfront(), "fair upfront not available");
    // The fair spread does not need an upfront that still counts, so it stays available.
    EXPECT_NO_THROW((void)cds->fair_spread());
}

TEST(MidPointCdsEngine, FairUpfrontPricesTheContractAtZero) {
    CdsTestMarket market(kToday);
    // An upfront rate of 0 is enough to ask for the fair one, because the payment date still gives
    // a discount factor.
    const auto quoted = standard(market, 0.05).with_upfront_rate(0.0).build();
    quoted->set_pricing_engine(engine_on(market));
    const Real fair = quoted->fair_upfront();
    const auto at_fair = standard(market, 0.05).with_upfront_rate(fair).build();
    at_fair->set_pricing_engine(engine_on(market));
    EXPECT_NEAR(at_fair->npv(), 0.0, 1e-10 * kNotional);
    // A 5% running spread on a 1.2% fair spread: the seller pays upfront.
    EXPECT_LT(fair, 0.0);
}

// Default legs telescope: with the window starting today and zero rates the
// protection is worth N (1 - R)(1 - exp(-h T)).
TEST(MidPointCdsEngine, DefaultLegOfAFlatHazardCurveTelescopes) {
    // Each window contributes the fall in survival across it, so the inner terms cancel and only
    // the ends remain. With h = 0.05 over 1860 days this is 6,000,000 * (1 - exp(-0.2548)), about
    // 1.35 million. The tolerance is absolute so that h = 0 can be checked too.
    for (const Real h : {0.0, 0.01, 0.05, 0.3}) {
        CdsTestMarket market(kToday, h, 0.0);
        const auto cds = standard(market).build();
        cds->set_pricing_engine(engine_on(market));
        const Real t = (cds->maturity() - kToday) / 365.0;
        EXPECT_NEAR(cds->default_leg_npv(), kNotional * (1.0 - kRecovery) * (1.0 - std::exp(-h * t)),
                    1e-12 * kNotional)
            << h;
    }
}

// A contract on explicit dates, traded before today: today falls inside the
// first period, whose default window then starts today.
class MidPointWindows : public ::testing::Test {
protected:
    static constexpr Real kHazard = 0.03;
    static constexpr Real kSpread = 0.02;

    std::shared_ptr<CreditDefaultSwap> contract(bool settles_accrual, bool pays_at_default_time) const {
        CdsTerms terms;
        // The trade date equals the first accrual date and the rebate is switched off, so the legs
        // follow from the schedule alone.
        terms.trade_date = start;
        terms.rebates_accrual = false;
        terms.settles_accrual = settles_accrual;
        terms.pays_at_default_time = pays_at_default_time;
        auto cds = CreditDefaultSwap::with_terms(ProtectionSide::Buyer, kNotional, kSpread,
                                                 Schedule::from_dates({start, middle, end}),
                                                 BusinessDayConvention::Following, Actual360::make(), terms,
                                                 market.settings);
        cds->set_pricing_engine(engine_on(market));
        return cds;
    }
    // Survival is counted from today, not from the start of the contract; it is 1 today and is not
    // meant for earlier dates.
    [[nodiscard]] Real survival(Date d) const { return std::exp(-kHazard * (d - kToday) / 365.0); }
    // Premium accrued on Act/360. A full period of 91 days gives 200,000 * 91 / 360, about 50,556.
    [[nodiscard]] static Real accrued(Date from, Date to) { return kNotional * kSpread * (to - from) / 360.0; }

    const Date start{1, Month::January, 2024};
    const Date middle{1, Month::April, 2024};
    const Date end{1, Month::July, 2024};
    // The zero rate makes each discount factor 1, which is why none appears in the expected
    // figures.
    CdsTestMarket market{kToday, kHazard, 0.0};
};

TEST_F(MidPointWindows, RunningPeriodDefaultsFromToday) {
    const auto cds = contract(true, true);
    // Mid-points: 15 Feb + 46/2 days and 1 Apr + 91/2 days (truncated).
    const Date m1 = kToday + 23;
    // 91 / 2 is cut to 45 whole days, so the accrual on default in the second period is exactly
    // 25,000.
    const Date m2 = middle + 45;
    // Given survival to today, this is the chance of default before 1 April. The days since 1
    // January carry no default risk, although their premium is still owed.
    const Real p1 = 1.0 - survival(middle);
    const Real p2 = survival(middle) - survival(end);
    // Accrual on default counts from the period's start and not from today: 1 January to 9 March
    // is 68 days, about 37,778.
    const Real premium = survival(middle) * accrued(start, middle) + p1 * accrued(start, m1) +
                         survival(end) * accrued(middle, end) + p2 * accrued(middle, m2);
    EXPECT_NEAR(cds->coupon_leg_npv(), -premium, 1e-7);
    // The two probabilities add up to 1 - exp(-0.03 * 137 / 365), about 0.0112, so the leg is
    // worth about 67,180.
    EXPECT_NEAR(cds->default_leg_npv(), (p1 + p2) * kNotional * (1.0 - kRecovery), 1e-7);
}

TEST_F(MidPointWindows, WithoutAccrualSettlementOnlySurvivingCouponsCount) {
    const auto cds = contract(false, true);
    // The same sum as in the running-period test without the two default terms.
    const Real premium = survival(middle) * accrued(start, middle) + survival(end) * accrued(middle, end);
    EXPECT_NEAR(cds->coupon_leg_npv(), -premium, 1e-7);
}

TEST_F(MidPointWindows, EndOfPeriodPaymentPaysTheWholeCouponOnDefault) {
    const auto cds = contract(true, false);
    const Real p1 = 1.0 - survival(middle);
    const Real p2 = survival(middle) - survival(end);
    // Each sum is the survival probability at the start of its window, 1 and then
    // survival(middle), so the premium is about 50,556 * 1.9962, or 100,920. With zero rates, late
    // payment costs nothing.
    const Real premium = (survival(middle) + p1) * accrued(start, middle) + (survival(end) + p2) * accrued(middle, end);
    EXPECT_NEAR(cds->coupon_leg_npv(), -premium, 1e-7);
}

TEST(MidPointCdsEngine, CurveChangesAndRelinksReachTheContracts) {
    CdsTestMarket market(kToday);
    const auto cds = standard(market).build();
    cds->set_pricing_engine(engine_on(market));
    const Real before = cds->npv();

    market.hazard_quote->set_value(0.05);
    // The change passes from the quote through curve and engine to the contract, which is marked
    // stale and prices again when next read.
    EXPECT_FALSE(cds->is_calculated());
    const Real riskier = cds->npv();
    EXPECT_GT(riskier, before);  // protection bought is worth more

    market.discount.link_to(
        FlatForward::with_rate(kToday, 0.0, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    EXPECT_FALSE(cds->is_calculated());
    EXPECT_NE(cds->npv(), riskier);

    // Relinking to nothing is accepted and marks the contract stale; the error appears when it is
    // next priced.
    market.probability.link_to(nullptr);
    EXPECT_FALSE(cds->is_calculated());
    EXPECT_CORE_ERROR((void)cds->npv(), "no probability term structure set");
}

TEST(MidPointCdsEngine, ValuesFromTheDiscountCurvesReferenceDate) {
    // A curve referenced after today: flows up to that date have been paid.
    CdsTestMarket market(kToday);
    const Date settlement = kToday + 5;
    market.discount.link_to(
        FlatForward::with_rate(settlement, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const auto cds = standard(market).with_upfront_rate(0.02).with_upfront_date(kToday + 3).build();
    // The upfront falls two days before settlement. It is still ahead of today and the include
    // flag is set, but the discount curve's reference date is the cut-off, so it is worth nothing.
    cds->set_pricing_engine(engine_on(market, true));
    EXPECT_EQ(cds->upfront_npv(), 0.0);
}

}  // namespace
}  // namespace orvane
