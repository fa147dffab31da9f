// Results: the frozen snapshot of one instrument valuation that every
// instrument's results() returns.
#pragma once

#include <Python.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/date.hpp"

namespace orvane {
class InstrumentResults;
}

namespace orvane::py {

struct PyResults {
    static constexpr const char* python_module = "orvane.results";
    static constexpr const char* python_name = "Results";
    // An immutable record: any thread may read it.
    static constexpr bool unsendable = false;
    static PyTypeObject* create_type();

    std::optional<double> npv;
    std::optional<double> error_estimate;
    std::optional<Date> valuation_date;
    // The real-valued additional results; make_results sorts them by name.
    std::vector<std::pair<std::string, double>> additional_results;
};

// A new Results object (new reference) holding `r`, its additional results in
// ascending key order. Throws on failure.
PyObject* make_results(PyResults r);

// A new Results object (new reference) copied from an instrument's stored
// valuation: the three values as they are (absent stays None) and the
// real-valued additional results. Throws on failure.
PyObject* make_results(const InstrumentResults& stored);

}  // namespace orvane::py
