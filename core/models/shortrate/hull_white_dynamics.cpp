/*
 * Builds the dynamics from a shift and a non-null process.
 */
#include "core/models/shortrate/hull_white_dynamics.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

HullWhiteDynamics::HullWhiteDynamics(Parameter fitting, std::shared_ptr<StochasticProcess1D> process)
    : fitting_(std::move(fitting)), process_(std::move(process)) {
    // Tests the member, since the moved-from argument is null here.
    ORV_ASSERT(process_ != nullptr, "the Hull-White dynamics need a process");
}

}  // namespace orvane
