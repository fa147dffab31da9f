#include "core/termstructures/yield/rate_helper.hpp"

namespace orvane {

template class BootstrapHelperBase<YieldTermStructure>;
template class BootstrapHelper<YieldTermStructure>;

}  // namespace orvane
