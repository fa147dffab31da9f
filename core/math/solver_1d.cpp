/*
 * Turns bad solver input into errors before an iteration starts, and holds the message for each
 * way the shared frame can fail. Both argument checks first pass the accuracy through one common
 * test, then check their remaining arguments for finiteness and return the raised accuracy.
 * Callers must go on with that returned value, not with the one they passed in.
 */
#include "core/math/solver_1d.hpp"

#include <algorithm>

#include "core/error.hpp"

namespace orvane {

namespace solver1d_detail {

void fail_accuracy(Real accuracy) { ORV_FAIL("accuracy ({}) must be finite and positive", accuracy); }
void fail_guess(Real guess) { ORV_FAIL("guess ({}) must be finite", guess); }
void fail_endpoints(Real x_min, Real x_max) {
    ORV_FAIL("bracket endpoints must be finite, got [{}, {}]", x_min, x_max);
}
void fail_step(Real step) { ORV_FAIL("step ({}) must be finite", step); }
void fail_range(Real x_min, Real x_max) { ORV_FAIL("invalid range: x_min ({}) >= x_max ({})", x_min, x_max); }
void fail_lower_bound(Real x_min, Real bound) {
    ORV_FAIL("x_min ({}) < enforced lower bound ({})", x_min, bound);
}
void fail_upper_bound(Real x_max, Real bound) {
    ORV_FAIL("x_max ({}) > enforced upper bound ({})", x_max, bound);
}
void fail_not_bracketed(Real x_min, Real x_max, Real f_min, Real f_max) {
    ORV_FAIL("root not bracketed: f[{}, {}] -> [{}, {}]", x_min, x_max, f_min, f_max);
}
void fail_guess_below(Real guess, Real x_min) { ORV_FAIL("guess ({}) < x_min ({})", guess, x_min); }
void fail_guess_above(Real guess, Real x_max) { ORV_FAIL("guess ({}) > x_max ({})", guess, x_max); }
void fail_unable_to_bracket(std::size_t max_evaluations, Real x_min, Real x_max, Real f_min, Real f_max) {
    ORV_FAIL("unable to bracket root in {} function evaluations (last bracket attempt: f[{}, {}] -> [{}, {}])",
             max_evaluations, x_min, x_max, f_min, f_max);
}
void fail_value(Real x, Real value) { ORV_FAIL("function value must be finite, got f({}) = {}", x, value); }
void fail_derivative(Real x, Real derivative) {
    ORV_FAIL("function derivative must be finite, got f'({}) = {}", x, derivative);
}

// NaN, infinities, zeros of either sign and negative values fail; a positive
// subnormal passes.
Real checked_accuracy(Real accuracy) {
    if (!(std::isfinite(accuracy) && accuracy > 0.0)) fail_accuracy(accuracy);
    // A finer request than EPSILON is not an error: it comes back as EPSILON, which the algorithms
    // then use in their stopping tests.
    return std::max(accuracy, EPSILON);
}

}  // namespace solver1d_detail

// Runs before bracket_given, whose x_min >= x_max test is false for a NaN endpoint and would let
// it through. The order of the endpoints, the signs and the position of the guess are left to that
// function.
Real check_bracket_args(Real accuracy, Real guess, Real x_min, Real x_max) {
    const Real effective = solver1d_detail::checked_accuracy(accuracy);
    if (!std::isfinite(guess)) solver1d_detail::fail_guess(guess);
    if (!std::isfinite(x_min) || !std::isfinite(x_max)) solver1d_detail::fail_endpoints(x_min, x_max);
    return effective;
}

// Only finiteness of the step is tested. Its sign matters later: bracket_by_stepping subtracts it
// when f(guess) is positive and adds it otherwise.
Real check_stepping_args(Real accuracy, Real guess, Real step) {
    const Real effective = solver1d_detail::checked_accuracy(accuracy);
    if (!std::isfinite(guess)) solver1d_detail::fail_guess(guess);
    if (!std::isfinite(step)) solver1d_detail::fail_step(step);
    return effective;
}

}  // namespace orvane
