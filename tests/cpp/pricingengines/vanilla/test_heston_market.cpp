/*
 * Checks how HestonMarket::from_process turns option arguments and a Heston process into one flat
 * record of parameters, maturity, discount, forward, strike and type. The tests build a
 * HestonTestMarket, take a process from it and wrap payoff and exercise with arguments(). Beyond a
 * valid record they cover an expiry today, the order in which bad inputs are refused, and errors
 * raised by the curves themselves.
 */
#include "core/pricingengines/vanilla/heston_market.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

// Takes ownership of both pointers and accepts null for either, which the refusal cases need.
OptionArguments arguments(std::shared_ptr<const StrikedTypePayoff> payoff, std::shared_ptr<const Exercise> exercise) {
    OptionArguments a;
    a.payoff = std::move(payoff);
    a.exercise = std::move(exercise);
    return a;
}

TEST(HestonMarket, ReadsTheRecordFromProcessCurvesAndPayoff) {
    // The arguments are the risk-free rate and the dividend yield, with the spot left at its
    // default of 100.
    const HestonTestMarket m(0.05, 0.02);
    const auto process = m.heston_process({1.2, 0.05, 0.4, -0.3, 0.03});
    const HestonMarket market =
        HestonMarket::from_process(arguments(vanilla(OptionType::Put, 95.0), european()), *process);
    // The parameters are copied and so compared exactly, while the figures computed from the
    // curves below are allowed a few units in the last place.
    EXPECT_EQ(market.kappa, 1.2);
    EXPECT_EQ(market.theta, 0.05);
    EXPECT_EQ(market.sigma, 0.4);
    EXPECT_EQ(market.rho, -0.3);
    EXPECT_EQ(market.v0, 0.03);
    EXPECT_DOUBLE_EQ(market.maturity, 1.0);
    EXPECT_DOUBLE_EQ(market.discount, std::exp(-0.05));
    // Growth is the rate less the dividend yield, 0.05 - 0.02 = 0.03, so the forward is about
    // 103.05.
    EXPECT_DOUBLE_EQ(market.forward, 100.0 * std::exp(0.03));
    EXPECT_EQ(market.strike, 95.0);
    EXPECT_EQ(market.type, OptionType::Put);
}

// An expiry on the curves' reference date is an option at its expiry, worth
// its payoff on the forward (discount and forward 1 and S at t = 0).
TEST(HestonMarket, AZeroMaturityIsAnOptionAtItsExpiry) {
    const HestonTestMarket m(0.05, 0.02);
    const auto process = m.heston_process();
    for (const auto& [type, strike, payoff] : {std::tuple{OptionType::Call, 90.0, 10.0},
                                               std::tuple{OptionType::Put, 90.0, 0.0},
                                               std::tuple{OptionType::Put, 120.0, 20.0}}) {
        const HestonMarket market =
            HestonMarket::from_process(arguments(vanilla(type, strike), european(kToday)), *process);
        EXPECT_EQ(market.maturity, 0.0);
        // Exact equality works because the forward is exactly 100 at time zero: 100 - 90 = 10 for
        // the call and 120 - 100 = 20 for the last put.
        EXPECT_EQ(market.expiry_value(), payoff);
    }
}

// Where a row has two faults, its message shows which check comes first. A null payoff with
// American exercise reports the exercise, and a zero spot with a zero strike reports the spot.
TEST(HestonMarket, RefusesInputsInItsOrder) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const auto american = std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry));
    const auto cash = std::make_shared<const CashOrNothingPayoff>(OptionType::Call, 100.0, 1.0);
    struct Case {
        const char* name;
        Real spot;
        // Continuous rate over one year. At 1000 the discount exp(-1000) underflows to zero. At
        // 500 it is about 7e-218 and still positive, so that row passes the discount check, and
        // the forward 1e300 * exp(500) then overflows.
        Real r;
        std::shared_ptr<const StrikedTypePayoff> payoff;
        std::shared_ptr<const Exercise> exercise;
        const char* message;
    };
    const Case cases[] = {
        {"no exercise", 100.0, 0.0, vanilla(OptionType::Call, 100.0), nullptr, "no exercise given"},
        {"american before payoff", 100.0, 0.0, nullptr, american, "not an European option"},
        {"no payoff", 100.0, 0.0, nullptr, european(), "no payoff given"},
        {"cash or nothing", 100.0, 0.0, cash, european(), "non plain vanilla payoff given"},
        {"null exercise date", 100.0, 0.0, vanilla(OptionType::Call, 100.0), european(Date()),
         "non-null exercise date required"},
        {"zero spot before zero strike", 0.0, 0.0, vanilla(OptionType::Call, 0.0), european(),
         "positive finite underlying required"},
        {"NaN spot", nan, 0.0, vanilla(OptionType::Call, 100.0), european(), "positive finite underlying required"},
        {"infinite spot", inf, 0.0, vanilla(OptionType::Call, 100.0), european(),
         "positive finite underlying required"},
        {"zero strike", 100.0, 0.0, vanilla(OptionType::Call, 0.0), european(), "positive finite strike required"},
        {"infinite strike", 100.0, 0.0, vanilla(OptionType::Put, inf), european(), "positive finite strike required"},
        {"risk-free discount underflows", 100.0, 1000.0, vanilla(OptionType::Call, 100.0), european(),
         "positive finite discounts required"},
        {"forward overflows", 1e300, 500.0, vanilla(OptionType::Call, 100.0), european(),
         "positive finite forward required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Market and process are built outside the expectation, so they must accept a bad spot
        // without complaint and leave the refusal to from_process.
        const HestonTestMarket m(c.r, 0.0, c.spot);
        const auto process = m.heston_process();
        EXPECT_CORE_ERROR((void)HestonMarket::from_process(arguments(c.payoff, c.exercise), *process), c.message);
    }
}

TEST(HestonMarket, PassesCurveErrorsOn) {
    const HestonTestMarket m;
    const auto process = m.heston_process();
    // an exercise before the curves' reference date is the curve's own error
    EXPECT_THROW((void)HestonMarket::from_process(arguments(vanilla(OptionType::Call, 100.0), european(kToday - 1)),
                                                  *process),
                 CoreError);
    // The process was made while the handle still had a curve. Emptying the handle afterwards
    // shows that the curve is looked up when the record is read, and that the handle's own error
    // comes through unchanged.
    m.risk_free.link_to(nullptr);
    EXPECT_CORE_ERROR(
        (void)HestonMarket::from_process(arguments(vanilla(OptionType::Call, 100.0), european()), *process),
        "empty Handle cannot be dereferenced");
}

}  // namespace
}  // namespace orvane::vanilla_testing
