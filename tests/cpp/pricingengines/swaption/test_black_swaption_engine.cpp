/*
 * Checks the Black and Bachelier swaption engines against the closed formulas, the underlying
 * swap's own figures and the errors they must raise. A Deal holds the market, a forward swap and
 * an exercise date, and its helpers build the swaptions and constant volatility surfaces that most
 * tests combine with an engine. Prices and additional results are then read back from the
 * swaption, which runs the engine on demand. The engine in turn works on the swap, so several
 * tests compare with figures the swap reports itself, and some check what pricing leaves behind on
 * it. The argument test drives the engine directly, without a swaption.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/make_swaption.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/swaption.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/swaption/black_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/indexes/swap_index_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_swaption_engine_test {

using swap_index_test::flat;
using swap_index_test::SwapMarket;

// The standard normal density at zero, 1 / sqrt(2 pi), which is what remains of the Bachelier
// formula at the money.
constexpr Real INV_SQRT_2PI = 0.3989422804014327;

// A 5-year-forward 10-year swap on the flat 3% market, exercisable two
// TARGET days before its start.
struct Deal {
    SwapMarket m;
    std::shared_ptr<VanillaSwap> payer;
    Date start;
    Date exercise;

    // The constructor's order matters: twin() reads the schedules and day counters of payer, so
    // the builder's swap must exist before it can be replaced by one with a spread, and the
    // exercise date is counted back from that swap's start.
    explicit Deal(Real rate = 0.035, Real spread = 0.0) {
        payer = MakeVanillaSwap(Period(10, TimeUnit::Years), m.euribor, rate, Period(5, TimeUnit::Years), m.settings)
                    .build();
        // A swap from twin() carries no pricing engine, unlike the one from the builder. A Deal
        // with a spread therefore has a payer that cannot report its own figures until an engine
        // is set on it.
        if (spread != 0.0) payer = twin(SwapType::Payer, rate, spread);
        start = payer->fixed_schedule().dates().front();
        // Two business days back keeps the exercise before the swap start, as the engines require.
        exercise = Target::make().advance(start, -2, TimeUnit::Days, BusinessDayConvention::Following, false);
    }
    // The same schedules and index, another type, rate or spread.
    [[nodiscard]] std::shared_ptr<VanillaSwap> twin(SwapType type, Real rate, Real spread = 0.0) const {
        // Nominal 1.0 matches the builder's swap, so a twin at the same rate has the same value,
        // which TheSwapKeepsItsOwnEngine checks. No engine is set here.
        return VanillaSwap::make(type, payer->fixed_schedule(), payer->fixed_day_count(), payer->float_schedule(),
                                 m.euribor, payer->floating_day_count(), 1.0, rate, spread, std::nullopt, m.settings);
    }
    // The exercise date is fixed to the Deal's. Tests that need another date, or a swap outside
    // the Deal, call Swaption::make themselves.
    [[nodiscard]] std::shared_ptr<Swaption> swaption(std::shared_ptr<VanillaSwap> swap,
                                                     SettlementType type = SettlementType::Physical,
                                                     SettlementMethod method = SettlementMethod::PhysicalOTC) const {
        return Swaption::make(std::move(swap), std::make_shared<EuropeanExercise>(exercise), type, method, m.settings);
    }
    // The surface starts at m.today, so its times agree with the Actual365Fixed year fraction from
    // today that the tests compute. The unit of vol depends on type: 0.2 is a relative volatility
    // for the lognormal one, 0.008 an absolute rate volatility for the normal one.
    [[nodiscard]] Handle<SwaptionVolatilityStructure> constant(Real vol, VolatilityType type, Real shift = 0.0) const {
        return Handle<SwaptionVolatilityStructure>(ConstantSwaptionVolatility::make(
            m.today, Target::make(), BusinessDayConvention::Following, vol, Actual365Fixed::make(), type, shift));
    }
};

// Reading a result prices the swaption if that has not happened yet; some tests rely on this and
// never call npv() first.
Real result(const Swaption& s, const char* name) { return s.result<Real>(name); }

// Feeds the engine's reported strike, forward, standard deviation and annuity back into the
// formula. That shows the price and the results are consistent, and the checks against the swap
// then show that the inputs themselves are right.
TEST(BlackSwaptionEngine, ValueIsTheFormulaAtItsOwnResults) {
    const Deal deal;
    struct Case {
        const char* name;
        VolatilityType type;
        Real vol;
        Real shift;
    } cases[] = {
        {"black", VolatilityType::ShiftedLognormal, 0.2, 0.0},
        {"shifted black", VolatilityType::ShiftedLognormal, 0.15, 0.01},
        {"bachelier", VolatilityType::Normal, 0.008, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new swaption per case, so no result of an earlier engine can be read by mistake.
        const auto swaption = deal.swaption(deal.payer);
        const auto vol = deal.constant(c.vol, c.type, c.shift);
        if (c.type == VolatilityType::Normal)
            swaption->set_pricing_engine(
                BachelierSwaptionEngine::make(deal.m.curve, vol, CashAnnuityModel::SwapRate, deal.m.settings));
        else
            swaption->set_pricing_engine(
                BlackSwaptionEngine::make(deal.m.curve, vol, CashAnnuityModel::SwapRate, deal.m.settings));
        const Real npv = swaption->npv();
        const Real strike = result(*swaption, "strike");
        const Real forward = result(*swaption, "atmForward");
        const Real std_dev = result(*swaption, "stdDev");
        const Real annuity = result(*swaption, "annuity");
        const Real t = result(*swaption, "timeToExpiry");
        // The deal's swap is a payer, the right to pay fixed, which gains when the forward rises.
        // That makes it a call on the swap rate.
        const Real expected = c.type == VolatilityType::Normal
                                  ? bachelier_black_formula(OptionType::Call, strike, forward, std_dev, annuity)
                                  : black_formula(OptionType::Call, strike, forward, std_dev, annuity, c.shift);
        // Exact equality is possible because the inputs are the very numbers the engine used. A
        // change in the order of its arithmetic can break this line without the price being wrong
        // in any material way.
        EXPECT_EQ(npv, expected);
        // the swap's own figures, on the same curve
        EXPECT_EQ(strike, 0.035);
        EXPECT_DOUBLE_EQ(forward, deal.payer->fair_rate());
        // The leg's bps figure is its value change for one basis point of rate, so dividing by
        // 0.0001 gives the annuity. A payer pays the fixed leg and its figure is negative, hence
        // the abs.
        EXPECT_DOUBLE_EQ(annuity, std::abs(deal.payer->fixed_leg_bps()) / 0.0001);
        EXPECT_EQ(t, Actual365Fixed::make().year_fraction(deal.m.today, deal.exercise));
        // Written as the root of the variance, not as vol * sqrt(t), because the two can differ in
        // the last bit and the comparison is exact.
        EXPECT_EQ(std_dev, std::sqrt(c.vol * c.vol * t));
        EXPECT_EQ(result(*swaption, "swapLength"), 10.0);
        EXPECT_EQ(result(*swaption, "spreadCorrection"), 0.0);
        EXPECT_EQ(swaption->valuation_date(), deal.m.today);
        // on a flat surface the implied volatility is the surface's
        EXPECT_NEAR(result(*swaption, "impliedVolatility"), c.vol, 1e-15);
        // The forward price is the value carried to the exercise date: npv divided by the discount
        // factor to that date.
        EXPECT_NEAR(result(*swaption, "forwardPrice"), npv / deal.m.curve.current_link()->discount_date(deal.exercise),
                    1e-15);
        if (c.type == VolatilityType::Normal) {
            // The formula's derivative is taken in the standard deviation. As stdDev = vol *
            // sqrt(t), the chain rule multiplies it by sqrt(t) to give the derivative in the
            // volatility.
            EXPECT_EQ(result(*swaption, "vega"),
                      bachelier_black_formula_std_dev_derivative(strike, forward, std_dev, annuity) * std::sqrt(t));
            EXPECT_EQ(result(*swaption, "delta"),
                      bachelier_black_formula_forward_derivative(OptionType::Call, strike, forward, std_dev, annuity));
        } else {
            EXPECT_EQ(result(*swaption, "vega"),
                      black_formula_std_dev_derivative(strike, forward, std_dev, annuity, c.shift) * std::sqrt(t));
            EXPECT_EQ(result(*swaption, "delta"),
                      black_formula_forward_derivative(OptionType::Call, strike, forward, std_dev, annuity, c.shift));
        }
        // The eleven entries are the ones read by name above, so a result added to the engine must
        // also be added to this count, and preferably to the checks.
        EXPECT_EQ(swaption->stored_results().additional_results.size(), 11u);
    }
}

// Put-call parity: a payer less a receiver at the same strike is worth annuity * (forward -
// strike) whatever the volatility. It must hold for both engines.
TEST(BlackSwaptionEngine, PayerMinusReceiverIsTheForwardSwapValue) {
    const Deal deal;
    for (const VolatilityType type : {VolatilityType::ShiftedLognormal, VolatilityType::Normal}) {
        SCOPED_TRACE(static_cast<int>(type));
        // 0.009 is an absolute volatility of 90 basis points a year, 0.25 a relative one.
        const auto vol = deal.constant(type == VolatilityType::Normal ? 0.009 : 0.25, type);
        // One engine serves all the swaptions below, so its arguments and results must be refilled
        // for each pricing.
        std::shared_ptr<PricingEngine> engine;
        if (type == VolatilityType::Normal)
            engine = BachelierSwaptionEngine::make(deal.m.curve, vol, CashAnnuityModel::SwapRate, deal.m.settings);
        else
            engine = BlackSwaptionEngine::make(deal.m.curve, vol, CashAnnuityModel::SwapRate, deal.m.settings);
        // The strikes lie on both sides of the forward, which is near 3%, so payer and receiver
        // each take a turn in and out of the money.
        for (const Real rate : {0.02, 0.035, 0.06}) {
            SCOPED_TRACE(rate);
            const auto payer = deal.swaption(deal.twin(SwapType::Payer, rate));
            const auto receiver = deal.swaption(deal.twin(SwapType::Receiver, rate));
            payer->set_pricing_engine(engine);
            receiver->set_pricing_engine(engine);
            const Real annuity = result(*payer, "annuity");
            // Signed: at the 2% strike the parity value is positive, at 6% it is negative, and the
            // receiver is then worth more than the payer.
            const Real parity = annuity * (result(*payer, "atmForward") - result(*payer, "strike"));
            EXPECT_NEAR(payer->npv() - receiver->npv(), parity, 1e-14);
            EXPECT_EQ(result(*receiver, "annuity"), annuity);
            EXPECT_GT(receiver->npv(), 0.0);
        }
    }
}

// Compares the engine with the short at-the-money form instead of the general formula, so an error
// shared by the engine and the library's formula would show.
TEST(BachelierSwaptionEngine, AtTheMoneyValue) {
    const Deal deal;
    const Real sigma = 0.0085;
    // No strike is given, so the builder strikes the swaption at the forward, which is confirmed
    // below before the short form is used. The Deal supplies the market and the surface here, not
    // the swap.
    const auto swaption = MakeSwaption(deal.m.swap_index(), Period(5, TimeUnit::Years)).build();
    swaption->set_pricing_engine(BachelierSwaptionEngine::make(deal.m.curve, deal.constant(sigma, VolatilityType::Normal),
                                                               CashAnnuityModel::SwapRate, deal.m.settings));
    const Real annuity = result(*swaption, "annuity");
    const Real t = result(*swaption, "timeToExpiry");
    EXPECT_NEAR(result(*swaption, "atmForward"), result(*swaption, "strike"), 1e-15);
    // With forward equal to strike the intrinsic term vanishes and the value is annuity * stdDev *
    // density(0), where stdDev is sigma * sqrt(t).
    EXPECT_NEAR(swaption->npv(), annuity * sigma * std::sqrt(t) * INV_SQRT_2PI, 1e-15);
}

// The formulas know a fixed strike and a forward rate but no floating spread, so the engine turns
// the spread into an equivalent fixed rate and takes it off both.
TEST(BlackSwaptionEngine, SpreadCorrection) {
    const Deal deal(0.035, 0.002);
    const auto swaption = deal.swaption(deal.payer);
    swaption->set_pricing_engine(BlackSwaptionEngine::make(
        deal.m.curve, deal.constant(0.2, VolatilityType::ShiftedLognormal), CashAnnuityModel::SwapRate,
        deal.m.settings));
    (void)swaption->npv();
    // The bps ratio restates the spread, paid on the floating leg's accruals, as a rate on the
    // fixed leg's. The npv() call above has to come first: this payer comes from twin() and has no
    // engine to compute its bps figures until the swaption has been priced.
    const Real correction = 0.002 * std::abs(deal.payer->floating_leg_bps() / deal.payer->fixed_leg_bps());
    EXPECT_DOUBLE_EQ(result(*swaption, "spreadCorrection"), correction);
    // Strike and forward move by the same amount, so their difference, and with it the intrinsic
    // value, stays fair rate less 0.035.
    EXPECT_DOUBLE_EQ(result(*swaption, "strike"), 0.035 - correction);
    EXPECT_DOUBLE_EQ(result(*swaption, "atmForward"), deal.payer->fair_rate() - correction);
    // Guards against a correction near zero, with which the comparisons above would say little. It
    // requires a leg ratio above 0.95, as 0.0019 / 0.002 = 0.95.
    EXPECT_GT(correction, 0.0019);
}

// A two-week swap is much shorter than a month, so its length is raised to 1/12 of a year before
// the surface is read.
TEST(BlackSwaptionEngine, ShortSwapsReadTheSurfaceAtOneMonth) {
    const Deal deal;
    const Date start(15, Month::January, 2029);  // a Monday
    const Schedule schedule = Schedule::from_dates({start, start + 14});
    const auto swap = VanillaSwap::make(SwapType::Payer, schedule, Actual365Fixed::make(), schedule, deal.m.euribor,
                                        Actual365Fixed::make(), 1.0, 0.03, 0.0, std::nullopt, deal.m.settings);
    // The four volatilities all differ, so a lookup at a wrong point of the surface can show up in
    // the implied volatility.
    const Matrix vols = [] {
        Matrix v = Matrix::with_size(2, 2);
        v(0, 0) = 0.30;
        v(0, 1) = 0.20;
        v(1, 0) = 0.28;
        v(1, 1) = 0.18;
        return v;
    }();
    // The first tenor list is for the options and the second for the swaps. The swap axis begins
    // at one month, so the raised length falls on its first node.
    const auto surface = SwaptionVolatilityMatrix::make(
        deal.m.today, Target::make(), BusinessDayConvention::Following,
        {Period(1, TimeUnit::Years), Period(10, TimeUnit::Years)},
        {Period(1, TimeUnit::Months), Period(10, TimeUnit::Years)}, vols, Actual365Fixed::make(),
        VolatilityType::ShiftedLognormal, Matrix());
    // Two business days before the Monday start, 15 January: Thursday the 11th.
    const Date exercise(11, Month::January, 2029);
    const auto swaption = Swaption::make(swap, std::make_shared<EuropeanExercise>(exercise), SettlementType::Physical,
                                         SettlementMethod::PhysicalOTC, deal.m.settings);
    swaption->set_pricing_engine(BlackSwaptionEngine::make(deal.m.curve, Handle<SwaptionVolatilityStructure>(surface),
                                                           CashAnnuityModel::SwapRate, deal.m.settings));
    (void)swaption->npv();
    EXPECT_EQ(result(*swaption, "swapLength"), 1.0 / 12.0);
    EXPECT_NEAR(result(*swaption, "impliedVolatility"), surface->volatility(exercise, 1.0 / 12.0, 0.03), 1e-15);
}

// The exercise lies one day after the swap start. Building the swaption and setting the engine
// both succeed, and the refusal comes when npv() runs the engine.
TEST(BlackSwaptionEngine, SwapMustNotStartBeforeTheExercise) {
    const Deal deal;
    const auto swaption = Swaption::make(deal.payer, std::make_shared<EuropeanExercise>(deal.start + 1),
                                         SettlementType::Physical, SettlementMethod::PhysicalOTC, deal.m.settings);
    swaption->set_pricing_engine(BlackSwaptionEngine::make(
        deal.m.curve, deal.constant(0.2, VolatilityType::ShiftedLognormal), CashAnnuityModel::SwapRate,
        deal.m.settings));
    EXPECT_CORE_ERROR((void)swaption->npv(),
                      fmt("swap start ({}) before exercise date ({}) not supported in Black swaption engine",
                          deal.start, deal.start + 1));
}

TEST(BlackSwaptionEngine, EachEngineRefusesTheOtherVolatilityTypeWhenPricing) {
    const Deal deal;
    const auto normal = deal.constant(0.01, VolatilityType::Normal);
    const auto lognormal = deal.constant(0.2, VolatilityType::ShiftedLognormal);
    // construction accepts either surface
    const auto black = BlackSwaptionEngine::make(deal.m.curve, normal, CashAnnuityModel::SwapRate, deal.m.settings);
    const auto bachelier =
        BachelierSwaptionEngine::make(deal.m.curve, lognormal, CashAnnuityModel::SwapRate, deal.m.settings);
    const auto s1 = deal.swaption(deal.payer);
    s1->set_pricing_engine(black);
    EXPECT_CORE_ERROR((void)s1->npv(), "BlackSwaptionEngine requires (shifted) lognormal input volatility");
    const auto s2 = deal.swaption(deal.payer);
    s2->set_pricing_engine(bachelier);
    EXPECT_CORE_ERROR((void)s2->npv(), "BachelierSwaptionEngine requires normal input volatility");
}

// Pricing a swaption needs the underlying swap valued on the engine's curve, but a swap may
// already have an engine and a value that its holder uses. This test pins down what must be left
// in place in both situations.
TEST(BlackSwaptionEngine, TheSwapKeepsItsOwnEngine) {
    const Deal deal;
    // Read before the swaption is priced, so that there is a value to compare with afterwards.
    const Real own_npv = deal.payer->npv();  // its discounting engine on the 3% curve
    const auto own_engine = deal.payer->pricing_engine();
    ASSERT_NE(own_engine, nullptr);
    const auto swaption = deal.swaption(deal.payer);
    // A 5% curve, unlike the swap's own 3%, so that a swap left on the wrong curve would change
    // its npv.
    swaption->set_pricing_engine(BlackSwaptionEngine::make(
        flat(deal.m.today, 0.05), deal.constant(0.2, VolatilityType::ShiftedLognormal), CashAnnuityModel::SwapRate,
        deal.m.settings));
    const Real swaption_npv = swaption->npv();
    EXPECT_GT(swaption_npv, 0.0);
    // The pointer must be the same, not merely an engine that gives the same value.
    EXPECT_EQ(deal.payer->pricing_engine(), own_engine);
    EXPECT_EQ(deal.payer->npv(), own_npv);
    // the swaption was valued on the other curve: five years more discounting at 2% more
    EXPECT_LT(result(*swaption, "annuity"), 0.92 * std::abs(deal.payer->fixed_leg_bps()) / 0.0001);
    // a swap without an engine keeps the discounting engine
    const auto bare = deal.twin(SwapType::Payer, 0.035);
    ASSERT_EQ(bare->pricing_engine(), nullptr);
    const auto on_bare = deal.swaption(bare);
    on_bare->set_pricing_engine(BlackSwaptionEngine::make(
        deal.m.curve, deal.constant(0.2, VolatilityType::ShiftedLognormal), CashAnnuityModel::SwapRate,
        deal.m.settings));
    (void)on_bare->npv();
    // A lasting side effect: pricing the swaption has given the swap an engine it did not have,
    // and code that tests pricing_engine() for null sees the difference.
    EXPECT_NE(bare->pricing_engine(), nullptr);
    // The engine's curve is the market curve here, so the bare swap gets the value the builder's
    // swap had.
    EXPECT_DOUBLE_EQ(bare->npv(), own_npv);
}

// The annuity depends on the settlement method. Physical delivery and collateralized cash price
// use the annuity from the curve, while par-yield cash settlement uses one computed from the
// forward rate, and there the cash annuity model picks the date it is discounted to.
TEST(BlackSwaptionEngine, AnnuityBySettlement) {
    const Deal deal;
    const auto vol = deal.constant(0.2, VolatilityType::ShiftedLognormal);
    // Builds a fresh swaption and engine for each combination and reads the annuity, which
    // triggers the pricing.
    const auto annuity = [&](SettlementType type, SettlementMethod method, CashAnnuityModel model) {
        const auto swaption = deal.swaption(deal.payer, type, method);
        swaption->set_pricing_engine(BlackSwaptionEngine::make(deal.m.curve, vol, model, deal.m.settings));
        return result(*swaption, "annuity");
    };
    const Real physical = annuity(SettlementType::Physical, SettlementMethod::PhysicalOTC, CashAnnuityModel::SwapRate);
    // A different annuity model is passed on purpose: it must have no effect when the settlement
    // is physical.
    EXPECT_EQ(annuity(SettlementType::Physical, SettlementMethod::PhysicalCleared, CashAnnuityModel::DiscountCurve),
              physical);
    EXPECT_EQ(annuity(SettlementType::Cash, SettlementMethod::CollateralizedCashPrice, CashAnnuityModel::SwapRate),
              physical);
    // Par-yield: the fixed coupons discounted at the forward swap rate,
    // compounded annually (the fixed leg's frequency), to the discount date.
    const Real forward = deal.payer->fair_rate();
    // Values the coupons at discount_date with the forward as a flat yield, then brings the sum
    // back to today on the curve.
    const auto par_yield_annuity = [&](Date discount_date) {
        Real sum = 0.0;
        for (const auto& flow : deal.payer->fixed_leg()) {
            const Coupon* c = flow->as_coupon();
            const Real t = c->day_counter().year_fraction(discount_date, c->date());
            // For a coupon one year after the discount date t = 1 and the factor is 1 / (1 +
            // forward); after two years it is the square of that.
            sum += c->accrual_period() * std::pow(1.0 + forward, -t);
        }
        return sum * deal.m.curve.current_link()->discount_date(discount_date);
    };
    // With the SwapRate model the forward rate also discounts the five years between today and the
    // swap start.
    EXPECT_NEAR(annuity(SettlementType::Cash, SettlementMethod::ParYieldCurve, CashAnnuityModel::SwapRate),
                par_yield_annuity(deal.m.today), 1e-12);
    // With the DiscountCurve model the forward rate discounts to the swap start and the curve
    // covers the stretch before it, so the two models differ when the forward and the curve do.
    EXPECT_NEAR(annuity(SettlementType::Cash, SettlementMethod::ParYieldCurve, CashAnnuityModel::DiscountCurve),
                par_yield_annuity(deal.start), 1e-12);
}

// At zero time the standard deviation is zero and dividing it by sqrt(t) would be 0 / 0, so the
// implied volatility has to come from the surface instead.
TEST(BlackSwaptionEngine, ZeroExerciseTimeReportsTheSurfaceVolatility) {
    Deal deal;
    // The exercise is dated today. With events on the reference date included, the swaption still
    // counts as alive and reaches the engine.
    deal.m.settings->set_include_reference_date_events(true);
    const auto spot = MakeVanillaSwap(Period(5, TimeUnit::Years), deal.m.euribor, 0.02, Period(0, TimeUnit::Days),
                                      deal.m.settings)
                          .build();
    const auto swaption = Swaption::make(spot, std::make_shared<EuropeanExercise>(deal.m.today),
                                         SettlementType::Physical, SettlementMethod::PhysicalOTC, deal.m.settings);
    // A negative volatility shows which path was taken and that its magnitude is reported: the
    // surface holds -0.2, and the result below is 0.2.
    swaption->set_pricing_engine(BlackSwaptionEngine::make(
        deal.m.curve, deal.constant(-0.2, VolatilityType::ShiftedLognormal), CashAnnuityModel::SwapRate,
        deal.m.settings));
    const Real npv = swaption->npv();
    EXPECT_EQ(result(*swaption, "timeToExpiry"), 0.0);
    EXPECT_EQ(result(*swaption, "stdDev"), 0.0);
    EXPECT_EQ(result(*swaption, "impliedVolatility"), 0.2);
    // Without any deviation left the value is the intrinsic one, annuity * (forward - strike). It
    // is positive, as the forward is near 3% and the strike is 2%.
    EXPECT_NEAR(npv, result(*swaption, "annuity") * (result(*swaption, "atmForward") - 0.02), 1e-15);
}

// with_flat_vol() builds the surface from a quote, so a change of the quote must travel through
// the surface and the engine to the swaption.
TEST(BlackSwaptionEngine, FlatVolatilityEngineFollowsItsQuote) {
    const Deal deal;
    const auto quote = SimpleQuote::make(0.2);
    const auto swaption = deal.swaption(deal.payer);
    const auto engine = BlackSwaptionEngine::with_flat_vol(deal.m.curve, Handle<Quote>(quote), Actual365Fixed::make(),
                                                           CashAnnuityModel::SwapRate, deal.m.settings, 0.005);
    swaption->set_pricing_engine(engine);
    const Real first = swaption->npv();
    quote->set_value(0.25);
    // The change marks the swaption stale at once, but the new price is computed at the next
    // npv().
    EXPECT_FALSE(swaption->is_calculated());
    // Higher volatility raises the value of an option, so a price kept from before would fail this
    // strict comparison.
    EXPECT_GT(swaption->npv(), first);
    EXPECT_NEAR(result(*swaption, "impliedVolatility"), 0.25, 1e-15);
    const auto surface = engine->volatility().current_link();
    EXPECT_EQ(surface->volatility_type(), VolatilityType::ShiftedLognormal);
    // The shift passed as the last argument, 0.005, must arrive on the surface.
    EXPECT_EQ(surface->shift_time(1.0, 1.0), 0.005);
    // The surface has no settlement lag, so its reference date is the evaluation date itself.
    EXPECT_EQ(surface->reference_date(), deal.m.today);
    EXPECT_EQ(surface->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_EQ(surface->settlement_days(), 0u);
    // the Bachelier twin builds a normal surface and never reads its shift
    const auto bachelier = BachelierSwaptionEngine::with_flat_vol(
        deal.m.curve, Handle<Quote>(SimpleQuote::make(0.008)), Actual365Fixed::make(), CashAnnuityModel::SwapRate,
        deal.m.settings, 0.01);
    EXPECT_EQ(bachelier->volatility().current_link()->volatility_type(), VolatilityType::Normal);
    const auto normal = deal.swaption(deal.payer);
    normal->set_pricing_engine(bachelier);
    EXPECT_GT(normal->npv(), 0.0);
}

// An exercise implementation without dates.
class DatelessExercise final : public Exercise {
public:
    // Claims to be European so that it passes the engine's exercise type check and reaches the
    // check for dates.
    [[nodiscard]] ExerciseType exercise_type() const override { return ExerciseType::European; }
    [[nodiscard]] std::span<const Date> dates() const override { return {}; }
};

// Fills the engine's arguments step by step and expects the next complaint after each step, so the
// sequence also fixes the order of the checks: exercise, swap, exercise type, dates, settlement
// pair.
TEST(BlackSwaptionEngine, ArgumentErrors) {
    const Deal deal;
    const auto engine = BlackSwaptionEngine::make(deal.m.curve, deal.constant(0.2, VolatilityType::ShiftedLognormal),
                                                  CashAnnuityModel::SwapRate, deal.m.settings);
    // A reference into the engine's own arguments: what is assigned to args is what the next
    // calculate() sees.
    auto& args = dynamic_cast<SwaptionArguments&>(engine->arguments_mut());
    // reset() drops earlier results but leaves the arguments, on which the step-by-step filling
    // depends.
    const auto run = [&] {
        engine->reset();
        engine->calculate();
    };
    EXPECT_CORE_ERROR(run(), "exercise not set");
    args.exercise = std::make_shared<EuropeanExercise>(deal.exercise);
    EXPECT_CORE_ERROR(run(), "swap not set");
    args.swap = deal.payer;
    args.exercise = std::make_shared<AmericanExercise>(AmericanExercise::over(deal.m.today, deal.exercise));
    EXPECT_CORE_ERROR(run(), "not a European option");
    args.exercise = std::make_shared<DatelessExercise>();
    EXPECT_CORE_ERROR(run(), "exercise has no dates");
    // A valid exercise is put back first, so the settlement pair is the one thing left to refuse.
    args.exercise = std::make_shared<EuropeanExercise>(deal.exercise);
    args.settlement_type = SettlementType::Cash;
    args.settlement_method = SettlementMethod::PhysicalCleared;
    EXPECT_CORE_ERROR(run(), "invalid (settlementType, settlementMethod) pair");
    // Bound once and read after further runs, so it shows the engine's current results: empty
    // after the refused runs, filled after the good one.
    const auto& results = dynamic_cast<const InstrumentResults&>(engine->results());
    EXPECT_FALSE(results.npv.has_value());
    EXPECT_TRUE(results.additional_results.empty());
    // PhysicalCleared is still set and is a valid partner for physical settlement, so changing the
    // type alone completes the arguments.
    args.settlement_type = SettlementType::Physical;
    run();
    EXPECT_TRUE(results.npv.has_value());
    // an empty handle fails at pricing
    const auto empty = BlackSwaptionEngine::make(deal.m.curve, Handle<SwaptionVolatilityStructure>(),
                                                 CashAnnuityModel::SwapRate, deal.m.settings);
    // Neither building the engine with an empty handle nor setting it on the swaption fails; the
    // handle is first dereferenced when npv() needs the surface.
    const auto swaption = deal.swaption(deal.payer);
    swaption->set_pricing_engine(empty);
    EXPECT_CORE_ERROR((void)swaption->npv(), "empty Handle cannot be dereferenced");
}

}  // namespace black_swaption_engine_test
}  // namespace orvane
