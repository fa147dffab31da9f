/*
 * Checks a credit default swap from construction, through valuation, to the solve for an implied
 * hazard rate. The early tests build contracts and read back their dates, coupons, upfront and
 * rebate; the middle ones attach small stub engines to see how argument and result records pass
 * between contract and engine; the later ones price with the mid-point and ISDA engines. Contract
 * and market share one Settings object, whose evaluation date decides expiry and whose changes
 * drop a cached value. Valuation is lazy, so an unsuitable engine shows up at npv(), not when it
 * is attached.
 */
#include "core/instruments/credit_default_swap.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/instruments/claim.hpp"
#include "core/instruments/make_credit_default_swap.hpp"
#include "core/pricingengines/credit/isda_cds_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/types.hpp"
#include "tests/cpp/instruments/cds_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using testing::CdsTestMarket;
using DG = DateGeneration;
using BDC = BusinessDayConvention;

// The two periods between these dates have 91 days each (31+29+31 and 30+31+30, 2024 being a leap
// year), which keeps the expected accruals easy to work out by hand.
const Date kJan1(1, Month::January, 2024);
const Date kApr1(1, Month::April, 2024);
const Date kJul1(1, Month::July, 2024);

// Two quarterly periods on explicit dates (no rule, null calendar).
Schedule two_periods() { return Schedule::from_dates({kJan1, kApr1, kJul1}); }

// Buys protection on 1,000,000 at a 1% running spread, varying just the trade date and whether
// accrued premium is rebated. The other terms keep their defaults, so cash settlement falls three
// days after the trade.
std::shared_ptr<CreditDefaultSwap> traded_on(Date trade, const std::shared_ptr<Settings>& settings,
                                             bool rebates = true) {
    CdsTerms terms;
    terms.trade_date = trade;
    terms.rebates_accrual = rebates;
    return CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1e6, 0.01, two_periods(), BDC::Following,
                                         Actual360::make(), terms, settings);
}

// The claim is notional times one minus recovery: 100 x (1 - 0.4) = 60. A null date is accepted
// because the amount does not depend on when default happens. as_any() must return the object's
// own address, since callers recover the concrete type from it with dynamic_cast.
TEST(FaceValueClaim, PaysTheUnrecoveredNotionalWhateverTheDate) {
    const FaceValueClaim claim;
    EXPECT_DOUBLE_EQ(claim.amount(Date(), 100.0, 0.4), 60.0);
    EXPECT_DOUBLE_EQ(claim.amount(kJul1, 1e6, 0.0), 1e6);
    EXPECT_EQ(claim.as_any(), &claim);
}

