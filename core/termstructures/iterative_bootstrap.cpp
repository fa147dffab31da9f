/*
 * Words the errors of an iterative bootstrap and puts its helpers in pillar order. The functions
 * that return void throw at once, while those that return a CoreError leave the caller to throw it
 * or wrap it in a wider message. The sort works on indices, so the helpers themselves stay where
 * they are.
 */
#include "core/termstructures/iterative_bootstrap.hpp"

namespace orvane::iterative_bootstrap_detail {

void fail_no_helpers() { ORV_FAIL("no bootstrap helpers given"); }

void fail_all_expired() { ORV_FAIL("all instruments expired"); }

void fail_not_enough(std::size_t alive, std::size_t required) {
    ORV_FAIL("not enough alive instruments: {} provided, {} required", alive, required);
}

CoreError duplicate_pillar_error(Date pillar) { return ORV_ERROR("more than one instrument with pillar {}", pillar); }

void fail_latest_relevant(Date pillar, Date latest_relevant, Date previous) {
    ORV_FAIL("instrument with pillar {} has latest-relevant date {} before or equal to a previous instrument's ({})",
             pillar, latest_relevant, previous);
}

void fail_accuracy() { ORV_FAIL("invalid bootstrap accuracy"); }

void fail_bracket(Real min, Real max) { ORV_FAIL("invalid bootstrap bracket [{}, {}]", min, max); }

void fail_nonfinite_root() { ORV_FAIL("nonfinite bootstrap solver root"); }

// Only the message of the cause is carried over, placed after the pillar and maturity of the node
// that failed.
CoreError node_error(Date pillar, Date maturity, const CoreError& cause) {
    return ORV_ERROR("bootstrap failed at pillar {} (maturity {}): {}", pillar, maturity, cause.message());
}

void fail_fallback() { ORV_FAIL("nonfinite bootstrap fallback error"); }

void fail_convergence(std::size_t passes, Real change, Real accuracy, std::string_view label, Real error,
                      Real tolerance) {
    ORV_FAIL("convergence not reached after {} iterations; last improvement {}, required accuracy {}; the helper "
             "furthest off its quote is {}, off by {} (tolerance {})",
             passes, change, accuracy, label, error, tolerance);
}

CoreError nonfinite_quote_error() {
    return ORV_ERROR("nonfinite bootstrap quote error");
}

// Equal errors at both ends are printed once, so 0.02 and 0.02 read as "0.02 at both ends"; a NaN
// compares unequal even to itself and takes the two-value form. The maturity is mentioned only
// when an earlier node is named.
CoreError unmoved_price(Real low, Real high, Date maturity, std::optional<std::string> earlier) {
    const std::string ends = low == high ? fmt("{} at both ends of its bracket", low)
                                         : fmt("{} and {} at the ends of its bracket", low, high);
    if (!earlier)
        return ORV_ERROR("its price does not move with its node: its quote error is {}", ends);
    return ORV_ERROR("its price does not move with its node: its quote error is {}, and its maturity {} is not after "
                     "the pillar of {}, an earlier node",
                     ends, maturity, *earlier);
}

// Joins both messages with a semicolon but keeps the file and line of the first failure, so the
// report still points to where that was raised.
void fail_with_cause(const CoreError& failure, const CoreError& cause) {
    throw CoreError(fmt("{}; {}", failure.message(), cause.message()), failure.file(), failure.line());
}

// Without an average the text says only that a negative one is needed; with one it prints the
// figure.
CoreError floored_section(Date end, std::optional<Real> average) {
    if (!average)
        return ORV_ERROR("the convex-monotone section ending {} needs a negative average forward, which its shape "
                         "floored at zero cannot keep (the discount factor would jump at its ends); bootstrap such a "
                         "strip on another interpolation",
                         end);
    return ORV_ERROR("the convex-monotone section ending {} needs an average forward of {}, which its shape floored "
                     "at zero cannot keep (the discount factor would jump at its ends); bootstrap such a strip on "
                     "another interpolation",
                     end, *average);
}

// Extends the two-argument form's message with the helper whose pillar ends the section.
CoreError floored_section(Date end, std::optional<Real> average, std::string_view helper) {
    const CoreError refusal = floored_section(end, average);
    return ORV_ERROR("{}; the section ends at the pillar of {}", refusal.message(), helper);
}

// An insertion sort in place, which allocates nothing and so suits noexcept. Each entry of order
// must be a valid index into keys, as no bounds are checked. With keys March, January, March and
// order 0, 1, 2, the result is 1, 0, 2. An empty or single-entry order is left as it is.
void sort_by_pillar(std::span<std::size_t> order, std::span<const Date> keys) noexcept {
    for (std::size_t k = 1; k < order.size(); ++k) {
        // Saved first, because the shifting below overwrites this slot.
        const std::size_t moving = order[k];
        std::size_t j = k;
        // strictly later keys move right: equal pillars keep their input order
        while (j > 0 && keys[order[j - 1]] > keys[moving]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = moving;
    }
}

}  // namespace orvane::iterative_bootstrap_detail
