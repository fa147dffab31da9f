/*
 * Raises the error that stops the finite-difference Newton iteration once its evaluation count
 * passes the limit.
 */
#include "core/math/solvers1d/finite_difference_newton_safe.hpp"

#include "core/error.hpp"

namespace orvane::finitedifferencenewtonsafe_detail {

void fail_max_evaluations(std::size_t max_evaluations) {
    ORV_FAIL("maximum number of function evaluations ({}) exceeded", max_evaluations);
}

}  // namespace orvane::finitedifferencenewtonsafe_detail
