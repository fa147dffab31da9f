// The tree swaption engine on a 5-year-into-5-year annual Bermudan payer
// swaption (exercise on each fixed reset date, years 5 to 9), flat 5% curve,
// Hull-White a = 0.1, sigma = 0.01, at 100, 500, 1000 and 2000 steps: time
// and heap allocations per valuation (each builds the snapped swap, the grid,
// the fitted tree and rolls the swaption back), beside the value. The
// at-the-money European on the same swap priced by Jamshidian's formula is
// shown for scale.
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/swaption.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "core/pricingengines/swaption/tree_swaption_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"

int main() {
    using namespace orvane;
    using namespace orvane::bench;
    const Date today(15, Month::May, 2024);
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const Handle<YieldTermStructure> curve(
        FlatForward::with_rate(today, 0.05, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const auto euribor = Euribor::six_months(curve, settings);
    const auto model = HullWhite::make(curve, 0.1, 0.01);

    const Date start = today + Period(5, TimeUnit::Years);
    const Date end = start + Period(5, TimeUnit::Years);
    const Schedule annual(start, end, Period(1, TimeUnit::Years), Target::make(), BusinessDayConvention::Unadjusted,
                          BusinessDayConvention::Unadjusted, DateGeneration::Forward, false);
    const auto swap = VanillaSwap::make(SwapType::Payer, annual, Actual365Fixed::make(), annual, euribor,
                                        Actual365Fixed::make(), 1.0, 0.05, 0.0, std::nullopt, settings);
    std::vector<Date> exercises(annual.dates().begin(), annual.dates().end() - 1);
    const auto bermudan = Swaption::make(swap, std::make_shared<BermudanExercise>(exercises, false),
                                         SettlementType::Physical, SettlementMethod::PhysicalOTC, settings);
    const auto european = Swaption::make(swap, std::make_shared<EuropeanExercise>(start), SettlementType::Physical,
                                         SettlementMethod::PhysicalOTC, settings);
    european->set_pricing_engine(JamshidianSwaptionEngine::make(model));
    std::printf("5y x 5y payer, K = 5%%, flat 5%% continuous, a = 0.1, sigma = 0.01\n");
    std::printf("European (Jamshidian) value per unit nominal: %.10f\n\n", european->npv());
    std::printf("%8s %16s %14s %14s\n", "steps", "Bermudan value", "ms/valuation", "allocs/val");
    for (const std::size_t steps : {100u, 500u, 1000u, 2000u}) {
        const auto engine = TreeSwaptionEngine::make(model, steps, settings);
        bermudan->set_pricing_engine(engine);
        double value = 0.0;
        const long calls = steps >= 1000 ? 3 : 10;
        const Timing t = time_calls(
            [&](long) {
                engine->reset();
                bermudan->set_pricing_engine(engine);
                value = bermudan->npv();
                return value;
            },
            calls);
        std::printf("%8zu %16.10f %14.3f %14.1f\n", steps, value, t.ns * 1e-6, t.allocations);
    }
    return 0;
}
