#include "core/chart/garch11.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace garch11_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// GARCH(1,1) returns with standard normal shocks (Box-Muller on mt19937_64,
// whose output the standard fixes), the variance starting at its long-run
// level.
std::vector<double> simulate(std::size_t n, double omega, double alpha, double beta, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto uniform = [&] { return (static_cast<double>(rng() >> 11) + 0.5) * 0x1.0p-53; };
    std::vector<double> r(n);
    double h = omega / (1.0 - alpha - beta);
    for (std::size_t t = 0; t < n; ++t) {
        const double z = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
        r[t] = std::sqrt(h) * z;
        h = omega + alpha * r[t] * r[t] + beta * h;
    }
    return r;
}

// Student-t returns of 3 degrees: a normal over the root of a chi-square of
// three normals over three, the normals from simulate.
std::vector<double> student_t3(std::size_t n, std::uint64_t seed) {
    const std::vector<double> z = simulate(4 * n, 1.0, 0.0, 0.0, seed);
    std::vector<double> r(n);
    for (std::size_t t = 0; t < n; ++t) {
        const double a = z[4 * t + 1], b = z[4 * t + 2], c = z[4 * t + 3];
        r[t] = 0.01 * z[4 * t] / std::sqrt((a * a + b * b + c * c) / 3.0);
    }
    return r;
}

// The mean negative log-likelihood written out independently of the cost,
// its recursion started from the sample's mean square.
double mean_nll(const std::vector<double>& r, double omega, double alpha, double beta) {
    long double s2 = 0.0L;
    for (const double x : r) s2 += x * static_cast<long double>(x);
    s2 /= static_cast<long double>(r.size());
    long double h = s2, sum = 0.0L;
    for (const double x : r) {
        sum += std::log(h) + x * static_cast<long double>(x) / h;
        h = omega + alpha * static_cast<long double>(x) * x + beta * h;
    }
    return static_cast<double>(sum / (2.0L * r.size()));
}

TEST(Garch11, DerivesTheInterceptFromTheLongRunVariance) {
    const Garch11 m = Garch11::make(0.1, 0.85, 2e-4);
    EXPECT_EQ(m.alpha(), 0.1);
    EXPECT_EQ(m.beta(), 0.85);
    EXPECT_NEAR(m.omega(), 1e-5, 1e-20);
    EXPECT_EQ(m.omega(), ((1.0 - 0.1) - 0.85) * 2e-4);
    (void)Garch11::make(-0.0, -0.0, -0.0);
    struct Case {
        double alpha, beta, variance;
        const char* message;
    };
    const Case cases[] = {
        {NaN, 0.1, 1.0, "GARCH alpha must be finite and nonnegative"},
        {-0.1, NaN, -1.0, "GARCH alpha must be finite and nonnegative"},
        {0.1, INF, 1.0, "GARCH beta must be finite and nonnegative"},
        {0.1, -1e-300, 1.0, "GARCH beta must be finite and nonnegative"},
        {0.1, 0.1, -1.0, "GARCH long-run variance must be finite and nonnegative"},
        {0.9, 0.9, NaN, "GARCH long-run variance must be finite and nonnegative"},
        {0.5, 0.5, 1.0, "GARCH alpha plus beta must be below one"},
        {1.0, 0.0, 1.0, "GARCH alpha plus beta must be below one"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)Garch11::make(c.alpha, c.beta, c.variance), c.message);
    }
}

TEST(Garch11, ForecastsOneStepAndChecksItsInputs) {
    EXPECT_EQ(Garch11::make(0.25, 0.5, 2.0).forecast(1.0, 2.0), 1.75);
    // no memory: the long-run variance whatever came before
    const Garch11 flat = Garch11::make(0.0, 0.0, 0.3);
    for (const double r : {0.0, -2.0, 1e100}) EXPECT_EQ(flat.forecast(r, 5.0), 0.3);
    const Garch11 m = Garch11::make(0.1, 0.8, 1.0);
    EXPECT_EQ(m.forecast(0.0, -0.0), m.omega());
    EXPECT_CORE_ERROR((void)m.forecast(NaN, -1.0), "nonfinite GARCH return");
    EXPECT_CORE_ERROR((void)m.forecast(-INF, 1.0), "nonfinite GARCH return");
    EXPECT_CORE_ERROR((void)m.forecast(1e200, -1.0), "GARCH current variance must be finite and nonnegative");
    EXPECT_CORE_ERROR((void)m.forecast(0.0, INF), "GARCH current variance must be finite and nonnegative");
    EXPECT_CORE_ERROR((void)m.forecast(1e200, 1.0), "GARCH return square overflow");
}

