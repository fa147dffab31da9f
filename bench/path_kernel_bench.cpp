// ns per output value of the seeded path kernels, each writing into one
// preallocated buffer through its *_into form (as the Python simulators do
// with their result array), for 100,000 paths x 252 steps of one asset and
// 10,000 paths x 252 steps of 10 correlated assets (25.3 million values,
// about 200 MB; the two-component Heston and GJR-GARCH rows give twice the
// values per path).
//
// Peer, timed in the same harness on the same sizes and buffer layout: the
// same exact correlated GBM written with the C++ standard library
// (std::mt19937, std::normal_distribution, std::exp, the Cholesky factor
// applied by hand). The normal methods differ: the kernels map each 32-bit
// uniform through Acklam's inverse normal; libstdc++'s normal_distribution
// is Marsaglia's polar method (two 53-bit uniforms, two normals per accepted
// pair). Beside the times: the mean terminal value of asset 0 on both sides
// (they must agree with 100 exp(0.05) = 105.127 within sampling error) and
// the heap allocations per call.
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/methods/montecarlo/gbm_paths.hpp"
#include "core/methods/montecarlo/gjr_paths.hpp"
#include "core/methods/montecarlo/heston_paths.hpp"
#include "core/methods/montecarlo/merton_paths.hpp"
#include "core/methods/montecarlo/ou_paths.hpp"
#include "core/methods/montecarlo/simulation_kernel.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

constexpr std::size_t kSteps = 252;

struct Case {
    std::size_t paths;
    std::size_t assets;
};
constexpr Case kOne{100000, 1};
constexpr Case kTen{10000, 10};

// Best of three runs of one call that fills `values` outputs.
template <class F>
Timing per_value(F&& f, std::size_t values) {
    Timing best{1e300, 0.0};
    for (int r = 0; r < 3; ++r) {
        const long before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto stop = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(values);
        if (ns < best.ns) best = {ns, static_cast<double>(allocations.load() - before)};
    }
    return best;
}

// Mean of component 0 of the last row of every path.
double mean_terminal(std::span<const double> out, std::size_t paths, std::size_t row_width) {
    const std::size_t block = (kSteps + 1) * row_width;
    double sum = 0.0;
    for (std::size_t p = 0; p < paths; ++p) sum += out[p * block + kSteps * row_width];
    return sum / static_cast<double>(paths);
}

void report(const char* what, const Case& c, Timing t, double mean) {
    std::printf("  %-44s %7zu x %3zu x %2zu  %7.2f ns/value  %4.0f alloc/call  mean terminal %.6f\n", what, c.paths,
                kSteps, c.assets, t.ns, t.allocations, mean);
}

// Correlation 0.3 between every pair of assets.
std::vector<double> correlation(std::size_t n) {
    std::vector<double> c(n * n, 0.3);
    for (std::size_t i = 0; i < n; ++i) c[i * n + i] = 1.0;
    return c;
}

// The peer: exact correlated GBM on the standard library, same layout.
void std_gbm(std::span<double> out, const Case& c, std::span<const double> factor, unsigned seed) {
    const std::size_t n = c.assets;
    const double dt = 1.0 / kSteps, vol = 0.2, drift = 0.05;
    const double a = dt * (drift - 0.5 * vol * vol), b = vol * std::sqrt(dt);
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<double> s(n), z(n);
    double* cursor = out.data();
    for (std::size_t p = 0; p < c.paths; ++p) {
        for (std::size_t i = 0; i < n; ++i) *cursor++ = s[i] = 100.0;
        for (std::size_t k = 0; k < kSteps; ++k) {
            for (std::size_t i = 0; i < n; ++i) z[i] = normal(rng);
            for (std::size_t i = 0; i < n; ++i) {
                double w = 0.0;
                for (std::size_t j = 0; j <= i; ++j) w += factor[i * n + j] * z[j];
                *cursor++ = s[i] = s[i] * std::exp(a + b * w);
            }
        }
    }
}

