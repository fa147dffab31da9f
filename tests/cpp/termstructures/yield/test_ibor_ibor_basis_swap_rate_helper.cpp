/*
 * Tests a bootstrap helper that implies the spread on one Ibor leg that makes a two-leg basis swap
 * worth par. The tests build their own BasisMarket, which supplies the curves, indexes and
 * Settings, and get a helper from it either directly or through a config they first alter. A
 * helper needs a curve from set_term_structure before implied_quote can answer. After that the
 * tests move quotes, fixings, curve links or the evaluation date in the market and watch the
 * helper react without calling it directly.
 */
#include "core/termstructures/yield/ibor_ibor_basis_swap_rate_helper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/instruments/swap.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/date_generation.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/termstructures/yield/basis_swap_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using basis_swap_test::BasisMarket;
using basis_swap_test::flat;
using basis_swap_test::quote_handle;

const Period TWO_YEARS(2, TimeUnit::Years);

std::shared_ptr<IborIborBasisSwapRateHelper> build(const BasisSwapHelperConfig& config) { return config.build(); }

// Each row changes a valid config and expects one exact message. The rows with two faults fix the
// order of the checks: the quote is reported before the discount curve, and unshared settings
// before the settlement days.
TEST(IborIborBasisSwapRateHelper, ChecksItsInputsInOrder) {
    const BasisMarket market;
    // an index equal in every respect but built against an equal, distinct Settings
    auto twin_settings = Settings::make();
    twin_settings->set_evaluation_date(market.today);
    const auto twin6m = Euribor::six_months(market.six_month_curve, twin_settings);
    // The 109208 fixing days are accepted by the index itself, so the refusal has to come from the
    // helper. The count is one above the 109207 that the next test passes as settlement days.
    const auto far_fixing = IborIndex::make("Far", Period(6, TimeUnit::Months), 109208, Currency::eur(),
                                            Target::make(), BusinessDayConvention::ModifiedFollowing, true,
                                            Actual365Fixed::make(), market.six_month_curve, market.settings);
    // An index with a tenor in hours can be built, so the unit check has to look at the index
    // tenors as well as at the swap tenor.
    const auto hourly = IborIndex::make("Hourly", Period(6, TimeUnit::Hours), 2, Currency::eur(), Target::make(),
                                        BusinessDayConvention::ModifiedFollowing, true, Actual365Fixed::make(),
                                        market.six_month_curve, market.settings);

    struct Case {
        const char* name;
        BasisSwapHelperConfig config;
        const char* message;
    };
    // Starts from a config that is valid in full and returns it by value, so a row holds only the
    // faults its own change puts in and rows cannot affect one another.
    const auto with = [&](auto change) {
        BasisSwapHelperConfig config = market.config(quote_handle(0.001), TWO_YEARS, true);
        change(config);
        return config;
    };
    // The oversized tenors sit one step above the largest accepted ones: 3901 against 3900 months,
    // 300 against 299 years and 15602 against 15601 weeks. Moving a limit in the helper means
    // changing these rows together with those of the next test.
    const std::vector<Case> cases = {
        {"empty quote", with([](auto& c) { c.quote = Handle<Quote>(); }), "basis quote handle is empty"},
        {"empty discount, empty quote wins", with([](auto& c) {
             c.quote = Handle<Quote>();
             c.discount = Handle<YieldTermStructure>();
         }),
         "basis quote handle is empty"},
        {"empty discount", with([](auto& c) { c.discount = Handle<YieldTermStructure>(); }),
         "discount curve handle is empty"},
        {"equal but distinct settings", with([&](auto& c) { c.other_index = twin6m; }),
         "basis indices must share settings"},
        {"settings before settlement days", with([&](auto& c) {
             c.other_index = twin6m;
             c.settlement_days = 109208;
         }),
         "basis indices must share settings"},
        {"settlement days 109208", with([](auto& c) { c.settlement_days = 109208; }),
         "settlement days exceed the supported date range"},
        {"tenor in hours", with([](auto& c) { c.tenor = Period(48, TimeUnit::Hours); }),
         "basis swap periods must use days, weeks, months or years"},
        {"tenor 0 months", with([](auto& c) { c.tenor = Period(0, TimeUnit::Months); }),
         "basis swap periods must be positive and within the supported date range"},
        {"tenor -1 years", with([](auto& c) { c.tenor = Period(-1, TimeUnit::Years); }),
         "basis swap periods must be positive and within the supported date range"},
        {"tenor 3901 months", with([](auto& c) { c.tenor = Period(3901, TimeUnit::Months); }),
         "basis swap periods must be positive and within the supported date range"},
        {"tenor 300 years", with([](auto& c) { c.tenor = Period(300, TimeUnit::Years); }),
         "basis swap periods must be positive and within the supported date range"},
        {"tenor 15602 weeks", with([](auto& c) { c.tenor = Period(15602, TimeUnit::Weeks); }),
         "basis swap periods must be positive and within the supported date range"},
        {"index tenor in hours", with([&](auto& c) { c.other_index = hourly; }),
         "basis swap periods must use days, weeks, months or years"},
        {"index fixing days", with([&](auto& c) { c.other_index = far_fixing; }),
         "index fixing days exceed the supported date range"},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)build(c.config), c.message);
    }
}

