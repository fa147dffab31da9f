// DefaultProbabilityHelper: the bootstrap helper of default-probability
// curves, a market quote with the instrument that reprices it off the credit
// curve being built. The state and the default operations are the generic
// ones of bootstrap_helper.hpp, typed on DefaultProbabilityTermStructure; a
// concrete helper supplies base() and implied_quote().
#pragma once

#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"

namespace orvane {

using DefaultProbabilityHelper = BootstrapHelper<DefaultProbabilityTermStructure>;
using DefaultProbabilityHelperBase = BootstrapHelperBase<DefaultProbabilityTermStructure>;

extern template class BootstrapHelperBase<DefaultProbabilityTermStructure>;
extern template class BootstrapHelper<DefaultProbabilityTermStructure>;

}  // namespace orvane
