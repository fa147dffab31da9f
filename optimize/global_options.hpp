// Options of the four global methods, their validation and the resolved
// iteration and evaluation budgets.
//
// The parameters start at the values the Python layer supplies when an option
// is omitted; seed 0 is an ordinary, reproducible seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "optimize/problem.hpp"

namespace orvane::opt {

// What the three population methods share.
struct GlobalOptions {
    std::uint64_t seed = 0;
    // Absent: the rows of initial_population, else 15 per free coordinate (8 without one).
    std::optional<std::size_t> population_size = std::nullopt;
    // The starting members, used unchanged (x0 is then not inserted).
    std::optional<std::vector<std::vector<double>>> initial_population = std::nullopt;
    // Tolerance on the coordinate spread relative to the box width.
    std::optional<double> xatol = std::nullopt;
    // Tolerance on the spread of objective values.
    std::optional<double> fatol = std::nullopt;

    [[nodiscard]] std::size_t population_count(const Bounds& bounds) const noexcept;
    // Throws InvalidInput at the first failing check: problem, dimension,
    // box, x0 inside it, tolerances, population size, initial population.
    void validate(const Problem& problem) const;
};

struct DifferentialEvolutionOptions {
    GlobalOptions global = {};
    double mutation = 0.8;       // differential weight F, in (0, 2]
    double recombination = 0.9;  // crossover probability CR, in [0, 1]

    void validate(const Problem& problem) const;
    [[nodiscard]] Common budgets(const Common& common) const;
};

struct ParticleSwarmOptions {
    GlobalOptions global = {};
    double inertia = 0.7;         // in [0, 1]
    double cognitive = 1.4;       // pull toward the particle's own best, in [0, 4]
    double social = 1.4;          // pull toward the run's best, in [0, 4]
    double velocity_clamp = 0.2;  // largest speed in box widths per move, in (0, 1]

    void validate(const Problem& problem) const;
    [[nodiscard]] Common budgets(const Common& common) const;
};

struct FireflyOptions {
    GlobalOptions global = {};
    double alpha = 0.25;       // initial random-walk scale, in [0, 1]
    double beta0 = 1.0;        // attraction at distance 0, in (0, 1]
    double gamma = 1.0;        // absorption, in [0, 1e6]
    double alpha_decay = 0.97; // per-generation factor of the scale, in (0, 1]

    void validate(const Problem& problem) const;
    [[nodiscard]] Common budgets(const Common& common) const;
};

// Annealing keeps a single point, so it has no population options.
struct HybridSimulatedAnnealingOptions {
    std::uint64_t seed = 0;
    double initial_temperature = 1.0;        // in (0, infinity)
    double cooling_rate = 0.95;              // in (0, 1)
    double step_size = 0.25;                 // proposal step in box widths, in (0, 1]
    std::size_t local_search_interval = 10;  // 1 to 1000000
    std::size_t local_search_steps = 4;      // sweeps per local search, 1 to 256
    std::size_t reanneal_interval = 100;     // 1 to 1000000
    std::optional<double> xatol = std::nullopt;
    std::optional<double> fatol = std::nullopt;

    void validate(const Problem& problem) const;
    [[nodiscard]] Common budgets(const Common& common) const;
};

// The budgets of a global run: maxiter (1000 unless given) and maxfev
// (1000000 unless given) always present and in range, tol passed through.
// Throws InvalidInput.
[[nodiscard]] Common global_budgets(const Common& common);

// Limits of the global validation.
inline constexpr std::size_t GLOBAL_MAX_DIMENSION = 256;
inline constexpr std::size_t GLOBAL_MIN_POPULATION = 4;
inline constexpr std::size_t GLOBAL_MAX_POPULATION = 4096;
inline constexpr std::size_t GLOBAL_MAX_POPULATION_COORDINATES = 1000000;
inline constexpr std::size_t GLOBAL_DEFAULT_MAXITER = 1000;
inline constexpr std::size_t GLOBAL_MAX_MAXITER = 1000000;
inline constexpr std::size_t GLOBAL_DEFAULT_MAXFEV = 1000000;
inline constexpr std::size_t GLOBAL_MAX_MAXFEV = 10000000;

}  // namespace orvane::opt
