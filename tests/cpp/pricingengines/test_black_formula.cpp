/*
 * Checks the displaced lognormal (Black) and normal (Bachelier) option formulas, their derivatives
 * and their inversion to a standard deviation or volatility. Expected values come from identities
 * rather than stored tables where possible: put-call parity, limits at zero deviation or zero
 * displaced strike, central differences, and round trips that price with a known deviation and
 * then recover it. The pricing functions take a total standard deviation, volatility times the
 * square root of time, whereas the Bachelier inversion takes the time separately and returns an
 * annual volatility.
 */
#include "core/pricingengines/black_formula.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace black_formula_test {

// An ordered comparison with NaN is false, so a test such as x < 0 would let it through; the
// refusal tests pass it to show that the checks catch it.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr OptionType Call = OptionType::Call;
constexpr OptionType Put = OptionType::Put;

TEST(BlackFormula, AtTheMoneyCallAndPutCallParity) {
    // 100·(2N(0.1) − 1)
    EXPECT_NEAR(black_formula(Call, 100.0, 100.0, 0.2, 1.0, 0.0), 7.9655674554058, 1e-12);
    // Displacement cancels in parity, since (F + δ) − (K + δ) = F − K. The last row has a negative
    // strike that its displacement lifts to 0.015, and parity still gives 0.98·(0.01 + 0.005) =
    // 0.0147.
    struct Case {
        Real strike, forward, std_dev, discount, displacement;
    } cases[] = {
        {90.0, 100.0, 0.3, 0.95, 0.0},
        {0.02, 0.015, 0.4, 0.9, 0.01},
        {120.0, 100.0, 1.5, 0.5, 0.0},
        {-0.005, 0.01, 0.25, 0.98, 0.02},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Real call = black_formula(Call, c.strike, c.forward, c.std_dev, c.discount, c.displacement);
        const Real put = black_formula(Put, c.strike, c.forward, c.std_dev, c.discount, c.displacement);
        // The tolerance grows with the forward: about 1e-10 for a forward of 100, about 1e-12 for
        // one the size of an interest rate.
        EXPECT_NEAR(call - put, c.discount * (c.forward - c.strike), 1e-12 * (1.0 + std::fabs(c.forward)))
            << c.strike;
    }
}

