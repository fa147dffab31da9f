/*
 * Raises the error that stops NewtonSafe once its evaluation count passes the limit.
 */
#include "core/math/solvers1d/newton_safe.hpp"

#include "core/error.hpp"

namespace orvane::newtonsafe_detail {

void fail_max_evaluations(std::size_t max_evaluations) {
    ORV_FAIL("maximum number of function evaluations ({}) exceeded", max_evaluations);
}

}  // namespace orvane::newtonsafe_detail
