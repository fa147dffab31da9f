/*
 * Exercises the builder that turns a term date, a tenor or a ready schedule, with a spread and a
 * Settings object, into a credit default swap. The tests set an evaluation date, chain options
 * onto the builder, call build() and read dates, amounts and coupons back from the contract. The
 * builder keeps hold of its Settings, so the evaluation date that counts is the one in force when
 * build() runs, unless a trade date was given. Many expected values are literal dates worked out
 * from the calendar, so a changed roll or lag shows up as a shifted date.
 */
#include "core/instruments/make_credit_default_swap.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cashflows/coupon.hpp"
#include "core/settings.hpp"
#include "tests/cpp/instruments/cds_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using testing::CdsTestMarket;
using DG = DateGeneration;

// The weekday matters: settlement lags and the day after the trade run into the weekend of 20 and
// 21 January.
const Date kFriday(19, Month::January, 2024);
const Date kTerm(20, Month::March, 2029);

// Compares two contracts by value, from the headline terms down to each coupon. Amounts are
// compared without a tolerance, which holds as long as both contracts come from the same inputs
// through the same arithmetic.
void expect_same_contract(const CreditDefaultSwap& a, const CreditDefaultSwap& b) {
    EXPECT_EQ(a.side(), b.side());
    EXPECT_EQ(a.notional(), b.notional());
    EXPECT_EQ(a.spread(), b.spread());
    EXPECT_EQ(a.upfront(), b.upfront());
    EXPECT_EQ(a.protection_start(), b.protection_start());
    EXPECT_EQ(a.trade_date(), b.trade_date());
    EXPECT_EQ(a.maturity(), b.maturity());
    EXPECT_EQ(a.upfront_payment()->date(), b.upfront_payment()->date());
    EXPECT_EQ(a.upfront_payment()->amount(), b.upfront_payment()->amount());
    // Both rebates must be present or both absent. The fatal assertion leaves the helper on a
    // mismatch, so the block below can't dereference a null rebate of b.
    ASSERT_EQ(a.accrual_rebate() != nullptr, b.accrual_rebate() != nullptr);
    if (a.accrual_rebate()) {
        EXPECT_EQ(a.accrual_rebate()->date(), b.accrual_rebate()->date());
        EXPECT_EQ(a.accrual_rebate()->amount(), b.accrual_rebate()->amount());
    }
    // Fatal as well, because the loop runs to the size of a's leg and uses the same index on b's.
    ASSERT_EQ(a.leg().size(), b.leg().size());
    for (std::size_t i = 0; i < a.leg().size(); ++i) {
        const Coupon& ca = *a.leg()[i]->as_coupon();
        const Coupon& cb = *b.leg()[i]->as_coupon();
        EXPECT_EQ(ca.accrual_start_date(), cb.accrual_start_date());
        EXPECT_EQ(ca.accrual_end_date(), cb.accrual_end_date());
        EXPECT_EQ(ca.date(), cb.date());
        EXPECT_EQ(ca.amount(), cb.amount());
    }
}

TEST(MakeCreditDefaultSwap, NeedsATradeDateOrAnEvaluationDate) {
    // These Settings start without an evaluation date, which is the state the first build must
    // reject.
    const auto settings = Settings::make();
    const auto builder = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, settings);
    EXPECT_CORE_ERROR((void)builder.build(),
                      "no evaluation date set: MakeCreditDefaultSwap needs one to derive the trade date");
    // The same builder works once a date is known.
    settings->set_evaluation_date(kFriday);
    // The builder is const and the failed build left it usable. It reads the date again through
    // the shared Settings, so nothing has to be set on the builder itself.
    EXPECT_EQ(builder.build()->trade_date(), kFriday);
}

