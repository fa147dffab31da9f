/*
 * Prices credit default swaps with the ISDA engine and compares the legs with integrals worked out
 * independently: closed forms on flat curves, and Simpson's rule where the hazard rate steps.
 * Contracts are built on a shared test market, given an engine, and priced when a figure is first
 * read. Tests that change an engine setting afterwards call recalculate() before reading again.
 * Further tests fill the engine's argument block by hand to fix the order of its input checks, and
 * try which day counters it accepts for curves and for coupons.
 */
#include "core/pricingengines/credit/isda_cds_engine.hpp"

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
#include "core/instruments/claim.hpp"
#include "core/instruments/make_credit_default_swap.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/instruments/cds_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace isda_cds_engine_test {
namespace {

using testing::CdsTestMarket;

const Date kToday(15, Month::February, 2024);
const Date kTerm(20, Month::March, 2029);
constexpr Real kNotional = 1e7;
constexpr Real kRecovery = 0.4;
constexpr Real kHazard = 0.02;
constexpr Real kRate = 0.03;

// The include flag is left empty, so the settings decide whether today's flows count. The upfront
// test needs that flag and therefore builds its engines directly.
std::shared_ptr<IsdaCdsEngine> isda_on(const Handle<DefaultProbabilityTermStructure>& probability,
                                       const Handle<YieldTermStructure>& discount,
                                       const std::shared_ptr<Settings>& settings) {
    return IsdaCdsEngine::make(probability, discount, std::nullopt, settings, kRecovery);
}

// Gives a finished contract on the buyer's side, so its coupon leg is negative and its default leg
// positive. A test that needs other terms uses the builder itself.
std::shared_ptr<CreditDefaultSwap> standard(const CdsTestMarket& market, Real spread = 0.01) {
    return MakeCreditDefaultSwap::from_term_date(kTerm, spread, market.settings).with_nominal(kNotional).build();
}

// N (1 - R) h / (r + h) (1 - exp(-(r + h) T)): protection from today to T
// on flat continuous rates and hazard rates.
Real flat_protection(Date maturity) {
    // Act/365 time, as the engine demands of both curves. From kToday to kTerm there are 1860
    // days, so t is about 5.096.
    const Real t = static_cast<Real>(maturity - kToday) / 365.0;
    // For kTerm this is 6,000,000 * 0.4 * (1 - exp(-0.2548)), about 539,800. It needs a non-zero
    // sum of rate and hazard, so the tests with both at or near zero do not use it.
    return kNotional * (1.0 - kRecovery) * kHazard / (kRate + kHazard) * (1.0 - std::exp(-(kRate + kHazard) * t));
}

TEST(IsdaCdsEngine, ProtectionOnFlatCurvesIsTheClosedForm) {
    CdsTestMarket market(kToday, kHazard, kRate);
    const auto contract = standard(market);
    // The closed form integrates from today. With any other protection start the comparison below
    // would mean nothing, so the test stops here.
    ASSERT_EQ(contract->protection_start(), kToday);
    contract->set_pricing_engine(isda_on(market.probability, market.discount, market.settings));
    const Real expected = flat_protection(kTerm);
    EXPECT_NEAR(contract->default_leg_npv(), expected, 1e-12 * expected);
}

TEST(IsdaCdsEngine, ProtectionRunsToTheMaturityPastTheLastPillars) {
    // Hazard-rate nodes end two years before the maturity; extrapolation
    // carries the last rate on, and protection must reach the maturity.
    CdsTestMarket market(kToday, kHazard, kRate);
    // All nodes carry the same hazard rate, so the curve equals the flat one as long as the last
    // rate is carried on, and the flat closed form still applies. The last node is 20 March 2027,
    // two years short of kTerm.
    const auto nodes = InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(
        {kToday, Date(15, Month::February, 2025), kTerm - Period(2, TimeUnit::Years)}, {kHazard, kHazard, kHazard},
        Actual365Fixed::make(), std::nullopt);
    nodes->enable_extrapolation();
    const Handle<DefaultProbabilityTermStructure> node_curve(nodes);

    const auto on_nodes = standard(market);
    on_nodes->set_pricing_engine(isda_on(node_curve, market.discount, market.settings));
    const auto on_flat = standard(market);
    on_flat->set_pricing_engine(isda_on(market.probability, market.discount, market.settings));

    const Real expected = flat_protection(kTerm);
    // Protection cut off at the last node would lose the final two years and fall far outside this
    // tolerance.
    EXPECT_NEAR(on_nodes->default_leg_npv(), expected, 1e-12 * expected);
    // The premium leg integrates across the pillars to the same value.
    EXPECT_NEAR(on_nodes->coupon_leg_npv(), on_flat->coupon_leg_npv(), 1e-11 * std::fabs(on_flat->coupon_leg_npv()));
    EXPECT_NEAR(on_nodes->fair_spread(), on_flat->fair_spread(), 1e-12);
}

TEST(IsdaCdsEngine, PremiumLegOfOnePeriodIsTheClosedForm) {
    // One period from today: the coupon paid at its end if the name survives
    // to the day before, plus the accrual paid at a default, from half a day
    // before the accrual start, integrated against the flat default density.
    CdsTestMarket market(kToday, kHazard, kRate);
    // The period has 91 days. The payment is discounted from day 91, but survival and accrual are
    // measured to day 90.
    const Date end = kToday + 91;
    const auto contract = MakeCreditDefaultSwap::from_schedule(Schedule::from_dates({kToday, end}), 0.01,
                                                               market.settings)
                              .with_nominal(kNotional)
                              .build();
    contract->set_pricing_engine(isda_on(market.probability, market.discount, market.settings));

    const Real k = kRate + kHazard;
    // Rate and hazard are both flat and continuous, so discount factor times survival probability
    // is one exponential in k = r + h.
    auto survival_discount = [&](Date d) { return std::exp(-k * static_cast<Real>(d - kToday) / 365.0); };
    const Coupon& coupon = *contract->leg()[0]->as_coupon();
    // The amount is read from the contract, so this test checks how the coupon is weighted and not
    // how its days are counted.
    const Real coupon_value = coupon.amount() * std::exp(-kRate * 91.0 / 365.0) * std::exp(-kHazard * 90.0 / 365.0);
    // The origin lies 1.5 days before today: one whole day, then the half day. A default at time 0
    // therefore already owes 1.5 days of accrual, and one at day d owes d + 1.5 days.
    const Real t_s = -1.0 / 365.0 - 0.5 / 365.0;
    const Real t1 = 90.0 / 365.0;
    // integral of h e^{-k t} (t - t_s) over [0, t1]
    const Real a0 = survival_discount(kToday);
    const Real a1 = survival_discount(end - 1);
    // Integration by parts: the first two terms are the boundary values of (t - t_s) e^{-k t},
    // regrouped so that a0 - a1 can be shared, and the last is the remaining integral of e^{-k t}.
    const Real integral = kHazard / k * ((0.0 - t_s) * (a0 - a1) - t1 * a1 + (a0 - a1) / k);
    // The integral measures accrued time in years of 365 days. Multiplying by 365 gives days, and
    // dividing by 360 gives the Act/360 fraction on which the spread is paid.
    const Real accrual = kNotional * integral * 0.01 * 365.0 / 360.0;
    const Real expected = -(coupon_value + accrual);  // paid by the buyer
    EXPECT_NEAR(contract->coupon_leg_npv(), expected, 1e-12 * std::fabs(expected));
}

// Simpson's rule on [a, b] with n (even) steps.
template <class F>
Real simpson(F f, Real a, Real b, int n) {
    // Here h is the step width, not a hazard rate.
    const Real h = (b - a) / n;
    Real sum = f(a) + f(b);
    // Inner points alternate between weights 4 and 2, starting with 4, so n = 4 gives 1, 4, 2, 4,
    // 1. An odd n would end on the wrong weight.
    for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

TEST(IsdaCdsEngine, PiecewiseForwardsIntegrateHazardStepsInsideACouponPeriod) {
    // Hazard rates stepping at days 40 and 70 of a 91-day period: both legs
    // are the integrals of the continuous model, taken piece by piece.
    CdsTestMarket market(kToday, kHazard, kRate);
    const std::vector<Real> days{0.0, 40.0, 70.0, 200.0};
    // Backward flat: a node's rate holds on the interval that ends at it. The hazard is 1% to day
    // 40, 5% to day 70 and 2% to day 200; the first entry has no interval before it.
    const std::vector<Real> rates{0.01, 0.01, 0.05, 0.02};
    const auto nodes = InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(
        {kToday, kToday + 40, kToday + 70, kToday + 200}, rates, Actual365Fixed::make(), std::nullopt);
    // The nodes reach day 200, well past the 91-day period, so no extrapolation is needed here.
    const Handle<DefaultProbabilityTermStructure> node_curve(nodes);
    const Date end = kToday + 91;
    const auto contract = MakeCreditDefaultSwap::from_schedule(Schedule::from_dates({kToday, end}), 0.01,
                                                               market.settings)
                              .with_nominal(kNotional)
                              .build();
    const auto engine = isda_on(node_curve, market.discount, market.settings);
    contract->set_pricing_engine(engine);

    // A step day belongs to the interval it closes: day 40 itself still has 1%, and 5% starts just
    // after it.
    auto hazard = [&](Real t) { return t <= days[1] / 365.0 ? rates[1] : t <= days[2] / 365.0 ? rates[2] : rates[3]; };
    auto survival = [&](Real t) {
        Real integral = 0.0;
        for (std::size_t i = 1; i < days.size(); ++i) {
            const Real lo = days[i - 1] / 365.0;
            const Real hi = days[i] / 365.0;
            if (t <= lo) break;
            // Adds the part of each interval that lies before t. For day 90 that is (40 * 0.01 +
            // 30 * 0.05 + 20 * 0.02) / 365, about 0.0063, so survival is about 0.9937.
            integral += rates[i] * (std::fmin(t, hi) - lo);
        }
        return std::exp(-integral);
    };
    // Integrates f(t) h Q(t) D(t) over [a, b], piece by piece between the
    // hazard steps, each piece at its own rate (also at its left end).
    auto integrate = [&](auto f, Real a, Real b) {
        Real total = 0.0;
        Real lo = a;
        for (const Real d : {days[1] / 365.0, days[2] / 365.0, b}) {
            // Capping at b ends the last piece at the upper limit. If b came before a step, the
            // later pieces would have no width and be skipped.
            const Real hi = std::fmin(d, b);
            if (hi > lo) {
                // The rate is taken at the middle of the piece, away from both steps, so the
                // integrand stays smooth and Simpson's rule keeps its accuracy.
                const Real h = hazard(0.5 * (lo + hi));
                total += simpson([&](Real t) { return f(t) * h * survival(t) * std::exp(-kRate * t); }, lo, hi, 2000);
            }
            lo = std::fmax(lo, hi);
        }
        return total;
    };

    const Real t_end = 90.0 / 365.0;  // the day before the payment
    // Protection runs through day 91, the payment date itself, one day longer than the accrual
    // integral below.
    const Real protection = kNotional * (1.0 - kRecovery) * integrate([](Real) { return 1.0; }, 0.0, 91.0 / 365.0);
    EXPECT_NEAR(contract->default_leg_npv(), protection, 1e-9 * protection);

    const Coupon& coupon = *contract->leg()[0]->as_coupon();
    // The same origin as in the single-period closed form, 1.5 days before today.
    const Real t_s = -1.0 / 365.0 - 0.5 / 365.0;
    const Real accrual =
        kNotional * integrate([&](Real t) { return t - t_s; }, 0.0, t_end) * 0.01 * 365.0 / 360.0;
    // Survival comes from the stepped curve and discounting from the flat one, so a mistake in the
    // hazard steps shows here as well as in the accrual.
    const Real coupon_value = coupon.amount() * std::exp(-kRate * 91.0 / 365.0) * survival(t_end);
    const Real premium = -(coupon_value + accrual);
    EXPECT_NEAR(contract->coupon_leg_npv(), premium, 1e-9 * std::fabs(premium));

    // Integrating the period in one piece misses the steps.
    engine->set_forwards_in_coupon_period(ForwardsInCouponPeriod::Flat);
    // Forces a new engine run, so the reading below uses the new mode whatever the setter itself
    // does to results already held.
    contract->recalculate();
    // A lower bound on the gap: if both modes gave the same premium, the steps would have been
    // ignored in one of them or split in both.
    EXPECT_GT(std::fabs(contract->coupon_leg_npv() - premium), 1e-6 * std::fabs(premium));
}

TEST(IsdaCdsEngine, FlatAndPiecewiseForwardsAgreeOnFlatCurves) {
    CdsTestMarket market(kToday, kHazard, kRate);
    const auto contract = standard(market);
    const auto engine = isda_on(market.probability, market.discount, market.settings);
    contract->set_pricing_engine(engine);
    // Read before the mode changes, since the same contract and engine are used again for the flat
    // figure.
    const Real piecewise = contract->npv();
    engine->set_forwards_in_coupon_period(ForwardsInCouponPeriod::Flat);
    contract->recalculate();
    // Flat curves have no pillars inside a coupon period, so there is nothing to split. The
    // tolerance is absolute, 1e-5 on a notional of ten million.
    EXPECT_NEAR(contract->npv(), piecewise, 1e-12 * kNotional);
}

TEST(IsdaCdsEngine, NoFixIsCloseToTaylorWhereTheExpansionApplies) {
    // Zero rates and a tiny hazard: every interval exponent is below 1e-4.
    CdsTestMarket market(kToday, 1e-5, 0.0);
    // Over the whole life h T is 1e-5 * 5.096, about 5.1e-5, so shorter intervals lie below the
    // threshold too.
    const auto contract = standard(market);
    const auto engine = isda_on(market.probability, market.discount, market.settings);
    contract->set_pricing_engine(engine);
    const Real taylor_default = contract->default_leg_npv();
    const Real taylor_coupon = contract->coupon_leg_npv();
    // The Taylor figures above come from the engine's initial setting and must be stored before
    // this switch.
    engine->set_numerical_fix(NumericalFix::NoFix);
    contract->recalculate();
    // Without the expansion a tiny difference is divided by a tiny exponent, which loses digits,
    // so the match is held to 1e-8 and not to rounding error.
    EXPECT_NEAR(contract->default_leg_npv(), taylor_default, 1e-8 * std::fabs(taylor_default));
    EXPECT_NEAR(contract->coupon_leg_npv(), taylor_coupon, 1e-8 * std::fabs(taylor_coupon));
    // The expansion of the closed form leads by h T for tiny exponents.
    const Real t = static_cast<Real>(kTerm - kToday) / 365.0;
    // The expected value is about 306. The next term of the expansion is smaller by h T / 2, about
    // 2.5e-5, which the tolerance of 1e-4 covers.
    EXPECT_NEAR(taylor_default, kNotional * (1.0 - kRecovery) * 1e-5 * t, 1e-4 * taylor_default);
}

TEST(IsdaCdsEngine, ZeroRatesAndHazardGiveNoProtectionUnderEitherFix) {
    CdsTestMarket market(kToday, 0.0, 0.0);
    const auto contract = standard(market);
    const auto engine = isda_on(market.probability, market.discount, market.settings);
    contract->set_pricing_engine(engine);
    // With r + h = 0 the closed form's factor h / (r + h) is 0 / 0, so both settings have to cope
    // with it.
    for (const NumericalFix fix : {NumericalFix::Taylor, NumericalFix::NoFix}) {
        engine->set_numerical_fix(fix);
        contract->recalculate();
        EXPECT_EQ(contract->default_leg_npv(), 0.0);
        // A NaN from either leg would carry into the value and be caught here.
        EXPECT_TRUE(std::isfinite(contract->npv()));
    }
}

TEST(IsdaCdsEngine, BuyerAndSellerMirrorAndTheFairSpreadPricesAtPar) {
    CdsTestMarket market(kToday, kHazard, kRate);
    // One engine prices all the contracts that use it in turn, so arguments or results left from
    // one pricing must not reach the next.
    const auto engine = isda_on(market.probability, market.discount, market.settings);
    const auto buyer = standard(market);
    buyer->set_pricing_engine(engine);
    const auto seller = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings)
                            .with_nominal(kNotional)
                            .with_side(ProtectionSide::Seller)
                            .build();
    seller->set_pricing_engine(engine);
    EXPECT_NEAR(buyer->npv(), -seller->npv(), 1e-9);
    // The side flips the sign of both legs together, so their ratio and the fair spread are the
    // same for both parties.
    EXPECT_DOUBLE_EQ(buyer->fair_spread(), seller->fair_spread());

    // Coupons and rebate scale with the spread while the default leg does not, so a contract
    // struck at the fair spread has legs that cancel.
    const auto at_par = standard(market, buyer->fair_spread());
    at_par->set_pricing_engine(engine);
    // the accrual rebate is part of the fair spread's definition
    EXPECT_NEAR(at_par->npv(), 0.0, 1e-6);
    // The ISDA and mid-point models agree to a fraction of a basis point.
    const auto mid = standard(market);
    mid->set_pricing_engine(
        MidPointCdsEngine::make(market.probability, market.discount, std::nullopt, market.settings, kRecovery));
    // The tolerance is 1e-5, a tenth of a basis point.
    EXPECT_NEAR(buyer->fair_spread(), mid->fair_spread(), 1e-5);
}

TEST(IsdaCdsEngine, UpfrontDatedTodayCountsOnlyWhenTodaysFlowsAreIncluded) {
    CdsTestMarket market(kToday, kHazard, kRate);
    const auto contract = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings)
                              .with_nominal(kNotional)
                              .with_upfront_rate(0.02)
                              .with_upfront_date(kToday)
                              .build();
    // The same curves and settings as the engine below; the include flag alone differs.
    const auto excluded = IsdaCdsEngine::make(market.probability, market.discount, false, market.settings, kRecovery);
    contract->set_pricing_engine(excluded);
    EXPECT_EQ(contract->upfront_npv(), 0.0);
    // With the payment left out, no upfront rate can bring the value to zero, so the figure is
    // reported as unavailable and not as an infinite number.
    EXPECT_THROW((void)contract->fair_upfront(), CoreError);
    const auto included = IsdaCdsEngine::make(market.probability, market.discount, true, market.settings, kRecovery);
    contract->set_pricing_engine(included);
    // Two percent of ten million: -200,000.
    EXPECT_DOUBLE_EQ(contract->upfront_npv(), -0.02 * kNotional);  // paid by the buyer, discount 1 today
    EXPECT_TRUE(std::isfinite(contract->fair_upfront()));
}