TEST(Garch11, FiltersFromTheFirstSquaredReturn) {
    const Garch11 m = Garch11::make(0.1, 0.8, 2.0);
    const double r0 = 0.03;
    const Garch11Result one = m.filter(std::vector<double>{r0});
    EXPECT_EQ(one.conditional_volatility.values, std::vector<double>{0.0});
    EXPECT_EQ(one.conditional_volatility.first_valid, 1u);
    EXPECT_EQ(one.next_variance, (m.omega() + r0 * r0 * 0.1) + r0 * r0 * 0.8);

    const std::vector<double> r{0.01, -0.02, 0.05, 0.0};
    const Garch11Result f = m.filter(r);
    double h = r[0] * r[0];
    ASSERT_EQ(f.conditional_volatility.values.size(), r.size());
    EXPECT_EQ(f.conditional_volatility.values[0], 0.0);
    for (std::size_t t = 1; t < r.size(); ++t) {
        h = (m.omega() + r[t - 1] * r[t - 1] * 0.1) + h * 0.8;
        EXPECT_EQ(f.conditional_volatility.values[t], std::sqrt(h)) << t;
    }
    EXPECT_EQ(f.next_variance, (m.omega() + 0.0) + h * 0.8);

    EXPECT_CORE_ERROR((void)m.filter({}), "GARCH returns must not be empty");
    EXPECT_CORE_ERROR((void)m.filter(std::vector<double>{0.1, 1e200, NaN}),
                      "GARCH return square overflow at index 1");
    EXPECT_CORE_ERROR((void)m.filter(std::vector<double>{0.1, 0.2, NaN}), "nonfinite GARCH return at index 2");
}

TEST(Garch11Fit, RefusesSamplesItCannotFit) {
    EXPECT_CORE_ERROR((void)Garch11::fit(std::vector<double>{0.1, -0.2, 0.3}),
                      "Data series is too short to fit GARCH model");
    EXPECT_CORE_ERROR((void)Garch11::fit(std::vector<double>(100001, 0.01)),
                      "GARCH fit supports at most 100000 returns");
    EXPECT_CORE_ERROR((void)Garch11::fit(std::vector<double>(50, 0.0)),
                      "Data series is constant or has nonfinite variance");
    EXPECT_CORE_ERROR((void)Garch11::fit(std::vector<double>{0.1, 0.2, INF, 0.1}), "nonfinite GARCH return at index 2");
    // every square exactly 1: the squares have no variance
    std::vector<double> alternating(40);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 == 0 ? 1.0 : -1.0;
    EXPECT_CORE_ERROR((void)Garch11::fit(alternating), "Data series is constant or has nonfinite autocovariance");
    // constant in any units: squares whose sum overflows, squares equal to
    // rounding, and squares far below 1
    for (const double level : {1e154, 0.01, 0.5, 1e-120}) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        EXPECT_CORE_ERROR((void)Garch11::fit(std::vector<double>(20, level)),
                          "Data series is constant or has nonfinite autocovariance");
        for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 == 0 ? level : -level;
        EXPECT_CORE_ERROR((void)Garch11::fit(alternating), "Data series is constant or has nonfinite autocovariance");
    }
}

