/*
 * Builds the local bootstrap's errors: some functions throw at once, while others return a
 * CoreError so that callers can add helper names or a cause first.
 */
#include "core/termstructures/local_bootstrap.hpp"

namespace orvane::local_bootstrap_detail {

void fail_window_size() { ORV_FAIL("local bootstrap window size must be at least 1"); }

CoreError beyond_floor_error(Date pillar, Date maturity) {
    return helper_error(pillar, maturity,
                        ORV_ERROR("no curve with non-negative forwards reprices its quote within {} together with the "
                                  "quotes before it",
                                  REPRICING_TOLERANCE));
}

void fail_not_enough(std::size_t provided, std::size_t required) {
    ORV_FAIL("not enough instruments: {} provided, {} required", provided, required);
}

// Reached only with two or more helpers: three helpers and a window of four give "3 provided, 4
// required."
void fail_not_enough_for_window(std::size_t provided, std::size_t required) {
    ORV_FAIL("not enough instruments: {} provided, {} required.", provided, required);
}

CoreError same_pillar_error(Date pillar) { return ORV_ERROR("two instruments have the same pillar date ({})", pillar); }

// The number counts from 1 in pillar order, not in the curve's own list order.
CoreError invalid_quote_error(std::size_t number, Date maturity, Date pillar) {
    return ORV_ERROR("instrument {} (maturity: {}, pillar: {}) has an invalid quote", number, maturity, pillar);
}

void fail_strip(EndCriteriaType type) { ORV_FAIL("Unable to strip yieldcurve to required accuracy: {}", type); }

// Only the cause's message is carried over; its file and line are dropped.
CoreError helper_error(Date pillar, Date maturity, const CoreError& cause) {
    return ORV_ERROR("bootstrap failed at pillar {} (maturity {}): {}", pillar, maturity, cause.message());
}

// The result keeps the first failure's file and line, with the messages joined as "failure;
// cause".
CoreError with_cause(const CoreError& failure, const CoreError& cause) {
    return CoreError(fmt("{}; {}", failure.message(), cause.message()), failure.file(), failure.line());
}

}  // namespace orvane::local_bootstrap_detail
