// LimitedMcConfig: the simulation options of the Monte Carlo engines that
// check their whole configuration up front against fixed limits (the
// variance-swap and the GJR-GARCH engines): steps or steps per year, samples
// or a tolerance with a sample cap, and the total work. Each engine's config
// derives from it and names its own messages and the work of one path.
#pragma once

#include <cstddef>
#include <optional>

#include "core/types.hpp"

namespace orvane {

struct LimitedMcConfig {
    static constexpr std::size_t MAX_STEPS = 100'000;
    static constexpr std::size_t MIN_SAMPLES = 2;
    static constexpr std::size_t MAX_SAMPLES = 1'000'000;
    // the initial batch of a tolerance run
    static constexpr std::size_t MIN_TOLERANCE_MAX_SAMPLES = 1023;
    static constexpr std::size_t DEFAULT_TOLERANCE_MAX_SAMPLES = 50'000;
    static constexpr std::size_t MAX_WORK = 100'000'000;

    // The engine's own texts of the failures below.
    struct Messages {
        const char* step_limit;
        const char* tolerance;
        const char* maximum_below_batch;
        const char* samples_range;
        const char* work_limit;
    };

    // The work of one path: (steps x per_step + extra) x copies.
    struct PathWork {
        std::size_t per_step;
        std::size_t extra;
        std::size_t copies;
    };

    std::optional<std::size_t> steps;
    std::optional<std::size_t> steps_per_year;
    std::optional<std::size_t> samples;
    std::optional<Real> tolerance;
    std::optional<std::size_t> max_samples;

protected:
    // In this order: "exactly one of steps and steps per year must be given",
    // the step limit, "exactly one of samples and tolerance must be given",
    // the tolerance (the maximum then defaults to 50000 and is stored), the
    // maximum below the initial batch, the samples' range, "required samples
    // exceed maximum samples", then check_work with fixed steps.
    void check(const Messages& messages, PathWork work);

    // The step limit, then the work limit (the work of every path, computed
    // without overflow, above 100,000,000).
    void check_work(std::size_t steps_count, const Messages& messages, PathWork work) const;
};

}  // namespace orvane