TEST(Garch11Fit, RescaledReturnsFitWithTheSameAlphaAndBeta) {
    // Far from 1 the squares' squares underflow or overflow: such returns are
    // fitted in rescaled units, omega and the forecast scaled back.
    const std::vector<double> r = simulate(1500, 2e-6, 0.08, 0.9, 5);
    const Garch11FitResult base = Garch11::fit(r);
    // 5e153: some squares overflow (they were refused, "GARCH return square
    // overflow"), their mean and omega do not
    for (const double scale : {1e-100, 1e-80, 1e76, 1e78, 5e153}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        std::vector<double> scaled(r);
        for (double& x : scaled) x *= scale;
        const Garch11FitResult fit = Garch11::fit(scaled);
        EXPECT_NEAR(fit.alpha, base.alpha, 1e-6);
        EXPECT_NEAR(fit.beta, base.beta, 1e-6);
        EXPECT_NEAR(fit.omega / (scale * scale), base.omega, 1e-5 * base.omega);
        EXPECT_NEAR(fit.next_variance / (scale * scale), base.next_variance, 1e-5 * base.next_variance);
        EXPECT_NEAR(fit.log_likelihood, base.log_likelihood - std::log(scale), 1e-9);
    }
    // an intercept below the smallest normal double in the returns' units
    std::vector<double> tiny(r);
    for (double& x : tiny) x *= 1e-160;
    EXPECT_CORE_ERROR((void)Garch11::fit(tiny), "GARCH fitted intercept or forecast underflows in the returns' units");
}

TEST(Garch11Fit, FitsSimulatedReturnsInsideTheStationaryRegion) {
    const double omega = 2e-6, alpha = 0.08, beta = 0.9;
    const std::vector<double> r = simulate(2000, omega, alpha, beta, 20240611);
    const Garch11FitResult fit = Garch11::fit(r);
    EXPECT_GT(fit.omega, 0.0);
    EXPECT_GE(fit.alpha, 0.0);
    EXPECT_GE(fit.beta, 0.0);
    EXPECT_LT(fit.alpha + fit.beta, 0.99999999);
    ASSERT_TRUE(std::isfinite(fit.log_likelihood));
    ASSERT_TRUE(std::isfinite(fit.next_variance));
    // a likelihood from a sample this size pins the persistence roughly
    EXPECT_NEAR(fit.alpha + fit.beta, alpha + beta, 0.05);
    EXPECT_NEAR(fit.alpha, alpha, 0.05);

    // the reported likelihood is that of the reported parameters
    EXPECT_NEAR(-fit.log_likelihood, mean_nll(r, fit.omega, fit.alpha, fit.beta),
                1e-12 * std::fabs(fit.log_likelihood));
    // the forecast runs the model from the first squared return
    const Garch11 model = Garch11::make(fit.alpha, fit.beta, fit.omega / ((1.0 - fit.alpha) - fit.beta));
    EXPECT_NEAR(fit.next_variance, model.filter(r).next_variance, 1e-12 * fit.next_variance);

    // no worse than either moment-based start
    const detail::GarchSample sample = detail::garch_fit_sample(r);
    const detail::GarchStarts starts = detail::garch_starts(sample.squares, sample.mean);
    const GarchFitCost cost(sample.squares, sample.mean, starts.persistence_floor);
    for (const detail::GarchStart* s : {&starts.first, &starts.second}) {
        const Array x = detail::garch_start_parameters(*s, sample.mean, starts.persistence_floor);
        EXPECT_LE(-fit.log_likelihood, cost.value(x));
        EXPECT_NEAR(cost.value(x), mean_nll(r, s->omega, s->alpha, s->beta), 1e-9);
    }
}

TEST(Garch11Fit, ASeriesGrowingWithoutBoundEndsAtThePersistenceCap) {
    // The likelihood rises towards the edge of the stationary region: each
    // run drifts along it until its iterations run out, its value settled.
    std::vector<double> r(1000);
    for (std::size_t t = 0; t < r.size(); ++t)
        r[t] = std::pow(1.01, static_cast<double>(t)) * (t % 2 == 1 ? 1.0 : -1.0) * (1.0 + 0.3 * ((t * 7) % 5));
    const auto started = std::chrono::steady_clock::now();
    const Garch11FitResult fit = Garch11::fit(r);
    // once each run drifted until its 10,000 iterations ran out, then
    // checked its stall with 1,000 more: seconds, not milliseconds
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.0);
    EXPECT_NEAR(fit.alpha + fit.beta, 1.0, 1e-7);
    EXPECT_LT(fit.alpha + fit.beta, 0.99999999);
    EXPECT_NEAR(-fit.log_likelihood, mean_nll(r, fit.omega, fit.alpha, fit.beta), 1e-12 * std::fabs(fit.log_likelihood));
}

