/*
 * Checks fair rates, fair spreads, nominals and engine arguments of fixed-versus-floating swaps,
 * and of the vanilla swap built on them. Stub engines return canned results and keep the arguments
 * they received, which isolates the swap's own arithmetic; a discounting engine on a flat 3% curve
 * then confirms it with real prices. Asking for a result makes the swap fill the arguments, run
 * the engine and derive the fair values from the NPV and leg sensitivities. The Market struct ties
 * settings, curve and index together, so moving its evaluation date affects all of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fixed_vs_floating_swap_test {

// The evaluation date is also the fixing date of the first floating coupon, two business days
// before the start, so a swap from the default start needs no stored fixing.
const Date today(10, Month::January, 2024);
const Date start(12, Month::January, 2024);

// Over the default three years, a one-year tenor gives 3 periods and a six-month tenor gives 6,
// the leg sizes expected below.
Schedule schedule(const Period& tenor, Date from = start, int years = 3) {
    return MakeSchedule()
        .with_effective_date(from)
        .with_termination_date(from + Period(years, TimeUnit::Years))
        .with_tenor(tenor)
        .with_calendar(Target::make())
        .with_convention(BusinessDayConvention::ModifiedFollowing)
        .build();
}

struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Handle<YieldTermStructure> curve;
    std::shared_ptr<IborIndex> index;
    // The evaluation date is set before the curve and the index are built. The curve also takes it
    // as a fixed reference date.
    Market(Date evaluation = today) {
        settings->set_evaluation_date(evaluation);
        curve = Handle<YieldTermStructure>(FlatForward::with_rate(evaluation, 0.03, Actual365Fixed::make(),
                                                                  Compounding::Continuous, Frequency::Annual));
        index = Euribor::six_months(curve, settings);
    }
    // The index forecasts from the same curve that the engine discounts on, so one rate level
    // drives both legs.
    std::shared_ptr<VanillaSwap> vanilla(SwapType type, Real rate, Real nominal = 1e6, Date from = start) const {
        auto swap = VanillaSwap::make(type, schedule(Period(1, TimeUnit::Years), from),
                                      Thirty360::with_convention(Thirty360::Convention::BondBasis),
                                      schedule(Period(6, TimeUnit::Months), from), index, index->day_counter(),
                                      nominal, rate, 0.0, std::nullopt, settings);
        swap->set_pricing_engine(DiscountingSwapEngine::make(curve, std::nullopt, std::nullopt, std::nullopt, settings));
        return swap;
    }
};

// A swap over the given nominals whose floating leg is a single flow.
std::shared_ptr<FixedVsFloatingSwap> with_nominals(const Market& m, std::vector<Real> fixed, std::vector<Real> floating) {
    // The nominal lists need not match the schedules, which lets the tests pass uneven ones. The
    // single flow lies 400 days after the start so that the swap has not expired, and the empty
    // callback leaves the floating arguments unfilled.
    return FixedVsFloatingSwap::make(
        SwapType::Payer, std::move(fixed), schedule(Period(1, TimeUnit::Years)), std::nullopt, std::move(floating),
        schedule(Period(6, TimeUnit::Months)), m.index, 0.03, 0.0, m.index->day_counter(), std::nullopt, 0,
        std::nullopt, Leg{SimpleCashFlow::make(start + 400, 1.0)},
        [](const FixedVsFloatingSwap&, FixedVsFloatingSwapArguments&) {}, m.settings);
}

// Serves canned results and keeps a copy of the arguments it was given.
template <class A>
class TestEngine final : public GenericEngine<A, SwapResults> {
public:
    Real npv = 1000.0;
    // Fixed leg first, then floating. The opposite signs are those of a payer swap, where a higher
    // fixed rate costs and a higher spread earns.
    std::vector<Real> leg_bps{-100.0, 50.0};
    A seen;
    void calculate() override {
        // Copied so that a test can inspect the arguments after the valuation. The "this->" is
        // required because the base class depends on the template parameter.
        seen = this->arguments_;
        this->results_.npv = npv;
        this->results_.leg_bps = leg_bps;
    }
};
using RichEngine = TestEngine<FixedVsFloatingSwapArguments>;
using PlainEngine = TestEngine<SwapArguments>;

TEST(FixedVsFloatingSwap, FairRateAndSpreadFromTheEngine) {
    const Market m;
    const auto swap = with_nominals(m, {100.0}, {100.0});
    auto engine = std::make_shared<RichEngine>();
    swap->set_pricing_engine(engine);
    // A leg's BPS is its value change for 0.0001, so -100 / -0.0001 = 1,000,000 and the rate moves
    // by 1000 / 1,000,000 = 0.001, from 3% to 3.1%.
    EXPECT_DOUBLE_EQ(swap->fair_rate(), 0.03 + 1000.0 / (-100.0 / -0.0001));
    EXPECT_DOUBLE_EQ(swap->fair_rate(), 0.031);
    // Here 50 / -0.0001 = -500,000, so the fair spread is -0.002: the floating side must pay less
    // to bring the value to zero.
    EXPECT_DOUBLE_EQ(swap->fair_spread(), 0.0 + 1000.0 / (50.0 / -0.0001));
    EXPECT_EQ(swap->fixed_leg_bps(), -100.0);
    EXPECT_EQ(swap->floating_leg_bps(), 50.0);
}

TEST(FixedVsFloatingSwap, LegWithoutSensitivityHasNoFairValue) {
    const Market m;
    const auto swap = with_nominals(m, {100.0}, {100.0});
    auto engine = std::make_shared<RichEngine>();
    // With zero sensitivity the fair-value formula would divide by zero. The swap leaves the
    // figure unavailable, while the NPV stays readable.
    engine->leg_bps = {0.0, 0.0};
    swap->set_pricing_engine(engine);
    EXPECT_EQ(swap->npv(), 1000.0);
    EXPECT_CORE_ERROR((void)swap->fair_rate(), "result not available");
    EXPECT_CORE_ERROR((void)swap->fair_spread(), "result not available");
    // A real swap on a zero nominal: no sensitivity on either leg.
    const auto empty = m.vanilla(SwapType::Payer, 0.02, 0.0);
    EXPECT_EQ(empty->npv(), 0.0);
    EXPECT_EQ(empty->fixed_leg_bps(), 0.0);
    EXPECT_CORE_ERROR((void)empty->fair_rate(), "result not available");
    EXPECT_CORE_ERROR((void)empty->fair_spread(), "result not available");
    // A list of the wrong length is refused before any fair value is formed.
    engine->leg_bps = {-100.0};
    // Editing the engine's field notifies nobody, so the engine is set again to make the swap
    // recalculate.
    swap->set_pricing_engine(engine);
    EXPECT_CORE_ERROR((void)swap->npv(), "wrong number of leg BPS returned");
}

// Agreement covers the number of nominals as well as their values: the last row holds nothing but
// 100s, yet the lists differ in length and the nominal is not constant.
TEST(FixedVsFloatingSwap, NominalIsConstantOnlyWhenEveryNominalAgrees) {
    const Market m;
    struct Case {
        std::vector<Real> fixed, floating;
        bool constant;
    } cases[] = {
        {{100, 100}, {100, 100}, true},
        {{100, 90}, {100, 90}, false},
        {{100}, {100, 100}, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& k = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto swap = with_nominals(m, k.fixed, k.floating);
        auto engine = std::make_shared<RichEngine>();
        swap->set_pricing_engine(engine);
        (void)swap->npv();
        if (k.constant) {
            EXPECT_EQ(swap->nominal(), 100.0);
            EXPECT_EQ(engine->seen.nominal, std::optional<Real>(100.0));
        } else {
            EXPECT_CORE_ERROR((void)swap->nominal(), "nominal is not constant");
            // The arguments carry an empty nominal where the getter throws, so an engine that does
            // not need a single nominal can still run.
            EXPECT_FALSE(engine->seen.nominal.has_value());
        }
    }
}

// Starts from empty arguments, which are valid because all counts agree at zero. Each line then
// adds one list and expects the next mismatch, so the order of the checks is fixed too: legs
// first, then the fixed lists, then the floating ones.
TEST(FixedVsFloatingSwap, ArgumentValidation) {
    FixedVsFloatingSwapArguments a;
    EXPECT_NO_THROW(a.validate());
    a.payer = {1.0};
    EXPECT_CORE_ERROR(a.validate(), "number of legs and multipliers differ");
    // The leg check runs first and would hide the later messages if this list were left in place.
    a.payer.clear();
    a.fixed_nominals = {1.0};
    EXPECT_CORE_ERROR(a.validate(), "number of fixed nominals different from number of fixed payment dates");
    a.fixed_payment_dates = {today};
    EXPECT_CORE_ERROR(a.validate(), "number of fixed start dates different from number of fixed payment dates");
    a.fixed_start_dates = {today};
    EXPECT_CORE_ERROR(a.validate(), "number of fixed payment dates different from number of fixed coupon amounts");
    a.fixed_coupons = {1.0};
    a.floating_nominals = {1.0};
    EXPECT_CORE_ERROR(a.validate(), "number of floating nominals different from number of floating payment dates");
    a.floating_payment_dates = {today};
    EXPECT_CORE_ERROR(a.validate(), "number of floating start dates different from number of floating payment dates");
    a.floating_start_dates = {today};
    EXPECT_CORE_ERROR(a.validate(), "number of floating fixing dates different from number of floating payment dates");
    a.floating_fixing_dates = {today};
    EXPECT_CORE_ERROR(a.validate(), "number of floating accrual Times different from number of floating payment dates");
    a.floating_accrual_times = {0.5};
    EXPECT_CORE_ERROR(a.validate(), "number of floating spreads different from number of floating payment dates");
    a.floating_spreads = {0.0};
    EXPECT_CORE_ERROR(a.validate(),
                      "number of floating payment dates different from number of floating coupon amounts");
    a.floating_coupons = {0.01};
    EXPECT_NO_THROW(a.validate());
}

TEST(VanillaSwap, PayerAtItsFairRateIsWorthNothingAndTheReceiverAgrees) {
    const Market m;
    const auto payer = m.vanilla(SwapType::Payer, 0.01);
    const Real fair = payer->fair_rate();
    EXPECT_GT(payer->npv(), 0.0);  // rates are above 1%: paying 1% fixed gains
    const auto receiver = m.vanilla(SwapType::Receiver, 0.01);
    // Both sides must find the same fair rate: switching side flips the sign of the NPV and of the
    // fixed-leg sensitivity, and their ratio is unchanged.
    EXPECT_NEAR(receiver->fair_rate(), fair, 1e-15);
    EXPECT_NEAR(receiver->npv(), -payer->npv(), 1e-9);
    // Feeding the fair rate back closes the loop: the NPV is zero to within 1e-8 on a nominal of
    // 1,000,000, and no spread is needed either.
    const auto at_par = m.vanilla(SwapType::Payer, fair);
    EXPECT_NEAR(at_par->npv(), 0.0, 1e-8);
    EXPECT_NEAR(at_par->fair_spread(), 0.0, 1e-15);

    EXPECT_TRUE(payer->vanilla_ibor());
    EXPECT_EQ(payer->nominal(), 1e6);
    // Multipliers are -1 for a leg paid and 1 for a leg received, with the fixed leg first.
    EXPECT_EQ(payer->payer(), (std::vector<Real>{-1.0, 1.0}));
    EXPECT_EQ(receiver->payer(), (std::vector<Real>{1.0, -1.0}));
    EXPECT_EQ(payer->fixed_leg().size(), 3u);
    EXPECT_EQ(payer->floating_leg().size(), 6u);
    EXPECT_EQ(payer->payment_convention(), BusinessDayConvention::ModifiedFollowing);
}

TEST(VanillaSwap, RichArgumentsDescribeBothLegs) {
    const Market m;
    const auto swap = m.vanilla(SwapType::Receiver, 0.02, 100.0);
    auto engine = std::make_shared<RichEngine>();
    swap->set_pricing_engine(engine);
    (void)swap->npv();
    const auto& a = engine->seen;
    EXPECT_EQ(a.swap_type, SwapType::Receiver);
    EXPECT_EQ(a.nominal, std::optional<Real>(100.0));
    EXPECT_EQ(a.legs.size(), 2u);
    ASSERT_EQ(a.fixed_coupons.size(), 3u);
    EXPECT_EQ(a.fixed_coupons[0], swap->fixed_leg()[0]->amount());
    // 12 January 2025 is a Sunday, so the period ends a day later and counts 361 days on 30/360,
    // giving about 2.00556.
    EXPECT_NEAR(a.fixed_coupons[0], 100.0 * 0.02 * 361.0 / 360.0, 1e-12);  // to Monday 13 January 2025, 30/360
    EXPECT_EQ(a.fixed_start_dates[0], start);
    ASSERT_EQ(a.floating_coupons.size(), 6u);
    const Coupon& first = *swap->floating_leg()[0]->as_coupon();
    EXPECT_EQ(a.floating_fixing_dates[0], Date(10, Month::January, 2024));
    EXPECT_EQ(a.floating_accrual_times[0], first.accrual_period());
    // Exact equality holds if the amount is formed by the same products in the same order.
    EXPECT_EQ(a.floating_coupons[0], first.rate() * first.accrual_period() * first.nominal());
    EXPECT_EQ(a.floating_spreads, std::vector<Real>(6, 0.0));
    EXPECT_NO_THROW(a.validate());
}

TEST(VanillaSwap, EngineOnPlainSwapArgumentsPricesIt) {
    const Market m;
    const auto swap = m.vanilla(SwapType::Payer, 0.02);
    // This engine asks for the plain swap arguments, without the fixed and floating details. The
    // swap must fill what is there and still derive the fair rate, 0.02 + 0.001 = 0.021.
    auto engine = std::make_shared<PlainEngine>();
    swap->set_pricing_engine(engine);
    EXPECT_EQ(swap->npv(), 1000.0);
    EXPECT_EQ(engine->seen.legs.size(), 2u);
    EXPECT_DOUBLE_EQ(swap->fair_rate(), 0.02 + 1000.0 / (-100.0 / -0.0001));
}

TEST(VanillaSwap, ExpiredSwapIsWorthNothingWithoutFairRate) {
    Market m;
    const auto swap = m.vanilla(SwapType::Payer, 0.02);
    // Valued while alive first, so that the later failure shows the old fair rate was dropped on
    // expiry and not merely never computed.
    EXPECT_NO_THROW((void)swap->fair_rate());
    m.settings->set_evaluation_date(Date(1, Month::January, 2030));
    EXPECT_EQ(swap->npv(), 0.0);
    EXPECT_CORE_ERROR((void)swap->fair_rate(), "result not available");
    EXPECT_CORE_ERROR((void)swap->fair_spread(), "result not available");
    EXPECT_EQ(swap->leg_bps(0), 0.0);
}

TEST(VanillaSwap, MissingPastFixingFailsTheArguments) {
    // Started a year ago: the current coupon fixed in the past, and there is no history.
    const Market m;
    // The first floating coupon starts on 12 July 2023 and fixes on 10 July, before the evaluation
    // date, so its rate must come from stored fixings and cannot be forecast.
    const auto swap = m.vanilla(SwapType::Payer, 0.02, 1e6, Date(12, Month::July, 2023));
    std::string message;
    try {
        (void)m.index->fixing(Date(10, Month::July, 2023));
    } catch (const CoreError& e) {
        // The index's own message is captured so that the swap can be shown to pass it on
        // unchanged.
        message = e.message();
    }
    ASSERT_FALSE(message.empty());
    // The stub engine needs no fixing to return its canned NPV, so the failure comes from filling
    // in the floating coupon amounts.
    swap->set_pricing_engine(std::make_shared<RichEngine>());
    EXPECT_CORE_ERROR((void)swap->npv(), message);
    // With the fixing stored the swap prices.
    const std::pair<Date, Real> fixing{Date(10, Month::July, 2023), 0.04};
    // Stored under the index's name in the same settings that the index reads, which lets the swap
    // price without being rebuilt.
    m.settings->add_fixings(m.index->name(), std::span(&fixing, 1));
    EXPECT_EQ(swap->npv(), 1000.0);
}

}  // namespace fixed_vs_floating_swap_test
}  // namespace orvane
