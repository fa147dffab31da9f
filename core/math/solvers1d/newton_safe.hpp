// Safeguarded Newton with an analytic derivative: a Newton step when it stays
// inside the bracket and shrinks fast enough, bisection otherwise (Press et
// al., Numerical Recipes, 2nd ed., sec. 9.4, rtsafe).
#pragma once

#include <cmath>
#include <cstddef>

#include "core/math/comparison.hpp"
#include "core/math/solver_1d.hpp"

namespace orvane {

namespace newtonsafe_detail {
[[noreturn]] void fail_max_evaluations(std::size_t max_evaluations);

// Take the Newton step only when it lands inside [xl, xh] and |2 f| <= |w f'|;
// any NaN among the quantities fails the test.
inline bool newton_step_acceptable(Real root, Real f_root, Real df, Real xl, Real xh, Real w) {
    return ((root - xh) * df - f_root) * ((root - xl) * df - f_root) <= 0.0 &&
           std::fabs(2.0 * f_root) <= std::fabs(w * df);
}
}  // namespace newtonsafe_detail

class NewtonSafe : public DerivativeSolver<NewtonSafe> {
public:
    explicit NewtonSafe(std::size_t max_evaluations) : DerivativeSolver<NewtonSafe>(max_evaluations) {}

    template <DifferentiableFunction1D F>
    Real run(F& f, const BracketRecord& bracket, Real accuracy) const;
};

template <DifferentiableFunction1D F>
Real NewtonSafe::run(F& f, const BracketRecord& bracket, Real accuracy) const {
    const std::size_t max_evals = max_evaluations();
    std::size_t evaluations = bracket.evaluations;

    Real xl, xh;
    if (bracket.f_min < 0.0) {
        xl = bracket.x_min;
        xh = bracket.x_max;
    } else {
        xh = bracket.x_min;
        xl = bracket.x_max;
    }

    Real root = bracket.guess;
    Real f_root = checked_value(f, root);
    if (close(f_root, 0.0)) return root;
    Real df = checked_derivative(f, root);
    if (++evaluations > max_evals) newtonsafe_detail::fail_max_evaluations(max_evals);

    Real dx = bracket.x_max - bracket.x_min;
    Real dx_old = dx;
    for (;;) {
        Real step;
        if (newtonsafe_detail::newton_step_acceptable(root, f_root, df, xl, xh, dx_old)) {
            step = f_root / df;
            root = root - step;
        } else {
            step = (xh - xl) * 0.5;
            root = xl + step;
        }
        f_root = solver1d_detail::raw_value(f, root);
        if (std::fabs(step) < accuracy) {
            ensure_finite_function_value(f, root, f_root);
            return root;
        }
        ensure_finite_function_value(f, root, f_root);
        if (close(f_root, 0.0)) return root;
        df = checked_derivative(f, root);
        if (f_root < 0.0)
            xl = root;
        else
            xh = root;
        dx_old = dx;
        dx = step;
        if (++evaluations > max_evals) newtonsafe_detail::fail_max_evaluations(max_evals);
    }
}

}  // namespace orvane