TEST(Garch11Fit, ALikelihoodStillRisingAsOmegaVanishesIsRefused) {
    // a burst, then exact zeros: the likelihood rises without bound as omega
    // vanishes, so no point is its maximum
    std::vector<double> r(204, 0.0);
    r[0] = 1e-3;
    r[1] = -2e-3;
    r[2] = 1e-3;
    r[3] = 3e-3;
    EXPECT_CORE_ERROR((void)Garch11::fit(r),
                      "GARCH likelihood has no maximum: it still rises as omega falls below 1e-12 of the mean square");
}

// The highest mean log-likelihood over a grid of the closed stationary range:
// omega / s2 on a log scale down to 1e-12, the persistence on a scale dense
// near 1, the alpha share from 0 to 1 (both faces included).
double grid_best(const std::vector<double>& r) {
    double s2 = 0.0;
    for (const double x : r) s2 += x * x;
    s2 /= static_cast<double>(r.size());
    double best = -INF;
    for (int i = 0; i <= 24; ++i) {
        const double w = std::pow(10.0, -12.0 + 12.0 * i / 24.0);
        for (int j = 0; j <= 24; ++j) {
            const double p = (1.0 - std::pow(10.0, -4.0 * j / 24.0)) / (1.0 - 1e-4) * 0.9999;
            for (int k = 0; k <= 10; ++k) {
                const double alpha = p * k / 10.0;
                best = std::max(best, -mean_nll(r, s2 * w, alpha, p - alpha));
            }
        }
    }
    return best;
}

TEST(Garch11Fit, ReachesMaximaOnTheFacesAndAsOmegaVanishes) {
    struct Case {
        const char* what;
        std::vector<double> returns;
    };
    // ARCH(1) returns: the maximum lies on beta = 0
    std::vector<double> arch = simulate(250, 1e-5, 0.3, 0.0, 12);
    // iid returns whose variance falls by half a third of the way in: the
    // supremum lies on alpha = 0 as omega -> 0, the variance decaying
    std::vector<double> falling = simulate(250, 1e-6, 0.0, 0.0, 13);
    for (std::size_t t = 0; t < 80; ++t) falling[t] *= 2.0;
    const Case cases[] = {{"ARCH(1)", arch}, {"falling variance", falling}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Garch11FitResult fit = Garch11::fit(c.returns);
        EXPECT_GE(fit.log_likelihood, grid_best(c.returns) - 1e-12);
        EXPECT_NEAR(-fit.log_likelihood, mean_nll(c.returns, fit.omega, fit.alpha, fit.beta),
                    1e-12 * std::fabs(fit.log_likelihood));
    }
}

TEST(Garch11Fit, ReturnsAMaximumBelowTheOmegaFloor) {
    // busy returns, then returns 1e-7 of their size: the likelihood peaks with omega near the small squares, far
    // below 1e-12 of the mean square, and falls again further down; once the floor point was returned
    std::vector<double> r = simulate(250, 1e-4, 0.0, 0.0, 14);
    for (std::size_t t = 25; t < r.size(); ++t) r[t] *= 1e-7;
    double s2 = 0.0;
    for (const double x : r) s2 += x * x;
    s2 /= static_cast<double>(r.size());
    const Garch11FitResult fit = Garch11::fit(r);
    EXPECT_LT(fit.omega, 1e-12 * s2);
    EXPECT_NEAR(-fit.log_likelihood, mean_nll(r, fit.omega, fit.alpha, fit.beta),
                1e-12 * std::fabs(fit.log_likelihood));
    // far above every point with omega on or above the floor, and a maximum along omega
    EXPECT_GT(fit.log_likelihood, grid_best(r) + 0.1);
    for (const double factor : {1e-3, 1e3})
        EXPECT_LT(-mean_nll(r, fit.omega * factor, fit.alpha, fit.beta), fit.log_likelihood) << factor;
}

