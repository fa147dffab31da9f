// Seasonality: a correction that an inflation curve folds into the rates it
// returns for a date (never into time-based queries). A curve carries at most
// one, shared and immutable; the curve passes itself so that the correction
// can read its base date, frequency and day counter.
#pragma once

#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class InflationTermStructure;

class Seasonality {
public:
    virtual ~Seasonality() = default;

    // The zero-coupon rate `rate` of `curve` at `date` (the date the caller
    // asked about, not its period start), corrected.
    [[nodiscard]] virtual Real correct_zero_rate(Date date, Real rate, const InflationTermStructure& curve) const = 0;
    // The same for a year-on-year rate.
    [[nodiscard]] virtual Real correct_yoy_rate(Date date, Real rate, const InflationTermStructure& curve) const = 0;
    // Whether the correction fits `curve`; by default every curve fits.
    [[nodiscard]] virtual bool is_consistent(const InflationTermStructure& curve) const;

protected:
    Seasonality() = default;
    Seasonality(const Seasonality&) = default;
    Seasonality& operator=(const Seasonality&) = default;
};

}  // namespace orvane
