/*
 * Builds a bar only after its four prices pass two checks, finiteness first.
 */
#include "core/chart/interval_price.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane::chart {

IntervalPrice IntervalPrice::make(double open, double high, double low, double close) {
    // Tested first because the ordering below would let an infinite high or low through.
    ORV_REQUIRE(std::isfinite(open) && std::isfinite(high) && std::isfinite(low) && std::isfinite(close),
                "OHLC prices must be finite");
    ORV_REQUIRE(high >= close && open <= high && open >= low && low <= close,
                "OHLC open and close must lie within low and high");
    return IntervalPrice(open, high, low, close);
}

}  // namespace orvane::chart