TEST(CreditDefaultSwap, BuildsTheStandardContractFromItsSchedule) {
    CdsTestMarket market(Date(19, Month::January, 2024));
    // The accrual start is the 20 December before today, not today itself, so the first period is
    // already running when the contract is built.
    const Schedule schedule = CdsTestMarket::cds_schedule(market.today, Date(20, Month::March, 2029));
    // The two flags are accrual settlement and payment at default time, in that order. They are
    // given different values so that swapping them would fail the checks below.
    const auto cds = CreditDefaultSwap::make(ProtectionSide::Seller, 1e7, 0.01, schedule, BDC::Following,
                                             Actual360::make(), true, false, market.settings);
    const Date first = schedule.start_date();
    EXPECT_EQ(first, Date(20, Month::December, 2023));
    EXPECT_EQ(cds->side(), ProtectionSide::Seller);
    EXPECT_EQ(cds->notional(), 1e7);
    EXPECT_EQ(cds->spread(), 0.01);
    // An absent upfront stays distinguishable from a zero one here, even though the upfront
    // payment further down exists in both cases with a plain amount.
    EXPECT_EQ(cds->upfront(), std::nullopt);
    EXPECT_EQ(cds->protection_start(), first);
    EXPECT_EQ(cds->trade_date(), first);
    EXPECT_EQ(cds->maturity(), Date(20, Month::March, 2029));
    EXPECT_EQ(cds->protection_end_date(), Date(20, Month::March, 2029));
    EXPECT_EQ(cds->cash_settlement_days(), 3);
    EXPECT_TRUE(cds->settles_accrual());
    EXPECT_FALSE(cds->pays_at_default_time());
    EXPECT_EQ(cds->settings(), market.settings);
    ASSERT_NE(dynamic_cast<const FaceValueClaim*>(cds->claim()->as_any()), nullptr);
    // A schedule of n dates bounds n - 1 periods, and each period gives one coupon. This is an
    // ASSERT because the next lines index into the leg.
    ASSERT_EQ(cds->leg().size(), schedule.size() - 1);
    // The premium coupons pay the spread on Actual/360 over each period.
    const Coupon& second = *cds->leg()[1]->as_coupon();
    EXPECT_EQ(second.accrual_start_date(), Date(20, Month::March, 2024));
    EXPECT_EQ(second.accrual_end_date(), Date(20, Month::June, 2024));
    EXPECT_EQ(second.date(), Date(20, Month::June, 2024));
    // 20 March to 20 June is 11 + 30 + 31 + 20 = 92 days, so the coupon is 100,000 x 92 / 360,
    // about 25,555.56.
    EXPECT_NEAR(second.amount(), 1e7 * 0.01 * 92.0 / 360.0, 1e-7);
    // Upfront always present, 0 without an upfront; settled three business
    // days after the trade (Wed 20 Dec 2023 -> Mon 25 Dec 2023 on weekdays).
    EXPECT_EQ(cds->upfront_payment()->amount(), 0.0);
    EXPECT_EQ(cds->upfront_payment()->date(), Date(25, Month::December, 2023));
    ASSERT_NE(cds->accrual_rebate(), nullptr);
    EXPECT_EQ(cds->accrual_rebate()->date(), Date(25, Month::December, 2023));
}

TEST(CreditDefaultSwap, UpfrontIsAFractionOfTheNotional) {
    CdsTestMarket market(kJan1);
    // In this factory the upfront comes second, while notional and spread come last, after the
    // terms. 0.05 of 2,000,000 gives the 100,000 expected below.
    const auto cds = CreditDefaultSwap::build(ProtectionSide::Buyer, 0.05, two_periods(), BDC::Following,
                                              Actual360::make(), CdsTerms{}, 2e6, 0.01, market.settings);
    EXPECT_EQ(cds->upfront(), 0.05);
    EXPECT_DOUBLE_EQ(cds->upfront_payment()->amount(), 1e5);
    // The null sentinel is not read as "no upfront". With a notional of 1.0 the scaled amount is
    // still the sentinel, and the cash flow's own null check refuses it.
    EXPECT_CORE_ERROR((void)CreditDefaultSwap::build(ProtectionSide::Buyer, NULL_REAL, two_periods(), BDC::Following,
                                                     Actual360::make(), CdsTerms{}, 1.0, 0.01, market.settings),
                      "null amount SimpleCashFlow");
}

// With no trade date given, a schedule built under a CDS rule trades on the protection start,
// while any other one tried here trades on the day before it.
TEST(CreditDefaultSwap, TradeDateDefaultsByRule) {
    CdsTestMarket market(Date(19, Month::January, 2024));
    const Schedule cds = CdsTestMarket::cds_schedule(market.today, Date(20, Month::March, 2026));
    const auto standard = CreditDefaultSwap::make(ProtectionSide::Buyer, 1.0, 0.01, cds, BDC::Following,
                                                  Actual360::make(), true, true, market.settings);
    EXPECT_EQ(standard->trade_date(), standard->protection_start());

    const Schedule backward(Date(15, Month::January, 2024), Date(15, Month::January, 2026), Period(3, TimeUnit::Months),
                            WeekendsOnly::make(), BDC::Following, BDC::Unadjusted, DG::Backward, false);
    const auto old_style = CreditDefaultSwap::make(ProtectionSide::Buyer, 1.0, 0.01, backward, BDC::Following,
                                                   Actual360::make(), true, true, market.settings);
    EXPECT_EQ(old_style->protection_start(), Date(15, Month::January, 2024));
    // 14 January 2024 is a Sunday, although the schedule's calendar skips weekends: the default is
    // one calendar day back, with no business-day adjustment.
    EXPECT_EQ(old_style->trade_date(), Date(14, Month::January, 2024));
}

