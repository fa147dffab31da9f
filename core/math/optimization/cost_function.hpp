// CostFunction: what a calibration minimises, seen as a vector of residuals.
#pragma once

#include <string>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"
#include "core/types.hpp"

namespace orvane {

// Implementations supply the residuals; every other operation has a default
// built on them. No operation fails: a point that cannot be evaluated shows
// up in the numbers (NaN residuals, for instance). The residual count must not
// depend on x.
class CostFunction {
public:
    virtual ~CostFunction() = default;

    [[nodiscard]] virtual Array values(const Array& x) const = 0;
    // Root mean square of values(x).
    [[nodiscard]] virtual Real value(const Array& x) const;
    // Central differences of value, step finite_difference_epsilon().
    virtual void gradient(Array& grad, const Array& x) const;
    // gradient, then value: the last evaluation is at x itself.
    [[nodiscard]] virtual Real value_and_gradient(Array& grad, const Array& x) const;
    // Central differences of values; entry (j, i) is d residual_j / d x_i.
    virtual void jacobian(Matrix& jac, const Array& x) const;
    // jacobian, then values.
    [[nodiscard]] virtual Array values_and_jacobian(Matrix& jac, const Array& x) const;
    [[nodiscard]] virtual Real finite_difference_epsilon() const { return 1e-8; }
    // Why the latest values or value gave something that is not finite, for
    // a method's error message; empty when the function cannot tell.
    [[nodiscard]] virtual std::string nonfinite_reason() const { return {}; }
};

}  // namespace orvane
