// Copies of package binding sources compiled into the test-only module, so
// the tests can reach what no package binding exposes yet (a Results built
// from given fields, core frequencies such as Weekly, a calendar whose
// holidays are tabulated for a limited span of years, a bond on a schedule
// whose tenor no Python Frequency names, the leg functions on an empty leg
// or an empty curve, the inflation indexes, curves and seasonalities on the
// null date, the Merton process on the null date). The module has its own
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
#include "py/termstructures/black_vol.cpp"
#include "py/processes/merton76_process.cpp"

#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::py::testing_module {

// The binding's own Merton76Process.time on the null date, for a process
// over a 5% flat curve.
double merton_time_of_null_date() {
    const Date today(15, Month::January, 2024);
    const DayCounter a365 = Actual365Fixed::make();
    Handle<YieldTermStructure> curve(
        FlatForward::with_rate(today, 0.05, a365, Compounding::Continuous, Frequency::Annual));
    auto quote = [](double v) { return Handle<Quote>(SimpleQuote::make(v)); };
    const PyMerton76Process process{Merton76Process::make(
        quote(100.0), curve, curve, Handle<BlackVolTermStructure>(BlackConstantVol::make(today, std::nullopt, 0.2, a365)),
        quote(0.1), quote(-0.1), quote(0.15))};
    return merton76_process_binding::time(process, Date());
}

}  // namespace orvane::py::testing_module
