// Adaptive Simpson integration: trapezoid refinements combined by Richardson
// extrapolation, accepted from the sixth refinement on once two successive
// estimates agree within the absolute accuracy.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/math/integrals/integrator.hpp"

namespace orvane {

namespace simpson_detail {

[[noreturn]] void fail_not_converged(std::size_t max_iterations);
[[noreturn]] void fail_grid_overflow();

}  // namespace simpson_detail

class SimpsonIntegral : public Integrator<SimpsonIntegral> {
public:
    SimpsonIntegral(Real accuracy, std::size_t max_iterations)
        : accuracy_(accuracy), max_iterations_(max_iterations) {}

    [[nodiscard]] Real accuracy() const noexcept { return accuracy_; }
    [[nodiscard]] std::size_t max_iterations() const noexcept { return max_iterations_; }

    // Called with a < b only.
    template <class F>
    [[nodiscard]] Real integrate_impl(F& f, Real a, Real b) const {
        const Real fa = f(a);
        const Real fb = f(b);
        Real trapezoid = (b - a) * (fa + fb) * 0.5;
        std::uint64_t n = 1;
        Real previous = trapezoid;
        const std::size_t limit = max_iterations_ < 2 ? 2 : max_iterations_;
        for (std::size_t i = 1;; ++i) {
            const Real h = (b - a) / static_cast<Real>(n);
            Real x = a + 0.5 * h;
            Real sum = 0.0;
            for (std::uint64_t k = 0; k < n; ++k) {
                sum += f(x);
                x = h + x;  // accumulated, not recomputed
            }
            // Only the n new midpoints were evaluated; averaging their midpoint rule with the old
            // trapezoid gives the trapezoid rule on 2n intervals.
            const Real refined = (trapezoid + h * sum) * 0.5;
            // For x^2 on [0, 1] the first pass has trapezoid 0.5 and midpoint 0.25, so refined =
            // 0.375 and simpson = (1.5 - 0.5) / 3 = 1/3, the exact integral.
            const Real simpson = (4.0 * refined - trapezoid) / 3.0;
            if (i > 5 && accuracy_ >= std::fabs(previous - simpson)) return simpson;
            // Pass i works on n = 2^(i-1) intervals, so at i = 64 the doubling below would wrap n
            // to 0.
            if (i == 64) simpson_detail::fail_grid_overflow();
            n *= 2;
            previous = simpson;
            trapezoid = refined;
            // Acceptance starts at i = 6, so a limit of 6 or less always ends here, at the latest
            // after pass 5; 7 is the smallest that can succeed.
            if (i + 1 >= limit) simpson_detail::fail_not_converged(max_iterations_);
        }
    }

private:
    Real accuracy_;
    std::size_t max_iterations_;
};

}  // namespace orvane
