/*
 * Walks the Poisson masses upward from k = 0, deriving each from the one before, until their
 * running sum reaches u.
 */
#include "core/math/distributions/poisson_distribution.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

Real InverseCumulativePoisson::try_evaluate(Real u) const {
    ORV_REQUIRE(u >= 0.0 && u < 1.0, "Poisson uniform must lie in [0, 1)");
    // Answered before the loop: if exp(-lambda) underflows to 0, the first pass would fail even
    // for u = 0.
    if (u == 0.0) return 0.0;
    Real cumulative = 0.0;
    Real term = std::exp(-lambda_);
    Real k = 0.0;
    for (;;) {
        const Real next = cumulative + term;
        // the masses no longer change the sum (also when exp(-lambda) underflows)
        ORV_REQUIRE(next != cumulative, "Poisson quantile cannot resolve p={} (too close to 1) for lambda={}", u,
                    lambda_);
        // For lambda = 2 and u = 0.5 the sums 0.135, 0.406, 0.677 give k = 2.
        term = term * lambda_ / (k + 1.0);
        if (u > next) {
            cumulative = next;
            k += 1.0;
        } else {
            return k;
        }
    }
}

}  // namespace orvane
