/*
 * Computes annualized reward-to-risk ratios and the downside deviation of a return series. Returns
 * are checked first, then reduced to a mean and a deviation divided by the largest magnitude
 * involved, so that squares stay between 0 and 1 whatever the size of the returns. The ratios
 * divide the mean by that same magnitude, which cancels it, and a common last step applies the
 * square root of the periods per year. A zero denominator is an error for the ratios, but a plain
 * zero for the downside deviation.
 */
#include "core/math/statistics/performance_ratios.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/error.hpp"

namespace orvane {

namespace performance_ratios_detail {

void validate(std::span<const Real> returns, std::size_t minimum, Real target) {
    ORV_REQUIRE(returns.size() >= minimum, "insufficient return observations");
    ORV_REQUIRE(std::isfinite(target), "per-period target must be finite");
    for (const Real r : returns) {
        ORV_REQUIRE(std::isfinite(r), "return observations must be finite");
        // Two finite numbers can differ by more than the range allows, as 1e308 and -1e308 do.
        // Passing here keeps target - r finite in the shortfall helpers too.
        ORV_REQUIRE(std::isfinite(r - target), "nonfinite excess return");
    }
}

// The sample standard deviation of the returns is scale x scaled_deviation.
struct RatioInputs {
    // Mean return minus the target, in the units of the returns.
    Real excess_mean;
    // Largest absolute deviation from the shift; 0 exactly when all returns are equal.
    Real scale;
    Real scaled_deviation;
};

RatioInputs ratio_inputs(std::span<const Real> returns, Real target, Real periods_per_year) {
    ORV_REQUIRE(std::isfinite(periods_per_year) && periods_per_year > 0.0,
                "periods per year must be finite and positive");
    // Two returns at least, because the sample deviation divides by n - 1.
    validate(returns, 2, target);
    const Real first = returns.front();
    // Shifting by the first return keeps a large common level out of the
    // sums; scaling by the largest deviation keeps the squares in range.
    Real shift = first;
    for (const Real r : returns)
        if (!std::isfinite(r - first)) {
            // With no shift, r - shift is r itself, already known to be finite.
            shift = 0.0;
            break;
        }
    Real scale = 0.0;
    for (const Real r : returns) scale = std::fmax(scale, std::fabs(r - shift));

    // These values stand when all returns are equal: the mean is then the first return exactly,
    // and the deviation is zero.
    RatioInputs out{first - target, scale, 0.0};
    if (scale != 0.0) {
        const Real n = static_cast<Real>(returns.size());
        // Kahan summation of the scaled returns.
        Real sum = 0.0;
        // Holds the rounding error of the last addition, taken off the next term. Compiling with
        // reassociation of floating-point arithmetic allowed could reduce it to zero.
        Real k = 0.0;
        for (const Real r : returns) {
            const Real y = (r - shift) / scale;
            const Real t = y - k;
            const Real next = sum + t;
            k = (next - sum) - t;
            sum = next;
        }
        // Every scaled return lies in [-1, 1], so its mean must too; the clamp removes any excess
        // from rounding.
        const Real m = std::clamp(sum / n, -1.0, 1.0);
        Real squares = 0.0;
        for (const Real r : returns) {
            const Real d = (r - shift) / scale - m;
            squares += d * d;
        }
        out.scaled_deviation = std::sqrt(squares / (n - 1.0));
        // Undoes shift and scale. Returns 0.01, 0.03, 0.02 with target 0.01 scale to 0, 1, 0.5, so
        // m = 0.5, the scaled deviation is 0.5 and the excess mean 0 + 0.5 * 0.02 = 0.01.
        out.excess_mean = (shift - target) + m * scale;
    }
    ORV_REQUIRE(std::isfinite(out.excess_mean), "nonfinite arithmetic excess mean");
    return out;
}

Real annualize(Real value, Real denominator, Real periods_per_year) {
    ORV_REQUIRE(std::isfinite(denominator) && denominator > 0.0, "performance ratio denominator is zero");
    // The mean grows with the number of periods and the deviation with its square root, which
    // leaves one square root in the ratio.
    const Real ratio = (value / denominator) * std::sqrt(periods_per_year);
    ORV_REQUIRE(std::isfinite(ratio), "nonfinite performance ratio");
    return ratio;
}

// The largest shortfall max(target - r, 0), from 0.
Real largest_shortfall(std::span<const Real> returns, Real target) {
    Real d = 0.0;
    for (const Real r : returns) d = std::fmax(d, std::fmax(target - r, 0.0));
    return d;
}

// Sum in order of (max(target - r, 0) / largest)^2.
Real scaled_shortfall_squares(std::span<const Real> returns, Real target, Real largest) {
    // The caller must pass a nonzero `largest`; each term then lies in [0, 1] and the sum cannot
    // exceed the number of returns.
    Real q = 0.0;
    for (const Real r : returns) {
        const Real x = std::fmax(target - r, 0.0) / largest;
        q += x * x;
    }
    return q;
}

}  // namespace performance_ratios_detail

Real sharpe_ratio(std::span<const Real> returns, Real risk_free_return, Real periods_per_year) {
    namespace d = performance_ratios_detail;
    const d::RatioInputs in = d::ratio_inputs(returns, risk_free_return, periods_per_year);
    ORV_REQUIRE(in.scale != 0.0, "performance ratio denominator is zero");
    // Numerator and denominator are both in units of the scale. With excess mean 0.01, scale 0.02
    // and scaled deviation 0.5 this is 0.5 / 0.5 = 1 per period, or 2 for four periods a year.
    return d::annualize(in.excess_mean / in.scale, in.scaled_deviation, periods_per_year);
}

Real sortino_ratio(std::span<const Real> returns, Real minimum_acceptable_return, Real periods_per_year) {
    namespace d = performance_ratios_detail;
    const d::RatioInputs in = d::ratio_inputs(returns, minimum_acceptable_return, periods_per_year);
    const Real largest = d::largest_shortfall(returns, minimum_acceptable_return);
    ORV_REQUIRE(largest != 0.0, "performance ratio denominator is zero");
    const Real q = d::scaled_shortfall_squares(returns, minimum_acceptable_return, largest);
    // Counts all returns, not just those below the target.
    const Real n = static_cast<Real>(returns.size());
    return d::annualize(in.excess_mean / largest, std::sqrt(q / n), periods_per_year);
}

Real target_downside_deviation(std::span<const Real> returns, Real target) {
    namespace d = performance_ratios_detail;
    d::validate(returns, 1, target);
    const Real largest = d::largest_shortfall(returns, target);
    Real result;
    // Without a shortfall the scaled squares would be 0/0, so the zero result is formed directly.
    if (largest == 0.0) {
        result = largest * 0.0;
    } else {
        const Real n = static_cast<Real>(returns.size());
        result = largest * std::sqrt(d::scaled_shortfall_squares(returns, target, largest) / n);
    }
    ORV_REQUIRE(std::isfinite(result), "nonfinite target downside deviation");
    return result;
}

}  // namespace orvane
