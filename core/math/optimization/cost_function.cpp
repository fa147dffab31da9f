/*
 * Derives a scalar cost, its gradient and the Jacobian from the residual vector alone. gradient
 * differences value and jacobian differences values, so each needs two evaluations per coordinate,
 * moving one entry of a working copy at a time. The combined calls take the derivative first and
 * finish with an evaluation at x.
 */
#include "core/math/optimization/cost_function.hpp"

#include <cmath>

#include "support/assert.hpp"

namespace orvane {

Real CostFunction::value(const Array& x) const {
    const Array r = values(x);
    ORV_ASSERT(!r.empty(), "no residuals returned by the cost function");
    // -0.0 is the neutral start of a floating-point sum. Residuals 3 and 4 give 25, then 12.5 as
    // the mean, and a value of about 3.54.
    Real sum = -0.0;
    for (const Real ri : r) sum += ri * ri;
    return std::sqrt(sum / static_cast<Real>(r.size()));
}

void CostFunction::gradient(Array& grad, const Array& x) const {
    ORV_ASSERT(grad.size() == x.size(), "gradient size ({}) must match x size ({})", grad.size(), x.size());
    const Real h = finite_difference_epsilon();
    Array w = x;
    for (std::size_t i = 0; i < x.size(); ++i) {
        w[i] = x[i] + h;
        const Real f_plus = value(w);
        // lowered from the raised value, not recomputed from x
        w[i] += -2.0 * h;
        const Real f_minus = value(w);
        grad[i] = (f_plus - f_minus) * 0.5 / h;
        // restore exactly, so rounding does not carry into the next coordinate
        w[i] = x[i];
    }
}

Real CostFunction::value_and_gradient(Array& grad, const Array& x) const {
    gradient(grad, x);
    return value(x);
}

void CostFunction::jacobian(Matrix& jac, const Array& x) const {
    ORV_ASSERT(jac.columns() == x.size(), "jacobian columns ({}) must match x size ({})", jac.columns(), x.size());
    const Real h = finite_difference_epsilon();
    // Without coordinates the loop below would not run, so the residuals are evaluated here just
    // to check the row count.
    if (x.empty()) {
        const Array r = values(x);
        ORV_ASSERT(jac.rows() == r.size(), "jacobian rows ({}) must match residual size ({})", jac.rows(), r.size());
        return;
    }
    Array w = x;
    for (std::size_t i = 0; i < x.size(); ++i) {
        w[i] = x[i] + h;
        const Array r_plus = values(w);
        w[i] += -2.0 * h;
        const Array r_minus = values(w);
        // Both sizes are settled before the loop indexes r_minus and jac by the length of r_plus.
        ORV_ASSERT(r_plus.size() == r_minus.size(), "finite-difference residual size changed from {} to {}",
                   r_plus.size(), r_minus.size());
        ORV_ASSERT(jac.rows() == r_plus.size(), "jacobian rows ({}) must match residual size ({})", jac.rows(),
                   r_plus.size());
        // A residual x^2 at x = 3 differs by 12h across the two points; times 0.5 / h that gives
        // the derivative 6.
        for (std::size_t j = 0; j < r_plus.size(); ++j) jac(j, i) = (r_plus[j] - r_minus[j]) * 0.5 / h;
        w[i] = x[i];
    }
}

Array CostFunction::values_and_jacobian(Matrix& jac, const Array& x) const {
    jacobian(jac, x);
    return values(x);
}

}  // namespace orvane
