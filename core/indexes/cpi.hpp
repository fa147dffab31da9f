// Reading an inflation observation with an observation lag: the figure of the
// period lagged from the observation date, either flat or blended towards the
// next period's figure by how far the date has run through its own period.
#pragma once

#include <cstdint>
#include <optional>

#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class YoYInflationIndex;
class ZeroInflationIndex;

enum class CpiInterpolationType : std::uint8_t {
    // The figure of the lagged period.
    Flat = 0,
    // Blended towards the following period's figure.
    Linear = 1,
};

struct Cpi {
    Cpi() = delete;

    // A linearly interpolated read: the figures of two consecutive periods
    // (given by their first days) blended by `elapsed` of `length` days.
    struct Blend {
        Date first;
        Date second;
        Real elapsed;
        Real length;
    };

    // first + (second - first) · elapsed / length, in this order: every
    // linear read goes through it, so equal figures give equal bits.
    [[nodiscard]] static Real blend(Real first, Real second, Real elapsed, Real length) {
        return first + (second - first) * elapsed / length;
    }

    // With (lf, ll) the period of date - lag and (of, ol) the period of date:
    // f0 = I(lf); Flat gives f0; Linear gives f0 on of, otherwise f0 + (f1 -
    // f0) (date - of) / (ol + 1 - of) in days, f1 = I(ll + 1 day). The
    // index's errors pass through; date steps that leave 1901-2199 fail with
    // the date range message.
    [[nodiscard]] static Real lagged_fixing(const ZeroInflationIndex& index, Date date, const Period& observation_lag,
                                            CpiInterpolationType interpolation);
    // Flat: the index's rate of the period of date - lag. Linear on a ratio
    // index that reads history at `date`: the rate of two interpolated price
    // levels a year apart, lagged_fixing(U, date) / lagged_fixing(U, date - 1
    // year) - 1. Linear otherwise: the rates blended as lagged_fixing blends
    // levels.
    [[nodiscard]] static Real lagged_yoy_rate(const YoYInflationIndex& index, Date date, const Period& observation_lag,
                                              CpiInterpolationType interpolation);
    // Whether lagged_yoy_rate at these arguments reads published figures
    // only (every period it reads is history, none forecast): the rate is
    // then known. Fails like the index's forecast rule (no evaluation date).
    [[nodiscard]] static bool lagged_yoy_rate_published(const YoYInflationIndex& index, Date date,
                                                        const Period& observation_lag,
                                                        CpiInterpolationType interpolation);
    // The two year-on-year figures lagged_yoy_rate blends, where it blends
    // any: Linear, off the first day of the date's period, and not the ratio
    // form's read of price levels. Fails like lagged_yoy_rate_published.
    [[nodiscard]] static std::optional<Blend> lagged_yoy_blend(const YoYInflationIndex& index, Date date,
                                                               const Period& observation_lag,
                                                               CpiInterpolationType interpolation);
};

}  // namespace orvane