// Protection may begin inside a running first period when the schedule follows a CDS rule, as with
// accrual from 20 December and protection from 19 January. For other schedules the same terms are
// an error.
TEST(CreditDefaultSwap, ProtectionMayStartAfterAccrualOnlyUnderCdsRules) {
    CdsTestMarket market(Date(19, Month::January, 2024));
    CdsTerms terms;
    terms.protection_start = Date(19, Month::January, 2024);
    for (DG rule : {DG::CDS, DG::CDS2015}) {
        const Schedule schedule = CdsTestMarket::cds_schedule(market.today, Date(20, Month::June, 2026), rule);
        // Guards the premise: if the schedule did not start before protection, the loop would pass
        // without testing a late protection start.
        ASSERT_LT(schedule.start_date(), *terms.protection_start);
        const auto cds = CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1.0, 0.01, schedule, BDC::Following,
                                                       Actual360::make(), terms, market.settings);
        EXPECT_EQ(cds->protection_start(), *terms.protection_start);
        // The default trade date follows the protection start chosen in the terms, not the earlier
        // start of the schedule.
        EXPECT_EQ(cds->trade_date(), *terms.protection_start);
    }
    const Schedule backward(Date(15, Month::January, 2024), Date(15, Month::January, 2026), Period(3, TimeUnit::Months),
                            WeekendsOnly::make(), BDC::Following, BDC::Unadjusted, DG::Backward, false);
    // Accrual starts on 15 January and protection on 19 January, so the four-day gap that the CDS
    // rules tolerate is refused here.
    EXPECT_CORE_ERROR((void)CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1.0, 0.01, backward, BDC::Following,
                                                          Actual360::make(), terms, market.settings),
                      "protection can not start after accrual");
}

TEST(CreditDefaultSwap, RefusesEmptySchedulesAndEarlyCashSettlement) {
    CdsTestMarket market(kJan1);
    EXPECT_CORE_ERROR((void)CreditDefaultSwap::make(ProtectionSide::Buyer, 1.0, 0.01, Schedule::from_dates({}),
                                                    BDC::Following, Actual360::make(), true, true, market.settings),
                      "CreditDefaultSwap needs a non-empty schedule.");
    // The settlement date is checked whether or not a rebate is paid, because the upfront payment
    // settles on it in either case.
    for (bool rebates : {true, false}) {
        CdsTerms terms;
        // An explicit settlement date of 31 December 2023 lies one day before protection starts on
        // 1 January, the closest date that must fail.
        terms.upfront_date = kJan1 - 1;
        terms.rebates_accrual = rebates;
        EXPECT_CORE_ERROR((void)CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1.0, 0.01, two_periods(),
                                                              BDC::Following, Actual360::make(), terms,
                                                              market.settings),
                          "The cash settlement date must not be before the protection start date.");
    }
    // Negative cash-settlement days reach the same check.
    CdsTerms terms;
    // Pinning the trade to 1 January makes the count of days the sole cause of failure: minus one
    // day gives 31 December, before protection starts.
    terms.trade_date = kJan1;
    terms.cash_settlement_days = -1;
    EXPECT_CORE_ERROR((void)CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1.0, 0.01, two_periods(),
                                                          BDC::Following, Actual360::make(), terms, market.settings),
                      "The cash settlement date must not be before the protection start date.");
}

