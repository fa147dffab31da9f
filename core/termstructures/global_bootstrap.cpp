/*
 * Builds the errors with which a global bootstrap refuses its input or its outcome. The fail_
 * functions throw on the spot, while the others return a CoreError, so that the solve can pack it
 * with its state and stopping point before throwing.
 */
#include "core/termstructures/global_bootstrap.hpp"

namespace orvane::global_bootstrap_detail {

// Weights are counted against all the curve's helpers, expired ones included: five helpers with
// one expired still need five weights.
void fail_weights(std::size_t weights, std::size_t helpers) {
    ORV_FAIL("GlobalBootstrap: number of instrument weights ({}) must match number of instruments ({})", weights,
             helpers);
}

// The points are distinct dates including the reference date, so a curve without any later date
// reports 1 against 2.
void fail_not_enough(std::size_t points, std::size_t required) {
    ORV_FAIL("GlobalBootstrap: not enough curve points ({}) for interpolation requiring at least {}", points,
             required);
}

// Raised when reading the quote throws; a quote that reads as NaN or infinity goes to
// fail_nonfinite_quote instead.
void fail_invalid_quote(const RateHelper& helper) {
    using Shared = BootstrapHelperShared<RateHelper>;
    throw with_helper_name(ORV_ERROR("instrument (maturity: {}, pillar: {}) has an invalid quote",
                                     Shared::maturity_date(helper), Shared::pillar_date(helper)),
                           helper);
}

// Gives no pillar, since an additional helper's pillar places no node.
void fail_invalid_additional_quote(const RateHelper& helper) {
    throw with_helper_name(ORV_ERROR("additional instrument (maturity: {}) has an invalid quote",
                                     BootstrapHelperShared<RateHelper>::maturity_date(helper)),
                           helper);
}

void fail_nonfinite_quote(const RateHelper& helper, Real quote) {
    using Shared = BootstrapHelperShared<RateHelper>;
    throw with_helper_name(ORV_ERROR("instrument (maturity: {}, pillar: {}) has a non-finite quote: {}",
                                     Shared::maturity_date(helper), Shared::pillar_date(helper), quote),
                           helper);
}

void fail_reentered() {
    ORV_FAIL(
        "global bootstrap re-entered during calculation; additional-variable helpers must use unregistered quote "
        "handles");
}

CoreError minimization_error(EndCriteriaType type) {
    return ORV_ERROR("global bootstrap failed to minimize to required accuracy: {}", type);
}

// The error shown is in the helper's own quote units, whereas the limit is tested on the miss
// converted to rate.
CoreError far_miss_error(std::string_view label, Real error) {
    return ORV_ERROR("global bootstrap misses a quote by more than 10 percentage points: {} misses its quote by {}",
                     label, error);
}

// Keeps the refusal's file and line, so the extended message still points to where the solve
// failed.
CoreError with_furthest(const CoreError& refusal, std::string_view label, Real error) {
    return CoreError(fmt("{}; furthest off where the solve stopped: {}, missing its quote by {}", refusal.message(),
                         label, error),
                     refusal.file(), refusal.line());
}

void fail_no_state(const char* operation) {
    ORV_FAIL("multi-curve contributor has no state: {} ran before setup_cost_function", operation);
}

}  // namespace orvane::global_bootstrap_detail
