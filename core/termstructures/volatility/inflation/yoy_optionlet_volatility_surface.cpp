/*
 * Makes the base volatility query fail unless a derived surface overrides it.
 */
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"

#include "core/error.hpp"

namespace orvane {

Real YoYOptionletVolatilitySurface::base_level() const { ORV_FAIL("base volatility, for base_date(), not set"); }

}  // namespace orvane