// Dates the contract derives for itself can leave the supported range even when every date passed
// in is valid. Both ends are tried, and each must raise an error rather than yield a wrapped or
// null date.
TEST(CreditDefaultSwap, DerivedDatesOutsideTheSupportedRangeAreErrors) {
    CdsTestMarket market(kJan1);
    // The day before a protection starting on the first supported date.
    const Schedule first_days = Schedule::from_dates({Date(1, Month::January, 1901), Date(1, Month::April, 1901)});
    // Serial 367 is 1 January 1901. A schedule built from explicit dates carries no CDS rule, so
    // the default trade date is one day earlier, 366, just under the lower limit.
    EXPECT_CORE_ERROR((void)CreditDefaultSwap::make(ProtectionSide::Buyer, 1.0, 0.01, first_days, BDC::Following,
                                                    Actual360::make(), true, true, market.settings),
                      "Date's serial number (366) outside allowed range [367-109574], i.e. [1901-01-01, "
                      "2199-12-31]");
    // Cash settlement three business days after a trade on the last one.
    const Schedule last_days(Date(20, Month::September, 2199), Date(20, Month::December, 2199),
                             Period(3, TimeUnit::Months), WeekendsOnly::make(), BDC::Following, BDC::Unadjusted,
                             DG::Backward, false);
    CdsTerms terms;
    terms.trade_date = Date(31, Month::December, 2199);
    // Caught by hand because the test pins no wording here: it asks for a CoreError with some
    // text, whichever date step raises it.
    try {
        (void)CreditDefaultSwap::with_terms(ProtectionSide::Buyer, 1.0, 0.01, last_days, BDC::Following,
                                            Actual360::make(), terms, market.settings);
        // Reached when construction succeeds, which would mean the settlement date ran past the
        // last supported day unnoticed.
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_FALSE(e.message().empty());
    }
}

// The buyer pays the coupon in full at the period's end, so the rebate gives back what accrued
// before the trade. Accrual is counted to the day after the trade, and the table walks that day
// across both coupon boundaries.
TEST(CreditDefaultSwap, AccrualRebateReturnsTheCouponAccruedBeforeTheTrade) {
    CdsTestMarket market(kJan1);
    const Real full = 1e6 * 0.01 * 91.0 / 360.0;  // each period has 91 days
    struct Case {
        Date trade;
        Real rebate;
    };
    // For 14 February the count is 31 + 14 = 45 days, or 1,250.00. A trade on 1 April already
    // belongs to the second period and has one day accrued, about 27.78. The full coupon is about
    // 2,527.78.
    const Case cases[] = {
        {Date(14, Month::February, 2024), 1e6 * 0.01 * 45.0 / 360.0},  // accrued to 15 Feb
        {Date(31, Month::March, 2024), 0.0},   // the first coupon pays the day after: not rebated
        {Date(1, Month::April, 2024), 1e6 * 0.01 * 1.0 / 360.0},
        {Date(30, Month::June, 2024), full},  // the last coupon pays the day after: rebated in full
        {Date(1, Month::July, 2024), 0.0},    // nothing left to pay
        {Date(31, Month::December, 2023), 0.0},  // traded before accrual starts
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto cds = traded_on(c.trade, market.settings);
        // The flow must exist even in the rows where its amount is zero. A null rebate is kept for
        // contracts that switch rebates off, as the last check shows.
        ASSERT_NE(cds->accrual_rebate(), nullptr);
        EXPECT_NEAR(cds->accrual_rebate()->amount(), c.rebate, 1e-9) << to_display(c.trade);
        // Rebate and upfront settle together, three (null-calendar) days on.
        EXPECT_EQ(cds->accrual_rebate()->date(), c.trade + 3);
        EXPECT_EQ(cds->upfront_payment()->date(), c.trade + 3);
    }
    EXPECT_EQ(traded_on(Date(14, Month::February, 2024), market.settings, false)->accrual_rebate(), nullptr);
}

