/*
 * Chooses the log-spot interval for a Black-Scholes grid and hands it to a one-dimensional mesher.
 * The forward is walked through a time-ordered list of regular steps and dividends while its
 * lowest and highest values are recorded. The logs of those extremes, widened by a
 * volatility-based margin, become the bounds unless the caller supplies them. A concentration
 * level inside the bounds selects the sinh grid, otherwise the grid is uniform.
 */
#include "core/methods/finitedifferences/meshers/fdm_black_scholes_mesher.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/methods/finitedifferences/meshers/concentrating_1d_mesher.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"

namespace orvane {

namespace black_scholes_mesher_detail {

struct Step {
    Real time;
    Real amount;
};

// The dividends inside [0, maturity] and max(2, 24 * maturity) regular steps
// to maturity, ordered by time then amount.
std::vector<Step> intermediate_steps(const GeneralizedBlackScholesProcess& process, Real maturity,
                                     std::span<const std::shared_ptr<CashFlow>> dividends) {
    std::vector<Step> steps;
    for (const auto& dividend : dividends) {
        const Real t = process.time(dividend->date());
        if (t >= 0.0 && t <= maturity) steps.push_back({t, dividend->amount()});
    }
    // The cast drops the fraction: maturity 0.5 gives 12 steps, while 0.05 gives 1.2, cut to 1 and
    // raised to 2.
    const auto n = std::max<std::size_t>(2, saturating_cast<std::size_t>(24.0 * maturity));
    for (std::size_t k = 1; k <= n; ++k)
        steps.push_back({static_cast<Real>(k) * (maturity / static_cast<Real>(n)), 0.0});
    // The forward walk needs ascending times. At equal times a regular step, with amount 0,
    // precedes a positive dividend, and the second entry then grows the forward by a factor of
    // one.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        const int by_time = total_cmp(a.time, b.time);
        return by_time != 0 ? by_time < 0 : total_cmp(a.amount, b.amount) < 0;
    });
    return steps;
}

}  // namespace black_scholes_mesher_detail

Fdm1dMesher fdm_black_scholes_mesher(std::size_t size, const GeneralizedBlackScholesProcess& process,
                                     Real maturity, Real strike, std::optional<Real> x_min,
                                     std::optional<Real> x_max, Real eps, Real scale_factor,
                                     std::optional<std::pair<Real, Real>> c_point,
                                     std::span<const std::shared_ptr<CashFlow>> dividends, Real spot_adjustment) {
    const Real spot = process.x0();
    ORV_REQUIRE(spot > 0.0, "negative or null underlying given");

    const auto steps = black_scholes_mesher_detail::intermediate_steps(process, maturity, dividends);
    const auto r_ts = process.risk_free_rate().current_link();
    const auto q_ts = process.dividend_yield().current_link();

    // the lowest and highest forward on the way to maturity, before and
    // after each dividend drop
    Real fwd = spot + spot_adjustment;
    Real mi = fwd;
    Real ma = fwd;
    Real last = 0.0;
    for (const auto& [t, amount] : steps) {
        // Grows the forward from last to t by the ratio of dividend to risk-free discounting. With
        // flat continuous rates of 5% and 2% the factor is exp(0.03 * (t - last)).
        fwd = fwd / r_ts->discount(t) * r_ts->discount(last) * q_ts->discount(t) / q_ts->discount(last);
        mi = std::fmin(mi, fwd);
        ma = std::fmax(ma, fwd);
        // The range is updated on both sides of this drop, so the grid covers the level just
        // before the dividend as well as the one after it.
        fwd = fwd - amount;
        mi = std::fmin(mi, fwd);
        ma = std::fmax(ma, fwd);
        last = t;
    }

    const Real k_eps = InverseCumulativeNormal::standard_value(1.0 - eps);
    const Real sigma = process.black_volatility().current_link()->black_vol(maturity, strike, false);
    // Half-width added beyond each extreme, in log units. With maturity 1, sigma 0.2, eps 0.0001
    // and scale 1.5, k_eps is about 3.72 and d about 1.12.
    const Real d = std::sqrt(maturity) * sigma * k_eps * scale_factor;

    // Caller bounds are used as they are, so they must already be log-spot values, unlike c_point,
    // whose level is a spot and is converted below.
    const Real lower = x_min.value_or(std::log(mi) - d);
    const Real upper = x_max.value_or(std::log(ma) + d);

    if (c_point) {
        const Real log_c = std::log(c_point->first);
        // A level outside the bounds falls through to the uniform grid instead of failing the
        // range check of the concentrating mesher.
        if (lower <= log_c && log_c <= upper)
            return concentrating_1d_mesher(size, std::pair{log_c, c_point->second}, false, lower, upper);
    }
    return uniform_1d_mesher(size, lower, upper);
}

}  // namespace orvane
