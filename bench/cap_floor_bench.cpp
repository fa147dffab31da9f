// ns per NPV of a 10-year quarterly cap (40 optionlets, 3M Euribor forecast on
// the 30-node log-linear curve, strike 3.5%) on a flat Black engine after the
// volatility quote moves: the quote's notification, the instrument's argument
// set-up (40 coupon forecasts) and the engine's 40 optionlets. Beside it: the
// cached NPV, the engine's calculation alone, the same on a flat Bachelier
// engine, and the bare loop of 40 Black prices and vegas the engine cannot go
// below. Heap allocations per call are counted too.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"
#include "bench/bench_support.hpp"

namespace {

using namespace orvane::bench;

void report(const char* what, Timing t, double value) {
    std::printf("  %-58s %9.1f ns  %5.2f allocations/call   value %.12g\n", what, t.ns, t.allocations, value);
}

}  // namespace

int main() {
    using namespace orvane;

    const Date today(15, Month::March, 2024);
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const Handle<YieldTermStructure> curve(log_linear_curve_30(today, 0.0));
    const auto index = Euribor::three_months(curve, settings);
    const Date start = Target::make().advance(today, 2, TimeUnit::Days, BusinessDayConvention::Following, false);
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(start)
                                  .with_termination_date(start + Period(10, TimeUnit::Years))
                                  .with_tenor(Period(3, TimeUnit::Months))
                                  .with_calendar(Target::make())
                                  .with_convention(BusinessDayConvention::ModifiedFollowing)
                                  .build();
    const auto leg = IborLeg(schedule, index).with_notional(1.0).coupons();
    const Real strike = 0.035;
    const auto cap = CapFloor::cap(leg, {strike}, settings);

    const auto black_quote = SimpleQuote::make(0.2);
    const auto black = BlackCapFloorEngine::with_flat_vol(curve, Handle<Quote>(black_quote), Actual365Fixed::make(),
                                                          settings, 0.0);
    const auto normal_quote = SimpleQuote::make(0.008);
    const auto bachelier = BachelierCapFloorEngine::with_flat_vol(curve, Handle<Quote>(normal_quote),
                                                                  Actual365Fixed::make(), settings);

    std::printf("10-year quarterly cap, %zu optionlets, strike 3.5%%, flat volatility (best of 5)\n", leg.size());

    cap->set_pricing_engine(black);
    const Real black_npv = cap->npv();
    report("Black: NPV after a quote change (0.2 <-> 0.2001)", time_calls([&](long k) {
               black_quote->set_value(k % 2 == 0 ? 0.2001 : 0.2);
               return cap->npv();
           }, 20000), black_npv);
    report("Black: NPV, nothing changed (cached)", time_calls([&](long) { return cap->npv(); }, 200000), black_npv);
    report("Black: engine calculate() alone (arguments set)", time_calls([&](long) {
               black->reset();
               black->calculate();
               return *black->results().as_instrument_results()->npv;
           }, 20000), black_npv);

    cap->set_pricing_engine(bachelier);
    const Real normal_npv = cap->npv();
    report("Bachelier: NPV after a quote change (0.008 <-> 0.00801)", time_calls([&](long k) {
               normal_quote->set_value(k % 2 == 0 ? 0.00801 : 0.008);
               return cap->npv();
           }, 20000), normal_npv);
    report("Bachelier: engine calculate() alone (arguments set)", time_calls([&](long) {
               bachelier->reset();
               bachelier->calculate();
               return *bachelier->results().as_instrument_results()->npv;
           }, 20000), normal_npv);

    // The floor under the engine: the 40 Black prices and vegas on inputs
    // prepared once (forwards, discounted accruals, root times).
    struct Optionlet {
        Real forward, accrual, root_time;
    };
    std::vector<Optionlet> optionlets;
    for (const auto& c : leg) {
        const Real t = Actual365Fixed::make().year_fraction(today, c->fixing_date());
        optionlets.push_back({c->index_fixing(),
                              curve.current_link()->discount_date(c->date()) * (c->accrual_period() * 1.0),
                              c->fixing_date() > today ? std::sqrt(t) : 0.0});
    }
    const auto bare = [&](long) {
        Real value = 0.0;
        Real vega = 0.0;
        for (const Optionlet& o : optionlets) {
            const Real std_dev = 0.2 * o.root_time;
            vega += black_formula_std_dev_derivative(strike, o.forward, std_dev, o.accrual, 0.0) * o.root_time;
            value += black_formula(OptionType::Call, strike, o.forward, std_dev, o.accrual, 0.0);
        }
        return value + 0.0 * vega;
    };
    report("bare loop: 40 Black prices and vegas", time_calls(bare, 20000), bare(0));
    return 0;
}
