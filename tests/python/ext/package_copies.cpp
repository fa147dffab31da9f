// Copies of package binding sources compiled into the test-only module, so
// the tests can reach what no package binding exposes yet (a Results built
// from given fields, core frequencies such as Weekly). The module has its own
// nanobind domain, so these classes are distinct copies belonging to it, not
// orvane's own.
#include "py/quotes.cpp"
#include "py/results.cpp"
#include "py/settings.cpp"
#include "py/time.cpp"
#include "py/time_enums.cpp"