TEST(MakeCreditDefaultSwap, DerivesTheStandardContract) {
    CdsTestMarket market(kFriday);
    const auto cds = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings).build();
    EXPECT_EQ(cds->side(), ProtectionSide::Buyer);
    EXPECT_EQ(cds->notional(), 1.0);
    EXPECT_EQ(cds->upfront(), 0.0);
    EXPECT_EQ(cds->trade_date(), kFriday);
    // Protection starts on the trade date; accrual on the previous roll date.
    EXPECT_EQ(cds->protection_start(), kFriday);
    // Under the default rule the first coupon starts at the roll date before the trade, 20
    // December 2023, although protection starts a month later. The buyer then pays a full first
    // coupon, and the rebate checked below gives back the part accrued before the trade.
    EXPECT_EQ(cds->leg().front()->as_coupon()->accrual_start_date(), Date(20, Month::December, 2023));
    EXPECT_EQ(cds->maturity(), kTerm);
    // Friday + 3 weekdays = Wednesday; the rebate settles with the upfront.
    EXPECT_EQ(cds->upfront_payment()->date(), Date(24, Month::January, 2024));
    // Fatal, since the next checks dereference the rebate. Its accrual counts 11 days to the end
    // of December and 20 in January, 31 in all, so the day after the trade date closes the period.
    ASSERT_NE(cds->accrual_rebate(), nullptr);
    EXPECT_EQ(cds->accrual_rebate()->date(), Date(24, Month::January, 2024));
    // Accrued from 20 Dec 2023 to 20 Jan 2024 on Actual/360.
    EXPECT_NEAR(cds->accrual_rebate()->amount(), 0.01 * 31.0 / 360.0, 1e-15);
    // The last period counts its last day.
    const Coupon& last = *cds->leg().back()->as_coupon();
    EXPECT_EQ(last.day_counter().name(), "Actual/360 (inc)");
    EXPECT_EQ(cds->leg().front()->as_coupon()->day_counter().name(), "Actual/360");
}

TEST(MakeCreditDefaultSwap, ProtectionStartsTheDayAfterTheTradeOutsideCdsRules) {
    CdsTestMarket market(kFriday);
    const auto cds = MakeCreditDefaultSwap::from_term_date(Date(20, Month::March, 2026), 0.01, market.settings)
                         .with_rule(DG::Backward)
                         .build();
    // With the Backward rule, protection starts on Saturday 20 January and isn't rolled, while the
    // accrual start of the schedule is.
    EXPECT_EQ(cds->protection_start(), kFriday + 1);
    // Saturday 20 January; accrual starts on the next business day.
    EXPECT_EQ(cds->leg().front()->as_coupon()->accrual_start_date(), Date(22, Month::January, 2024));
}

TEST(MakeCreditDefaultSwap, TenorQuotationsUseTheStandardMaturity) {
    CdsTestMarket market(Date(21, Month::June, 2021));
    const auto cds2015 =
        MakeCreditDefaultSwap::from_tenor(Period(5, TimeUnit::Years), 0.01, market.settings).with_rule(DG::CDS2015).build();
    // The trade is one day past the 20 June roll. CDS2015 still gives 20 June 2026, whereas the
    // default rule moves on to the next quarterly date, 20 September 2026. A trade date away from
    // a roll might not tell the two apart.
    EXPECT_EQ(cds2015->maturity(), Date(20, Month::June, 2026));
    const auto cds = MakeCreditDefaultSwap::from_tenor(Period(5, TimeUnit::Years), 0.01, market.settings).build();
    EXPECT_EQ(cds->maturity(), Date(20, Month::September, 2026));
    // Other rules add the tenor to the trade date.
    const auto backward = MakeCreditDefaultSwap::from_tenor(Period(2, TimeUnit::Years), 0.01, market.settings)
                              .with_rule(DG::Backward)
                              .build();
    EXPECT_EQ(backward->maturity(), Date(21, Month::June, 2023));

    // Taking five years off the CDS2015 maturity above leaves 20 June 2021 for a zero tenor, one
    // day before the trade, so the contract would be over before it began.
    EXPECT_CORE_ERROR((void)MakeCreditDefaultSwap::from_tenor(Period(0, TimeUnit::Months), 0.01, market.settings)
                          .with_rule(DG::CDS2015)
                          .build(),
                      "a 0M CDS2015 contract traded on 2021-06-21 has already matured");
    EXPECT_CORE_ERROR(
        (void)MakeCreditDefaultSwap::from_tenor(Period(4, TimeUnit::Months), 0.01, market.settings).build(),
        "cds_maturity expects a tenor that is a multiple of 3 months.");
}

