// MultiplicativePriceSeasonality: factors that multiply the price level, one
// per period of a frequency (semi-annual down to daily), counted from an
// anchor date and repeating every whole number of years: twelve monthly
// factors are the same every year, twenty-four repeat every two years.
//
// Zero-coupon rates are corrected by the ratio of the factor at the date's
// period to the factor at the curve's base date, spread over the time between
// them; year-on-year rates by the ratio of the factors a year apart.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/date.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class MultiplicativePriceSeasonality final : public Seasonality {
public:
    // Refuses, in this order: a null anchor ("null seasonality base date"), a
    // frequency other than Semiannual, EveryFourthMonth, Quarterly, Bimonthly,
    // Monthly, Biweekly, Weekly or Daily ("bad frequency specified: {}, only
    // semi-annual through daily permitted."), no factors ("no seasonality factors given"), and a factor
    // count that is not a multiple of the frequency's periods per year ("For
    // frequency {} require multiple of {} factors {} were given.").
    MultiplicativePriceSeasonality(Date seasonality_base_date, Frequency frequency,
                                   std::vector<Real> seasonality_factors);
    [[nodiscard]] static std::shared_ptr<MultiplicativePriceSeasonality> make(Date seasonality_base_date,
                                                                              Frequency frequency,
                                                                              std::vector<Real> seasonality_factors);

    [[nodiscard]] Date seasonality_base_date() const noexcept { return base_date_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    [[nodiscard]] std::span<const Real> seasonality_factors() const noexcept { return factors_; }

    // The factor of the period holding `to`: whole periods are counted from
    // the anchor (forwards or backwards) and wrapped around the factor list,
    // so a date one period before the anchor reads the last factor.
    [[nodiscard]] Real seasonality_factor(Date to) const;

    // (1 + r) (f(p) / f(base))^(1/t) - 1, with p the period start of `date` on
    // the curve's frequency, base the curve's base date and t the curve's
    // year fraction from base to p. A weekly, biweekly or daily set fails
    // ("frequency not handled: {}"): it has no inflation period.
    [[nodiscard]] Real correct_zero_rate(Date date, Real rate, const InflationTermStructure& curve) const override;
    // (1 + r) f(date) / f(date - 1 year) - 1; fails like correct_zero_rate
    // on a curve without base date or day counter.
    [[nodiscard]] Real correct_yoy_rate(Date date, Real rate, const InflationTermStructure& curve) const override;
    // One year of factors (or daily factors) always fits. Longer sets must
    // give, within 1e-5, the same factor at the end of the curve's base
    // period and at each anniversary of it that the set covers; a mismatch,
    // or an anniversary past 2199, is an error naming it.
    [[nodiscard]] bool is_consistent(const InflationTermStructure& curve) const override;

private:
    Date base_date_;
    Frequency frequency_;
    std::vector<Real> factors_;
};

}  // namespace orvane
