/*
 * Holds the non-template parts shared by the bootstrapped inflation curves: their error exits and
 * the bootstrap set-up with its widening search bracket.
 */
#include "core/termstructures/inflation/piecewise_inflation_state.hpp"

#include "core/error.hpp"

namespace orvane::piecewise_inflation_detail {

void fail_no_helpers() { ORV_FAIL("no bootstrap helpers given"); }

void fail_dropped() { ORV_FAIL("curve dropped before bootstrap"); }

void fail_no_interpolation() { ORV_FAIL("curve not bootstrapped: no interpolation available"); }

void fail_null_lazy_base_date() { ORV_FAIL("null lazy base date"); }

IterativeBootstrap widening_bootstrap() {
    IterativeBootstrapOptions options;
    options.max_attempts = 12;  // the upper end 0.5 doubled 11 times
    // A factor of 1 keeps the lower end fixed, so retries widen the bracket upwards only.
    options.min_factor = 1.0;
    options.max_factor = 2.0;
    return IterativeBootstrap::with_options(options);
}

}  // namespace orvane::piecewise_inflation_detail
