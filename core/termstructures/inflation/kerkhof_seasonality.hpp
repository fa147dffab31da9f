// KerkhofSeasonality: twelve monthly price factors, factor k belonging to
// month k, accumulated from an anchor month (the month of the seasonality
// base date; years play no part). Defined for zero-coupon rates only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class KerkhofSeasonality final : public Seasonality {
public:
    // Fails with "null seasonality base date" on a null anchor, and with "12
    // monthly seasonal factors needed for Kerkhof Seasonality: got {}" unless
    // exactly twelve factors are given.
    KerkhofSeasonality(Date seasonality_base_date, std::vector<Real> seasonality_factors);
    [[nodiscard]] static std::shared_ptr<KerkhofSeasonality> make(Date seasonality_base_date,
                                                                  std::vector<Real> seasonality_factors);

    [[nodiscard]] Date seasonality_base_date() const noexcept { return base_date_; }
    [[nodiscard]] std::span<const Real> seasonality_factors() const noexcept { return factors_; }

    // From anchor month mb to the month mt of `to`: 1 when equal, the product
    // of the factors of months mb+1..mt when mt is later in the year, one over
    // the product of the factors of months mt+1..mb when earlier.
    [[nodiscard]] Real seasonality_factor(Date to) const;

    // (1 + r) K^(1/t) - 1, with K the factor at the date's period start (on
    // the curve's frequency) and t the curve's year fraction from the first
    // day of the base date's month to that period start. In the base period
    // t is 0 and the rate is returned unchanged.
    [[nodiscard]] Real correct_zero_rate(Date date, Real rate, const InflationTermStructure& curve) const override;
    // Always fails with "Seasonal Kerkhof model is not defined on YoY rates".
    [[nodiscard]] Real correct_yoy_rate(Date date, Real rate, const InflationTermStructure& curve) const override;

private:
    Date base_date_;
    std::vector<Real> factors_;
};

}  // namespace orvane