TEST(IsdaCdsEngine, ChecksItsInputsInOrderAndWritesNothingOnFailure) {
    CdsTestMarket market(kToday, kHazard, kRate);
    const auto contract = standard(market);
    // A separate Settings object that starts without an evaluation date, so the missing date can
    // be tested although the market has its own.
    const auto engine_settings = Settings::make();
    // Both handles start empty. The engine is built on them and sees later links, so a step can
    // change its curves without building it again.
    RelinkableHandle<DefaultProbabilityTermStructure> probability;
    RelinkableHandle<YieldTermStructure> discount;
    const auto engine = isda_on(probability, discount, engine_settings);
    // References to the engine's own blocks: the steps below edit the arguments in place, with no
    // contract setting them up.
    auto& args = dynamic_cast<CdsArguments&>(engine->arguments_mut());
    const auto& results = dynamic_cast<const CdsResults&>(engine->results());
    // Wrong day counter with a chosen reference date; the hazard curve below has the same fault,
    // so the order of the two checks can be seen.
    const auto act360 = [](Date reference) {
        return FlatForward::with_rate(reference, kRate, Actual360::make(), Compounding::Continuous,
                                      Frequency::Annual);
    };
    const auto act360_hazard = FlatHazardRate::with_rate(kToday, Actual360::make(), kHazard);
    struct OtherClaim final : Claim {
        Real amount(Date, Real notional, Real) const override { return notional; }
        // Hands back the claim itself, so its concrete type can be told apart from a face value
        // claim.
        const Claim* as_any() const noexcept override { return this; }
    };

    // Each entry makes one change and names the failure that must come next. Several put in a new
    // fault on purpose: the curve dated tomorrow is linked while no evaluation date is set, which
    // shows that the missing date is reported before the mismatch.
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[&] { discount.link_to(act360(kToday)); }, "no probability term structure set"},
        {[&] { probability.link_to(act360_hazard); },
         "yield term structure day counter (Actual/360) should be Act/365(Fixed)"},
        {[&] { discount.link_to(market.discount.current_link()); },
         "probability term structure day counter (Actual/360) should be Act/365(Fixed)"},
        {[&] { probability.link_to(FlatHazardRate::with_rate(kToday + 1, Actual365Fixed::make(), kHazard)); },
         "no evaluation date set: the ISDA CDS engine needs today's date"},
        {[&] { engine_settings->set_evaluation_date(kToday); },
         "probability term structure reference date (2024-02-16) should be evaluation date (2024-02-15)"},
        {[&] {
             // The probability curve is put right in the same step, so the discount curve dated
             // one day early is the remaining mismatch.
             probability.link_to(market.probability.current_link());
             discount.link_to(FlatForward::with_rate(kToday - 1, kRate, Actual365Fixed::make(),
                                                     Compounding::Continuous, Frequency::Annual));
         },
         "yield term structure reference date (2024-02-14) should be evaluation date (2024-02-15)"},
        {[&] { discount.link_to(market.discount.current_link()); },
         "ISDA engine not compatible with non accrual paying CDS"},
        {[&] { args.settles_accrual = true; }, "ISDA engine not compatible with end period payment"},
        {[&] { args.pays_at_default_time = true; }, "claim not set"},
        {[&] { args.claim = std::make_shared<const OtherClaim>(); },
         "ISDA engine not compatible with non face value claim"},
        {[&] { args.claim = contract->claim(); }, "maturity or protection start date not set"},
        {[&] { args.maturity = contract->maturity(); }, "maturity or protection start date not set"},
        {[&] { args.protection_start = contract->protection_start(); }, "side, notional or spread not set"},
        {[&] {
             args.side = ProtectionSide::Buyer;
             args.notional = kNotional;
             args.spread = 0.01;
         },
         "upfront payment not set"},
        {[&] {
             args.upfront_payment = contract->upfront_payment();
             // The first flow is a real coupon, so the error has to name the second; flows are
             // counted from one.
             args.leg = {contract->leg()[0], SimpleCashFlow::make(Date(20, Month::June, 2024), 1.0)};
         },
         "premium leg flow #2 is not a coupon"},
    };
    // The first failure comes before anything is linked.
    EXPECT_CORE_ERROR(engine->calculate(), "no discount term structure set");
    for (const auto& [fix, message] : steps) {
        fix();
        // Clears the results before the run and leaves the arguments from earlier steps in place.
        // Any value found below was therefore written by the failing calculation.
        engine->reset();
        EXPECT_CORE_ERROR(engine->calculate(), message);
        EXPECT_FALSE(results.npv.has_value()) << message;
        EXPECT_FALSE(results.default_leg_npv.has_value()) << message;
    }
    // Removing the plain cash flow leaves one valid coupon, the last condition for a successful
    // run.
    args.leg.pop_back();
    engine->calculate();
    EXPECT_TRUE(results.npv.has_value());
}