TEST(MakeCreditDefaultSwap, ScheduleQuotationIsUsedUnchanged) {
    CdsTestMarket market(kFriday);
    const Schedule schedule = CdsTestMarket::cds_schedule(kFriday, kTerm);
    const auto cds = MakeCreditDefaultSwap::from_schedule(schedule, 0.01, market.settings).build();
    // Given a ready schedule, protection starts at the schedule's first date rather than at the
    // trade date.
    EXPECT_EQ(cds->protection_start(), schedule.start_date());
    // A schedule of n dates bounds n - 1 periods, with one coupon for each.
    EXPECT_EQ(cds->leg().size(), schedule.size() - 1);
    EXPECT_EQ(cds->maturity(), kTerm);
}

TEST(MakeCreditDefaultSwap, OptionsReachTheContract) {
    // Every option below is given a value that the checks can tell from the builder's result
    // without it, such as Seller against the default Buyer.
    CdsTestMarket market(kFriday);
    const auto cds = MakeCreditDefaultSwap::from_term_date(kTerm, 0.05, market.settings)
                         .with_nominal(1e7)
                         .with_upfront_rate(0.02)
                         .with_side(ProtectionSide::Seller)
                         .with_cash_settlement_days(1)
                         .with_rebates_accrual(false)
                         .with_settles_accrual(false)
                         .with_pays_at_default_time(false)
                         .build();
    EXPECT_EQ(cds->side(), ProtectionSide::Seller);
    EXPECT_EQ(cds->notional(), 1e7);
    EXPECT_EQ(cds->spread(), 0.05);
    // The upfront is a rate on the notional: 0.02 * 1e7 = 2e5.
    EXPECT_DOUBLE_EQ(cds->upfront_payment()->amount(), 2e5);
    // One settlement day after Friday 19 January skips the weekend and lands on Monday 22 January.
    EXPECT_EQ(cds->upfront_payment()->date(), Date(22, Month::January, 2024));
    EXPECT_EQ(cds->accrual_rebate(), nullptr);
    EXPECT_FALSE(cds->settles_accrual());
    EXPECT_FALSE(cds->pays_at_default_time());
}

TEST(MakeCreditDefaultSwap, ExplicitTradeDatesGiveIdenticalContracts) {
    CdsTestMarket market(kFriday);
    const auto builder = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings)
                             .with_trade_date(Date(10, Month::January, 2024));
    const auto first = builder.build();
    // Moving the evaluation date between the builds shows that an explicit trade date cuts the
    // builder loose from it.
    market.settings->set_evaluation_date(Date(15, Month::February, 2024));
    const auto second = builder.build();
    // This compares the pointers, so it asks for two separate objects. The helper then asks for
    // equal contents.
    EXPECT_NE(first, second);
    expect_same_contract(*first, *second);
    EXPECT_EQ(first->trade_date(), Date(10, Month::January, 2024));

    // Without one, each build follows the evaluation date.
    const auto floating = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings);
    // The same builder is built under two evaluation dates without being touched in between, so
    // the date can't have been captured when the builder was created.
    EXPECT_EQ(floating.build()->trade_date(), Date(15, Month::February, 2024));
    market.settings->set_evaluation_date(Date(16, Month::February, 2024));
    EXPECT_EQ(floating.build()->trade_date(), Date(16, Month::February, 2024));
}

TEST(MakeCreditDefaultSwap, CallerDatesThatBreakTheScheduleAreErrorsOfTheBuild) {
    // The trade date in both cases below is legal by itself; it is the combination with the term
    // date or tenor that fails. In the second, 15 June 2199 plus one year falls in 2200, past the
    // last supported year.
    CdsTestMarket market(kFriday);
    // A term date before the trade: no schedule can be generated.
    try {
        (void)MakeCreditDefaultSwap::from_term_date(Date(20, Month::March, 2023), 0.01, market.settings).build();
        // Reached when build() returns normally, so a missing error can't pass unnoticed.
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        // Matches a fragment, because the full message carries more text than the test wants to
        // pin down.
        EXPECT_NE(e.message().find("later than or equal to termination date"), std::string::npos) << e.message();
    }
    // A tenor stepping past the last supported date.
    EXPECT_CORE_ERROR((void)MakeCreditDefaultSwap::from_tenor(Period(1, TimeUnit::Years), 0.01, market.settings)
                          .with_trade_date(Date(15, Month::June, 2199))
                          .with_rule(DG::Backward)
                          .build(),
                      "year 2200 out of bounds. It must be in [1901,2199]");
}

}  // namespace
}  // namespace orvane