// Returns of the kinds whose fits once took work without bound: independent,
// of nearly constant magnitude, zero-heavy, tick-rounded, exploding, with
// maxima on the faces and at omega -> 0, shifted, very short and very long.
struct HardSeries {
    std::string what;
    std::vector<double> returns;
};

std::vector<HardSeries> hard_series() {
    std::vector<HardSeries> rows;
    const auto iid = [](std::size_t n, std::uint64_t seed) { return simulate(n, 1e-4, 0.0, 0.0, seed); };
    for (const std::size_t n : {1000, 100000}) rows.push_back({"independent, " + std::to_string(n), iid(n, 31)});
    // +-0.01 with relative noise, and with absolute noise
    for (const auto& [noise, label] : {std::pair{1e-9, "1e-9"}, std::pair{1e-2, "1e-2"}}) {
        std::vector<double> r = iid(20000, 32);
        for (std::size_t t = 0; t < r.size(); ++t) r[t] = (t * 7 % 3 == 0 ? -0.01 : 0.01) * (1.0 + noise * r[t] / 0.01);
        rows.push_back({std::string("+-0.01 times 1 + ") + label + " noise", r});
    }
    for (const auto& [noise, label] : {std::pair{1e-3, "1e-3"}, std::pair{1e-4, "1e-4"}}) {
        for (const std::size_t n : {10000, 100000}) {
            std::vector<double> r = iid(n, 33);
            for (std::size_t t = 0; t < n; ++t) r[t] = (t * 7 % 3 == 0 ? -0.01 : 0.01) + noise * r[t] / 0.01;
            rows.push_back({std::string("+-0.01 plus ") + label + " noise, " + std::to_string(n), r});
        }
    }
    for (const int percent : {50, 70, 90, 95}) {
        for (const std::size_t n : {1000, 100000}) {
            std::vector<double> r = iid(n, 34 + percent);
            std::mt19937_64 pick(percent);
            for (double& x : r)
                if (pick() % 100 < static_cast<unsigned>(percent)) x = 0.0;
            rows.push_back({std::to_string(percent) + "% zeros, " + std::to_string(n), r});
        }
    }
    std::vector<double> burst(204, 0.0);
    burst[0] = 1e-3, burst[1] = -2e-3, burst[2] = 1e-3, burst[3] = 3e-3;
    rows.push_back({"a burst, then zeros", burst});
    // prices rounded to a tick of a third of a typical move
    for (const std::size_t n : {2500, 100000}) {
        const std::vector<double> z = iid(n + 1, 35);
        std::vector<double> r(n);
        double level = 0.0, price = std::round(20.0 / 0.05) * 0.05;
        for (std::size_t t = 0; t < n; ++t) {
            level += z[t];
            const double next = std::round(20.0 * std::exp(level) / 0.05) * 0.05;
            r[t] = std::log(next / price);
            price = next;
        }
        rows.push_back({"tick-rounded prices, " + std::to_string(n), r});
    }
    std::vector<double> exploding(1000);
    for (std::size_t t = 0; t < exploding.size(); ++t)
        exploding[t] = std::pow(1.01, static_cast<double>(t)) * (t % 2 == 1 ? 1.0 : -1.0) * (1.0 + 0.3 * ((t * 7) % 5));
    rows.push_back({"variance growing without bound", exploding});
    // scales growing 1.1 to 1.3 times a return: maxima far below the search's lowest omega, found by a scan
    // along ln omega, or a plateau below them where the likelihood still rises
    for (const double rate : {1.1, 1.2, 1.3}) {
        std::vector<double> growing = simulate(1000, 1.0, 0.0, 0.0, 17);
        for (std::size_t t = 0; t < growing.size(); ++t) growing[t] *= std::pow(rate, static_cast<double>(t) - 500.0);
        rows.push_back({"normal, scale growing " + std::to_string(rate) + " times a return", growing});
        rows.push_back({"Student-t(3), scale growing " + std::to_string(rate) + " times a return",
                        student_t3(1000, 18)});
        for (std::size_t t = 0; t < 1000; ++t) rows.back().returns[t] *= std::pow(rate, static_cast<double>(t) - 500.0);
    }
    // alternating signs growing 1.2 to 1.3 times a return: maxima on the cap
    // with beta = 0, where the curvature along the share leaves the doubles
    for (const double rate : {1.2, 1.25, 1.3}) {
        std::vector<double> r(1000);
        for (std::size_t t = 0; t < r.size(); ++t)
            r[t] = std::pow(rate, static_cast<double>(t) - 500.0) * (t % 2 ? 1.0 : -1.0) *
                   (1.0 + 0.3 * static_cast<double>((7 * t) % 5));
        rows.push_back({"alternating signs, scale growing " + std::to_string(rate) + " times a return", r});
    }
    rows.push_back({"ARCH(1)", simulate(250, 1e-5, 0.3, 0.0, 12)});
    std::vector<double> falling = simulate(250, 1e-6, 0.0, 0.0, 13);
    for (std::size_t t = 0; t < 80; ++t) falling[t] *= 2.0;
    rows.push_back({"alpha = 0, omega -> 0", falling});
    rows.push_back({"small alpha at persistence 0.99", simulate(2500, 2e-6, 0.003, 0.987, 11)});
    for (const std::size_t n : {5000, 100000}) {
        std::vector<double> level = iid(n, 36), variance = iid(n, 37);
        for (std::size_t t = 0; t < n / 2; ++t) level[t] += 0.02, variance[t] *= 2.0;
        rows.push_back({"level shift, " + std::to_string(n), level});
        rows.push_back({"variance shift, " + std::to_string(n), variance});
    }
    for (const std::size_t n : {4, 5, 6, 8, 12, 20, 30}) {
        rows.push_back({"independent, " + std::to_string(n), iid(n, 38 + n)});
        rows.push_back({"GARCH at 0.99, " + std::to_string(n), simulate(n, 1e-6, 0.09, 0.9, 39 + n)});
    }
    rows.push_back({"GARCH at 0.98, 100000", simulate(100000, 2e-6, 0.08, 0.9, 40)});
    // maxima on the cap whose omega lies far above the long-run one, or at the
    // alpha corner, and steep ridges after a huge first return: runs that
    // stopped short on their own cap
    std::vector<double> alternating(15, 1.0);
    for (std::size_t t = 1; t < 14; t += 2) alternating[t] = -1.0;
    alternating[14] = 3.0;
    rows.push_back({"+-1, then 3", alternating});
    std::vector<double> sparse(100, 0.0);
    for (const std::size_t t : {30, 59, 67, 93}) sparse[t] = -1.0;
    for (const std::size_t t : {83, 88, 89}) sparse[t] = 1.0;
    rows.push_back({"sparse unit moves", sparse});
    rows.push_back({"huge first return", {202.18, -0.005116, 0.0009, 0.00004}});
    rows.push_back({"seven Student-t returns",
                    {-0.00394167092116518, -0.00139786103182238, 0.00043337373512589, -0.0078566408458582,
                     0.02349596464355247, -0.00621244815458409, -0.00472450375627591}});
    for (const std::size_t n : {60, 1000, 100000}) {
        std::vector<double> jump = iid(n, 41);
        jump[n - 1] = 5e-1;  // 50x the std
        rows.push_back({"last return 50x the std, " + std::to_string(n), jump});
    }
    // heavy tails, with one outlier, and of 20,000 returns, whose mean square
    // lies far above most squares: maxima on the omega floor
    std::vector<double> outlier = student_t3(250, 42);
    outlier[42] *= 100.0;
    rows.push_back({"Student-t(3), one return x100", outlier});
    rows.push_back({"Student-t(3), 20000", student_t3(20000, 43)});
    // busy returns, then returns 1e-7 of their size, and the reverse; a
    // busy stretch among returns 1e-6 of its size; zeros between bursts
    for (const std::size_t n : {30, 250, 2500}) {
        std::vector<double> busy_quiet = iid(n, 44), quiet_busy = iid(n, 45), bursts = iid(n, 46);
        for (std::size_t t = 0; t < n; ++t) {
            if (t >= n / 10) busy_quiet[t] *= 1e-7;
            if (t < n - n / 10) quiet_busy[t] *= 1e-7;
            if ((t / (n / 10 + 1)) % 3 != 1) bursts[t] = 0.0;
        }
        std::vector<double> busy_stretch = iid(n, 47);
        for (std::size_t t = 0; t < n; ++t)
            if (t < n / 5 || t >= 2 * n / 5) busy_stretch[t] *= 1e-6;
        rows.push_back({"busy, then 1e-7 of it, " + std::to_string(n), busy_quiet});
        rows.push_back({"1e-7, then busy, " + std::to_string(n), quiet_busy});
        rows.push_back({"1e-6 around a busy fifth, " + std::to_string(n), busy_stretch});
        rows.push_back({"zeros between bursts, " + std::to_string(n), bursts});
    }
    // a few prices rounded to a tick near a typical move: returns 0 or +-1 tick
    for (const std::size_t n : {5, 16, 50}) {
        const std::vector<double> z = iid(n + 1, 48 + n);
        std::vector<double> r(n);
        double level = 0.0, price = 100.0;
        for (std::size_t t = 0; t < n; ++t) {
            level += 50.0 * z[t];  // z has std 0.01: 0.5% a return
            const double next = std::round(100.0 * std::exp(level / 100.0) / 0.25) * 0.25;
            r[t] = std::log(next / price);
            price = next;
        }
        rows.push_back({"tick-rounded prices, " + std::to_string(n), r});
    }
    // 2 or 3 busy N(0, 1) returns, then 2 returns 1e-7 their size (NumPy's default_rng, seeds 2, 14, 17, 13): a
    // maximum on the face beta = 0 whose slope along the share carries the last quiet returns' residual 1e13 times
    // over; the fit once ended there short of its first-order test and refused them
    rows.push_back({"2 busy, 2 quiet (2)",
                    {0.18905338179353307, -0.5227484414807474, -4.130635433918934e-08, -2.4414673826398555e-07}});
    rows.push_back({"2 busy, 2 quiet (14)",
                    {0.6955197700381686, -0.9794741683587314, -1.5734903329477067e-07, -2.924970571840865e-07}});
    rows.push_back({"2 busy, 2 quiet (17)",
                    {1.101262453505847, 0.3384312766461778, -5.399715152535035e-08, -1.2602418568524328e-07}});
    rows.push_back({"3 busy, 2 quiet (13)", {1.8267565599574231, -3.0783319101980338, 0.9580639753088469,
                                             6.963722766094482e-09, 1.3182500241810683e-07}});
    return rows;
}

