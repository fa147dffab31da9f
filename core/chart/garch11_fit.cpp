// The GARCH(1,1) fit: the returns' squares validated (and rescaled far from
// 1), the moment-based starts, the search over the box and its refusals, and
// the result checked and scaled back to the returns' units.
#include "core/chart/garch11.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/chart/garch11_passes.hpp"
#include "core/chart/garch11_search.hpp"
#include "core/error.hpp"
#include "core/math/array.hpp"

namespace orvane::chart {

namespace garch_detail {

constexpr double SECOND_START_CAP = 0.99999998;
// Squared returns whose mean lies in this range are fitted as they are;
// outside it the fit runs on rescaled returns (see garch_fit_sample).
constexpr double SAFE_MEAN_SQUARE_LOW = 0x1p-256;
constexpr double SAFE_MEAN_SQUARE_HIGH = 0x1p256;
// The squares count as constant when their standard deviation is below this
// fraction of their mean: rounding leaves at most about n 2^-53 (1e-11 at
// 100,000 returns).
constexpr double CONSTANT_SPREAD = 1e-9;

std::size_t floor_sqrt(std::size_t n) noexcept {
    auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

double logit(double q) noexcept { return std::log(q / (1.0 - q)); }

// The autocovariances of the centered squares (followed by LAGS - 1 zeros),
// each summed in order over t, eight lags at a time so that one read of the
// series feeds eight independent sums; the zeros add nothing.
constexpr std::size_t LAGS = 8;
void autocovariances(std::span<const double> padded, std::span<double> acov) {
    const std::size_t n = padded.size() - (LAGS - 1);
    for (std::size_t k = 0; k < acov.size(); k += LAGS) {
        double sum[LAGS] = {};
        for (std::size_t t = 0; t + k < n; ++t)
            for (std::size_t j = 0; j < LAGS; ++j) sum[j] += padded[t + k + j] * padded[t];
        for (std::size_t j = 0; j < LAGS && k + j < acov.size(); ++j)
            acov[k + j] = sum[j] / static_cast<double>(n - (k + j));
    }
}

}  // namespace garch_detail

namespace detail {

GarchSample garch_fit_sample(std::span<const double> returns) {
    const std::size_t n = returns.size();
    ORV_REQUIRE(n >= 4, "Data series is too short to fit GARCH model");
    ORV_REQUIRE(n <= Garch11::MAX_FIT_RETURNS, "GARCH fit supports at most {} returns", Garch11::MAX_FIT_RETURNS);
    GarchSample sample{std::vector<double>(n), 0.0, 0};
    double sum = 0.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(std::isfinite(returns[i]), "nonfinite GARCH return at index {}", i);
        sample.squares[i] = returns[i] * returns[i];
        sum += sample.squares[i];
        largest = std::max(largest, std::fabs(returns[i]));
    }
    sample.mean = sum / static_cast<double>(n);
    ORV_REQUIRE(largest > 0.0, "Data series is constant or has nonfinite variance");
    if (!(sample.mean >= garch_detail::SAFE_MEAN_SQUARE_LOW && sample.mean <= garch_detail::SAFE_MEAN_SQUARE_HIGH)) {
        // Far from 1 the squares' squares (the autocovariances) underflow or
        // overflow, and the mean itself or a square may: the fit runs on the
        // returns times a power of two that brings the largest to [1, 2),
        // exactly scaled, and its variances are scaled back at the end.
        sample.exponent = -std::ilogb(largest);
        sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double y = std::ldexp(returns[i], sample.exponent);
            sample.squares[i] = y * y;
            sum += sample.squares[i];
        }
        sample.mean = sum / static_cast<double>(n);
    }
    ORV_REQUIRE(garch_detail::positive_finite(sample.mean), "Data series is constant or has nonfinite variance");
    return sample;
}

GarchStarts garch_starts(std::span<const double> squares, double mean) {
    using garch_detail::PERSISTENCE_CAP;
    const std::size_t n = squares.size();
    const std::size_t max_lag = garch_detail::floor_sqrt(n);

    std::vector<double> centered(n + garch_detail::LAGS - 1, 0.0);
    for (std::size_t t = 0; t < n; ++t) centered[t] = squares[t] - mean;
    std::vector<double> acov(max_lag + 1);
    garch_detail::autocovariances(centered, acov);
    bool finite = true;
    for (const double a : acov) finite = finite && std::isfinite(a);
    // Squares equal to rounding (|r| constant, in any units) leave a spread
    // that is rounding alone: relative to their mean, far below any data.
    ORV_REQUIRE(finite && acov[0] > (garch_detail::CONSTANT_SPREAD * mean) * (garch_detail::CONSTANT_SPREAD * mean),
                "Data series is constant or has nonfinite autocovariance");

    const double m4 = mean * mean + acov[0];
    ORV_REQUIRE(garch_detail::positive_finite(m4), "nonfinite GARCH fourth moment");
    const double u = mean * mean / m4;  // the inverse kurtosis
    const double rho = acov[1] / m4;
    ORV_REQUIRE(std::isfinite(u) && std::isfinite(rho), "nonfinite GARCH ACF ratios");

    const double persistence_floor =
        u <= 0.3333333233333333 ? std::sqrt((1.0 - 3.0 * u) / (3.0 - 3.0 * u)) + 1e-8 : 1e-8;
    ORV_REQUIRE(std::isfinite(persistence_floor) && persistence_floor < PERSISTENCE_CAP,
                "GARCH ACF cannot produce a stationary start");

    const double p1 = persistence_floor + (PERSISTENCE_CAP - persistence_floor) * 0.5;

    double ratio_sum = 0.0;
    std::size_t ratio_count = 0;
    for (std::size_t j = 2; j <= max_lag; ++j) {
        if (acov[j] > 0.0 && acov[j - 1] > acov[j]) {
            ratio_sum += acov[j] / acov[j - 1];
            ++ratio_count;
        }
    }
    // The lower bound wins should the floor lie above the cap.
    const double p2 =
        ratio_count > 0
            ? std::max(persistence_floor,
                       std::min(ratio_sum / static_cast<double>(ratio_count), garch_detail::SECOND_START_CAP))
            : persistence_floor + 1e-8;

    const auto triple = [&](double p) {
        const double beta = std::clamp((1.0 - u) * p - rho, 0.0, p);
        return GarchStart{p - beta, beta, mean * (1.0 - p)};
    };
    return {persistence_floor, triple(p1), triple(p2)};
}

Array garch_start_parameters(const GarchStart& start, double mean, double persistence_floor) {
    using garch_detail::PERSISTENCE_CAP;
    const double x0 = std::log(start.omega / mean);
    const double persistence = start.alpha + start.beta;
    const double q =
        std::clamp((persistence - persistence_floor) / (PERSISTENCE_CAP - persistence_floor), 1e-8, PERSISTENCE_CAP);
    const double share =
        std::clamp(persistence == 0.0 ? 0.5 : start.alpha / persistence, 1e-8, PERSISTENCE_CAP);
    const double x1 = garch_detail::logit(q);
    const double x2 = garch_detail::logit(share);
    ORV_REQUIRE(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(x2), "nonfinite GARCH starting transform");
    return Array{x0, x1, x2};
}

Garch11FitResult garch_fitted_result(std::span<const double> squares, double mean, const GarchParameters& p) {
    const double sum = garch_detail::negative_log_likelihood(squares, p, mean);
    ORV_REQUIRE(std::isfinite(sum), "nonfinite GARCH fitted likelihood or forecast");
    ORV_REQUIRE(p.omega > 0.0 && p.alpha >= 0.0 && p.beta >= 0.0 && p.alpha + p.beta < garch_detail::PERSISTENCE_CAP,
                "GARCH fitted parameters violate the stationary constraint");

    const Garch11 model = Garch11::make(p.alpha, p.beta, p.omega / ((1.0 - p.alpha) - p.beta));
    // The forecast path starts from the first squared return, as the filter
    // does, not from the h_0 = s2 start of the cost.
    double h = squares[0];
    for (const double r2 : squares) h = model.beta() * h + (model.omega() + model.alpha() * r2);
    ORV_REQUIRE(std::isfinite(h), "nonfinite GARCH fitted variance forecast");
    return {p.alpha, p.beta, p.omega, -sum, h};
}

Garch11FitResult garch_fit(std::span<const double> returns, std::size_t* passes_used) {
    namespace g = garch_detail;
    const GarchSample sample = garch_fit_sample(returns);
    const std::span<const double> squares = sample.squares;
    const double s2 = sample.mean;
    const GarchStarts starts = garch_starts(squares, s2);
    g::Passes passes(squares, s2);

    // 1. the grid, omega profiled at each point
    const g::Grid grid = g::profile_grid(passes);

    // 2. the decaying variance, then Newton runs sharing one budget
    const g::BoxSearch decay = g::best_decay(passes);
    g::Runs runs(passes);
    std::optional<CoreError> start_errors[2];
    g::search_from_grid_and_starts(runs, grid, decay, starts, s2, start_errors);
    if (!std::isfinite(runs.found().cost))
        ORV_FAIL("GARCH fitting did not converge from either ACF start: {}; {}",
                 start_errors[0] ? start_errors[0]->what() : "no finite likelihood",
                 start_errors[1] ? start_errors[1]->what() : "no finite likelihood");

    // 3. the best point held to the first-order conditions; below the floor,
    // either a maximum or, where the likelihood still rises as omega -> 0,
    // the best point on the floor
    const std::size_t end = passes.count() + g::FINAL_PASSES + g::SHARE_PASSES + g::ROWS_PASSES +
                            (runs.left() ? runs.end() - passes.count() : 0);
    const std::size_t deep_end = end - g::FLOOR_PASSES - g::SHARE_PASSES - g::ROWS_PASSES;
    g::BoxSearch found = g::settle(passes, g::SEARCH_BOX, runs.found(), deep_end);
    if (found.x.u <= g::U_LOWEST + g::NEAR_LOWER[0])
        found = g::deeper(passes, found, deep_end);
    else if (found.x.u < g::U_FLOOR)
        found = g::further_down(passes, found, deep_end);
    found = g::across_the_share(passes, found, end - g::FLOOR_PASSES - g::ROWS_PASSES);
    found = g::across_the_rows(passes, found, end - g::FLOOR_PASSES);
    // 4. below the floor, a maximum, the floor standing for the supremum as
    // omega -> 0, no maximum, or where the likelihood settles
    const std::optional<g::BoxPoint> zeros = g::falling_after_zeros(squares);
    bool rising = zeros && passes.cost(*zeros) < found.cost - g::OMEGA_LIMIT_GAIN;
    if (!rising && found.x.u < g::U_FLOOR) {
        const std::optional<g::BoxSearch> point = g::below_the_floor(passes, found, end);
        rising = !point;
        if (point) found = *point;
    }
    // the point returned is held to its first-order conditions, below the
    // search's lowest omega too (where they fail, after steps in omega
    // alone); where the bound left none for that, none is returned
    bool reached = rising;
    g::FirstOrderGap gap{g::INF, g::FirstOrderGap::Along::Omega};
    if (!rising) {
        g::BoxEvaluation at{};
        const g::Bounds& box = found.x.u == g::U_FLOOR ? g::FLOOR_BOX : g::DEEP_BOX;
        if (passes.evaluate(found.x, at)) gap = g::first_order_gap(box, found.x, at);
        reached = gap.slope <= g::FIRST_ORDER_SLOPE;
        if (!reached && std::isfinite(gap.slope)) {
            const std::optional<g::BoxSearch> polished = g::polish_omega(passes, box, found, end);
            reached = polished.has_value();
            if (polished) found = *polished;
        }
    }
    if (passes_used) *passes_used = passes.count() + (rising || !reached ? 0 : 2);  // and the result's own two
    ORV_REQUIRE(!rising, "GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean square");
    ORV_REQUIRE(reached || passes.count() < end,
                "GARCH fit did not reach a stationary point within its bound of {} passes over the returns",
                detail::GARCH_MAX_PASSES);
    ORV_REQUIRE(reached,
                "GARCH fit did not reach a stationary point: its search ended after {} of its {} passes over the "
                "returns where the slope of the cost along {} is {}, over the {} its first-order test allows",
                passes.count(), detail::GARCH_MAX_PASSES, g::along_name(gap.along), sci3(gap.slope),
                short_form(g::FIRST_ORDER_SLOPE));
    const GarchParameters relative = g::box_parameters(found.x);
    const GarchParameters fitted{s2 * relative.omega, relative.alpha, relative.beta};
    // omega, which a maximum far below the floor puts far below s2, a normal
    // double in the returns' units (variances scale by 2^(-2 exponent))
    ORV_REQUIRE(std::ldexp(fitted.omega, -2 * sample.exponent) >= std::numeric_limits<double>::min(),
                "GARCH fitted intercept or forecast {} in the returns' units", "underflows");
    Garch11FitResult best = garch_fitted_result(squares, s2, fitted);
    if (sample.exponent == 0) return best;
    best.omega = std::ldexp(best.omega, -2 * sample.exponent);
    best.next_variance = std::ldexp(best.next_variance, -2 * sample.exponent);
    best.log_likelihood += static_cast<double>(sample.exponent) * std::log(2.0);
    ORV_REQUIRE(std::isnormal(best.omega) && std::isfinite(best.next_variance),
                "GARCH fitted intercept or forecast {} in the returns' units",
                sample.exponent > 0 ? "underflows" : "overflows");
    return best;
}

}  // namespace detail

Garch11FitResult Garch11::fit(std::span<const double> returns) { return detail::garch_fit(returns, nullptr); }

}  // namespace orvane::chart
