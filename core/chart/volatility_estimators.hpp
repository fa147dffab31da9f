// Annualized volatility estimates from closes and OHLC bars: close-to-close
// local volatility, the single-bar range estimators (simple open-to-close,
// Parkinson, Garman-Klass Sigma4 and Sigma5), the overnight-aware
// Garman-Klass estimators (Sigma1, Sigma3, Sigma6) and a rolling constant
// volatility over earlier local values.
//
// Year fractions are lengths in years, positive and finite: per bar for the
// range estimators, per interval ending at the bar for those that use the
// preceding close (so index 0 of those is never read). Every price must be
// positive; the bars are otherwise already valid IntervalPrice values.
#pragma once

#include <cstddef>
#include <span>

#include "core/chart/chart_series.hpp"
#include "core/chart/interval_price.hpp"

namespace orvane::chart {

// All four series start at index 0.
struct OhlcPointEstimates {
    ChartSeries simple_sigma;
    ChartSeries parkinson_sigma;
    ChartSeries garman_klass_sigma4;
    ChartSeries garman_klass_sigma5;
};

// All three series start at index min(n, 1): bar 0 has no preceding close.
struct OhlcOvernightEstimates {
    ChartSeries garman_klass_sigma1;
    ChartSeries garman_klass_sigma3;
    ChartSeries garman_klass_sigma6;
};

// |ln(close[j]/close[j-1])| / sqrt(year_fractions[j]) from index 1.
[[nodiscard]] ChartSeries simple_local_volatility(std::span<const double> close,
                                                  std::span<const double> year_fractions);
[[nodiscard]] ChartSeries simple_local_volatility_constant_fraction(std::span<const double> close,
                                                                   double year_fraction);

[[nodiscard]] OhlcPointEstimates ohlc_point_volatility(std::span<const IntervalPrice> bars,
                                                       std::span<const double> year_fractions);
[[nodiscard]] OhlcPointEstimates ohlc_point_volatility_constant_fraction(std::span<const IntervalPrice> bars,
                                                                         double year_fraction);

// overnight_fraction: the share of the variance that falls between the
// preceding close and the open, strictly between 0 and 1.
[[nodiscard]] OhlcOvernightEstimates ohlc_overnight_volatility(std::span<const IntervalPrice> bars,
                                                               std::span<const double> year_fractions,
                                                               double overnight_fraction);
[[nodiscard]] OhlcOvernightEstimates ohlc_overnight_volatility_constant_fraction(
    std::span<const IntervalPrice> bars, double year_fraction, double overnight_fraction);

// Rolling estimate over the `window` values before each bar (the bar itself
// excluded), from input.first_valid on; first_valid is
// min(n, input.first_valid + window).
[[nodiscard]] ChartSeries constant_volatility(const ChartSeries& input, std::size_t window);

namespace detail {

// The single-bar variance terms of one bar (not annualized).
struct OhlcPointTerms {
    double simple;
    double parkinson;
    double sigma4;
    double sigma5;
};

// ln(x/y), falling back to ln x - ln y when the quotient overflows or
// underflows to zero.
[[nodiscard]] double log_ratio(double x, double y) noexcept;

// Fails with "invalid OHLC price at index {}" unless all four prices are
// positive and finite.
[[nodiscard]] OhlcPointTerms ohlc_point_terms(const IntervalPrice& bar, std::size_t index);

// One overnight-adjusted estimate: overnight return g, intraday term b,
// weight a, overnight fraction f, year fraction tau.
[[nodiscard]] double overnight_volatility(std::size_t index, double g, double b, double a, double f, double tau);

}  // namespace detail

}  // namespace orvane::chart