// Each step first expects the complaint about the field still missing, then fills that field, so
// the table fixes the order of the checks as well as their wording. Moving a row without moving
// the check in validate() breaks the test.
TEST(CdsArguments, ValidateChecksInOrder) {
    CdsArguments args;
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[&] { args.side = ProtectionSide::Buyer; }, "side not set"},
        {[&] { args.notional = 0.0; }, "notional not set"},
        {[&] { args.notional = 1.0; }, "null notional set"},
        {[&] { args.spread = 0.01; }, "spread not set"},
        {[&] { args.leg.push_back(SimpleCashFlow::make(kApr1, 1.0)); }, "coupons not set"},
        {[&] { args.upfront_payment = SimpleCashFlow::make(kJan1, 0.0); }, "upfront payment not set"},
        {[&] { args.claim = std::make_shared<FaceValueClaim>(); }, "claim not set"},
        {[&] { args.protection_start = kJan1; }, "protection start date not set"},
        {[&] { args.maturity = kJul1; }, "maturity date not set"},
    };
    for (const auto& [fill, message] : steps) {
        EXPECT_CORE_ERROR(args.validate(), message);
        fill();
    }
    // The steps set no accrual rebate, and validation passes without one, matching contracts built
    // with rebates off.
    EXPECT_NO_THROW(args.validate());
}

// An engine that prices nothing: it writes only the NPV.
class NpvOnlyEngine final : public GenericEngine<CdsArguments, CdsResults> {
public:
    void calculate() override { results_.npv = 42.0; }
};
// An argument record unrelated to the CDS one, with a validate() that accepts everything, so the
// refusal has to come from the contract's type check.
struct OtherArguments final : Arguments {
    void validate() const override {}
};
// Has the right results but the wrong arguments, so the contract cannot fill in its terms.
class WrongArgumentsEngine final : public GenericEngine<OtherArguments, CdsResults> {
public:
    void calculate() override {}
};
// Takes the right arguments but offers the general instrument results. It does write an NPV, yet
// the contract must still refuse the record because the CDS figures have no place in it.
class WrongResultsEngine final : public GenericEngine<CdsArguments, InstrumentResults> {
public:
    void calculate() override { results_.npv = 1.0; }
};

TEST(CreditDefaultSwap, RecognisesItsRecordsByExactType) {
    CdsTestMarket market(kJan1);
    const auto cds = traded_on(kJan1, market.settings);
    // Attaching the engine succeeds; the mismatch is found when npv() first hands the records
    // over. The second engine then shows that the contract can be tried again after a failed
    // valuation.
    cds->set_pricing_engine(std::make_shared<WrongArgumentsEngine>());
    EXPECT_CORE_ERROR((void)cds->npv(), "wrong argument type");
    cds->set_pricing_engine(std::make_shared<WrongResultsEngine>());
    EXPECT_CORE_ERROR((void)cds->npv(), "wrong result type");
}

TEST(CreditDefaultSwap, FiguresTheEngineLeftEmptyAreNotAvailable) {
    CdsTestMarket market(kJan1);
    const auto cds = traded_on(kJan1, market.settings);
    cds->set_pricing_engine(std::make_shared<NpvOnlyEngine>());
    // Missing figures do not spoil the valuation. The NPV is readable, and each absent figure
    // fails when it is asked for, under its own name.
    EXPECT_EQ(cds->npv(), 42.0);
    // Pointers to member functions let one loop call each getter. A new figure on the contract
    // needs a row here to be covered.
    const std::pair<Real (CreditDefaultSwap::*)() const, const char*> figures[] = {
        {&CreditDefaultSwap::fair_spread, "fair spread not available"},
        {&CreditDefaultSwap::fair_upfront, "fair upfront not available"},
        {&CreditDefaultSwap::coupon_leg_bps, "coupon-leg BPS not available"},
        {&CreditDefaultSwap::coupon_leg_npv, "coupon-leg NPV not available"},
        {&CreditDefaultSwap::default_leg_npv, "default-leg NPV not available"},
        {&CreditDefaultSwap::upfront_bps, "upfront BPS not available"},
        {&CreditDefaultSwap::upfront_npv, "upfront NPV not available"},
        {&CreditDefaultSwap::accrual_rebate_npv, "accrual-rebate NPV not available"},
    };
    for (const auto& [figure, message] : figures) EXPECT_CORE_ERROR((void)((*cds).*figure)(), message);
}

