/*
 * Fits a problem's variables by nonlinear least squares, leaving the iteration to minpack::lmdif
 * and enforcing the constraint through the residuals it is fed. The minimize method checks the
 * start point, its residuals and the optional first jacobian, wraps the problem in a
 * ProblemAdapter, and maps lmdif's return code to an end type or an error. The adapter answers
 * unusable points with huge residuals and remembers which differencing step went wrong. That
 * record outlives the lmdif call, so a stop reached on a spoilt jacobian can still be turned into
 * an error.
 */
#include "core/math/optimization/levenberg_marquardt.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/math/matrix.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/lmdif.hpp"
#include "core/math/optimization/problem.hpp"

namespace orvane {

namespace levenbergmarquardt_detail {

// Residual of every entry at a point lmdif must step back from.
constexpr Real INFEASIBLE_RESIDUAL = 10000000000.0;
// Passed to lmdif as factor: the first step bound is 100 times the scaled norm of the start point,
// or plain 100 when that norm is zero.
constexpr Real STEP_BOUND_FACTOR = 100.0;

bool all_finite(std::span<const Real> values) {
    return std::all_of(values.begin(), values.end(), [](Real v) { return std::isfinite(v); });
}

[[noreturn]] void fail_unusable_jacobian(const Array& x, std::size_t variable, const std::string& reason) {
    if (reason.empty())
        ORV_FAIL("no convergence at {}: the residuals at the finite-difference step in variable {} are not all finite",
                 debug(x), variable);
    ORV_FAIL("no convergence at {}: the residuals at the finite-difference step in variable {} are not all finite: {}",
             debug(x), variable, reason);
}

// The problem as lmdif sees it, with the constraint enforced by the residuals.
class ProblemAdapter final : public minpack::LmdifCostFunction {
public:
    ProblemAdapter(std::optional<Matrix> initial_jacobian, Problem& problem, std::size_t m, std::size_t n)
        : initial_jacobian_(std::move(initial_jacobian)),
          problem_(problem),
          m_(m),
          n_(n),
          point_(Array::with_size(n)) {
        if (initial_jacobian_) jacobian_ = Matrix::with_size(m, n);
    }

    // When the huge residuals make the trial norm at least ten times the current one, lmdif takes
    // the reduction as -1, rejects the step and cuts its step bound to a tenth or less.
    void fcn(std::span<const Real> x, std::span<Real> fvec) override {
        std::copy(x.begin(), x.end(), point_.begin());
        if (problem_.constraint().test(point_)) {
            const Array r = problem_.values(point_);
            // The buffers of lmdif are sized by m_ from the start point, so a different residual
            // count is as unusable as a non-finite entry.
            if (r.size() == m_ && all_finite(r.data())) {
                std::copy(r.begin(), r.end(), fvec.begin());
                ++step_;
                return;
            }
            // A step off the constraint is the boundary's business; one whose
            // residuals are unusable leaves that jacobian column meaningless.
            if (differencing_ && !unusable_step_) {
                // Keeps the first bad column of a jacobian. fdjac2 makes one call per variable in
                // index order, so the calls counted since differencing began give the variable's
                // index.
                unusable_step_ = step_;
                unusable_reason_ = problem_.cost_function().nonfinite_reason();
            }
        }
        // Must advance on this exit too, or later columns would be attributed to the wrong
        // variable.
        ++step_;
        std::fill(fvec.begin(), fvec.end(), INFEASIBLE_RESIDUAL);
    }

    // lmdif brackets each forward-difference pass with this. The record is cleared at the start
    // but not at the end, so it still describes the latest jacobian when lmdif returns.
    void differencing(bool active) override {
        differencing_ = active;
        if (active) {
            step_ = 0;
            unusable_step_.reset();
        }
    }

    // The variable whose forward-difference step gave unusable residuals in
    // the latest jacobian, if any, and why.
    [[nodiscard]] const std::optional<std::size_t>& unusable_step() const noexcept { return unusable_step_; }
    [[nodiscard]] const std::string& unusable_reason() const noexcept { return unusable_reason_; }

    [[nodiscard]] bool has_jacobian() const override { return initial_jacobian_.has_value(); }

