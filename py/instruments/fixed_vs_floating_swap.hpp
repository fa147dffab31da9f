// The valuation accessors shared by the Python fixed-versus-floating swaps
// (VanillaSwap, OvernightIndexedSwap): both hold one shared core
// FixedVsFloatingSwap in `inner`, and each registers these templates with
// its own docstrings. The calculation runs the core instrument's lazy
// protocol: nothing when the results are valid, zero results for an expired
// swap, "null pricing engine" without an engine.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/instrument_results.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Rolls dates while valuing (fixings, payment dates): a fatal stop there is
// an OrvaneError, never a fault.
void calculate_swap(const FixedVsFloatingSwap& swap);
// A new Results holding a copy of the stored valuation (real-valued
// additional results only).
PyObject* results_snapshot(const InstrumentResults& results);

namespace swap_accessors {

// Valuation: exclusive use of the Python object.
template <class P>
double npv(P& self) {
    calculate_swap(*self.inner);
    return self.inner->npv();
}
template <class P>
void calculate(P& self) {
    calculate_swap(*self.inner);
}
template <class P>
PyObject* results(P& self) {
    calculate_swap(*self.inner);
    return results_snapshot(self.inner->stored_results());
}
template <class P>
double fair_rate(P& self) {
    calculate_swap(*self.inner);
    return self.inner->fair_rate();
}
// price() of a swap that already carries its engine.
template <class P>
double price(P& self) {
    calculate_swap(*self.inner);
    return self.inner->npv();
}

// Reads without calculating: shared use.
template <class P>
double nominal(const P& self) {
    return self.inner->nominal();
}
template <class P>
double fixed_rate(const P& self) {
    return self.inner->fixed_rate();
}
template <class P>
bool is_calculated(const P& self) {
    return self.inner->is_calculated();
}

}  // namespace swap_accessors

}  // namespace orvane::py
