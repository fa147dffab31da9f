/*
 * Tests BlackCalculator, which derives an option's value and sensitivities from strike, forward,
 * standard deviation and discount factor. Regular inputs are compared with Black-Scholes closed
 * forms and the black_formula functions. The remaining tests cover the limits where those formulas
 * divide by zero or take the log of infinity, and the order in which bad inputs are refused. Spot
 * and maturity are not part of the calculator's state: they are passed to the sensitivities that
 * need them, which lets a test pair a forward with an unrelated spot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/instruments/option_type.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/types.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_calculator_test {

// The sign w lets one formula serve both types, as in w N(w d1): N(d1) for a call and -N(-d1) =
// N(d1) - 1 for a put.
Real omega(OptionType type) { return type == OptionType::Call ? 1.0 : -1.0; }

// A payoff of another kind, for the payoff-type check.
class DigitalTestPayoff final : public StrikedTypePayoff {
public:
    // This text ends up in the expected refusal message.
    std::string name() const override { return "CashOrNothing"; }
    std::string description() const override { return "test"; }
    Real value(Real) const override { return 1.0; }
    OptionType option_type() const override { return OptionType::Call; }
    // A valid strike, so that the payoff's kind is the reason for the refusal.
    Real strike() const override { return 100.0; }
};

// Black-Scholes market: spot S, rates r and q, volatility sigma, maturity T;
// F = S·exp((r - q)T), D = exp(-rT).
struct Market {
    Real spot, r, q, sigma, maturity;
    Real forward() const { return spot * std::exp((r - q) * maturity); }
    Real discount() const { return std::exp(-r * maturity); }
    Real std_dev() const { return sigma * std::sqrt(maturity); }
};

TEST(BlackCalculator, GreeksAgreeWithTheBlackScholesClosedForms) {
    const CumulativeNormalDistribution N;
    // The first market has F = 100 exp(0.03) = 103.05 above spot and the second F = 80 exp(-0.05)
    // = 76.10 below it, so both signs of r - q are covered.
    const Market markets[] = {{100.0, 0.05, 0.02, 0.2, 1.0}, {80.0, 0.01, 0.03, 0.45, 2.5}};
    for (const Market& m : markets) {
        for (OptionType type : {OptionType::Call, OptionType::Put}) {
            for (Real strike : {60.0, 100.0, 140.0}) {
                SCOPED_TRACE(::testing::Message() << "S " << m.spot << " K " << strike << " type "
                                                  << static_cast<int>(type));
                const Real F = m.forward(), D = m.discount(), s = m.std_dev(), T = m.maturity, S = m.spot;
                const Real w = omega(type);
                // The calculator receives neither r, q nor sigma. Theta must recover what it needs
                // of them from F, D, s and the spot and maturity passed in.
                const BlackCalculator c(type, strike, F, s, D);
                const Real d1 = std::log(F / strike) / s + 0.5 * s, d2 = d1 - s;
                const Real price = black_formula(type, strike, F, s, D);
                EXPECT_NEAR(c.value(), price, 1e-12 * F);
                EXPECT_NEAR(c.delta(S), D * w * N.value(w * d1) * F / S, 1e-12);
                EXPECT_NEAR(c.delta_forward(), black_formula_forward_derivative(type, strike, F, s, D), 1e-12);
                // s = sigma sqrt(T), so the derivative by s times sqrt(T) is the derivative by
                // sigma.
                EXPECT_NEAR(c.vega(T), black_formula_std_dev_derivative(strike, F, s, D) * std::sqrt(T), 1e-10);
                // Differentiates delta by spot: F / S is constant in S, and d1 moves by 1 / (S s)
                // per unit of spot.
                const Real gamma = D * F / S * standard_normal_density(d1) / (S * s);
                EXPECT_NEAR(c.gamma(S), gamma, 1e-12);
                EXPECT_NEAR(c.rho(T), w * T * strike * D * N.value(w * d2), 1e-10);
                EXPECT_NEAR(c.dividend_rho(T), -w * T * D * F * N.value(w * d1), 1e-10);
                EXPECT_NEAR(c.strike_sensitivity(), -w * D * N.value(w * d2), 1e-12);
                const Real theta = -D * F * standard_normal_density(d1) * m.sigma / (2.0 * std::sqrt(T)) -
                                   w * m.r * strike * D * N.value(w * d2) + w * m.q * D * F * N.value(w * d1);
                EXPECT_NEAR(c.theta(S, T), theta, 1e-10);
                // Exact equality holds only while the calculator evaluates spot times delta over
                // value in this same order.
                EXPECT_EQ(c.elasticity(S), S * c.delta(S) / c.value());
            }
        }
    }
}

TEST(BlackCalculator, StrikedPayoffBuildsPlainVanillaOnly) {
    const PlainVanillaPayoff put(OptionType::Put, 95.0);
    // The numbers after the payoff are forward, standard deviation and discount, the order the
    // direct constructor uses after the strike.
    const BlackCalculator c = BlackCalculator::with_striked_payoff(put, 100.0, 0.25, 0.97);
    EXPECT_EQ(c.option_type(), OptionType::Put);
    EXPECT_EQ(c.strike(), 95.0);
    EXPECT_EQ(c.value(), BlackCalculator(OptionType::Put, 95.0, 100.0, 0.25, 0.97).value());

    const DigitalTestPayoff digital;
    EXPECT_CORE_ERROR((void)BlackCalculator::with_striked_payoff(digital, 100.0, 0.2, 1.0),
                      "unsupported payoff type: CashOrNothing");
    // the calculator's own checks come first
    EXPECT_CORE_ERROR((void)BlackCalculator::with_striked_payoff(digital, 0.0, 0.2, 1.0),
                      "forward (0) must be positive");
}

TEST(BlackCalculator, ConstructionRefusesBadInputsInOrder) {
    // Rows with several bad inputs fix the order of the checks: strike, forward, stdDev, discount.
    // The first row is wrong in all four and must name the strike. NaN is refused too, which a
    // test of the form strike < 0 would miss, since comparisons with NaN are false.
    struct Case {
        Real strike, forward, std_dev, discount;
        const char* message;
    } cases[] = {
        {-1.0, 0.0, -1.0, 0.0, "strike (-1) must be non-negative"},
        {NAN, 100.0, 0.2, 1.0, "strike (NaN) must be non-negative"},
        {100.0, 0.0, -1.0, 0.0, "forward (0) must be positive"},
        {100.0, INFINITY, 0.2, 1.0, "forward (inf) must be positive"},
        {100.0, 100.0, -0.5, 0.0, "stdDev (-0.5) must be non-negative"},
        {100.0, 100.0, 0.2, 0.0, "discount (0) must be positive"},
        {100.0, 100.0, 0.2, INFINITY, "discount (inf) must be positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)BlackCalculator(OptionType::Call, c.strike, c.forward, c.std_dev, c.discount),
                          c.message);
    }
}

TEST(BlackCalculator, AtTheMoneyWithoutVolatility) {
    const Real F = 100.0, D = 0.9, S = 80.0, T = 2.0;
    for (OptionType type : {OptionType::Call, OptionType::Put}) {
        const Real w = omega(type);
        // With F = K and s = 0, d1 would be ln(1) / 0 = 0 / 0. The expected results below use the
        // limit N = 0.5 instead.
        const BlackCalculator c(type, F, F, 0.0, D);
        EXPECT_EQ(c.value(), 0.0);
        // For the call this is 0.5 * 0.9 * 100 / 80 = 0.5625, and the put has the opposite sign.
        EXPECT_DOUBLE_EQ(c.delta(S), 0.5 * D * F / S * w);
        EXPECT_DOUBLE_EQ(c.delta_forward(), 0.5 * D * w);
        EXPECT_DOUBLE_EQ(c.strike_sensitivity(), -0.5 * D * w);
        EXPECT_EQ(c.gamma(S), 0.0);
        EXPECT_EQ(c.vega(T), 0.0);
        EXPECT_DOUBLE_EQ(c.rho(T), T * F * D * w * 0.5);
        EXPECT_DOUBLE_EQ(c.dividend_rho(T), -T * F * D * w * 0.5);
        EXPECT_TRUE(std::isfinite(c.theta(S, T)));
    }
}

TEST(BlackCalculator, WithoutVolatilityOutOfTheMoneyPutHasNoSensitivity) {
    // F slightly above K but not close: the put is out of the money
    const BlackCalculator c(OptionType::Put, 100.0, 100.0 * (1.0 + 1e-10), 0.0, 0.95);
    EXPECT_EQ(c.value(), 0.0);
    // Zero rather than the at-the-money half: a gap of 1e-10 relative to the strike must not be
    // treated as F = K.
    EXPECT_EQ(c.delta(100.0), 0.0);
    EXPECT_EQ(c.rho(1.0), 0.0);
    EXPECT_EQ(c.delta_forward(), 0.0);
    EXPECT_EQ(c.strike_sensitivity(), 0.0);
    // in the money call: intrinsic sensitivities
    const BlackCalculator call(OptionType::Call, 90.0, 100.0, 0.0, 0.95);
    // Undiscounted the call is worth 100 - 90 = 10, which moves one for one with the forward and
    // against the strike.
    EXPECT_DOUBLE_EQ(call.value(), 0.95 * 10.0);
    EXPECT_DOUBLE_EQ(call.delta_forward(), 0.95);
    EXPECT_DOUBLE_EQ(call.strike_sensitivity(), -0.95);
}

TEST(BlackCalculator, ZeroStrikeGreeksAreFiniteForEveryVolatility) {
    const Real F = 100.0, D = 0.9, S = 95.0, T = 1.5;
    // The expected results do not contain s: a call struck at zero is worth the discounted forward
    // at either volatility.
    for (Real s : {0.2, 2.0}) {
        for (OptionType type : {OptionType::Call, OptionType::Put}) {
            SCOPED_TRACE(::testing::Message() << "s " << s << " type " << static_cast<int>(type));
            const BlackCalculator c(type, 0.0, F, s, D);
            const bool call = type == OptionType::Call;
            // ln(F / 0) is infinite, so d1 and d2 are held at the largest finite number. That
            // keeps later products and differences from turning into NaN.
            EXPECT_EQ(c.d1(), MAX_REAL);
            EXPECT_EQ(c.d2(), MAX_REAL);
            EXPECT_EQ(c.alpha(), call ? 1.0 : 0.0);
            EXPECT_EQ(c.value(), call ? D * F : 0.0);
            EXPECT_EQ(c.gamma(S), 0.0);
            EXPECT_EQ(c.vega(T), 0.0);
            EXPECT_EQ(c.strike_sensitivity(), call ? -D : 0.0);
            EXPECT_DOUBLE_EQ(c.delta(S), call ? D * F / S : 0.0);
            EXPECT_EQ(c.delta_forward(), call ? D : 0.0);
            // Rho is proportional to the strike and vanishes with it, while the dividend rho below
            // keeps the call's full forward: -1.5 * 0.9 * 100 = -135.
            EXPECT_EQ(c.rho(T), 0.0);
            EXPECT_DOUBLE_EQ(c.dividend_rho(T), call ? -T * D * F : 0.0);
            // θ = -(ln D·V + ln(F/S)·S·Δ)/T with V = D·F and Δ = D·F/S for the call
            const Real theta = call ? -(std::log(D) * D * F + std::log(F / S) * S * (D * F / S)) / T : 0.0;
            // For the call the expected figure is -(-9.482 + 4.616) / 1.5 = 3.244.
            EXPECT_NEAR(c.theta(S, T), theta, 1e-12);
            // The put has value 0, so a plain spot times delta over value would be 0 / 0 here.
            EXPECT_TRUE(std::isfinite(c.elasticity(S)));
        }
    }
}

TEST(BlackCalculator, ThetaAtZeroMaturityAndNegativeMaturities) {
    const BlackCalculator c(OptionType::Call, 100.0, 105.0, 0.2, 0.95);
    EXPECT_EQ(c.theta(100.0, 0.0), 0.0);
    // Zero maturity returns before the spot is looked at, which is why a negative spot raises no
    // error.
    EXPECT_EQ(c.theta(-5.0, 0.0), 0.0);  // whatever the spot
    EXPECT_CORE_ERROR((void)c.theta(100.0, -1.0), "maturity (-1) must be non-negative");
    // Both arguments are bad and the maturity is reported, so its check precedes the one on the
    // spot.
    EXPECT_CORE_ERROR((void)c.theta(-5.0, -1.0), "maturity (-1) must be non-negative");
    EXPECT_CORE_ERROR((void)c.theta(0.0, 1.0), "positive spot value required: 0 not allowed");
    // Pointers to members let one loop cover the methods that take a maturity. This needs them to
    // share one signature.
    for (auto greek : {&BlackCalculator::vega, &BlackCalculator::rho, &BlackCalculator::dividend_rho}) {
        EXPECT_CORE_ERROR((void)(c.*greek)(-0.5), "negative maturity not allowed");
        EXPECT_CORE_ERROR((void)(c.*greek)(NAN), "negative maturity not allowed");
    }
    for (auto greek : {&BlackCalculator::delta, &BlackCalculator::gamma, &BlackCalculator::elasticity}) {
        EXPECT_CORE_ERROR((void)(c.*greek)(-2.5), "positive spot value required: -2.5 not allowed");
        EXPECT_CORE_ERROR((void)(c.*greek)(INFINITY), "positive spot value required: inf not allowed");
    }
}

TEST(BlackCalculator, ElasticityOfAWorthlessOption) {
    // deep out of the money: the value is below ε while, at a tiny spot, the
    // delta is not
    const BlackCalculator call(OptionType::Call, 300.0, 100.0, 0.1, 1.0);
    // Delta scales with F / S, so a tiny spot inflates it: d1 is about -10.94 and N(d1) about
    // 4e-28, times 100 / 1e-20 gives about 4e-6. The two ASSERT lines confirm that the case is set
    // up as intended.
    const Real spot = 1e-20;
    ASSERT_LE(call.value(), EPSILON);
    ASSERT_GE(call.delta(spot), EPSILON);
    // A real delta over a vanishing value is reported as the largest finite number, not as an
    // overflowing quotient.
    EXPECT_EQ(call.elasticity(spot), MAX_REAL);
    // a delta below ε as well gives 0
    ASSERT_LT(call.delta(100.0), EPSILON);
    EXPECT_EQ(call.elasticity(100.0), 0.0);
    // Without volatility the out-of-the-money call has value and delta of exactly zero, and the
    // elasticity must be 0 rather than NaN.
    const BlackCalculator dead(OptionType::Call, 300.0, 100.0, 0.0, 1.0);
    EXPECT_EQ(dead.elasticity(100.0), 0.0);
}

}  // namespace black_calculator_test
}  // namespace orvane