void gbm_rows(std::vector<double>& buffer, const Case& c) {
    const std::size_t n = c.assets;
    const std::vector<double> initial(n, 100.0), drift(n, 0.05), vol(n, 0.2), corr = correlation(n);
    const GbmInput in{initial, drift, vol, corr, 1.0, kSteps, c.paths, 42, false};
    const std::size_t len = output_len(in);
    const std::span<double> out(buffer.data(), len);
    Timing t = per_value([&] { gbm_paths_into(in, out); }, len);
    report("gbm_paths", c, t, mean_terminal(out, c.paths, n));

    const Matrix factor = correlation_factor(corr, n);
    t = per_value([&] { std_gbm(out, c, factor.data(), 42); }, len);
    report("peer: std::mt19937 + normal_distribution + exp", c, t, mean_terminal(out, c.paths, n));
}

}  // namespace

int main() {
    const std::size_t largest = 2 * (kSteps + 1) * kOne.paths;
    std::vector<double> buffer = simulation_kernel::zeros(largest);

    std::printf("path kernels, ns per output value (best of 3)\n");
    gbm_rows(buffer, kOne);
    gbm_rows(buffer, kTen);

    {
        const std::size_t len = kSteps * kOne.paths;
        const std::span<double> out(buffer.data(), len);
        const Timing t = per_value([&] { gaussian_draws_into(out, 42); }, len);
        double sum = 0.0;
        for (const double x : out) sum += x;
        std::printf("  %-44s %27zu  %7.2f ns/value  %4.0f alloc/call  mean draw %.6f\n", "gaussian_draws", len, t.ns,
                    t.allocations, sum / static_cast<double>(len));
    }
    {
        MertonPathsInput in;
        in.spot = 100.0;
        in.drift = 0.05;
        in.volatility = 0.2;
        in.jump_intensity = 1.0;
        in.log_mean_jump = -0.1;
        in.log_jump_volatility = 0.2;
        in.horizon = 1.0;
        in.steps = kSteps;
        in.paths = kOne.paths;
        in.seed = 42;
        const std::size_t len = output_len(in);
        const std::span<double> out(buffer.data(), len);
        Timing t = per_value([&] { merton_paths_into(in, out); }, len);
        report("merton_paths (lambda 1)", kOne, t, mean_terminal(out, kOne.paths, 1));
        in.jump_intensity = 0.0;
        t = per_value([&] { merton_paths_into(in, out); }, len);
        report("merton_paths (lambda 0)", kOne, t, mean_terminal(out, kOne.paths, 1));
    }
    {
        OuInput in;
        in.initial = 100.0;
        in.level = 100.0 * std::exp(0.05);
        in.speed = 1.0;
        in.volatility = 2.0;
        in.horizon = 1.0;
        in.steps = kSteps;
        in.paths = kOne.paths;
        in.seed = 42;
        const std::size_t len = output_len(in);
        const std::span<double> out(buffer.data(), len);
        const Timing t = per_value([&] { ou_paths_into(in, out); }, len);
        report("ou_paths (mean reverts towards 105.127)", kOne, t, mean_terminal(out, kOne.paths, 1));
    }
    {
        HestonInput in;
        in.spot = 100.0;
        in.variance = 0.04;
        in.risk_free_rate = 0.05;
        in.kappa = 1.5;
        in.theta = 0.04;
        in.sigma = 0.3;
        in.rho = -0.7;
        in.horizon = 1.0;
        in.steps = kSteps;
        in.paths = kOne.paths;
        in.seed = 42;
        const std::size_t len = heston_output_len(in);
        const std::span<double> out(buffer.data(), len);
        const Timing t = per_value([&] { heston_paths_into(in, out); }, len);
        report("heston_paths (QE martingale, 2 values/row)", kOne, t, mean_terminal(out, kOne.paths, 2));
    }
    {
        GjrPathsInput in;
        in.spot = 100.0;
        in.daily_variance = 0.04 / 252.0;
        in.risk_free_rate = 0.05;
        in.omega = 2e-6;
        in.alpha = 0.05;
        in.beta = 0.9;
        in.gamma = 0.05;
        in.lambda = 0.0;
        in.horizon = 1.0;
        in.steps = kSteps;
        in.paths = kOne.paths;
        in.seed = 42;
        const std::size_t len = output_len(in);
        const std::span<double> out(buffer.data(), len);
        const Timing t = per_value([&] { gjr_paths_into(in, out); }, len);
        report("gjr_paths (full truncation, 2 values/row)", kOne, t, mean_terminal(out, kOne.paths, 2));
    }
    return 0;
}
