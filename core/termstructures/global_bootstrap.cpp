#include "core/termstructures/global_bootstrap.hpp"

namespace orvane::global_bootstrap_detail {

void fail_weights(std::size_t weights, std::size_t helpers) {
    ORV_FAIL("GlobalBootstrap: number of instrument weights ({}) must match number of instruments ({})", weights,
             helpers);
}

void fail_not_enough(std::size_t points, std::size_t required) {
    ORV_FAIL("GlobalBootstrap: not enough curve points ({}) for interpolation requiring at least {}", points,
             required);
}

void fail_invalid_quote(Date maturity, Date pillar) {
    ORV_FAIL("instrument (maturity: {}, pillar: {}) has an invalid quote", maturity, pillar);
}

void fail_invalid_additional_quote(Date maturity) {
    ORV_FAIL("additional instrument (maturity: {}) has an invalid quote", maturity);
}

void fail_nonfinite_quote(Date maturity, Date pillar, Real quote) {
    ORV_FAIL("instrument (maturity: {}, pillar: {}) has a non-finite quote: {}", maturity, pillar, quote);
}

void fail_reentered() {
    ORV_FAIL(
        "global bootstrap re-entered during calculation; additional-variable helpers must use unregistered quote "
        "handles");
}

CoreError minimization_error(EndCriteriaType type) {
    return ORV_ERROR("global bootstrap failed to minimize to required accuracy: {}", type);
}

CoreError far_miss_error(Date maturity, Date pillar, Real error) {
    return ORV_ERROR("global bootstrap misses a quote by more than 10 percentage points: the helper with maturity {} "
                     "and pillar {} misses its quote by {}",
                     maturity, pillar, error);
}

// The diagnosis follows the decision's message and keeps its place.
CoreError with_wrong_quote(const CoreError& refusal, const RateHelper& helper, Real error) {
    using Shared = BootstrapHelperShared<RateHelper>;
    return CoreError(fmt("{}; the wrong quote is that of the helper with maturity {} and pillar {}: the other "
                         "helpers fit without it, on a curve that misses it by {}",
                         refusal.message(), Shared::maturity_date(helper), Shared::pillar_date(helper), error),
                     refusal.file(), refusal.line());
}

CoreError with_no_wrong_quote(const CoreError& refusal, const RateHelper* furthest, Real error) {
    using Shared = BootstrapHelperShared<RateHelper>;
    if (!furthest)
        return CoreError(fmt("{}; no single wrong quote explains it", refusal.message()), refusal.file(),
                         refusal.line());
    return CoreError(fmt("{}; no single wrong quote explains it (furthest off where the solve stopped: the helper "
                         "with maturity {} and pillar {}, missing its quote by {})",
                         refusal.message(), Shared::maturity_date(*furthest), Shared::pillar_date(*furthest), error),
                     refusal.file(), refusal.line());
}

void fail_no_state(const char* operation) {
    ORV_FAIL("multi-curve contributor has no state: {} ran before setup_cost_function", operation);
}

}  // namespace orvane::global_bootstrap_detail
