/*
 * Both calls rebuild the full vector, fixed entries included, before asking the wrapped cost
 * function.
 */
#include "core/math/optimization/projected_cost_function.hpp"

namespace orvane {

Array ProjectedCostFunction::values(const Array& x) const { return cost_function_.values(projection_.include(x)); }

Real ProjectedCostFunction::value(const Array& x) const { return cost_function_.value(projection_.include(x)); }

}  // namespace orvane
