/*
 * Compiles the supported combinations of curve traits, interpolation and bootstrap once, and holds
 * the throwing functions that the class template calls, so that their bodies stay out of the
 * header.
 */
#include "core/termstructures/yield/piecewise_yield_curve.hpp"

namespace orvane {

namespace piecewise_yield_curve_detail {

void fail_no_helpers() { ORV_FAIL("no bootstrap helpers given"); }

void fail_dropped() { ORV_FAIL("curve dropped before bootstrap"); }

void fail_no_interpolation() { ORV_FAIL("curve not bootstrapped: no interpolation available"); }

// A missing average is passed on as it is, while a missing helper selects the overload that names
// only the section's end date.
void fail_section_off_average(Date end, std::optional<Real> average, std::optional<std::string> helper) {
    if (!helper) throw iterative_bootstrap_detail::floored_section(end, average);
    throw iterative_bootstrap_detail::floored_section(end, average, *helper);
}

}  // namespace piecewise_yield_curve_detail

// Keep this list in step with the extern template declarations in the header: a combination
// declared there but not instantiated here leaves its users with unresolved symbols at link time.
template class PiecewiseYieldCurve<Discount, Linear, IterativeBootstrap>;
template class PiecewiseYieldCurve<Discount, LogLinear, IterativeBootstrap>;
template class PiecewiseYieldCurve<Discount, Cubic, IterativeBootstrap>;
template class PiecewiseYieldCurve<ZeroYield, Linear, IterativeBootstrap>;
template class PiecewiseYieldCurve<ZeroYield, Cubic, IterativeBootstrap>;
template class PiecewiseYieldCurve<ForwardRate, Linear, IterativeBootstrap>;
template class PiecewiseYieldCurve<ForwardRate, BackwardFlat, IterativeBootstrap>;
template class PiecewiseYieldCurve<ForwardRate, ConvexMonotone, IterativeBootstrap>;
template class PiecewiseYieldCurve<Discount, Linear, GlobalBootstrap>;
template class PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;
template class PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>;

}  // namespace orvane
