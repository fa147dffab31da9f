/*
 * Evaluates the normal density, its cumulative integral and its inverse. The cumulative goes
 * through erf and switches to a tail series, built on the density, when the result gets tiny. Both
 * inverse entry points share one three-piece rational approximation; they differ in scaling and in
 * how they report a p it refuses: standard_value raises an error, evaluate treats it as a broken
 * assertion.
 */
#include "core/math/distributions/normal_distribution.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/math/error_function.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace normaldistribution_detail {

constexpr Real inv_sqrt_two_pi = 0.3989422804014327;
constexpr Real inv_sqrt_two = 0.7071067811865476;
constexpr Real two_pow_minus_52 = 2.220446049250313e-16;

// Acklam's coefficients: central region
constexpr Real a1 = -39.69683028665376, a2 = 220.9460984245205, a3 = -275.9285104469687;
constexpr Real a4 = 138.357751867269, a5 = -30.66479806614716, a6 = 2.506628277459239;
constexpr Real b1 = -54.47609879822406, b2 = 161.5858368580409, b3 = -155.6989798598866;
constexpr Real b4 = 66.80131188771972, b5 = -13.28068155288572;
// tails
constexpr Real c1 = -0.007784894002430293, c2 = -0.3223964580411365, c3 = -2.400758277161838;
constexpr Real c4 = -2.549732539343734, c5 = 4.374664141464968, c6 = 2.938163982698783;
constexpr Real d1 = 0.007784695709041462, d2 = 0.3224671290700398, d3 = 2.445134137142996;
constexpr Real d4 = 3.754408661907416;

constexpr Real p_low = 0.02425;
constexpr Real p_high = 0.97575;

Real tail_ratio(Real z) {
    const Real n = ((((c1 * z + c2) * z + c3) * z + c4) * z + c5) * z + c6;
    const Real d = (((d1 * z + d2) * z + d3) * z + d4) * z + 1.0;
    return n / d;
}

// The standard quantile; false when p is outside (0, 1) and not rescued.
bool standard_quantile(Real p, Real& quantile) {
    if (p > 0.0 && p < 1.0) {
        // tail_ratio is negative here, as the lower tail needs: p = 0.01 gives z = 3.035 and a
        // quantile near -2.326. The upper tail reuses it on 1 - p and flips the sign.
        if (p < p_low) {
            const Real z = std::sqrt(-2.0 * std::log(p));
            quantile = tail_ratio(z);
        } else if (p > p_high) {
            const Real z = std::sqrt(-2.0 * std::log(1.0 - p));
            quantile = -tail_ratio(z);
        } else {
            // Odd in q, so p = 0.5 gives exactly 0. Both break points belong to this branch.
            const Real q = p - 0.5;
            const Real r = q * q;
            quantile = q * (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) /
                       (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1.0);
        }
        return true;
    }
    // rescue values a rounding away from the ends of the range
    if (std::fabs(p - 1.0) <= 9.325873406851315e-15) {
        quantile = MAX_REAL;
        return true;
    }
    // Slightly negative p passes too. NaN fails every comparison and ends in the false below.
    if (std::fabs(p) < two_pow_minus_52) {
        quantile = -MAX_REAL;
        return true;
    }
    return false;
}

}  // namespace normaldistribution_detail

Real standard_normal_density(Real z) {
    const Real exponent = -(z * z) / 2.0;
    if (exponent <= -690.0) return 0.0;
    return std::exp(exponent) * normaldistribution_detail::inv_sqrt_two_pi;
}

Real CumulativeNormalDistribution::value(Real x) const {
    const Real z = (x - average_) / sigma_;
    Real result = (erf(z * normaldistribution_detail::inv_sqrt_two) + 1.0) * 0.5;
    // The sum erf + 1 loses its digits as erf nears -1; below about z = -8.49 it would stay at
    // 2^-52 whatever z is.
    if (result <= 1e-8) {
        // asymptotic series, Abramowitz-Stegun 26.2.12
        const Real z2 = z * z;
        Real sum = 1.0;
        Real g = 1.0;
        Real i = 1.0;
        Real last = MAX_REAL;
        for (;;) {
            // Each pass takes two terms of the alternating series: the first turns sum into 1 -
            // 1/z^2 + 3/z^4, and g carries 3/z^4 into the next.
            const Real u = (4.0 * i - 3.0) / z2;
            const Real v = u * ((4.0 * i - 1.0) / z2);
            const Real a = g * (u - v);
            sum -= a;
            // The series is asymptotic: its terms shrink and then grow, so adding more would only
            // worsen the sum.
            if (std::fabs(a) >= last) break;
            g *= v;
            i += 1.0;
            last = std::fabs(a);
            if (!(last >= std::fabs(sum * normaldistribution_detail::two_pow_minus_52))) break;
        }
        // z is negative here, so the minus sign makes the result positive.
        result = sum * (-standard_normal_density(z) / z);
    }
    return result;
}

Real InverseCumulativeNormal::standard_value(Real p) {
    Real quantile = 0.0;
    if (!normaldistribution_detail::standard_quantile(p, quantile))
        ORV_FAIL("InverseCumulativeNormal({}) undefined: must be 0 < x < 1", p);
    return quantile;
}

Real InverseCumulativeNormal::evaluate(Real u) const {
    Real standard = 0.0;
    ORV_ASSERT(normaldistribution_detail::standard_quantile(u, standard),
               "inverse cumulative normal is finite for a uniform deviate in (0, 1)");
    return average_ + sigma_ * standard;
}

}  // namespace orvane
