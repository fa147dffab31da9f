// OneAssetOptionEngine: the record every one-asset option engine is built on:
// the option's payoff and exercise in, the value, the eleven greeks and the
// named additional results out. An engine registers its forwarder with its
// process or model when it is built (observe), reads the market at each
// calculate, never at construction, and writes its results last, so a failed
// calculation leaves them as reset left them.
#pragma once

#include "core/instruments/one_asset_option.hpp"
#include "core/pricingengines/generic_engine.hpp"

namespace orvane {

using OneAssetOptionEngine = GenericEngine<OptionArguments, OneAssetOptionResults>;

}  // namespace orvane
