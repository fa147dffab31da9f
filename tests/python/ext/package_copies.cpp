// Copies of package binding sources compiled into the test-only module, so
// the tests can reach what no package binding exposes yet (a Results built
// from given fields, core frequencies such as Weekly, a calendar whose
// holidays are tabulated for a limited span of years, a bond on a schedule
// whose tenor no Python Frequency names, the leg functions on an empty leg
// or an empty curve, the inflation indexes, curves and seasonalities on the
// null date). The module has its own
// nanobind domain, so these classes are distinct copies belonging to it, not
// orvane's own.
#include "py/time/calendar.cpp"
#include "py/time/calendar_markets.cpp"
#include "py/time/day_counter.cpp"
#include "py/quotes/simple_quote.cpp"
#include "py/results/results.cpp"
#include "py/time/schedule.cpp"
#include "py/settings.cpp"
#include "py/time/date.cpp"
#include "py/time/time_enums.cpp"
#include "py/termstructures/yield_term_structure.cpp"
#include "py/termstructures/rate_helper.cpp"
#include "py/cashflows/leg.cpp"
#include "py/cashflows/cash_flows.cpp"
#include "py/pricingengines/discounting_bond_engine.cpp"
#include "py/instruments/bond_guards.cpp"
#include "py/instruments/bond.cpp"
#include "py/instruments/fixed_rate_bond.cpp"
#include "py/termstructures/default_probability_term_structure.cpp"
#include "py/termstructures/inflation_term_structure.cpp"
#include "py/termstructures/interpolated_inflation_curves.cpp"
#include "py/termstructures/seasonality.cpp"
#include "py/indexes/inflation_index.cpp"
