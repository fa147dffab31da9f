// LevenbergMarquardt: the calibration framework's least-squares method, on
// the MINPACK routines of lmdif.hpp.
#pragma once

#include "core/math/optimization/method.hpp"
#include "core/types.hpp"

namespace orvane {

// Minimises the sum of squares of the cost function's residuals. Trial points
// the constraint refuses, and points with unusable residuals, score a
// residual of 1e10 in every entry, so lmdif steps back from them.
class LevenbergMarquardt final : public OptimizationMethod {
public:
    // epsfcn: relative error of the residuals, for the forward-difference step
    // (anything below 1.2e-16, NaN included, acts as 1.2e-16); xtol, gtol:
    // MINPACK's tolerances; use_cost_functions_jacobian: take jacobians from
    // the cost function instead of forward differences.
    LevenbergMarquardt(Real epsfcn, Real xtol, Real gtol, bool use_cost_functions_jacobian)
        : epsfcn_(epsfcn), xtol_(xtol), gtol_(gtol), use_cost_functions_jacobian_(use_cost_functions_jacobian) {}

    [[nodiscard]] Real epsfcn() const noexcept { return epsfcn_; }
    [[nodiscard]] Real xtol() const noexcept { return xtol_; }
    [[nodiscard]] Real gtol() const noexcept { return gtol_; }
    [[nodiscard]] bool use_cost_functions_jacobian() const noexcept { return use_cost_functions_jacobian_; }

    // Reads max_iterations and function_epsilon of the end criteria.
    EndCriteriaType minimize(Problem& problem, const EndCriteria& end_criteria) override;

private:
    Real epsfcn_;
    Real xtol_;
    Real gtol_;
    bool use_cost_functions_jacobian_;
};

}  // namespace orvane