TEST(Garch11Fit, TakesAtMostAFixedNumberOfPassesWhateverTheSeries) {
    // the grid's 82 points at up to 7 passes each, 8 for the decaying variance, 200 Newton passes, 60 for runs from
    // between the grid's rows where the best point lies on an edge, 300 for the
    // final step (the search far below the lowest omega that growing scales need among them), the omega-floor
    // check, the first-order test of the point returned and the result's two
    EXPECT_EQ(detail::GARCH_MAX_PASSES, 1386u);
    for (const HardSeries& row : hard_series()) {
        SCOPED_TRACE(row.what);
        std::size_t passes = 0;
        try {
            const Garch11FitResult fit = detail::garch_fit(row.returns, &passes);
            long double s2 = 0.0L;
            for (const double x : row.returns) s2 += x * static_cast<long double>(x);
            s2 /= static_cast<long double>(row.returns.size());
            // omega no lower than the search reaches, 1e-290 of the mean square
            EXPECT_GE(fit.omega, static_cast<double>(1e-290L * s2) * (1.0 - 1e-12));
            EXPECT_NEAR(-fit.log_likelihood, mean_nll(row.returns, fit.omega, fit.alpha, fit.beta),
                        1e-12 * std::fabs(fit.log_likelihood));
        } catch (const CoreError& e) {
            // only a likelihood that rises without bound is refused here
            EXPECT_NE(std::string(e.what()).find("GARCH likelihood has no maximum"), std::string::npos) << e.what();
        }
        EXPECT_GT(passes, 0u);
        EXPECT_LE(passes, detail::GARCH_MAX_PASSES);
    }
}

