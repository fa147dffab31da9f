/*
 * Holds the default curve's throwing paths outside its header and compiles the three pairings that
 * the header declares extern.
 */
#include "core/termstructures/credit/piecewise_default_curve.hpp"

namespace orvane {

namespace piecewise_default_curve_detail {

void fail_no_helpers() { ORV_FAIL("no bootstrap helpers given"); }

void fail_dropped() { ORV_FAIL("curve dropped before bootstrap"); }

void fail_no_interpolation() { ORV_FAIL("curve not bootstrapped: no interpolation available"); }

}  // namespace piecewise_default_curve_detail

// Without these definitions, code relying on the header's extern declarations would not link.
template class PiecewiseDefaultCurve<HazardRate, BackwardFlat>;
template class PiecewiseDefaultCurve<DefaultDensity, BackwardFlat>;
template class PiecewiseDefaultCurve<DefaultDensity, Linear>;

}  // namespace orvane
