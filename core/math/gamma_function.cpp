/*
 * Evaluates the logarithm directly, so large arguments do not overflow as the gamma function
 * itself would.
 */
#include "core/math/gamma_function.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

Real log_gamma(Real x) {
    ORV_REQUIRE(std::isfinite(x) && x > 0.0, "log_gamma requires a finite positive argument, got {}", x);
    const Real ser = 1.000000000190015 + 76.18009172947146 / (x + 1.0) - 86.50532032941678 / (x + 2.0) +
                     24.01409824083091 / (x + 3.0) - 1.231739572450155 / (x + 4.0) +
                     0.001208650973866179 / (x + 5.0) - 5.395239384953e-6 / (x + 6.0);
    const Real t = x + 5.5;
    // Dividing by x steps down from x + 1 to x. At x = 1, ser is about 16.012 and both parts are
    // about 3.6923, giving 0.
    return std::log(2.5066282746310007 * ser / x) - (t - (x + 0.5) * std::log(t));
}

}  // namespace orvane
