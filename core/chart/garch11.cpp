#include "core/chart/garch11.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/math/optimization/simplex.hpp"

namespace orvane::chart {

namespace garch_detail {

constexpr double PERSISTENCE_CAP = 0.99999999;
constexpr double SECOND_START_CAP = 0.99999998;
constexpr double INF = std::numeric_limits<double>::infinity();

bool finite_nonnegative(double x) noexcept { return std::isfinite(x) && x >= 0.0; }
bool positive_finite(double x) noexcept { return x > 0.0 && std::isfinite(x); }

struct Parameters {
    double omega;
    double alpha;
    double beta;
};

Parameters map_parameters(const Array& x, double mean, double persistence_floor) noexcept {
    const double omega = mean * std::exp(x[0]);
    const double p = persistence_floor + (PERSISTENCE_CAP - persistence_floor) / (std::exp(-x[1]) + 1.0);
    const double alpha = p / (std::exp(-x[2]) + 1.0);
    return {omega, alpha, p - alpha};
}

// The cost sum for the mapped parameters, or +infinity when a variance or
// the sum leaves the positive finite range. One pass, no allocation. The
// first variance is the sample's second moment s2 (a backcast): started at
// the small intercept, the first square would weigh far beyond any other and
// pull the fit away from the data.
double negative_log_likelihood(std::span<const double> squares, const Parameters& p, double s2) noexcept {
    const double two_n = 2.0 * static_cast<double>(squares.size());
    if (!positive_finite(p.omega)) return INF;
    double h = s2;
    double sum = 0.0;
    for (const double r2 : squares) {
        if (!positive_finite(h)) return INF;
        sum += (std::log(h) + r2 / h) / two_n;
        if (!std::isfinite(sum)) return INF;
        h = (p.omega + p.alpha * r2) + p.beta * h;
    }
    if (!positive_finite(h)) return INF;
    return sum;
}

// The further starts (persistence, alpha) run over the whole stationary range:
// the likelihood of a GARCH(1,1) often has a second, lower mode or a flat
// edge that both moment-based starts can settle in, and its maximum may lie
// below their moment-based persistence floor. The first is the sentinel.
constexpr double FURTHER_STARTS[][2] = {{0.95, 0.05}, {0.90, 0.05}, {0.98, 0.05},
                                        {0.90, 0.10}, {0.95, 0.10}, {0.98, 0.10}};
// The lowest persistence of the further starts.
constexpr double FURTHER_MIN_PERSISTENCE = 0.90;
constexpr double FURTHER_FLOOR = 1e-8;
// A gain in likelihood per return below this is the simplex's own noise: a
// further start must beat the moment-based fit by more to replace it (so a fit
// at the maximum keeps its digits), and a run out of iterations that a fresh
// simplex cannot improve by more has stalled, not failed.
constexpr double IMPROVEMENT = 1e-9;
// The iterations of that fresh simplex.
constexpr std::size_t STALL_CHECK_ITERATIONS = 1000;
// Within this fraction of an end of its range, the persistence or the alpha
// share counts as on the boundary, where the transform flattens the cost and
// the simplex stalls.
constexpr double EDGE = 1e-6;

// Whether a fit ended on an edge of the parameter transform: the persistence
// at its floor or cap, or alpha or beta at zero.
bool on_boundary(const Garch11FitResult& fit, double persistence_floor) noexcept {
    const double p = fit.alpha + fit.beta;
    const double q = (p - persistence_floor) / (PERSISTENCE_CAP - persistence_floor);
    if (!(q > EDGE && q < 1.0 - EDGE)) return true;
    const double share = fit.alpha / p;
    return !(share > EDGE && share < 1.0 - EDGE);
}

double logit(double q) noexcept { return std::log(q / (1.0 - q)); }

std::size_t floor_sqrt(std::size_t n) noexcept {
    auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

}  // namespace garch_detail

Garch11 Garch11::make(double alpha, double beta, double long_run_variance) {
    using garch_detail::finite_nonnegative;
    ORV_REQUIRE(finite_nonnegative(alpha), "GARCH alpha must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(beta), "GARCH beta must be finite and nonnegative");
    ORV_REQUIRE(finite_nonnegative(long_run_variance), "GARCH long-run variance must be finite and nonnegative");
    ORV_REQUIRE(alpha + beta < 1.0, "GARCH alpha plus beta must be below one");
    const double omega = ((1.0 - alpha) - beta) * long_run_variance;
    ORV_REQUIRE(std::isfinite(omega), "nonfinite GARCH intercept");
    return Garch11(alpha, beta, omega);
}

double Garch11::forecast(double last_return, double current_variance) const {
    ORV_REQUIRE(std::isfinite(last_return), "nonfinite GARCH return");
    ORV_REQUIRE(garch_detail::finite_nonnegative(current_variance),
                "GARCH current variance must be finite and nonnegative");
    const double r2 = last_return * last_return;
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
    double h = returns[0] * returns[0];
    for (std::size_t t = 1; t < n; ++t) {
        h = forecast(returns[t - 1], h);
        out.conditional_volatility.values[t] = std::sqrt(h);
    }
    out.next_variance = forecast(returns[n - 1], h);
    return out;
}

Array GarchFitCost::values(const Array& x) const { return Array{value(x)}; }

Real GarchFitCost::value(const Array& x) const {
    // a pass over 100,000 returns takes a fraction of a millisecond, a fit
    // thousands of passes: Ctrl-C is looked for at each
    poll_interrupt();
    return garch_detail::negative_log_likelihood(squares_, garch_detail::map_parameters(x, mean_, persistence_floor_),
                                                 mean_);
}

namespace detail {

GarchSample garch_fit_sample(std::span<const double> returns) {
    const std::size_t n = returns.size();
    ORV_REQUIRE(n >= 4, "Data series is too short to fit GARCH model");
    ORV_REQUIRE(n <= Garch11::MAX_FIT_RETURNS, "GARCH fit supports at most {} returns", Garch11::MAX_FIT_RETURNS);
    GarchSample sample{std::vector<double>(n), 0.0};
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ORV_REQUIRE(std::isfinite(returns[i]), "nonfinite GARCH return at index {}", i);
        const double r2 = returns[i] * returns[i];
        ORV_REQUIRE(std::isfinite(r2), "GARCH return square overflow at index {}", i);
        sample.squares[i] = r2;
        sum += r2;
    }
    sample.mean = sum / static_cast<double>(n);
    ORV_REQUIRE(garch_detail::positive_finite(sample.mean), "Data series is constant or has nonfinite variance");
    return sample;
}

GarchStarts garch_starts(std::span<const double> squares, double mean) {
    using garch_detail::PERSISTENCE_CAP;
    const std::size_t n = squares.size();
    const std::size_t max_lag = garch_detail::floor_sqrt(n);

    std::vector<double> centered(n);
    for (std::size_t t = 0; t < n; ++t) centered[t] = squares[t] - mean;
    std::vector<double> acov(max_lag + 1);
    bool finite = true;
    for (std::size_t k = 0; k <= max_lag; ++k) {
        double sum = 0.0;
        for (std::size_t t = 0; t + k < n; ++t) sum += centered[t + k] * centered[t];
        acov[k] = sum / static_cast<double>(n - k);
        finite = finite && std::isfinite(acov[k]);
    }
    ORV_REQUIRE(finite && acov[0] > 0.0, "Data series is constant or has nonfinite autocovariance");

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

Garch11FitResult garch_fit_from_start(std::span<const double> squares, double mean, double persistence_floor,
                                      const GarchStart& start) {
    const GarchFitCost cost(squares, mean, persistence_floor);
    const NoConstraint constraint;
    Problem problem(cost, constraint, garch_start_parameters(start, mean, persistence_floor));
    const EndCriteria end_criteria(10000, 500, 1e-8, 1e-8, 1e-8);
    Simplex simplex(0.1);
    EndCriteriaType end = simplex.minimize(problem, end_criteria);
    Array x = problem.current_value();
    if (end == EndCriteriaType::MaxIterations) {
        // Where alpha, beta or the persistence reaches an edge of its range
        // (or omega becomes negligible) the cost stops changing along that
        // coordinate, ties count as progress and the simplex drifts along it
        // until the iterations run out, its value long settled. A fresh
        // simplex from the end point that gains nothing tells such a stall
        // from a failure. A stall against the underflow of omega is no
        // maximum: the likelihood still rises past what a double holds.
        const Real reached = problem.function_value();
        Problem check(cost, constraint, x);
        const EndCriteria check_criteria(garch_detail::STALL_CHECK_ITERATIONS, 500, 1e-8, 1e-8, 1e-8);
        const bool settled = simplex.minimize(check, check_criteria) != EndCriteriaType::MaxIterations ||
                             reached - check.function_value() <= garch_detail::IMPROVEMENT;
        x = check.current_value();
        if (settled && std::isnormal(garch_detail::map_parameters(x, mean, persistence_floor).omega))
            end = EndCriteriaType::StationaryFunctionValue;
    }
    ORV_REQUIRE(end != EndCriteriaType::MaxIterations, "GARCH optimizer did not converge: {}", end);

    const garch_detail::Parameters p = garch_detail::map_parameters(x, mean, persistence_floor);
    const double sum = garch_detail::negative_log_likelihood(squares, p, mean);
    ORV_REQUIRE(std::isfinite(sum), "nonfinite GARCH fitted likelihood or forecast");
    ORV_REQUIRE(p.omega > 0.0 && p.alpha >= 0.0 && p.beta >= 0.0 && p.alpha + p.beta < garch_detail::PERSISTENCE_CAP,
                "GARCH fitted parameters violate the stationary constraint");

    const Garch11 model = Garch11::make(p.alpha, p.beta, p.omega / ((1.0 - p.alpha) - p.beta));
    // The forecast path starts from the first squared return, as the filter
    // does, not from the h_0 = s2 start of the cost.
    double h = squares[0];
    for (const double r2 : squares) {
        h = model.beta() * h + (model.omega() + model.alpha() * r2);
        ORV_REQUIRE(std::isfinite(h), "nonfinite GARCH fitted variance forecast");
    }
    return {p.alpha, p.beta, p.omega, -sum, h};
}

}  // namespace detail

Garch11FitResult Garch11::fit(std::span<const double> returns) {
    using garch_detail::FURTHER_STARTS;
    const detail::GarchSample sample = detail::garch_fit_sample(returns);
    const detail::GarchStarts starts = detail::garch_starts(sample.squares, sample.mean);
    // Both moment-based starts always run; the better likelihood wins, the
    // first on a tie.
    std::optional<Garch11FitResult> first, second;
    std::optional<CoreError> first_error, second_error;
    try {
        first = detail::garch_fit_from_start(sample.squares, sample.mean, starts.persistence_floor, starts.first);
    } catch (const CoreError& e) {
        first_error = e;
    }
    try {
        second = detail::garch_fit_from_start(sample.squares, sample.mean, starts.persistence_floor, starts.second);
    } catch (const CoreError& e) {
        second_error = e;
    }
    std::optional<Garch11FitResult> best = first;
    if (second && (!best || second->log_likelihood > best->log_likelihood)) best = second;

    const auto run = [&](const detail::GarchStart& start) -> std::optional<Garch11FitResult> {
        poll_interrupt();
        try {
            return detail::garch_fit_from_start(sample.squares, sample.mean, garch_detail::FURTHER_FLOOR, start);
        } catch (const CoreError&) {
            return std::nullopt;
        }
    };
    const auto further = [&](std::size_t k) {
        const double p = FURTHER_STARTS[k][0], alpha = FURTHER_STARTS[k][1];
        return run({alpha, p - alpha, sample.mean * (1.0 - p)});
    };
    const auto improves = [&](const std::optional<Garch11FitResult>& candidate) {
        return candidate &&
               (!best || candidate->log_likelihood > best->log_likelihood + garch_detail::IMPROVEMENT);
    };
    // The moment-based fit stopped short when both runs failed, when the better
    // one ended on an edge of its range, or when the sentinel start climbs
    // higher. Then a run on an edge continues over the whole range (its
    // maximum may lie below the moment-based floor), every further start runs,
    // and the best of all is kept: the fit fails only when no run converges.
    const bool on_edge = best && garch_detail::on_boundary(*best, starts.persistence_floor);
    bool stopped_short = !best || on_edge;
    std::size_t next = 0;
    // A fit at least as persistent as the further starts already lies where
    // they search: the sentinel would only find it again.
    if (!stopped_short && best->alpha + best->beta < garch_detail::FURTHER_MIN_PERSISTENCE) {
        const std::optional<Garch11FitResult> sentinel = further(next++);
        stopped_short = improves(sentinel);
        if (stopped_short) best = sentinel;
    }
    if (stopped_short) {
        if (on_edge) {
            const std::optional<Garch11FitResult> continued = run({best->alpha, best->beta, best->omega});
            if (improves(continued)) best = continued;
        }
        for (; next < std::size(FURTHER_STARTS); ++next) {
            const std::optional<Garch11FitResult> candidate = further(next);
            if (improves(candidate)) best = candidate;
        }
    }
    if (best) return *best;
    // no start converged: the two moment starts' errors say why
    ORV_FAIL("GARCH fitting did not converge from either ACF start: {}; {}", first_error->what(),
             second_error->what());
}

}  // namespace orvane::chart