    // Falls back to the jacobian of the start point, already checked to be finite, when x is off
    // the constraint or the new jacobian has a non-finite entry.
    void jacobian(std::span<const Real> x, std::span<Real> fjac) override {
        std::copy(x.begin(), x.end(), point_.begin());
        const Matrix* source = &*initial_jacobian_;
        if (problem_.constraint().test(point_)) {
            // Entries the cost function leaves unwritten then read as zero, not as values from an
            // earlier point.
            std::fill(jacobian_.data().begin(), jacobian_.data().end(), 0.0);
            problem_.cost_function().jacobian(jacobian_, point_);
            if (all_finite(jacobian_.data())) source = &jacobian_;
        }
        // row-major matrix into MINPACK's column-major storage
        for (std::size_t j = 0; j < n_; ++j)
            for (std::size_t i = 0; i < m_; ++i) fjac[i + j * m_] = (*source)(i, j);
    }

private:
    std::optional<Matrix> initial_jacobian_;
    Problem& problem_;
    std::size_t m_;
    std::size_t n_;
    Array point_;
    Matrix jacobian_;
    bool differencing_ = false;
    std::size_t step_ = 0;
    std::optional<std::size_t> unusable_step_;
    std::string unusable_reason_;
};

}  // namespace levenbergmarquardt_detail

EndCriteriaType LevenbergMarquardt::minimize(Problem& problem, const EndCriteria& end_criteria) {
    using levenbergmarquardt_detail::all_finite;
    problem.reset();

    const Array x = problem.current_value();
    const Constraint& constraint = problem.constraint();
    ORV_REQUIRE(constraint.test(x), "initial guess {} is not in the feasible region", debug(x));

    const Array r = problem.cost_function().values(x);
    if (!all_finite(r.data())) {
        // what failed, when the cost function can tell (a calibration names its helper)
        const std::string reason = problem.cost_function().nonfinite_reason();
        ORV_REQUIRE(!reason.empty(), "initial cost values {} are not all finite", debug(r));
        ORV_FAIL("initial cost values {} are not all finite: {}", debug(r), reason);
    }
    // Both sizes are fixed here for the whole run: m residuals, n variables.
    const std::size_t m = r.size();
    const std::size_t n = x.size();

    std::optional<Matrix> initial_jacobian;
    if (use_cost_functions_jacobian_) {
        initial_jacobian = Matrix::with_size(m, n);
        problem.cost_function().jacobian(*initial_jacobian, x);
        ORV_REQUIRE(all_finite(initial_jacobian->data()), "initial jacobian is not all finite");
    }

    std::size_t maxfev = 0;
    // lmdif counts each jacobian as n evaluations and each trial step as one, hence n + 1 per
    // iteration: 100 iterations with 3 variables give a budget of 400.
    const bool overflow = __builtin_mul_overflow(end_criteria.max_iterations(), n + 1, &maxfev);
    ORV_REQUIRE(!overflow, "maxIterations ({}) times {} evaluations per iteration overflows the evaluation budget",
                end_criteria.max_iterations(), n + 1);

    // lmdif answers these same conditions with a bare 0, so they are tested here to give each its
    // own message.
    ORV_REQUIRE(n != 0, "no variables given");
    ORV_REQUIRE(m >= n, "less functions ({}) than available variables ({})", m, n);

    const Real ftol = end_criteria.function_epsilon();
    ORV_REQUIRE(!(ftol < 0.0), "negative f tolerance");
    ORV_REQUIRE(!(xtol_ < 0.0), "negative x tolerance");
    ORV_REQUIRE(!(gtol_ < 0.0), "negative g tolerance");
    ORV_REQUIRE(maxfev != 0, "null number of evaluations");

    // Takes over the first jacobian but holds the problem by reference, so the problem must
    // outlive the adapter.
    levenbergmarquardt_detail::ProblemAdapter adapter(std::move(initial_jacobian), problem, m, n);
    std::vector<Real> final_x(x.begin(), x.end());
    std::vector<Real> fvec(m, 0.0);
    const int info = minpack::lmdif(m, n, final_x, fvec, ftol, xtol_, gtol_, maxfev, epsfcn_,
                                    levenbergmarquardt_detail::STEP_BOUND_FACTOR, adapter);

    EndCriteriaType type = EndCriteriaType::None;
    switch (info) {
        case 0: ORV_FAIL("MINPACK: improper input parameters");
        case 1:
        case 2:
        case 3:
        case 4: type = EndCriteriaType::StationaryFunctionValue; break;
        case 5: type = EndCriteriaType::MaxIterations; break;
        case 6: type = EndCriteriaType::FunctionEpsilonTooSmall; break;
        case 7:
            ORV_FAIL("MINPACK: xtol is too small. no further improvement in the approximate solution x is possible.");
        case 8:
            ORV_FAIL("MINPACK: gtol is too small. fvec is orthogonal to the columns of the jacobian to machine "
                     "precision.");
        default: ORV_FAIL("unknown MINPACK result: {}", info);
    }

    Array result(std::move(final_x));
    // A stop on a jacobian with a meaningless column (its step fell where the
    // residuals are not finite) says nothing of a minimum: the step along that
    // variable was bound to shrink, whatever the cost does there.
    if (type != EndCriteriaType::MaxIterations && adapter.unusable_step())
        levenbergmarquardt_detail::fail_unusable_jacobian(result, *adapter.unusable_step(), adapter.unusable_reason());
    // Checked before the problem is touched, so an infeasible end point is not stored as its
    // current value.
    ORV_REQUIRE(constraint.test(result), "final point {} is not in the feasible region", debug(result));
    problem.set_current_value(result);
    // Taken from the cost function's own value(), not derived from lmdif's residual norm. If it is
    // not finite, the error leaves the new point stored without its function value.
    const Real v = problem.cost_function().value(result);
    ORV_REQUIRE(std::isfinite(v), "final cost value ({}) is not finite", v);
    problem.set_function_value(v);
    return type;
}

}  // namespace orvane
