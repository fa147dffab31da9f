/*
 * Emits the shared instantiations behind the header's extern declarations of the credit helper.
 */
#include "core/termstructures/credit/default_probability_helper.hpp"

namespace orvane {

template class BootstrapHelperBase<DefaultProbabilityTermStructure>;
template class BootstrapHelper<DefaultProbabilityTermStructure>;

}  // namespace orvane