// With no deviation the call at 100 on a forward of 110 is worth 0.9·10 = 9. Worthless options
// must give exactly zero, hence EXPECT_EQ there and a few units of rounding allowed for the
// others.
TEST(BlackFormula, ZeroStdDevGivesTheDiscountedIntrinsicValue) {
    EXPECT_DOUBLE_EQ(black_formula(Call, 100.0, 110.0, 0.0, 0.9, 0.0), 9.0);
    EXPECT_EQ(black_formula(Put, 100.0, 110.0, 0.0, 0.9, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(black_formula(Put, 100.0, 90.0, 0.0, 0.9, 0.0), 9.0);
    // At the money the usual d1 would be ln(1)/0, which is 0/0 and so NaN; the zero-deviation case
    // has to be settled before that division.
    EXPECT_EQ(black_formula(Call, 100.0, 100.0, 0.0, 0.9, 0.0), 0.0);
    EXPECT_EQ(black_formula(Put, 100.0, 100.0, 0.0, 0.9, 0.0), 0.0);
    // The slope in the forward is the signed discount in the money and zero out of the money. The
    // kink at strike = forward, where the slope is not unique, is left out.
    EXPECT_EQ(black_formula_forward_derivative(Call, 100.0, 110.0, 0.0, 0.9, 0.0), 0.9);
    EXPECT_EQ(black_formula_forward_derivative(Put, 100.0, 110.0, 0.0, 0.9, 0.0), 0.0);
    EXPECT_EQ(black_formula_forward_derivative(Put, 100.0, 90.0, 0.0, 0.9, 0.0), -0.9);
    EXPECT_EQ(black_formula_std_dev_derivative(100.0, 110.0, 0.0, 0.9, 0.0), 0.0);
}

TEST(BlackFormula, ZeroDisplacedStrike) {
    // K + δ = 0 passes the checks; the call is worth the discounted displaced forward.
    const Real k = -0.01, f = 0.03, s = 0.2, d = 0.9, delta = 0.01;
    // Here ln((F + δ)/0) is infinite, so exercise of the call is certain: 0.9·(0.03 + 0.01) =
    // 0.036. The put and the sensitivity to deviation vanish exactly, and the forward derivative
    // is the bare discount.
    EXPECT_DOUBLE_EQ(black_formula(Call, k, f, s, d, delta), d * (f + delta));
    EXPECT_EQ(black_formula(Put, k, f, s, d, delta), 0.0);
    EXPECT_EQ(black_formula_forward_derivative(Call, k, f, s, d, delta), d);
    EXPECT_EQ(black_formula_forward_derivative(Put, k, f, s, d, delta), 0.0);
    EXPECT_EQ(black_formula_std_dev_derivative(k, f, s, d, delta), 0.0);
}

// Central differences have an error of order h², so h = 1e-6 leaves little truncation error while
// the price differences stay well above rounding. The tolerances cover both effects.
TEST(BlackFormula, DerivativesMatchFiniteDifferences) {
    const Real k = 0.03, f = 0.025, s = 0.35, d = 0.93, delta = 0.005, h = 1e-6;
    for (OptionType type : {Call, Put}) {
        const Real fd = (black_formula(type, k, f + h, s, d, delta) - black_formula(type, k, f - h, s, d, delta)) /
                        (2.0 * h);
        EXPECT_NEAR(black_formula_forward_derivative(type, k, f, s, d, delta), fd, 1e-8);
        const Real sd = (black_formula(type, k, f, s + h, d, delta) - black_formula(type, k, f, s - h, d, delta)) /
                        (2.0 * h);
        // This derivative takes no option type: call and put differ by D·(F − K), which does not
        // depend on the deviation. The loop therefore holds one value against differences of both
        // prices.
        EXPECT_NEAR(black_formula_std_dev_derivative(k, f, s, d, delta), sd, 1e-9);
        // The normal model's deviation is in the units of the forward and needs no displacement;
        // at 0.01 the strike lies half a deviation above the forward.
        const Real bf = (bachelier_black_formula(type, k, f + h, 0.01, d) -
                         bachelier_black_formula(type, k, f - h, 0.01, d)) /
                        (2.0 * h);
        EXPECT_NEAR(bachelier_black_formula_forward_derivative(type, k, f, 0.01, d), bf, 1e-8);
        const Real bs = (bachelier_black_formula(type, k, f, 0.01 + h, d) -
                         bachelier_black_formula(type, k, f, 0.01 - h, d)) /
                        (2.0 * h);
        EXPECT_NEAR(bachelier_black_formula_std_dev_derivative(k, f, 0.01, d), bs, 1e-8);
    }
}

// Several inputs break two rules at once, and the message shows which rule is tested first: a bad
// displacement is reported before a NaN strike, and a NaN strike before a NaN forward.
TEST(BlackFormula, InputChecksInOrder) {
    EXPECT_CORE_ERROR(check_parameters(NaN, 0.02, -0.01), "displacement (-0.01) must be non-negative");
    EXPECT_CORE_ERROR(check_parameters(0.02, 0.02, NaN), "displacement (NaN) must be non-negative");
    EXPECT_CORE_ERROR(check_parameters(NaN, NaN, 0.0), "strike (NaN) must be finite");
    EXPECT_CORE_ERROR(check_parameters(0.01, INFINITY, 0.0), "forward (inf) must be finite");
    EXPECT_CORE_ERROR(check_parameters(-0.02, 0.03, 0.01), "strike + displacement (-0.02 + 0.01) must be non-negative");
    EXPECT_CORE_ERROR(check_parameters(0.02, -0.02, 0.01), "forward + displacement (-0.02 + 0.01) must be positive");
    // The two sums have different limits: a displaced forward of zero is refused, while a
    // displaced strike of zero is accepted just below.
    EXPECT_CORE_ERROR(check_parameters(0.02, -0.01, 0.01), "forward + displacement (-0.01 + 0.01) must be positive");
    EXPECT_NO_THROW(check_parameters(-0.01, 0.02, 0.01));
    // Negative zero compares equal to zero, so it counts as a non-negative displacement.
    EXPECT_NO_THROW(check_parameters(0.01, 0.02, -0.0));
    EXPECT_CORE_ERROR((void)black_formula(Call, 0.01, 0.02, -0.1, 1.0, 0.0), "stdDev (-0.1) must be non-negative");
    EXPECT_CORE_ERROR((void)black_formula(Call, 0.01, 0.02, 0.1, 0.0, 0.0), "discount (0) must be positive");
    // Infinity is refused with the same wording as a negative deviation, so the message alone does
    // not tell the two apart.
    EXPECT_CORE_ERROR((void)black_formula_std_dev_derivative(0.01, 0.02, INFINITY, 1.0, 0.0),
                      "stdDev (inf) must be non-negative");
    EXPECT_CORE_ERROR((void)bachelier_black_formula(Put, 0.01, 0.02, NaN, 1.0), "stdDev (NaN) must be non-negative");
    EXPECT_CORE_ERROR((void)bachelier_black_formula(Put, 0.01, 0.02, 0.1, -1.0), "discount (-1) must be positive");
}

TEST(BlackFormula, DeepOutOfTheMoneyStaysNonNegative) {
    // d2 near −11.6: the asymptotic tail of N serves.
    const Real call = black_formula(Call, 1000.0, 100.0, 0.2, 1.0, 0.0);
    // The price is 100·N(−11.41) − 1000·N(−11.61), a difference of two tiny and nearly equal
    // terms, where a small relative error in N could turn the result negative.
    EXPECT_GE(call, 0.0);
    EXPECT_LT(call, 1e-25);
}

TEST(BlackFormula, ImpliedStdDevRoundTrips) {
    struct Case {
        OptionType type;
        Real strike, forward, std_dev, discount, displacement;
    } cases[] = {
        {Call, 110.0, 100.0, 0.25, 0.97, 0.0},  // out of the money
        {Put, 90.0, 100.0, 0.25, 0.97, 0.0},
        {Call, 80.0, 100.0, 0.3, 0.9, 0.0},  // in the money: solved through the put
        {Put, 120.0, 100.0, 0.3, 0.9, 0.0},  // in the money: solved through the call
        {Call, 100.0, 100.0, 0.8, 1.0, 0.0},
        {Call, 0.01, 0.015, 0.5, 0.95, 0.02},
        {Put, -0.005, 0.01, 1.2, 0.99, 0.01},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Real price = black_formula(c.type, c.strike, c.forward, c.std_dev, c.discount, c.displacement);
        // The trailing arguments are the starting guess, the accuracy and the limit on
        // evaluations. The guess of 0.5 differs from each row's true deviation except the sixth,
        // so the solver has to move to reach the others.
        const Real implied = black_formula_implied_std_dev(c.type, c.strike, c.forward, price, c.discount,
                                                           c.displacement, 0.5, 1e-12, 100);
        EXPECT_NEAR(implied, c.std_dev, 1e-9) << c.strike << " " << c.forward;
    }
    // A worthless out-of-the-money option has zero standard deviation.
    EXPECT_EQ(black_formula_implied_std_dev(Call, 110.0, 100.0, 0.0, 1.0, 0.0, 0.5, 1e-12, 100), 0.0);
}

TEST(BlackFormula, ImpliedStdDevRefusals) {
    // The call is worth at least its intrinsic value of 10, so a price of 9.5 implies a put at 9.5
    // − 10 = −0.5, which no deviation can produce.
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Call, 90.0, 100.0, 9.5, 1.0, 0.0, 0.5, 1e-12, 100),
                      "negative complementary-option price (-0.5) implied by put-call parity: no solution exists "
                      "for Call strike 90, forward 100, price 9.5, deflator 1");
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Put, 90.0, 100.0, -1.0, 1.0, 0.0, 0.5, 1e-12, 100),
                      "option price (-1) must be non-negative");
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Put, 90.0, 100.0, 1.0, 1.0, 0.0, -0.5, 1e-12, 100),
                      "stdDev guess (-0.5) must be non-negative");
    // The search has an upper bound of 24, and a guess beyond it is refused rather than clamped.
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Put, 90.0, 100.0, 1.0, 1.0, 0.0, 25.0, 1e-12, 100),
                      "guess (25) > x_max (24)");
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Put, 90.0, 100.0, 1.0, 1.0, -1.0, 0.5, 1e-12, 100),
                      "displacement (-1) must be non-negative");
    // The price itself has a solution; only the budget of two evaluations is too small. Running
    // out raises an error instead of returning the unfinished estimate.
    const Real price = black_formula(Call, 110.0, 100.0, 0.25, 1.0, 0.0);
    EXPECT_CORE_ERROR((void)black_formula_implied_std_dev(Call, 110.0, 100.0, price, 1.0, 0.0, 0.5, 1e-15, 2),
                      "maximum number of function evaluations (2) exceeded");
}

