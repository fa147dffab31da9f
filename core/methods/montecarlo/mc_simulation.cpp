/*
 * Gathers the non-template side of the Monte Carlo simulation templates: functions that raise
 * their errors with fixed messages, and explicit instantiations for the common generator and
 * pricer pairings.
 */
#include "core/methods/montecarlo/mc_simulation.hpp"

#include "core/error.hpp"

namespace orvane {

namespace mc_simulation_detail {

void fail_max_samples(std::size_t max_samples, Real error, Real tolerance) {
    ORV_FAIL("max number of samples ({}) reached, while error ({}) is still above tolerance ({})", max_samples, error,
             tolerance);
}

void fail_not_initialized() { ORV_FAIL("Monte Carlo model not initialized"); }

void fail_no_stopping_rule() { ORV_FAIL("neither tolerance nor number of samples set"); }

void fail_control_variate() { ORV_FAIL("control variate not supported"); }

}  // namespace mc_simulation_detail

// Low-discrepancy sequences are instantiated for single paths only, and pseudo-random ones for
// single and multi paths. The Longstaff-Schwartz pairing is instantiated beside its own pricer;
// repeating it here would define it twice.
template class MonteCarloModel<PathGenerator<PseudoRandom::rsg_type>, PathPricer<Path>, GeneralStatistics>;
template class MonteCarloModel<PathGenerator<GenericLowDiscrepancy<>::rsg_type>, PathPricer<Path>, GeneralStatistics>;
template class MonteCarloModel<MultiPathGenerator<PseudoRandom::rsg_type>, PathPricer<MultiPath>, GeneralStatistics>;
template class McSimulation<PathGenerator<PseudoRandom::rsg_type>, PathPricer<Path>, GeneralStatistics>;
template class McSimulation<PathGenerator<GenericLowDiscrepancy<>::rsg_type>, PathPricer<Path>, GeneralStatistics>;
template class McSimulation<MultiPathGenerator<PseudoRandom::rsg_type>, PathPricer<MultiPath>, GeneralStatistics>;

}  // namespace orvane