// The input checks are coarse by design of their limits: a tenor can pass them and still give
// dates outside the calendar. The rows here are the largest values the checks let through.
TEST(IborIborBasisSwapRateHelper, LimitsPassTheChecksAndFailCleanlyWhenTheDatesLeaveTheRange) {
    const BasisMarket market;
    // Each passes the input checks; the first rebuild then leaves 1901-2199
    // and reports the date failure as a located CoreError, never a fault.
    struct Case {
        Period tenor;
        std::uint32_t settlement_days;
    };
    // The limits agree with one another: 15601 weeks are 15601 * 7 = 109207 days, which is also
    // the distance from 1 January 1901 to 31 December 2199. From a 2024 start such a span ends far
    // past 2199.
    for (const Case& c : {Case{Period(3900, TimeUnit::Months), 2}, Case{Period(299, TimeUnit::Years), 2},
                          Case{Period(15601, TimeUnit::Weeks), 2}, Case{Period(109207, TimeUnit::Days), 2},
                          Case{TWO_YEARS, 109207}}) {
        SCOPED_TRACE(c.settlement_days);
        BasisSwapHelperConfig config = market.config(quote_handle(0.001), c.tenor, true, c.settlement_days);
        // A plain try block is used because the test looks at where the error was raised and at
        // what its message does not contain, and not at one fixed text.
        try {
            (void)config.build();
            // ADD_FAILURE records the failure without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << "expected the first rebuild to fail";
        } catch (const CoreError& e) {
            // The first five characters of the recorded file name show that the error was raised
            // with a location under core. On a shorter name substr returns what there is and the
            // comparison fails normally.
            EXPECT_EQ(std::string(e.file()).substr(0, 5), "core/");
            EXPECT_FALSE(e.message().empty());
            // The input checks use these two phrases in their messages. Their absence proves that
            // the config got past the checks and that the failure comes from the date arithmetic
            // of the first rebuild.
            EXPECT_EQ(e.message().find("supported date range"), std::string::npos) << e.message();
            EXPECT_EQ(e.message().find("basis swap periods"), std::string::npos) << e.message();
        }
    }
    // within the range, the longest tenors build
    const BasisMarket early(Date(3, Month::January, 1901));
    // Counted from early January 1901, 298 years end in early 2199, so the spot lag of a few days
    // still fits before the end of the range.
    EXPECT_NO_THROW((void)early.helper(quote_handle(0.001), Period(298, TimeUnit::Years), true));
}

// The spread on the base leg that prices the swap at par, recomputed from a
// fresh swap with that spread: its NPV must vanish.
Real npv_with_spread(const IborIborBasisSwapRateHelper& helper, const std::shared_ptr<const IborIndex>& base,
                     const std::shared_ptr<const IborIndex>& other, const Handle<YieldTermStructure>& discount,
                     Real spread) {
    // Both legs take start, maturity, calendar and conventions from the helper and differ only in
    // the index tenor. Forward generation puts an incomplete period at the end: 13 months on a
    // six-month index give periods of 6, 6 and 1 months.
    const auto schedule_of = [&](const IborIndex& index) {
        return MakeSchedule()
            .with_effective_date(helper.earliest_date())
            .with_termination_date(helper.base().maturity_date())
            .with_tenor(index.tenor())
            .with_calendar(helper.calendar())
            .with_convention(helper.convention())
            .with_termination_convention(helper.convention())
            .with_rule(DateGeneration::Forward)
            .with_end_of_month(helper.end_of_month())
            .build();
    };
    // Only the base leg carries the spread. With a notional of 100 the NPV reads as a percentage
    // of notional, which gives the tolerances of the callers their scale.
    const Leg base_leg = IborLeg(schedule_of(*base), base).with_notional(100.0).with_spread(spread).build();
    const Leg other_leg = IborLeg(schedule_of(*other), other).with_notional(100.0).build();
    const auto settings = base->settings();
    // Which leg counts as paid does not matter here, as the callers compare the NPV with zero or
    // take its absolute value.
    auto swap = Swap::two_leg(base_leg, other_leg, settings);
    // The engine discounts on the curve passed in, while the coupons forecast off the curves of
    // their indexes, so discounting and forecasting stay separate as in the helper.
    swap->set_pricing_engine(DiscountingSwapEngine::make(discount, std::nullopt, std::nullopt, std::nullopt, settings));
    return swap->npv();
}