// Each pass makes one figure infinite, expects its name in the error, then resets it to zero and
// expects acceptance. The other figures are still unset during the pass, so an empty figure is
// allowed and just a non-finite one is refused.
TEST(CdsResults, ANonFiniteFigureIsRefusedByName) {
    const std::pair<std::optional<Real> CdsResults::*, const char*> figures[] = {
        {&CdsResults::fair_spread, "fair spread"},
        {&CdsResults::fair_upfront, "fair upfront"},
        {&CdsResults::coupon_leg_bps, "coupon-leg BPS"},
        {&CdsResults::coupon_leg_npv, "coupon-leg NPV"},
        {&CdsResults::default_leg_npv, "default-leg NPV"},
        {&CdsResults::upfront_bps, "upfront BPS"},
        {&CdsResults::upfront_npv, "upfront NPV"},
        {&CdsResults::accrual_rebate_npv, "accrual-rebate NPV"},
    };
    for (const auto& [figure, name] : figures) {
        SCOPED_TRACE(name);
        CdsResults r;
        r.npv = 1.0;
        r.*figure = std::numeric_limits<Real>::infinity();
        EXPECT_CORE_ERROR(r.require_finite(), std::string("non-finite ") + name + ": inf");
        r.*figure = 0.0;
        // Needs no EXPECT: an exception escaping here fails the test.
        r.require_finite();
    }
}

TEST(CreditDefaultSwap, AnEvaluationDateChangeInvalidatesTheValuation) {
    CdsTestMarket market(kJan1);
    const auto cds = traded_on(kJan1, market.settings);
    // This engine is given no settings of its own, so the invalidation below must come from the
    // contract watching the evaluation date.
    cds->set_pricing_engine(std::make_shared<NpvOnlyEngine>());
    (void)cds->npv();
    ASSERT_TRUE(cds->is_calculated());
    market.settings->set_evaluation_date(kJan1 + 1);
    EXPECT_FALSE(cds->is_calculated());
}

// Expiry is different from an engine leaving figures out: an expired contract answers zero for
// each of them instead of "not available".
TEST(CreditDefaultSwap, ExpiredContractReportsEveryFigureAsZero) {
    CdsTestMarket market(Date(14, Month::February, 2024));
    const auto cds = traded_on(market.today, market.settings);
    // Valued once first, so the later zeros show that cached results were replaced and not that
    // nothing had been computed.
    cds->set_pricing_engine(
        MidPointCdsEngine::make(market.probability, market.discount, std::nullopt, market.settings, 0.4));
    // Valued while alive, the rebate is worth something...
    ASSERT_GT(cds->accrual_rebate_npv(), 0.0);
    ASSERT_NE(cds->npv(), 0.0);
    // ...and nothing once every premium flow has been paid.
    market.settings->set_evaluation_date(Date(2, Month::July, 2024));
    EXPECT_EQ(cds->npv(), 0.0);
    EXPECT_EQ(cds->error_estimate(), 0.0);
    for (auto figure : {&CreditDefaultSwap::fair_spread, &CreditDefaultSwap::fair_upfront,
                        &CreditDefaultSwap::coupon_leg_bps, &CreditDefaultSwap::coupon_leg_npv,
                        &CreditDefaultSwap::default_leg_npv, &CreditDefaultSwap::upfront_bps,
                        &CreditDefaultSwap::upfront_npv, &CreditDefaultSwap::accrual_rebate_npv}) {
        EXPECT_EQ(((*cds).*figure)(), 0.0);
    }
    // Expired contracts need no engine.
    const auto fresh = traded_on(kJan1, market.settings);
    EXPECT_EQ(fresh->npv(), 0.0);
    EXPECT_EQ(fresh->fair_spread(), 0.0);
}

// Settings without an evaluation date are enough to build the contract, but not to decide whether
// it has expired. An engine is attached so that a missing one cannot be what fails.
TEST(CreditDefaultSwap, ExpiryNeedsAnEvaluationDate) {
    const auto settings = Settings::make();
    const auto cds = traded_on(kJan1, settings);
    cds->set_pricing_engine(std::make_shared<NpvOnlyEngine>());
    EXPECT_CORE_ERROR((void)cds->npv(), "no evaluation date set: an event needs a reference date");
}

