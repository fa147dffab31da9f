// Integrator: the frame of the finite-interval quadrature rules. integrate()
// checks the bounds, answers 0 on an empty interval and orients the interval;
// the rule's integrate_impl(f, a, b) sees only a < b. Generic over the
// integrand, so its evaluation costs no indirect call.
#pragma once

#include "core/types.hpp"

namespace orvane {

namespace integrator_detail {

// "integration bounds must be finite, got [a, b]" unless both are finite.
void check_bounds(Real a, Real b);

}  // namespace integrator_detail

template <class Rule>
class Integrator {
public:
    template <class F>
    [[nodiscard]] Real integrate(F&& f, Real a, Real b) const {
        integrator_detail::check_bounds(a, b);
        if (a == b) return 0.0;
        const Rule& rule = static_cast<const Rule&>(*this);
        if (a < b) return rule.integrate_impl(f, a, b);
        return -rule.integrate_impl(f, b, a);
    }
};

}  // namespace orvane
