// The composite trapezoid rule on a fixed number of equal intervals.
#pragma once

#include <cstddef>

#include "core/math/comparison.hpp"
#include "core/math/integrals/integrator.hpp"

namespace orvane {

class SegmentIntegral : public Integrator<SegmentIntegral> {
public:
    // intervals >= 1; the caller validates it.
    explicit SegmentIntegral(std::size_t intervals) : intervals_(intervals) {}

    [[nodiscard]] std::size_t intervals() const noexcept { return intervals_; }

    // Called with a < b only; bounds a hair apart integrate to 0.
    template <class F>
    [[nodiscard]] Real integrate_impl(F& f, Real a, Real b) const {
        if (a == b || close_enough(a, b)) return 0.0;
        const Real h = (b - a) / static_cast<Real>(intervals_);
        const Real fa = f(a);
        const Real fb = f(b);
        Real sum = (fa + fb) * 0.5;
        const Real end = b - 0.5 * h;
        for (Real x = a + h; x < end; x += h) sum += f(x);
        return h * sum;
    }

private:
    std::size_t intervals_;
};

}  // namespace orvane
