/*
 * Builds a GARCH(1,1) model from checked inputs, rolls its variance over a return series and
 * prices parameter points for an optimizer. The filter feeds each variance back through the
 * one-step forecast, so both share one recursion and its overflow checks. The cost goes another
 * way: it maps unconstrained x to a parameter triple, then makes one likelihood pass over the
 * squares.
 */
#include "core/chart/garch11.hpp"

#include <cmath>
#include <cstddef>

#include "core/chart/garch11_passes.hpp"
#include "core/error.hpp"
#include "core/interrupt.hpp"

namespace orvane::chart {

namespace garch_detail {

// Logistic maps keep the persistence between floor and cap and alpha within it, so beta = p -
// alpha is never negative. With x = (0, 0, 0) and floor 0, omega is the mean and alpha and beta
// are each about 0.25.
Parameters map_parameters(const Array& x, double mean, double persistence_floor) noexcept {
    const double omega = mean * std::exp(x[0]);
    const double p = persistence_floor + (PERSISTENCE_CAP - persistence_floor) / (std::exp(-x[1]) + 1.0);
    const double alpha = p / (std::exp(-x[2]) + 1.0);
    return {omega, alpha, p - alpha};
}

}  // namespace garch_detail

Garch11 Garch11::make(double alpha, double beta, double long_run_variance) {
    using garch_detail::finite_nonnegative;
    ORV_REQUIRE(finite_nonnegative(alpha), "GARCH alpha must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(beta), "GARCH beta must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(long_run_variance), "GARCH long-run variance must be finite and nonnegative");
    ORV_REQUIRE(alpha + beta < 1.0, "GARCH alpha plus beta must be below one");
    // Grouped as in garch_fitted_result, which divides by the same expression, so a fitted omega
    // survives the round trip up to rounding.
    const double omega = ((1.0 - alpha) - beta) * long_run_variance;
    ORV_REQUIRE(std::isfinite(omega), "nonfinite GARCH intercept");
    return Garch11(alpha, beta, omega);
}

double Garch11::forecast(double last_return, double current_variance) const {
    ORV_REQUIRE(std::isfinite(last_return), "nonfinite GARCH return");
    ORV_REQUIRE(garch_detail::finite_nonnegative(current_variance),
                "GARCH current variance must be finite and nonnegative");
    const double r2 = last_return * last_return;
    // A finite return beyond about 1.3e154 already overflows here; with alpha = 0 the product
    // below would be NaN.
    ORV_REQUIRE(std::isfinite(r2), "GARCH return square overflow");
    const double h = (omega_ + r2 * alpha_) + current_variance * beta_;
    ORV_REQUIRE(std::isfinite(h), "GARCH variance update overflow");
    return h;
}

Garch11Result Garch11::filter(std::span<const double> returns) const {
    const std::size_t n = returns.size();
    ORV_REQUIRE(n > 0, "GARCH returns must not be empty");
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(std::isfinite(returns[i]), "nonfinite GARCH return at index {}", i);
        ORV_REQUIRE(std::isfinite(returns[i] * returns[i]), "GARCH return square overflow at index {}", i);
    }
    Garch11Result out{ChartSeries::zeroed(n, 1), 0.0};
    // With omega 0.2, alpha 0.1, beta 0.8 and a first return of 2, h goes from 4 to 0.2 + 0.4 +
    // 3.2 = 3.8.
    double h = returns[0] * returns[0];
    for (std::size_t t = 1; t < n; ++t) {
        h = forecast(returns[t - 1], h);
        out.conditional_volatility.values[t] = std::sqrt(h);
    }
    // For a single return the loop is skipped, and that return supplies both arguments.
    out.next_variance = forecast(returns[n - 1], h);
    return out;
}

Array GarchFitCost::values(const Array& x) const { return Array{value(x)}; }

Real GarchFitCost::value(const Array& x) const {
    poll_interrupt();
    return garch_detail::negative_log_likelihood(squares_, garch_detail::map_parameters(x, mean_, persistence_floor_),
                                                 mean_);
}
}  // namespace orvane::chart
