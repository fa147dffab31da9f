// isda_node_grid: the integration nodes of the ISDA CDS engine, the union of
// the pillar dates of its discount and credit curves. The ISDA model takes
// forward rates and hazard rates flat between pillars, so only the curve
// kinds whose pillars carry that shape are accepted: flat curves, log-linear
// discount and backward-flat forward curves (explicit or bootstrapped),
// backward-flat hazard-rate curves (explicit or bootstrapped).
#pragma once

#include <vector>

#include "core/patterns/handle.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"

namespace orvane {

// The pillar dates of both curves, ascending and distinct; [maturity] when
// neither curve has any. Both curves are first queried at time 0, so that
// bootstrapped curves calculate (and report a failed bootstrap) before their
// pillars are read; a curve being bootstrapped answers with the pillars of
// the run in progress. Fails with the handles' and curves' errors, "Yield
// curve must be flat forward interpolated" and "Credit curve must be flat
// forward interpolated".
[[nodiscard]] std::vector<Date> isda_node_grid(const Handle<YieldTermStructure>& discount,
                                               const Handle<DefaultProbabilityTermStructure>& credit, Date maturity);

}  // namespace orvane
