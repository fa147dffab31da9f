// The normal distribution: cumulative function and quantile.
#pragma once

#include "core/types.hpp"

namespace orvane {

// The standard normal density exp(-z^2/2) / sqrt(2 pi), exactly 0 once
// -z^2/2 <= -690.
[[nodiscard]] Real standard_normal_density(Real z);

// P(X <= x) for X ~ N(average, sigma^2).
class CumulativeNormalDistribution {
public:
    explicit CumulativeNormalDistribution(Real average = 0.0, Real sigma = 1.0) : average_(average), sigma_(sigma) {}

    // Never fails; NaN passes through. Far in the left tail (value <= 1e-8)
    // the asymptotic series of Abramowitz-Stegun 26.2.12 replaces erf.
    [[nodiscard]] Real value(Real x) const;

    [[nodiscard]] Real average() const noexcept { return average_; }
    [[nodiscard]] Real sigma() const noexcept { return sigma_; }

private:
    Real average_;
    Real sigma_;
};

// The quantile of N(average, sigma^2) by Acklam's rational approximation,
// without refinement.
class InverseCumulativeNormal {
public:
    explicit InverseCumulativeNormal(Real average = 0.0, Real sigma = 1.0) : average_(average), sigma_(sigma) {}

    // The standard quantile of p. Values a rounding away from the ends of
    // (0, 1) give -+MAX_REAL; anything else outside fails with a CoreError.
    [[nodiscard]] static Real standard_value(Real p);

    // average + sigma * standard_value(u) for a uniform deviate u in [0, 1);
    // a failure there is a programming error (FatalError).
    [[nodiscard]] Real evaluate(Real u) const;

    [[nodiscard]] Real average() const noexcept { return average_; }
    [[nodiscard]] Real sigma() const noexcept { return sigma_; }

private:
    Real average_;
    Real sigma_;
};

}  // namespace orvane