// Runs the same check with the fitted curve on either leg. The quote is the spread on the base leg
// in both cases, so the recomputed swap has the same form and only the index that gets the linked
// curve changes.
TEST(IborIborBasisSwapRateHelper, ImpliesTheBaseLegSpreadWhicheverIndexIsBootstrapped) {
    const BasisMarket market;
    // the curve being bootstrapped, linked to the helper as a bootstrap would
    const auto bootstrapped = flat(market.today, 0.041);
    // The index clones need a handle, while the helper takes the bare pointer. Both refer to one
    // curve, so the recomputed swap and the helper forecast from the same rates.
    const Handle<YieldTermStructure> bootstrapped_handle(bootstrapped);
    for (const bool bootstrap_base : {true, false}) {
        SCOPED_TRACE(bootstrap_base);
        const auto helper = market.helper(quote_handle(0.001), Period(5, TimeUnit::Years), bootstrap_base);
        // Without a linked curve there is nothing to forecast the fitted index from, so
        // implied_quote throws instead of falling back on the curve that the index came with.
        EXPECT_CORE_ERROR((void)helper->implied_quote(), "term structure not set to this instance of bootstrap helper");
        helper->set_term_structure(bootstrapped);
        const Real spread = helper->implied_quote();
        // the bootstrapped index forecasts off the linked curve, the other off its own
        const auto base = bootstrap_base ? market.euribor3m->clone_with(bootstrapped_handle) : market.euribor3m;
        const auto other = bootstrap_base ? market.euribor6m : market.euribor6m->clone_with(bootstrapped_handle);
        EXPECT_NEAR(npv_with_spread(*helper, base, other, market.discount, spread), 0.0, 1e-11);
        // The control for the check above: at zero spread the swap must be clearly away from par,
        // or a vanishing NPV would say nothing about the implied spread.
        EXPECT_GT(std::abs(npv_with_spread(*helper, base, other, market.discount, 0.0)), 1e-3);
        // the quote error is the quote minus the implied spread
        EXPECT_DOUBLE_EQ(helper->quote_error(), 0.001 - spread);
        // the caller's indexes keep their own curves
        EXPECT_TRUE(market.euribor3m->forwarding_term_structure().same_link(market.three_month_curve));
        // A helper that relinked the handles of the indexes it was given, instead of working on
        // copies, would fail here and would disturb other users of those indexes.
        EXPECT_TRUE(market.euribor6m->forwarding_term_structure().same_link(market.six_month_curve));
    }
}

