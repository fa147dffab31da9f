/*
 * Builds the Python Results type and its instances. One make_results overload takes a record that
 * is already filled in and sorts its named outputs; the other copies an instrument's stored
 * valuation and keeps just the outputs held as Real. Both move the finished record into a new
 * Python object. Attribute reads then go through the getters, which convert the stored C++ values
 * and never go back to the instrument.
 */
#include "py/results/results.hpp"

#include <algorithm>
#include <variant>

#include "core/instruments/instrument_results.hpp"

#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace results_binding {

constexpr const char* RESULTS_DOC = R"(A read-only snapshot of one instrument valuation.

Every instrument's results() forces the calculation and then copies the four
fields out into a new Results. It holds a copy, not a view: once taken, an
input change reprices the instrument's live accessors and leaves the snapshot
reporting the valuation it was taken from.

Every field is optional because the engine fills what it computes and leaves
the rest unset (the analytic European engine provides a value but neither an
error estimate nor a valuation date).

additional_results holds only the real-valued outputs: the core keeps an
engine's extra outputs as values of arbitrary type, and outputs whose value is
not a real are omitted from the dictionary rather than converted.)";

constexpr const char* NPV_DOC = "The net present value.\n\nReturns:\n    float | None: The value, or None when the engine provided none.";
constexpr const char* ERROR_ESTIMATE_DOC =
    "The standard error on the value.\n\nReturns:\n    float | None: The standard error, or None on the engines that do\n"
    "        not produce one, which is every analytic engine here.";
constexpr const char* VALUATION_DATE_DOC =
    "The date the value refers to.\n\nReturns:\n    Date | None: The valuation date, or None when the engine did not\n"
    "        say.";
constexpr const char* ADDITIONAL_RESULTS_DOC =
    "The engine's extra named outputs, restricted to the real-valued tags.\n\nReturns:\n"
    "    dict[str, float]: The real-valued tags; see the class docs for why\n        the others are omitted.";

std::optional<double> npv(const PyResults& self) { return self.npv; }
std::optional<double> error_estimate(const PyResults& self) { return self.error_estimate; }

// Returns a raw pointer, so both paths must hand over a new reference: None gets its count raised,
// and a present date is wrapped in a fresh PyDate.
PyObject* valuation_date(const PyResults& self) {
    if (!self.valuation_date) return Py_NewRef(Py_None);
    return make_instance<PyDate>(PyDate{*self.valuation_date});
}

// Builds a new dict on each read, so a caller who edits it leaves the snapshot unchanged. Keys go
// in by vector order, which is the ascending order set up by make_results.
PyObject* additional_results(const PyResults& self) {
    // The owning handle frees the half-filled dict if the loop throws.
    nanobind::object dict = nanobind::steal(PyDict_New());
    if (!dict.is_valid()) throw ErrorAlreadySet{};
    for (const auto& [name, value] : self.additional_results) {
        nanobind::object v = nanobind::steal(PyFloat_FromDouble(value));
        // PyDict_SetItemString takes its own reference, so v still drops its one at the end of the
        // iteration. A failed call has already set the Python error that ErrorAlreadySet carries
        // out.
        if (!v.is_valid() || PyDict_SetItemString(dict.ptr(), name.c_str(), v.ptr()) < 0) throw ErrorAlreadySet{};
    }
    // Gives up ownership without lowering the count, passing the one reference to the caller.
    return dict.release().ptr();
}

}  // namespace results_binding

PyObject* make_results(PyResults r) {
    // Stability matters for repeated names, because the dict keeps the last one written: b=1, a=2,
    // a=3 sorts to a=2, a=3, b=1 and reads back as a=3, b=1.
    std::stable_sort(r.additional_results.begin(), r.additional_results.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return make_instance<PyResults>(std::move(r));
}

// get_if yields null for an output of another type, and that output is skipped: a Real 0.5 beside
// a string leaves one entry.
PyObject* make_results(const InstrumentResults& stored) {
    // Positional initialisation, so these values must follow the member order of PyResults.
    PyResults r{stored.npv, stored.error_estimate, stored.valuation_date, {}};
    // The map is already in ascending key order.
    for (const auto& [name, value] : stored.additional_results)
        if (const Real* real = std::get_if<Real>(value.get())) r.additional_results.emplace_back(name, *real);
    return make_instance<PyResults>(std::move(r));
}

PyTypeObject* PyResults::create_type() {
    namespace b = results_binding;
    return ClassBuilder<PyResults>(b::RESULTS_DOC)
        .property<&b::npv>("npv", b::NPV_DOC)
        .property<&b::error_estimate>("error_estimate", b::ERROR_ESTIMATE_DOC)
        .property<&b::valuation_date>("valuation_date", b::VALUATION_DATE_DOC)
        .property<&b::additional_results>("additional_results", b::ADDITIONAL_RESULTS_DOC)
        .create();
}

}  // namespace orvane::py