TEST(IsdaCdsEngine, AcceptsOnlyActualCouponDayCounters) {
    CdsTestMarket market(kToday, kHazard, kRate);
    const auto engine = isda_on(market.probability, market.discount, market.settings);
    struct Case {
        DayCounter day_counter;
        bool accepted;
    };
    // Both forms of Actual/360 are accepted for coupons, although the engine refuses Actual/360 on
    // its curves.
    const std::vector<Case> cases = {
        {Actual360::make(), true},
        {Actual360::with_last_day(true), true},
        {Actual365Fixed::make(), true},
        {Thirty360::with_convention(Thirty360::Convention::BondBasis), false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The last period has a day counter of its own, so both are set; otherwise a row could mix
        // two conventions in one leg.
        const auto contract = MakeCreditDefaultSwap::from_term_date(kTerm, 0.01, market.settings)
                                  .with_nominal(kNotional)
                                  .with_day_counter(c.day_counter)
                                  .with_last_period_day_counter(c.day_counter)
                                  .build();
        contract->set_pricing_engine(engine);
        if (c.accepted) {
            EXPECT_TRUE(std::isfinite(contract->npv())) << c.day_counter.name();
        } else {
            EXPECT_CORE_ERROR((void)contract->npv(), "ISDA engine requires a coupon day counter Act/365Fixed or "
                                                     "Act/360 (" + c.day_counter.name() + ")");
        }
    }
}

TEST(RequireAct365Fixed, NamesTheLabelAndTheDayCounter) {
    // Passes if it returns without throwing.
    require_act_365_fixed("yield", Actual365Fixed::make());
    // An absent day counter is refused like a wrong one and appears in the message as "none".
    EXPECT_CORE_ERROR(require_act_365_fixed("yield", std::nullopt),
                      "yield term structure day counter (none) should be Act/365(Fixed)");
    EXPECT_CORE_ERROR(require_act_365_fixed("probability", Actual360::with_last_day(true)),
                      "probability term structure day counter (Actual/360 (inc)) should be Act/365(Fixed)");
}

}  // namespace
}  // namespace isda_cds_engine_test
}  // namespace orvane
