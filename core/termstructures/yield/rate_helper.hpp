// RateHelper: the bootstrap helper of yield curves, a market quote with the
// instrument that reprices it off the curve being built. The state and the
// default operations are the generic ones of bootstrap_helper.hpp, typed on
// YieldTermStructure; a concrete helper supplies base() and implied_quote(),
// builds its base (fixed dates, or relative dates with RelativeDateRateHelper)
// and computes its dates at construction.
#pragma once

#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

using RateHelper = BootstrapHelper<YieldTermStructure>;
using RateHelperBase = BootstrapHelperBase<YieldTermStructure>;

extern template class BootstrapHelperBase<YieldTermStructure>;
extern template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
