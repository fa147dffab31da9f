/*
 * Accepts any curve without reading it; a correction with requirements must override this.
 */
#include "core/termstructures/inflation/seasonality.hpp"

namespace orvane {

bool Seasonality::is_consistent(const InflationTermStructure&) const { return true; }

}  // namespace orvane
