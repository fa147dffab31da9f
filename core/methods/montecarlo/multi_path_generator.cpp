/*
 * Keeps the error formatting of the generator's constructor checks out of the header template, and
 * compiles its pseudo-random instance.
 */
#include "core/methods/montecarlo/multi_path_generator.hpp"

#include "core/error.hpp"

namespace orvane {

namespace multi_path_generator_detail {

void fail_brownian_bridge() {
    ORV_FAIL("Brownian-bridge multi-path generation is not provided: only the direct-copy variant is available");
}

void fail_no_times() { ORV_FAIL("no times given"); }

void fail_dimension(std::size_t dimension, std::size_t factors, std::size_t steps) {
    ORV_FAIL("dimension ({}) is not equal to ({} * {}) the number of factors times the number of time steps",
             dimension, factors, steps);
}

}  // namespace multi_path_generator_detail

// Matches the header's extern declaration, which stops including files from instantiating it
// themselves.
template class MultiPathGenerator<PseudoRandom::rsg_type>;

}  // namespace orvane
