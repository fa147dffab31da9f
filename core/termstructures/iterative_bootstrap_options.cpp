/*
 * Rejects option sets the bootstrap could not run with, throwing at the first check that fails; an
 * absent optional passes its own checks.
 */
#include "core/termstructures/iterative_bootstrap_options.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

void IterativeBootstrapOptions::validate() const {
    // positive subnormals pass; zero, negatives, infinities and NaN do not
    ORV_REQUIRE(!accuracy || (std::isfinite(*accuracy) && *accuracy > 0.0),
                "bootstrap accuracy must be finite and positive");
    ORV_REQUIRE((!min_value || std::isfinite(*min_value)) && (!max_value || std::isfinite(*max_value)),
                "bootstrap bounds must be finite");
    // Two finite ends can still overflow when subtracted: in double precision, -1e308 and 1e308
    // are 2e308 apart, which is infinite and refused.
    ORV_REQUIRE(!(min_value && max_value) || (*max_value > *min_value && std::isfinite(*max_value - *min_value)),
                "bootstrap minimum must be below maximum with finite width");
    ORV_REQUIRE(max_attempts != 0 && dont_throw_steps != 0 && max_evaluations != 0,
                "bootstrap attempt, fallback step, and evaluation limits must be positive");
    // A factor of exactly 1 passes but leaves its bracket end unmoved between attempts.
    ORV_REQUIRE(min_factor >= 1.0 && std::isfinite(min_factor) && max_factor >= 1.0 && std::isfinite(max_factor),
                "bootstrap widening factors must be finite and at least one");
}

}  // namespace orvane
