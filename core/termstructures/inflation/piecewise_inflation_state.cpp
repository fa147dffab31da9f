#include "core/termstructures/inflation/piecewise_inflation_state.hpp"

#include "core/error.hpp"

namespace orvane::piecewise_inflation_detail {

void fail_no_helpers() { ORV_FAIL("no bootstrap helpers given"); }

void fail_dropped() { ORV_FAIL("curve dropped before bootstrap"); }

void fail_no_interpolation() { ORV_FAIL("curve not bootstrapped: no interpolation available"); }

void fail_null_lazy_base_date() { ORV_FAIL("null lazy base date"); }

}  // namespace orvane::piecewise_inflation_detail