TEST(IborIborBasisSwapRateHelper, DatesEndAtTheLaterOfMaturityAndTheLastFixingEnd) {
    struct Case {
        const char* name;
        Period tenor;
        // Selects through Settings whether a coupon is forecast over its own accrual period or
        // over the full period of the index. The two differ only for a stub.
        bool at_par_coupons;
        bool fixing_end_after_maturity;
    };
    // 13 months: the last six-month coupon is a one-month stub; forecast on
    // the index's own period (not at par), its fixing period ends five months
    // after maturity
    const std::vector<Case> cases = {{"whole periods at par", Period(2, TimeUnit::Years), true, false},
                                     {"stub at par", Period(13, TimeUnit::Months), true, false},
                                     {"stub on the index period", Period(13, TimeUnit::Months), false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag set below lives in the market's Settings, so a market per row keeps it from
        // carrying over. It is set before the helper is built, so the first dates already follow
        // it.
        const BasisMarket market;
        market.settings->set_using_at_par_coupons(c.at_par_coupons);
        const auto helper = market.helper(quote_handle(0.001), c.tenor, true);
        const Date spot = Date(12, Month::January, 2024);
        const Date maturity =
            Target::make().advance_by_period(spot, c.tenor, BusinessDayConvention::ModifiedFollowing, false);
        EXPECT_EQ(helper->earliest_date(), spot);
        EXPECT_EQ(helper->base().maturity_date(), maturity);
        // The second element of the pair is compared as the end date of the leg, including a
        // fixing period that runs past maturity.
        const Date base_end = helper->leg(helper->base_index(), spot, maturity).second;
        const Date other_end = helper->leg(helper->other_index(), spot, maturity).second;
        const Date latest = std::max({maturity, base_end, other_end});
        // The pillar has to be the last date at which the helper reads the curve. Ending it at
        // maturity would leave the tail of a stub's fixing period outside the fitted range.
        EXPECT_EQ(helper->latest_date(), latest);
        EXPECT_EQ(helper->latest_relevant_date(), latest);
        EXPECT_EQ(helper->pillar_date(), latest);
        EXPECT_EQ(helper->maturity_date(), maturity);
        EXPECT_EQ(latest > maturity, c.fixing_end_after_maturity);
        if (c.fixing_end_after_maturity) {
            // Both legs end in a stub from January to February 2025. The three-month period of the
            // base leg runs to April and the six-month period of the other leg to July, so the
            // other leg sets the latest date.
            EXPECT_EQ(latest, other_end);
        }
    }
}

TEST(IborIborBasisSwapRateHelper, MaturityIgnoresTheEndOfMonthFlag) {
    // spot on 30 April 2024, the last business day of the month: one month
    // later is 30 May, not the month end 31 May
    const BasisMarket market(Date(26, Month::April, 2024));
    // With the flag off, 30 May is the plain result. With it on, the same date shows that the flag
    // does not enter the maturity.
    for (const bool end_of_month : {false, true}) {
        BasisSwapHelperConfig config = market.config(quote_handle(0.001), Period(1, TimeUnit::Months), true);
        config.end_of_month = end_of_month;
        const auto helper = config.build();
        EXPECT_EQ(helper->earliest_date(), Date(30, Month::April, 2024));
        EXPECT_EQ(helper->base().maturity_date(), Date(30, Month::May, 2024));
    }
}

TEST(IborIborBasisSwapRateHelper, FollowsTheEvaluationDateAndKeepsAFailedRebuild) {
    const BasisMarket market;
    const auto helper = market.helper(quote_handle(0.001), TWO_YEARS, false);
    const auto curve = flat(market.today, 0.03);
    // Linked at the start, so that a later error from implied_quote can only come from the failed
    // rebuild and not from a missing curve.
    helper->set_term_structure(curve);
    EXPECT_EQ(helper->earliest_date(), Date(12, Month::January, 2024));

    // The helper is not called here: it hears of the new date through the shared Settings. From
    // Monday 15 January two business days lead to the 17th.
    market.settings->set_evaluation_date(Date(15, Month::January, 2024));
    EXPECT_EQ(helper->earliest_date(), Date(17, Month::January, 2024));
    // The pointer and the pillar are kept to prove below that a failed rebuild leaves the last
    // good state in place.
    const auto moved_swap = helper->swap();
    const Date pillar = helper->pillar_date();

    // two years from late 2198 leave the supported range: the rebuild fails
    // cleanly, keeps the last swap and dates, and implied_quote reports it
    market.settings->set_evaluation_date(Date(15, Month::December, 2198));
    // The setter itself does not throw; the error is held in the status. This is an ASSERT because
    // the status is dereferenced below.
    ASSERT_TRUE(helper->status().has_value());
    // Compares pointers, so even an equal swap built anew would fail.
    EXPECT_EQ(helper->swap(), moved_swap);
    EXPECT_EQ(helper->pillar_date(), pillar);
    EXPECT_EQ(std::string(helper->status()->file()).substr(0, 5), "core/");
    EXPECT_CORE_ERROR((void)helper->implied_quote(), helper->status()->message());

    // A date that works again clears the stored error and moves the helper back, with no need to
    // build a new one.
    market.settings->set_evaluation_date(market.today);
    EXPECT_FALSE(helper->status().has_value());
    EXPECT_EQ(helper->earliest_date(), Date(12, Month::January, 2024));
    EXPECT_NO_THROW((void)helper->implied_quote());
}

TEST(IborIborBasisSwapRateHelper, NotifiesOnItsQuoteFixingsReadOtherIndexAndDiscountCurve) {
    // The quote outlives both rounds of the loop while the market is new in each. Stepping from
    // the current value gives 0.0011 and then 0.0012, so it really changes in both rounds.
    const auto quote = SimpleQuote::make(0.001);
    for (const bool bootstrap_base : {true, false}) {
        SCOPED_TRACE(bootstrap_base);
        const BasisMarket market;
        BasisSwapHelperConfig config =
            market.config(Handle<Quote>(std::shared_ptr<Quote>(quote)), TWO_YEARS, bootstrap_base);
        const auto helper = config.build();
        auto counter = make_shared_cell<basis_swap_test::Counter>();
        helper->observable().register_observer(counter);
        const auto count = [&] { return counter->borrow()->count; };

        quote->set_value(quote->value() + 0.0001);
        EXPECT_EQ(count(), 1);
        // Of either index's fixings only today's reaches it: both legs' first
        // coupons fix today, and no coupon reads an earlier one.
        const auto& bootstrapped = bootstrap_base ? market.euribor3m : market.euribor6m;
        const auto& exogenous = bootstrap_base ? market.euribor6m : market.euribor3m;
        for (const auto& index : {bootstrapped, exogenous}) {
            // Counts are compared with the value just before, so what the first index caused does
            // not disturb the checks on the second.
            const int heard = count();
            index->add_fixing(Date(8, Month::January, 2024), 0.03);
            EXPECT_EQ(count(), heard);
            index->add_fixing(market.today, 0.031);
            EXPECT_EQ(count(), heard + 1);
            // stored again unchanged: nothing read changed
            index->add_fixing(market.today, 0.031);
            EXPECT_EQ(count(), heard + 1);
        }
        int before = count();
        // the other index's curve
        auto& exogenous_curve = bootstrap_base ? market.six_month_curve : market.three_month_curve;
        // For curve changes the test asks for at least one notification and does not fix the
        // number, unlike for quotes and fixings.
        exogenous_curve.link_to(flat(market.today, 0.033));
        EXPECT_GT(count(), before);
        before = count();
        market.discount.link_to(flat(market.today, 0.026));
        EXPECT_GT(count(), before);
        before = count();
        // the bootstrapped index's own curve is not the helper's business
        auto& own_curve = bootstrap_base ? market.three_month_curve : market.six_month_curve;
        // The helper forecasts the fitted index off the curve given by set_term_structure, so the
        // market curve of that index does not enter its result and must not wake it.
        own_curve.link_to(flat(market.today, 0.031));
        EXPECT_EQ(count(), before);
    }
}

TEST(IborIborBasisSwapRateHelper, FitsAForwardingCurveAloneInASingleCurveBootstrap) {
    const BasisMarket market;
    // the three-month curve from basis quotes against the six-month curve
    std::vector<std::shared_ptr<RateHelper>> helpers;
    // Kept under their concrete type so that the test can set new values; the helpers share the
    // same objects as plain quotes.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    for (int years : {1, 2, 3, 5, 7, 10}) {
        // The quotes fall from -0.0011 at one year to -0.0020 at ten years.
        quotes.push_back(SimpleQuote::make(-0.0010 - 0.0001 * years));
        helpers.push_back(market.helper(Handle<Quote>(std::shared_ptr<Quote>(quotes.back())),
                                        Period(years, TimeUnit::Years), true));
    }
    const auto curve = PiecewiseYieldCurve<Discount, LogLinear>::make(market.today, helpers, Actual365Fixed::make());
    (void)curve->discount(1.0);
    // The discount call above has forced the solve, which also links the helpers to the curve, so
    // their errors can be read here.
    for (const auto& helper : helpers) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    // a quote change re-bootstraps the curve
    const Real before = curve->discount(5.0);
    // Index 3 is the five-year quote, which moves from -0.0015 to -0.0025. The discount read that
    // follows solves again before the errors are checked.
    quotes[3]->set_value(quotes[3]->value() - 0.001);
    EXPECT_NE(curve->discount(5.0), before);
    for (const auto& helper : helpers) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
}

TEST(IborIborBasisSwapRateHelper, DescribesItselfByItsTenorAndItsIndexes) {
    const BasisMarket market;
    // The base index comes first in the text even though the helper here fits the other index.
    EXPECT_EQ(market.helper(Handle<Quote>(SimpleQuote::make(0.001)), TWO_YEARS, false)->description(),
              "2Y 3M/6M basis swap");
}

}  // namespace
}  // namespace orvane
