// Copies of package binding sources compiled into the test-only module, so
// the tests can reach what no package binding exposes yet (a Results built
// from given fields, core frequencies such as Weekly, a calendar whose
// holidays are tabulated for a limited span of years). The module has its own
// nanobind domain, so these classes are distinct copies belonging to it, not
// orvane's own.
#include "py/calendar.cpp"
#include "py/calendar_markets.cpp"
#include "py/daycounter.cpp"
#include "py/quotes.cpp"
#include "py/results.cpp"
#include "py/schedule.cpp"
#include "py/settings.cpp"
#include "py/time.cpp"
#include "py/time_enums.cpp"