TEST(CreditDefaultSwap, UnexpiredContractNeedsAnEngine) {
    CdsTestMarket market(kJan1);
    const auto cds = traded_on(kJan1, market.settings);
    EXPECT_FALSE(cds->is_calculated());
    EXPECT_CORE_ERROR((void)cds->npv(), "null pricing engine");
}

// A round trip: price at a known flat hazard rate, then solve for the rate that gives back that
// price. The Saturday case covers a valuation date that is not a business day. The solve must also
// leave the contract and the market as it found them.
TEST(CreditDefaultSwap, ImpliedHazardRateRecoversTheFlatHazardOnWeekdaysAndWeekends) {
    constexpr Real hazard = 0.0234;
    constexpr Real recovery = 0.4;
    const Date thursday(15, Month::February, 2024);
    const Date saturday(17, Month::February, 2024);
    for (const Date today : {thursday, saturday}) {
        for (const PricingModel model : {PricingModel::Midpoint, PricingModel::Isda}) {
            CdsTestMarket market(today, hazard, 0.03);
            const auto cds = MakeCreditDefaultSwap::from_term_date(Date(20, Month::March, 2029), 0.01, market.settings)
                                 .with_nominal(1e7)
                                 .build();
            std::shared_ptr<PricingEngine> engine;
            if (model == PricingModel::Isda)
                engine = IsdaCdsEngine::make(market.probability, market.discount, std::nullopt, market.settings,
                                             recovery);
            else
                engine = MidPointCdsEngine::make(market.probability, market.discount, std::nullopt, market.settings,
                                                 recovery);
            cds->set_pricing_engine(engine);
            // The target comes from an engine with default options, which the solve has to
            // reproduce for the chosen model.
            const Real target = cds->npv();

            // The contract carries an engine of other options: the solve uses its own.
            const auto other = IsdaCdsEngine::make(market.probability, market.discount, std::nullopt,
                                                   market.settings, recovery);
            other->set_numerical_fix(NumericalFix::NoFix);
            other->set_accrual_bias(AccrualBias::NoBias);
            other->set_forwards_in_coupon_period(ForwardsInCouponPeriod::Flat);
            cds->set_pricing_engine(other);
            // Computed before the solve so that the checks below can tell whether the attached
            // engine, its cached value and the hazard quote were disturbed.
            const Real own_npv = cds->npv();

            const Real implied =
                cds->implied_hazard_rate(market.discount, Actual365Fixed::make(), model, target, recovery, 1e-12);
            // The solver works to 1e-12, while the comparison allows 1e-10 for rounding in the
            // pricing itself.
            EXPECT_NEAR(implied, hazard, 1e-10) << today.serial_number() << (model == PricingModel::Isda ? " isda" : " midpoint");
            EXPECT_EQ(cds->pricing_engine(), other);
            EXPECT_TRUE(cds->is_calculated());
            EXPECT_EQ(cds->npv(), own_npv);
            EXPECT_EQ(market.hazard_quote->value(), hazard);
        }
    }
}

TEST(CreditDefaultSwap, ImpliedHazardRateUnderIsdaSearchesUpToTheRatesTheEngineCannotValue) {
    // Survival to maturity underflows near a hazard rate of 148.46, where the
    // ISDA valuation fails. The bracket search steps from 62.04, short of the
    // target, straight to 161.27: the root at 108.5 lies in that gap.
    CdsTestMarket market(Date(15, Month::June, 2023), 108.5, 0.03);
    const auto cds = MakeCreditDefaultSwap::from_term_date(Date(20, Month::June, 2028), 0.01, market.settings)
                         .with_nominal(1e7)
                         .build();
    cds->set_pricing_engine(
        IsdaCdsEngine::make(market.probability, market.discount, std::nullopt, market.settings, 0.4));
    const Real target = cds->npv();
    // At this hazard rate default is almost immediate, so the value is close to the full
    // protection payment of 10,000,000 x (1 - 0.4) = 6,000,000, less a little discounting and
    // premium.
    EXPECT_NEAR(target, 5997264.29, 0.5);
    EXPECT_NEAR(cds->implied_hazard_rate(market.discount, Actual365Fixed::make(), PricingModel::Isda, target, 0.4,
                                         1e-12),
                108.5, 1e-9);

    // No rate the engine values comes near 1e9: the search says what it saw.
    try {
        (void)cds->implied_hazard_rate(market.discount, Actual365Fixed::make(), PricingModel::Isda, 1e9, 0.4, 1e-12);
        ADD_FAILURE() << "expected a failure";
    } catch (const CoreError& e) {
        const std::string prefix = "target NPV 1000000000 not reached: the search valued hazard rates from ";
        EXPECT_EQ(e.message().substr(0, prefix.size()), prefix) << e.message();
        // The failing rate is matched to a few digits, since its last ones depend on how the
        // search closes in on the limit.
        EXPECT_NE(e.message().find(", and the valuation fails at hazard rate 148.457"), std::string::npos)
            << e.message();
    }
}

