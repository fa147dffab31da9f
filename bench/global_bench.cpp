// Runs one global method on a test function and prints one JSON line:
//   bench_global_bench METHOD FUNCTION DIM SEED MAXITER MAXFEV [XATOL FATOL [REPEAT]]
// METHOD: de, pso, firefly, hsa; FUNCTION: rastrigin, rosenbrock. A tolerance
// of -1 leaves it at the method's default. The wall time is the best of
// REPEAT runs (default 5) of the minimisation alone. "runs" holds every timed
// run's result (iterations, evaluations, value, termination, point, seconds),
// each number printed so that it reads back to the same double, so that a
// caller can check each run and not only the last; the top-level nit, nfev,
// fun and termination are the last run's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "optimize/differential_evolution.hpp"
#include "optimize/firefly.hpp"
#include "optimize/particle_swarm.hpp"
#include "optimize/simulated_annealing.hpp"

namespace global_bench {

double rastrigin(std::span<const double> x) {
    double sum = 10.0 * static_cast<double>(x.size());
    for (const double v : x) sum += v * v - 10.0 * std::cos(2.0 * 3.141592653589793 * v);
    return sum;
}

double rosenbrock(std::span<const double> x) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double a = 1.0 - x[i];
        const double b = x[i + 1] - x[i] * x[i];
        sum += 100.0 * b * b + a * a;
    }
    return sum;
}

// A double as JSON that reads back to the same bits (%.17g); a value that is
// not finite as Python's json reads it (NaN, Infinity), so that it reaches the
// caller's finiteness check rather than a parse error.
std::string number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace global_bench

int main(int argc, char** argv) {
    using namespace orvane::opt;
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s METHOD FUNCTION DIM SEED MAXITER MAXFEV [XATOL FATOL [REPEAT]]\n", argv[0]);
        return 2;
    }
    const std::string method = argv[1];
    const std::string function = argv[2];
    const std::size_t n = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t seed = std::strtoull(argv[4], nullptr, 10);
    const std::size_t maxiter = std::strtoull(argv[5], nullptr, 10);
    const std::size_t maxfev = std::strtoull(argv[6], nullptr, 10);
    std::optional<double> xatol, fatol;
    if (argc > 8) {
        if (const double v = std::atof(argv[7]); v >= 0.0) xatol = v;
        if (const double v = std::atof(argv[8]); v >= 0.0) fatol = v;
    }
    const int repeat = argc > 9 ? std::atoi(argv[9]) : 5;

    const bool rastrigin = function == "rastrigin";
    const double lo = rastrigin ? -5.12 : -5.0;
    const double hi = rastrigin ? 5.12 : 10.0;
    // start away from the minimum (member 0 of the population is x0)
    const Problem problem{std::vector<double>(n, rastrigin ? 3.0 : -3.0),
                          Bounds{std::vector<double>(n, lo), std::vector<double>(n, hi)}};
    const Common common{maxiter, maxfev, std::nullopt};
    auto objective = [rastrigin](std::span<const double> x) {
        return rastrigin ? global_bench::rastrigin(x) : global_bench::rosenbrock(x);
    };
    auto run = [&]() -> Minimize {
        if (method == "de") {
            DifferentialEvolutionOptions o;
            o.global = {.seed = seed, .xatol = xatol, .fatol = fatol};
            o.validate(problem);
            return differential_evolution::minimize(objective, problem, o, common);
        }
        if (method == "pso") {
            ParticleSwarmOptions o;
            o.global = {.seed = seed, .xatol = xatol, .fatol = fatol};
            o.validate(problem);
            return particle_swarm::minimize(objective, problem, o, common);
        }
        if (method == "firefly") {
            FireflyOptions o;
            o.global = {.seed = seed, .xatol = xatol, .fatol = fatol};
            o.validate(problem);
            return firefly::minimize(objective, problem, o, common);
        }
        HybridSimulatedAnnealingOptions o{.seed = seed, .xatol = xatol, .fatol = fatol};
        o.validate(problem);
        return simulated_annealing::minimize(objective, problem, o, common);
    };
    double best_seconds = 1e300;
    std::string runs;
    std::optional<Minimize> result;
    for (int k = 0; k < repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        Minimize r = run();
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        best_seconds = std::min(best_seconds, seconds);
        std::string x;
        for (const double v : r.x) x += (x.empty() ? "" : ", ") + global_bench::number(v);
        char head[160];
        std::snprintf(head, sizeof head, "{\"nit\": %zu, \"nfev\": %zu, \"fun\": ", r.nit, r.nfev);
        runs += (runs.empty() ? "" : ", ") + std::string(head) + global_bench::number(r.fun) + ", \"termination\": \"" +
                r.message + "\", \"x\": [" + x + "], \"seconds\": " + global_bench::number(seconds) + "}";
        result.emplace(std::move(r));
    }
    if (!result) {
        std::fprintf(stderr, "REPEAT must be at least 1\n");
        return 2;
    }
    std::printf("{\"method\": \"%s\", \"function\": \"%s\", \"dim\": %zu, \"seed\": %llu, \"nit\": %zu, \"nfev\": %zu, "
                "\"fun\": %s, \"termination\": \"%s\", \"seconds\": %.9f, \"runs\": [%s]}\n",
                method.c_str(), function.c_str(), n, static_cast<unsigned long long>(seed), result->nit, result->nfev,
                global_bench::number(result->fun).c_str(), result->message.c_str(), best_seconds, runs.c_str());
    return 0;
}