TEST(BachelierFormula, PricesAndParity) {
    // At the money the price is D·s/√(2π), and 0.39894… is 1/√(2π). Equality is exact, so the
    // brackets matter: multiplying in another order could change the last bit.
    EXPECT_EQ(bachelier_black_formula(Call, 0.02, 0.02, 0.01, 0.9), 0.9 * (0.01 * 0.3989422804014327));
    EXPECT_EQ(bachelier_black_formula(Put, 0.02, 0.02, 0.01, 0.9), 0.9 * (0.01 * 0.3989422804014327));
    EXPECT_DOUBLE_EQ(bachelier_black_formula(Call, 0.01, 0.02, 0.0, 0.9), 0.9 * 0.01);
    EXPECT_EQ(bachelier_black_formula(Put, 0.01, 0.02, 0.0, 0.9), 0.0);
    // A negative strike needs no displacement under the normal model. Parity gives 0.95·(0.005 +
    // 0.01) = 0.01425.
    const Real call = bachelier_black_formula(Call, -0.01, 0.005, 0.008, 0.95);
    const Real put = bachelier_black_formula(Put, -0.01, 0.005, 0.008, 0.95);
    EXPECT_NEAR(call - put, 0.95 * 0.015, 1e-15);
    EXPECT_EQ(bachelier_black_formula_std_dev_derivative(0.01, 0.02, 0.0, 0.9), 0.0);
    EXPECT_EQ(bachelier_black_formula_forward_derivative(Put, 0.03, 0.02, 0.0, 0.9), -0.9);
}

