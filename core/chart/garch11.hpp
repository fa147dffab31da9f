// GARCH(1,1): the conditional variance after return r_t is
// h_{t+1} = omega + alpha r_t^2 + beta h_t. Filter, one-step forecast and a
// Gaussian quasi-maximum-likelihood fit. Returns are in the caller's units
// (no scaling, no annualization); variances in squared return units.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/chart/chart_series.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/cost_function.hpp"

namespace orvane::chart {

struct Garch11Result {
    // Index 0 holds 0.0 (first_valid 1); index t the conditional standard
    // deviation after return t - 1, the first squared return being the
    // initial variance.
    ChartSeries conditional_volatility;
    // The variance forecast after the final return.
    double next_variance;
};

struct Garch11FitResult {
    double alpha;
    double beta;
    double omega;
    // Gaussian log-likelihood per return without the constant term.
    double log_likelihood;
    double next_variance;
};

// alpha, beta >= 0, alpha + beta < 1, omega = ((1 - alpha) - beta) x the
// long-run variance; all finite.
class Garch11 {
public:
    // Fails with "GARCH alpha must be finite and nonnegative", the same for
    // beta and the long-run variance, then "GARCH alpha plus beta must be
    // below one" and "nonfinite GARCH intercept".
    [[nodiscard]] static Garch11 make(double alpha, double beta, double long_run_variance);

    [[nodiscard]] double alpha() const noexcept { return alpha_; }
    [[nodiscard]] double beta() const noexcept { return beta_; }
    [[nodiscard]] double omega() const noexcept { return omega_; }

    // (omega + r^2 alpha) + h beta.
    [[nodiscard]] double forecast(double last_return, double current_variance) const;
    [[nodiscard]] Garch11Result filter(std::span<const double> returns) const;

    // Fits 4 to MAX_FIT_RETURNS returns by one bounded search over the closed
    // range omega >= 1e-30 s2 (s2 the mean square), alpha, beta >= 0, alpha +
    // beta up to the cap (both faces and the cap included): omega profiled on
    // a grid of persistences and alpha shares, projected Newton runs sharing
    // one budget of passes, and the best point held to its first-order
    // conditions, going on below 1e-30 s2 down to 1e-290 s2 where it ends on
    // that lowest omega. docs/garch-fit.md gives the search step by step.
    // A point below 1e-12 s2 is returned where the likelihood falls again
    // further down (a maximum there). Where it still rises as omega -> 0, or
    // settles, the best point with omega >= 1e-12 s2 stands for the supremum
    // if its likelihood lies within 5e-8 per return of the highest found and
    // rises by less than that a thousandfold lower; else, and where the series
    // ends in zeros that make it rise without bound along beta = 0 past every
    // point found, the fit fails with "GARCH likelihood has no maximum: ...".
    // The point returned passes the projected-gradient test, omega's own
    // lowest a bound only for a point on it; where the passes ran out before
    // it does, the fit fails with "GARCH fit did not reach a stationary point
    // within its bound of ... passes over the returns".
    // At most detail::GARCH_MAX_PASSES passes over the returns, whatever the
    // series, besides the autocovariances of the starts. Squares whose spread
    // is within 1e-9 of their mean count as constant. Returns whose mean
    // square lies outside [2^-256, 2^256] (their squares may overflow) are
    // fitted rescaled by a power of two; "GARCH fitted intercept or forecast
    // underflows (overflows) in the returns' units" where the result's
    // intercept or forecast leaves the normal doubles there.
    [[nodiscard]] static Garch11FitResult fit(std::span<const double> returns);

    static constexpr std::size_t MAX_FIT_RETURNS = 100000;

private:
    Garch11(double alpha, double beta, double omega) noexcept : alpha_(alpha), beta_(beta), omega_(omega) {}

    double alpha_;
    double beta_;
    double omega_;
};

// The mean Gaussian negative log-likelihood per return (without ln(2 pi)/2)
// of the squared returns, over three unconstrained parameters:
//   omega = s2 exp(x0),
//   P = v + (0.99999999 - v) / (exp(-x1) + 1),
//   alpha = P / (exp(-x2) + 1), beta = P - alpha,
// with s2 the mean square and v the persistence floor. The recursion starts
// at h_0 = s2 (a backcast); a point that takes omega, a variance or the sum
// out of the positive finite range costs +infinity. The squares are referenced, not
// copied: they must outlive the cost.
class GarchFitCost final : public CostFunction {
public:
    GarchFitCost(std::span<const double> squares, double mean, double persistence_floor) noexcept
        : squares_(squares), mean_(mean), persistence_floor_(persistence_floor) {}

    // One element: value(x).
    [[nodiscard]] Array values(const Array& x) const override;
    [[nodiscard]] Real value(const Array& x) const override;

private:
    std::span<const double> squares_;
    double mean_;
    double persistence_floor_;
};

namespace detail {

// A starting triple of the fit.
struct GarchStart {
    double alpha;
    double beta;
    double omega;
};

// The moment-based starts: the persistence floor and the triples for the
// mid-range persistence and for the mean autocorrelation decay.
struct GarchStarts {
    double persistence_floor;
    GarchStart first;
    GarchStart second;
};

// The validated squares of the returns and their mean. Where the mean
// square lies far from 1 (below 2^-256 or above 2^256) they are the squares
// of the returns times 2^exponent, the largest in [1, 2); otherwise exponent
// is 0.
struct GarchSample {
    std::vector<double> squares;
    double mean;
    int exponent;
};

struct GarchParameters {
    double omega;
    double alpha;
    double beta;
};

[[nodiscard]] GarchSample garch_fit_sample(std::span<const double> returns);
[[nodiscard]] GarchStarts garch_starts(std::span<const double> squares, double mean);
// The unconstrained parameters of a start; fails with "nonfinite GARCH
// starting transform".
[[nodiscard]] Array garch_start_parameters(const GarchStart& start, double mean, double persistence_floor);
// The result at given parameters: their likelihood and forecast, checked.
[[nodiscard]] Garch11FitResult garch_fitted_result(std::span<const double> squares, double mean,
                                                   const GarchParameters& p);

// The passes over the returns a fit may take: the grid (82 points, at most 7
// each), the decaying variance (8), the Newton runs (200), three runs from
// between the grid's rows where the best lies on an edge (60), the final step
// (300, most of them for the search below 1e-30 s2 that series whose scale
// grows need: its scan along ln omega alone takes up to 120), the
// omega-floor check, the first-order test of the point returned and the
// result's own two.
inline constexpr std::size_t GARCH_MAX_PASSES = 1386;
// Garch11::fit, telling the passes over the returns it took in `passes` where
// given, also when it refuses a likelihood rising as omega vanishes.
[[nodiscard]] Garch11FitResult garch_fit(std::span<const double> returns, std::size_t* passes);

}  // namespace detail

}  // namespace orvane::chart
