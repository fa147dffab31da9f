/*
 * Claims an engine's use flag; a refused claim throws, so no destructor releases the earlier
 * holder's.
 */
#include "core/pricingengines/pricing_engine.hpp"

#include "core/error.hpp"

namespace orvane {

PricingEngine::Use::Use(const PricingEngine& engine) : flag_(&engine.in_use_) {
    ORV_REQUIRE(flag_->try_acquire_exclusive(), "pricing engine re-entered while it calculates");
}

}  // namespace orvane