TEST(Garch11Fit, RunsOfZeroReturnsLeaveNoSubnormalArithmetic) {
    // Over a long run of zeros the passes' derivatives in alpha decayed like beta^k into the subnormal doubles and
    // stuck at the smallest: on processors that take microcode assists for them such a fit ran 25 times as long as
    // an ordinary one of its length. The underflow flag shows such arithmetic whatever the processor.
    const auto iid = [](std::size_t n, std::uint64_t seed) { return simulate(n, 1e-4, 0.0, 0.0, seed); };
    const auto zeroed = [](std::vector<double> r, double from, double to) {
        const auto n = static_cast<double>(r.size());
        for (auto t = static_cast<std::size_t>(from * n); t < static_cast<std::size_t>(to * n); ++t) r[t] = 0.0;
        return r;
    };
    std::vector<double> bursts = iid(2500, 46);
    for (std::size_t t = 0; t < bursts.size(); ++t)
        if ((t / 251) % 3 != 1) bursts[t] = 0.0;
    const std::vector<HardSeries> rows{
        {"middle 90% zeros, 2000", zeroed(iid(2000, 51), 0.05, 0.95)},
        {"middle 90% zeros, 20000", zeroed(iid(20000, 52), 0.05, 0.95)},
        {"middle half zeros, 2000", zeroed(iid(2000, 53), 0.25, 0.75)},
        {"middle 90% zeros of a GARCH path, 5000", zeroed(simulate(5000, 2e-6, 0.08, 0.9, 54), 0.05, 0.95)},
        {"zeros between bursts, 2500", bursts},
    };
    for (const HardSeries& row : rows) {
        SCOPED_TRACE(row.what);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::size_t passes = 0;
        const Garch11FitResult fit = detail::garch_fit(row.returns, &passes);
        EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW)) << "after " << passes << " passes";
        EXPECT_NEAR(-fit.log_likelihood, mean_nll(row.returns, fit.omega, fit.alpha, fit.beta),
                    1e-12 * std::fabs(fit.log_likelihood));
    }
}

