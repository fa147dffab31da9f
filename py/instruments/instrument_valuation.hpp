// The valuation methods shared by Python instruments that hold one shared core
// instrument in `inner` and whose engine objects hold their core engine in
// `engine`; each binding registers these templates with its own docstrings.
// Valuation rolls dates (fixings, payment dates, a moving surface's reference
// date): a fatal stop there is an OrvaneError, never a fault.
#pragma once

#include <Python.h>

#include "py/instruments/fixed_vs_floating_swap.hpp"
#include "py/time/date.hpp"

namespace orvane::py::instrument_valuation {

// Exclusive use of the Python object: these change the instrument.
template <class P>
void calculate(P& self) {
    guarded_date_call([&] { self.inner->calculate(); });
}
template <class P>
double npv(P& self) {
    return guarded_date_call([&] {
        self.inner->calculate();
        return self.inner->npv();
    });
}
template <class P>
PyObject* results(P& self) {
    calculate(self);
    return results_snapshot(self.inner->stored_results());
}
// set_<engine>(engine): share the engine object's core engine; the
// instrument turns stale.
template <class P, class E>
void set_engine(P& self, const E& engine) {
    self.inner->set_pricing_engine(engine.engine);
}
// price(engine): attach as above, then value; a failure leaves the engine
// attached.
template <class P, class E>
double price(P& self, const E& engine) {
    set_engine(self, engine);
    return npv(self);
}

// Reads without calculating: shared use.
template <class P>
bool is_calculated(const P& self) {
    return self.inner->is_calculated();
}

}  // namespace orvane::py::instrument_valuation
