/*
 * Computes prices, slopes and implied deviations of European options for a displaced log-normal
 * and for a normal forward. The prices and slopes check their inputs first, then return the limit
 * for a zero deviation, and for a zero displaced strike in the log-normal case, before reaching a
 * formula that would divide by it. The two inversions run the other way: they strip the price down
 * to its out-of-the-money part or time value and search a bracket for the deviation that gives it.
 * The functions share no mutable state, so they can be called in any order.
 */
#include "core/pricingengines/black_formula.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/error.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/newton_safe.hpp"

namespace orvane {

namespace black_formula_detail {

constexpr Real SQRT_TWO_PI = 2.5066282746310002;

// The formulas need the enumerators to be +1 for a call and -1 for a put; renumbering them would
// change prices without a compile error.
Real omega(OptionType type) { return static_cast<Real>(static_cast<std::int32_t>(type)); }

Real cumulative_normal(Real x) { return CumulativeNormalDistribution().value(x); }

void check_std_dev(Real std_dev) {
    ORV_REQUIRE(std::isfinite(std_dev) && std_dev >= 0.0, "stdDev ({}) must be non-negative", std_dev);
}

void check_discount(Real discount) {
    ORV_REQUIRE(std::isfinite(discount) && discount > 0.0, "discount ({}) must be positive", discount);
}

void check_black_inputs(Real strike, Real forward, Real std_dev, Real discount, Real displacement) {
    // Runs first, so a bad strike, forward or displacement is reported ahead of a bad deviation or
    // discount.
    check_parameters(strike, forward, displacement);
    check_std_dev(std_dev);
    check_discount(discount);
}

// The undiscounted Black value on displaced inputs, after the checks; NaN for
// a result that rounds below zero (the caller decides how to report it).
Real black_value(Real w, Real forward, Real strike, Real std_dev) {
    if (std_dev == 0.0) return std::max(w * (forward - strike), 0.0);
    // A zero strike would make the logarithm divide by zero. The call is then worth the whole
    // forward and the put nothing.
    if (strike == 0.0) return w > 0.0 ? forward : 0.0;
    const Real d1 = std::log(forward / strike) / std_dev + std_dev / 2.0;
    const Real d2 = d1 - std_dev;
    return w * (forward * cumulative_normal(w * d1) - strike * cumulative_normal(w * d2));
}

}  // namespace black_formula_detail

namespace bfd = black_formula_detail;

void check_parameters(Real strike, Real forward, Real displacement) {
    ORV_REQUIRE(std::isfinite(displacement) && displacement >= 0.0, "displacement ({}) must be non-negative",
                displacement);
    ORV_REQUIRE(std::isfinite(strike), "strike ({}) must be finite", strike);
    ORV_REQUIRE(std::isfinite(forward), "forward ({}) must be finite", forward);
    // The sums are tested again for finiteness because two finite numbers can overflow. A strike
    // of -0.01 with displacement 0.03 passes as 0.02. The displaced strike may be 0, but the
    // displaced forward may not, as its logarithm is taken.
    const Real displaced_strike = strike + displacement;
    ORV_REQUIRE(std::isfinite(displaced_strike) && displaced_strike >= 0.0,
                "strike + displacement ({} + {}) must be non-negative", strike, displacement);
    const Real displaced_forward = forward + displacement;
    ORV_REQUIRE(std::isfinite(displaced_forward) && displaced_forward > 0.0,
                "forward + displacement ({} + {}) must be positive", forward, displacement);
}

Real black_formula(OptionType type, Real strike, Real forward, Real std_dev, Real discount, Real displacement) {
    bfd::check_black_inputs(strike, forward, std_dev, discount, displacement);
    const Real w = bfd::omega(type);
    // The displacement cancels in the difference, so the plain forward and strike are enough here.
    if (std_dev == 0.0) return discount * std::max(w * (forward - strike), 0.0);
    const Real k = strike + displacement;
    const Real f = forward + displacement;
    if (k == 0.0) return type == OptionType::Put ? 0.0 : discount * f;
    const Real d1 = std::log(f / k) / std_dev + std_dev / 2.0;
    const Real d2 = d1 - std_dev;
    // With f and k at 100, deviation 0.2 and discount 1, d1 is 0.1 and d2 is -0.1, which gives 100
    // * (0.5398 - 0.4602), about 7.97.
    const Real value = discount * w * (f * bfd::cumulative_normal(w * d1) - k * bfd::cumulative_normal(w * d2));
    // Written as a negated comparison so that NaN fails too; value < 0.0 would let it through.
    if (!(value >= 0.0))
        ORV_FAIL("negative value ({}) for {} stdDev, {} option, {} strike, {} forward", value, std_dev, type, k, f);
    return value;
}

Real black_formula_forward_derivative(OptionType type, Real strike, Real forward, Real std_dev, Real discount,
                                      Real displacement) {
    bfd::check_black_inputs(strike, forward, std_dev, discount, displacement);
    const Real w = bfd::omega(type);
    // Exactly at the money this gives 0, whereas BlackCalculator uses one half in the same case.
    if (std_dev == 0.0) return w * (forward - strike) > 0.0 ? discount * w : 0.0;
    const Real k = strike + displacement;
    const Real f = forward + displacement;
    if (k == 0.0) return type == OptionType::Put ? 0.0 : discount;
    const Real d1 = std::log(f / k) / std_dev + std_dev / 2.0;
    // The density terms of the derivative cancel each other, so d2 is not needed.
    return discount * w * bfd::cumulative_normal(w * d1);
}

Real black_formula_std_dev_derivative(Real strike, Real forward, Real std_dev, Real discount, Real displacement) {
    bfd::check_black_inputs(strike, forward, std_dev, discount, displacement);
    const Real k = strike + displacement;
    // Returned ahead of the divisions by the deviation and the strike. With a zero strike the
    // price does not depend on the deviation at all.
    if (std_dev == 0.0 || k == 0.0) return 0.0;
    const Real f = forward + displacement;
    const Real d1 = std::log(f / k) / std_dev + std_dev / 2.0;
    return discount * f * standard_normal_density(d1);
}

Real black_formula_implied_std_dev(OptionType type, Real strike, Real forward, Real price, Real discount,
                                   Real displacement, Real guess, Real accuracy, std::size_t max_evaluations) {
    check_parameters(strike, forward, displacement);
    bfd::check_discount(discount);
    ORV_REQUIRE(std::isfinite(price) && price >= 0.0, "option price ({}) must be non-negative", price);

    // Put-call parity gives the price of the opposite type. A call at strike 90, forward 100,
    // price 12 and discount 1 implies a put worth 2, and the search below then uses that put. A
    // call price under 10 would give a negative number, which no deviation can produce.
    const Real complementary = price - discount * bfd::omega(type) * (forward - strike);
    if (complementary < 0.0)
        ORV_FAIL(
            "negative complementary-option price ({}) implied by put-call parity: no solution exists for {} "
            "strike {}, forward {}, price {}, deflator {}",
            complementary, type, strike, forward, price, discount);

    // Solve on the out-of-the-money side, where the price is most sensitive to s.
    if (type == OptionType::Put && strike > forward) {
        type = OptionType::Call;
        price = complementary;
    } else if (type == OptionType::Call && strike < forward) {
        type = OptionType::Put;
        price = complementary;
    }

    ORV_REQUIRE(std::isfinite(guess) && guess >= 0.0, "stdDev guess ({}) must be non-negative", guess);

    const Real k = strike + displacement;
    const Real f = forward + displacement;
    const Real w = bfd::omega(type);
    // The objective works on undiscounted values, so the discount is taken out once here.
    const Real target = price / discount;
    // The inner formula never fails on [0, 24] except for a value rounding
    // below zero, which it reports as NaN for the solver to reject.
    struct Objective {
        // The braces after the struct fill these by position, and all are Real, so reordering them
        // would swap inputs silently.
        Real w, f, k, target;
        Real value(Real x) const {
            const Real v = bfd::black_value(w, f, k, x);
            // The negated test turns both a slightly negative value and a NaN into NaN.
            if (!(v >= 0.0)) return std::numeric_limits<Real>::quiet_NaN();
            return v - target;
        }
        Real derivative(Real x) const {
            // Avoids dividing by x or k; otherwise this is the deviation derivative above without
            // checks or discount.
            if (x == 0.0 || k == 0.0) return 0.0;
            const Real d1 = std::log(f / k) / x + x / 2.0;
            return f * standard_normal_density(d1);
        }
    } objective{w, f, k, target};

    const Real root = NewtonSafe(max_evaluations).solve_bracketed(objective, accuracy, guess, 0.0, 24.0);
    // A NaN root fails this comparison as well.
    ORV_REQUIRE(root >= 0.0, "stdDev ({}) must be non-negative", root);
    return root;
}

Real bachelier_black_formula(OptionType type, Real strike, Real forward, Real std_dev, Real discount) {
    bfd::check_std_dev(std_dev);
    bfd::check_discount(discount);
    // Positive in the money for either type. No logarithm is taken, so the strike and forward may
    // be negative.
    const Real h = bfd::omega(type) * (forward - strike);
    if (std_dev == 0.0) return discount * (h > 0.0 ? h : 0.0);
    const Real d = h / std_dev;
    // At the money h is 0 and only the density term is left: a deviation of 0.01 gives about
    // 0.00399 before discounting.
    const Real value = discount * (std_dev * standard_normal_density(d) + h * bfd::cumulative_normal(d));
    if (!(value >= 0.0))
        ORV_FAIL("negative value ({}) for {} stdDev, {} option, {} strike, {} forward", value, std_dev, type, strike,
                 forward);
    return value;
}

Real bachelier_black_formula_forward_derivative(OptionType type, Real strike, Real forward, Real std_dev,
                                                Real discount) {
    bfd::check_std_dev(std_dev);
    bfd::check_discount(discount);
    const Real w = bfd::omega(type);
    const Real h = w * (forward - strike);
    // Exactly at the money h is 0, so the slope is 0 here, while any positive deviation gives one
    // half of the discount in size.
    if (std_dev == 0.0) return discount * w * (h > 0.0 ? 1.0 : 0.0);
    return discount * w * bfd::cumulative_normal(h / std_dev);
}

Real bachelier_black_formula_std_dev_derivative(Real strike, Real forward, Real std_dev, Real discount) {
    bfd::check_std_dev(std_dev);
    bfd::check_discount(discount);
    if (std_dev == 0.0) return 0.0;
    // The density is symmetric, so the sign of forward - strike, and with it the option type, does
    // not matter.
    return discount * standard_normal_density((forward - strike) / std_dev);
}

Real bachelier_black_formula_implied_vol(OptionType type, Real strike, Real forward, Real time_to_expiry, Real price,
                                         Real discount) {
    const bool finite = std::isfinite(strike) && std::isfinite(forward) && std::isfinite(time_to_expiry) &&
                        std::isfinite(price) && std::isfinite(discount);
    if (!finite || time_to_expiry <= 0.0 || price < 0.0 || discount <= 0.0)
        ORV_FAIL("invalid normal implied-volatility inputs");

    // The undiscounted price less the intrinsic value. It depends only on the distance from the
    // money, so calls and puts share the search below.
    const Real time_value = price / discount - std::max(bfd::omega(type) * (forward - strike), 0.0);
    ORV_REQUIRE(time_value >= 0.0, "option price implies negative time value ({})", time_value);
    if (time_value == 0.0) return 0.0;
    // At the money the price is the deviation over the square root of two pi, so it inverts
    // directly. Price 0.004, discount 1 and expiry 4 give 0.01003 / 2, about 0.00501.
    if (forward == strike) return price / discount * bfd::SQRT_TWO_PI / std::sqrt(time_to_expiry);

    // The call struck m above a zero forward has the time value of any option
    // at distance m from the money.
    const Real m = std::fabs(forward - strike);
    // Sets the bracket from 0 to twice this. The time value at deviation x is at least x /
    // SQRT_TWO_PI - m / 2, which at 2 * mid exceeds the target, while at 0 the objective is
    // negative, so the root lies between.
    const Real mid = m + time_value * bfd::SQRT_TWO_PI;
    const auto objective = [m, time_value](Real x) -> Real {
        const Real h = -m;
        // The lower end of the bracket, where h / x would divide by zero.
        if (x == 0.0) return -time_value;
        const Real d = h / x;
        const Real v = x * standard_normal_density(d) + h * bfd::cumulative_normal(d);
        if (!(v >= 0.0)) return std::numeric_limits<Real>::quiet_NaN();
        return v - time_value;
    };
    const Real s = Brent(200).solve_bracketed(objective, 1e-14, mid, 0.0, 2.0 * mid);
    // The search finds the deviation to expiry; dividing by the root of time gives the volatility.
    return s / std::sqrt(time_to_expiry);
}

}  // namespace orvane
