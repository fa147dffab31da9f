// Performance ratios of a return series: the annualized Sharpe and Sortino
// ratios and the (not annualized) downside deviation below a target. Returns
// and targets are per period; only periods_per_year annualizes.
#pragma once

#include <span>

#include "core/types.hpp"

namespace orvane {

// Arithmetic mean excess return over the sample standard deviation (divisor
// n - 1), times sqrt(periods_per_year).
Real sharpe_ratio(std::span<const Real> returns, Real risk_free_return, Real periods_per_year);
// Arithmetic mean excess return over the minimum acceptable return, divided
// by the root mean square shortfall below it over all n returns, times
// sqrt(periods_per_year).
Real sortino_ratio(std::span<const Real> returns, Real minimum_acceptable_return, Real periods_per_year);
// Root mean square of max(target - r, 0) over all returns; 0 without shortfall.
Real target_downside_deviation(std::span<const Real> returns, Real target);

}  // namespace orvane
