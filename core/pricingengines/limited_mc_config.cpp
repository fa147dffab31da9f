/*
 * Validates simulation options in a fixed order, so the first broken rule decides the error. check
 * settles the choice between alternatives, stores a default sample cap and, for a fixed step
 * count, goes on to check_work. With steps per year the work stays unbounded until check_work is
 * given the resulting step count.
 */
#include "core/pricingengines/limited_mc_config.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

namespace limited_mc_config_detail {

bool within(std::size_t value, std::size_t low, std::size_t high) { return value >= low && value <= high; }

// a * b, or nothing when it does not fit
std::optional<std::size_t> checked_product(std::size_t a, std::size_t b) {
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

}  // namespace limited_mc_config_detail

void LimitedMcConfig::check(const Messages& messages, PathWork work) {
    using limited_mc_config_detail::within;
    ORV_REQUIRE(steps.has_value() != steps_per_year.has_value(),
                "exactly one of steps and steps per year must be given");
    // Exactly one of the two holds a value after the check above.
    const std::size_t given_steps = steps ? *steps : *steps_per_year;
    ORV_REQUIRE(within(given_steps, 1, MAX_STEPS), "{}", messages.step_limit);
    ORV_REQUIRE(samples.has_value() != tolerance.has_value(), "exactly one of samples and tolerance must be given");
    const bool explicit_maximum = max_samples.has_value();
    if (tolerance) {
        ORV_REQUIRE(std::isfinite(*tolerance) && *tolerance > 0.0, "{}", messages.tolerance);
        // Stored in the member because check_work reads it as the path count of a tolerance run.
        max_samples = max_samples.value_or(DEFAULT_TOLERANCE_MAX_SAMPLES);
        ORV_REQUIRE(*max_samples >= MIN_TOLERANCE_MAX_SAMPLES, "{}", messages.maximum_below_batch);
    }
    ORV_REQUIRE(!samples || within(*samples, MIN_SAMPLES, MAX_SAMPLES), "{}", messages.samples_range);
    ORV_REQUIRE(!max_samples || within(*max_samples, MIN_SAMPLES, MAX_SAMPLES), "{}", messages.samples_range);
    ORV_REQUIRE(!(samples && explicit_maximum && *max_samples < *samples), "required samples exceed maximum samples");
    if (steps) check_work(*steps, messages, work);
}

void LimitedMcConfig::check_work(std::size_t steps_count, const Messages& messages, PathWork work) const {
    using limited_mc_config_detail::checked_product;
    using limited_mc_config_detail::within;
    ORV_REQUIRE(within(steps_count, 1, MAX_STEPS), "{}", messages.step_limit);
    // A tolerance run has no fixed sample count, so it is charged for its cap, the worst case.
    const std::size_t paths = samples ? *samples : max_samples.value_or(0);
    std::optional<std::size_t> total = checked_product(steps_count, work.per_step);
    // an overflow of the sum would need steps far beyond MAX_STEPS
    if (total) total = *total + work.extra;
    // With 2 per step, 1 extra, one copy and 50,000 paths, 100 steps give 201 x 50,000 =
    // 10,050,000 and pass; 1,000 steps give 100,050,000 and are refused.
    if (total) total = checked_product(*total, paths);
    if (total) total = checked_product(*total, work.copies);
    ORV_REQUIRE(total.has_value() && *total <= MAX_WORK, "{}", messages.work_limit);
}

}  // namespace orvane
