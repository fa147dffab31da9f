// The package's time enumerations and their core conversions, compiled into
// the test-only module too, so the tests can feed core values (Weekly, Once,
// ...) that no package binding returns yet. The classes made here are copies
// belonging to this module, distinct from orvane.time's.
#include "py/time_enums.cpp"
