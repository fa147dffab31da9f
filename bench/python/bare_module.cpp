// _orvane_bench: trivial bare nanobind functions, the yardstick against which
// bench/python_overhead.py measures the binding toolkit. Built only with
// ORVANE_BUILD_BENCH; never installed or part of the package.
#include <nanobind/nanobind.h>

namespace nb = nanobind;

namespace {
struct Triple {
    int a, b, c;
};
}  // namespace

NB_MODULE(_orvane_bench, m) {
    nb::class_<Triple>(m, "Triple").def(nb::init<int, int, int>());
    m.def("noop", [] {});
    m.def("echo", [](double x) { return x; }, nb::arg("x"));
}