TEST(CreditDefaultSwap, ImpliedHazardRateReportsSetUpAndValuationFailures) {
    CdsTestMarket market(Date(15, Month::February, 2024));
    // Paying at the period's end instead of at default is what the ISDA engine refuses and the
    // mid-point engine accepts.
    const auto cds = MakeCreditDefaultSwap::from_term_date(Date(20, Month::March, 2029), 0.01, market.settings)
                         .with_pays_at_default_time(false)
                         .build();
    // Every ISDA valuation refuses the contract: the first trial, the guess
    // 0.01 / 0.6 x 365/360, ends the search with the engine's reason.
    EXPECT_CORE_ERROR_IN((void)cds->implied_hazard_rate(market.discount, Actual365Fixed::make(), PricingModel::Isda,
                                                        0.0, 0.4, 1e-10),
                         "core/instruments/credit_default_swap.cpp",
                         "valuation at hazard rate 0.016898148148148148 failed: ISDA engine not compatible with end "
                         "period payment");
    // The mid-point model prices it.
    EXPECT_GT(cds->implied_hazard_rate(market.discount, Actual365Fixed::make(), PricingModel::Midpoint, 0.0, 0.4,
                                       1e-10),
              0.0);
    // A discount handle without a curve fails every valuation too.
    EXPECT_THROW((void)cds->implied_hazard_rate(Handle<YieldTermStructure>(), Actual365Fixed::make(),
                                                PricingModel::Midpoint, 0.0, 0.4, 1e-10),
                 CoreError);
}

// Sharing is judged by object, not by date. Two Settings with equal dates today could drift apart
// later, so the pair is refused before a value is sought.
TEST(CreditDefaultSwap, ImpliedHazardRateRefusesADiscountCurveOnAnotherSettingsAsThePairPassed) {
    CdsTestMarket market(Date(15, Month::February, 2024));
    const auto other = Settings::make();
    other->set_evaluation_date(market.today);  // equal dates, another object
    const Handle<YieldTermStructure> elsewhere(FlatForward::moving_with_rate(
        0, NullCalendar::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, other, 0.03));
    const auto cds = MakeCreditDefaultSwap::from_term_date(Date(20, Month::March, 2029), 0.01, market.settings).build();
    // the caller gave a curve, not an engine: the refusal names the contract
    for (const PricingModel model : {PricingModel::Midpoint, PricingModel::Isda}) {
        EXPECT_CORE_ERROR(
            (void)cds->implied_hazard_rate(elsewhere, Actual365Fixed::make(), model, 0.0, 0.4, 1e-10),
            "CDS and discount curve must share settings");
    }
    // The control case: the same flat 3% curve built on the contract's own settings solves, so the
    // settings object is the one thing that caused the refusal.
    const Handle<YieldTermStructure> own(FlatForward::moving_with_rate(
        0, NullCalendar::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, market.settings,
        0.03));
    EXPECT_GT(cds->implied_hazard_rate(own, Actual365Fixed::make(), PricingModel::Midpoint, 0.0, 0.4, 1e-10), 0.0);
}

}  // namespace
}  // namespace orvane