TEST(GarchFitCost, OneResidualAndInfinityOutsideThePositiveFiniteRange) {
    const std::vector<double> squares{1e-4, 4e-4, 2.5e-5, 9e-4};
    const double mean = (((1e-4 + 4e-4) + 2.5e-5) + 9e-4) / 4.0;
    const GarchFitCost cost(squares, mean, 0.2);
    const Array x{0.3, -0.5, 1.2};
    const Array v = cost.values(x);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], cost.value(x));
    // the transform: omega = s2 e^x0, P = v + (cap - v) sigmoid(x1), alpha = P sigmoid(x2)
    const double p = 0.2 + (0.99999999 - 0.2) / (std::exp(0.5) + 1.0);
    const double a = p / (std::exp(-1.2) + 1.0);
    const std::vector<double> r{1e-2, 2e-2, 5e-3, 3e-2};
    EXPECT_NEAR(cost.value(x), mean_nll(r, mean * std::exp(0.3), a, p - a), 1e-12);
    EXPECT_EQ(cost.value(Array{1000.0, 0.0, 0.0}), INF);   // omega overflows
    EXPECT_EQ(cost.value(Array{-1000.0, 0.0, 0.0}), INF);  // omega underflows to zero
    EXPECT_EQ(cost.value(Array{NaN, 0.0, 0.0}), INF);
}

}  // namespace garch11_test
}  // namespace orvane::chart
