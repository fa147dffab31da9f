/*
 * Raises the fixed-text errors of the Monte Carlo engine template from ordinary functions, and
 * checks spot and strike values for the engines and pricers that need them.
 */
#include "core/pricingengines/vanilla/mc_vanilla_engine.hpp"

#include <cmath>

namespace orvane::mc_vanilla_engine_detail {

void fail_no_time_steps() { ORV_FAIL("no time steps provided"); }
void fail_both_time_steps() { ORV_FAIL("both time steps and time steps per year were provided"); }
void fail_zero_time_steps() { ORV_FAIL("timeSteps must be positive, 0 not allowed"); }
void fail_zero_time_steps_per_year() { ORV_FAIL("timeStepsPerYear must be positive, 0 not allowed"); }
void fail_unreachable_tolerance() { ORV_FAIL("absolute tolerance must be positive and finite"); }
void fail_no_exercise() { ORV_FAIL("no exercise given"); }
void fail_time_steps_not_specified() { ORV_FAIL("time steps not specified"); }
void fail_non_finite_exercise_time() { ORV_FAIL("non-finite exercise time"); }
void fail_no_positive_exercise_time() { ORV_FAIL("no positive exercise time"); }

void check_underlying(Real spot) {
    // NaN fails every ordered comparison and so stops here, which leaves only positive infinity
    // for the next check.
    ORV_REQUIRE(spot > 0.0, "negative or null underlying given");
    ORV_REQUIRE(std::isfinite(spot), "non-finite underlying given");
}

void check_strike(Real strike) {
    // Zero passes, including negative zero, which compares equal to it; NaN is refused here and
    // infinity below.
    ORV_REQUIRE(strike >= 0.0, "strike less than zero not allowed");
    ORV_REQUIRE(std::isfinite(strike), "non-finite strike given");
}

}  // namespace orvane::mc_vanilla_engine_detail
