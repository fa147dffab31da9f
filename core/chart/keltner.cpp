/*
 * Places bands around an exponential average of closes, a multiple of the average true range away
 * on either side. The two averages are computed first and cut to the later of their starts. One
 * loop then turns the range into the upper band in place and fills a separate lower one.
 */
#include "core/chart/keltner.hpp"

#include <algorithm>
#include <cmath>

#include "core/chart/trend_volume.hpp"
#include "core/chart/true_range_atr.hpp"
#include "core/error.hpp"

namespace orvane::chart {

KeltnerChannels keltner_channels(std::span<const double> high, std::span<const double> low,
                                 std::span<const double> close, std::size_t center_period, std::size_t atr_period,
                                 double multiplier) {
    check_period(center_period);
    check_period(atr_period);
    ORV_REQUIRE(std::isfinite(multiplier) && multiplier >= 0.0, "Keltner multiplier must be finite and nonnegative");
    ChartSeries range = atr(high, low, close, atr_period);
    ChartSeries center = ema(close, center_period);
    const std::size_t n = close.size();
    const std::size_t warm = std::max(center.first_valid, range.first_valid);
    // The average that starts earlier already has values before the common start. If the center
    // starts at 19 and the range at 9, entries 9 to 18 of the range are cleared here.
    std::fill(center.values.begin(), center.values.begin() + static_cast<std::ptrdiff_t>(warm), 0.0);
    std::fill(range.values.begin(), range.values.begin() + static_cast<std::ptrdiff_t>(warm), 0.0);
    ChartSeries lower{output_buffer<double>(n), warm};
    for (std::size_t i = warm; i < n; ++i) {
        const double offset = multiplier * range.values[i];
        ORV_REQUIRE(std::isfinite(offset), "nonfinite Keltner offset at index {}", i);
        const double up = offset + center.values[i];
        const double down = center.values[i] - offset;
        ORV_REQUIRE(std::isfinite(up) && std::isfinite(down), "nonfinite Keltner band at index {}", i);
        range.values[i] = up;  // the upper band takes the ATR's place
        lower.values[i] = down;
    }
    center.first_valid = warm;
    range.first_valid = warm;
    return KeltnerChannels{std::move(center), std::move(range), std::move(lower)};
}

}  // namespace orvane::chart