TEST(BachelierFormula, ImpliedNormalVolatility) {
    EXPECT_CORE_ERROR((void)bachelier_black_formula_implied_vol(Call, 0.02, 0.02, 0.0, 0.001, 1.0),
                      "invalid normal implied-volatility inputs");
    EXPECT_CORE_ERROR((void)bachelier_black_formula_implied_vol(Call, NaN, 0.02, 1.0, 0.001, 1.0),
                      "invalid normal implied-volatility inputs");
    // Intrinsic value is 0.01, so a price of 0.005 leaves a time value of −0.005 and no volatility
    // can match it.
    EXPECT_CORE_ERROR((void)bachelier_black_formula_implied_vol(Call, 0.01, 0.02, 1.0, 0.005, 1.0),
                      "option price implies negative time value (-0.005)");
    // At the money: price·√(2π)/(D·√T), no root search.
    const Real price = 0.0025, d = 0.9, t = 2.0;
    EXPECT_NEAR(bachelier_black_formula_implied_vol(Put, 0.02, 0.02, t, price, d),
                price * 2.5066282746310002 / (d * std::sqrt(t)), 1e-17);
    // The discounted intrinsic value leaves no time value.
    EXPECT_EQ(bachelier_black_formula_implied_vol(Call, 0.01, 0.02, t, 0.9 * 0.01, 0.9), 0.0);
    // These rows do have to be solved for. They cover both sides of the money, negative and zero
    // strikes, and a last put three deviations out of the money: 0.003 / (0.002·√0.25) = 3.
    struct Case {
        OptionType type;
        Real strike, forward, vol, time, discount;
    } cases[] = {
        {Call, 0.03, 0.02, 0.007, 1.5, 0.96},
        {Put, 0.03, 0.02, 0.007, 1.5, 0.96},
        {Call, -0.01, 0.005, 0.012, 10.0, 0.8},
        {Put, 0.0, 0.003, 0.002, 0.25, 1.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Real p =
            bachelier_black_formula(c.type, c.strike, c.forward, c.vol * std::sqrt(c.time), c.discount);
        EXPECT_NEAR(bachelier_black_formula_implied_vol(c.type, c.strike, c.forward, c.time, p, c.discount), c.vol,
                    1e-10)
            << c.strike;
    }
}

}  // namespace black_formula_test
}  // namespace orvane
