// Overnight-indexed swap repricing, the inner loop of an OIS bootstrap: ns
// per npv() of a 5-year annual SOFR OIS right after a curve change on a
// 30-node log-linear discount curve, fully forecast and six months seasoned
// (the realised fixings read from the Settings history). Heap allocations per
// call are counted too; the forecast part of each coupon should cost two
// discount queries plus the holiday-cut edges, never one query per day.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/make_ois.hpp"
#include "core/instruments/overnight_indexed_swap.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

void report(const char* what, const Timing& t) { std::printf("%-58s %10.0f ns  %6.2f allocs\n", what, t.ns, t.allocations); }

// Times npv() after each relink, the relink alone, and a calculated npv().
void run(const char* title, orvane::Date today, bool seasoned) {
    using namespace orvane;
    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const auto curve_a = log_linear_curve_30(today, 0.0);
    const auto curve_b = log_linear_curve_30(today, 0.0001);
    const RelinkableHandle<YieldTermStructure> handle(curve_a);
    const auto sofr = OvernightIndex::make(Sofr::make(handle, settings));
    const Date start = seasoned ? today - 183 : today + 2;
    if (seasoned) {
        std::vector<std::pair<Date, Real>> fixings;
        for (const Date d : sofr->fixing_calendar().business_day_list(start - 7, today - 1))
            fixings.emplace_back(d, 0.05);
        sofr->add_fixings(fixings);
    }
    const auto swap = MakeOis(Period(5, TimeUnit::Years), sofr, 0.04, Period(0, TimeUnit::Days), settings)
                          .with_effective_date(sofr->fixing_calendar().adjust(start, BusinessDayConvention::Following))
                          .build();
    (void)swap->npv();
    const Timing relink = time_calls(
        [&](int k) {
            handle.link_to(k % 2 == 0 ? curve_b : curve_a);
            return 0.0;
        },
        20000);
    const Timing reprice = time_calls(
        [&](int k) {
            handle.link_to(k % 2 == 0 ? curve_b : curve_a);
            return swap->npv();
        },
        20000);
    const Timing cached = time_calls([&](int) { return swap->npv(); }, 200000);
    std::printf("%s: %zu fixed and %zu overnight coupons, npv %.6f\n", title, swap->fixed_leg().size(),
                swap->overnight_leg().size(), swap->npv());
    report("  relink of the curve handle alone", relink);
    report("  relink + npv() (full repricing)", reprice);
    std::printf("%-58s %10.0f ns\n", "    repricing less the relink", reprice.ns - relink.ns);
    report("  npv() of a calculated swap", cached);
}

}  // namespace

int main() {
    using namespace orvane;
    const Date today(15, Month::March, 2024);
    run("5Y annual SOFR OIS, fully forecast", today, false);
    run("5Y annual SOFR OIS, six months seasoned", today, true);
    return 0;
}
