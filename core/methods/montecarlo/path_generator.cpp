/*
 * Keeps the failure messages of the path generator template out of line and compiles its two
 * explicit instances, which the header declares extern so that including files need not
 * instantiate them again.
 */
#include "core/methods/montecarlo/path_generator.hpp"

#include "core/error.hpp"

namespace orvane {

namespace path_generator_detail {

void fail_brownian_bridge() {
    ORV_FAIL("Brownian-bridge path generation is not provided: only the direct-copy variant is available");
}

void fail_dimension(std::size_t dimension, std::size_t steps) {
    ORV_FAIL("sequence generator dimensionality ({}) != timeSteps ({})", dimension, steps);
}

void fail_no_path_drawn() { ORV_FAIL("no path drawn yet: the antithetic partner negates the last sequence"); }

}  // namespace path_generator_detail

template class PathGenerator<PseudoRandom::rsg_type>;
template class PathGenerator<GenericLowDiscrepancy<>::rsg_type>;

}  // namespace orvane
