// Swap repricing, the inner loop of a bootstrap: ns per npv() of a 10-year
// EUR swap (annual 30/360 fixed against 6M Euribor) right after a curve
// change on a 30-node log-linear discount curve; ns per MakeVanillaSwap par
// build; ns per construction of a 10-year swap rate helper (it dates itself
// by building its swap) and of a deposit helper; ns per solve_yield and
// z_spread of a 10-year semiannual fixed leg.
// Heap allocations per call are counted too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/instruments/vanilla_swap.hpp"
#include "core/settings.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/schedule.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

void report(const char* what, const Timing& t) { std::printf("%-58s %10.0f ns  %6.2f allocs\n", what, t.ns, t.allocations); }

}  // namespace

// Only the argument count is looked at: any argument at all selects the repricing loop meant for a
// profiler, and its content is ignored.
int main(int argc, char**) {
    using namespace orvane;
    const Date today(15, Month::March, 2024);
    const auto settings = Settings::make();
    // Set before the index and swap are built, because they share this settings object and take
    // their dates from it.
    settings->set_evaluation_date(today);
    const auto curve_a = log_linear_curve_30(today, 0.0);
    // Built like curve_a but with a different second argument, so switching between the two is a
    // real change of curve.
    const auto curve_b = log_linear_curve_30(today, 0.0001);
    // The index receives this handle, so relinking it here reaches the swap without rebuilding
    // either of them.
    const RelinkableHandle<YieldTermStructure> handle(curve_a);
    const auto index = Euribor::six_months(handle, settings);

    // 1. npv after a curve change.
    const auto swap = MakeVanillaSwap(Period(10, TimeUnit::Years), index, 0.03, Period(0, TimeUnit::Days), settings)
                          .build();
    (void)swap->npv();
    // Measured with the swap already built and priced, so that whatever a relink sets off in its
    // dependants is counted here as well as in the next timing and drops out of the difference.
    // The 0.0 only gives the timer a value to receive.
    const Timing relink = time_calls(
        [&](int k) {
            handle.link_to(k % 2 == 0 ? curve_b : curve_a);
            return 0.0;
        },
        20000);
    // The curve has to change before each npv(); without the relink, every call after the first
    // would only return the stored result.
    const Timing reprice = time_calls(
        [&](int k) {
            handle.link_to(k % 2 == 0 ? curve_b : curve_a);
            return swap->npv();
        },
        20000);
    // Comes after the two timings above, so those still run first; the loop is ten times longer
    // than they are and dominates a profile.
    if (argc > 1) {  // profiling aid: repricing only
        double acc = 0.0;
        for (int k = 0; k < 200000; ++k) {
            handle.link_to(k % 2 == 0 ? curve_b : curve_a);
            acc += swap->npv();
        }
        // Printing the sum keeps the repricing results in use, so the loop cannot be dropped as
        // dead work.
        std::printf("%f\n", acc);
        return 0;
    }
    // Nothing relinks the curve between the last repricing and this point, so these calls read an
    // already calculated value.
    const Timing cached = time_calls([&](int) { return swap->npv(); }, 200000);
    std::printf("10Y EUR swap, %zu fixed and %zu floating coupons\n", swap->fixed_leg().size(),
                swap->floating_leg().size());
    report("relink of the curve handle alone", relink);
    report("relink + npv() (full repricing)", reprice);
    std::printf("%-58s %10.0f ns\n", "  repricing less the relink", reprice.ns - relink.ns);
    report("npv() of a calculated swap", cached);

    // 2. par build.
    const Timing par = time_calls(
        [&](int) {
            return MakeVanillaSwap(Period(10, TimeUnit::Years), index, std::nullopt, Period(0, TimeUnit::Days),
                                   settings)
                .build()
                ->fixed_rate();
        },
        2000);
    report("MakeVanillaSwap 10Y par build", par);

    // Helper construction: the relative-date base, the self-link and the dating.
    const Handle<Quote> quote(std::shared_ptr<Quote>(SimpleQuote::make(0.03)));
    // Returning the pillar date's serial number ties the timed result to the dating work done
    // during construction. The cast is there because the other timed calls return floating-point
    // values too.
    const Timing swap_helper = time_calls(
        [&](int) {
            return static_cast<double>(SwapRateHelper::try_with_details(
                                           quote, Period(10, TimeUnit::Years), Target::make(), Frequency::Annual,
                                           BusinessDayConvention::ModifiedFollowing,
                                           Thirty360::with_convention(Thirty360::Convention::BondBasis), index,
                                           Handle<Quote>(), Period(0, TimeUnit::Days), std::nullopt)
                                           ->pillar_date()
                                           .serial_number());
        },
        2000);
    report("SwapRateHelper 10Y construction", swap_helper);
    // Run ten times as often as the swap helper, since no swap has to be built and a single call
    // is much shorter.
    const Timing deposit_helper = time_calls(
        [&](int) {
            return static_cast<double>(DepositRateHelper::make(quote, index)->pillar_date().serial_number());
        },
        20000);
    report("DepositRateHelper 6M construction", deposit_helper);

    // 3. yield and z-spread of a 10-year semiannual fixed leg with its redemption.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(today)
                                  .with_termination_date(today + Period(10, TimeUnit::Years))
                                  .with_tenor(Period(6, TimeUnit::Months))
                                  .with_calendar(Target::make())
                                  .with_convention(BusinessDayConvention::ModifiedFollowing)
                                  .build();
    const DayCounter bond_basis = Thirty360::with_convention(Thirty360::Convention::BondBasis);
    Leg leg = FixedRateLeg(schedule)
                  .with_notional(100.0)
                  .with_coupon_rate(bond_basis, Compounding::Simple, Frequency::Annual, 0.04)
                  .build();
    // The redemption is a separate flow after the coupons, so the leg has 21 flows in all.
    leg.push_back(SimpleCashFlow::make(schedule.end_date(), 100.0));
    // The yield lies above the 4% coupon, so the price comes out below par, at about 96.0.
    const InterestRate y(bond_basis, Compounding::Compounded, Frequency::Semiannual, 0.045);
    // Pricing at a known yield gives the solver a target with a known answer. solve_yield must use
    // the same day counter, compounding and frequency, or it would find a different number than
    // 0.045.
    const Real price = CashFlows::npv_at_yield(leg, y, *settings, {}, {}, {});
    const Timing solve = time_calls(
        [&](int) {
            return CashFlows::solve_yield(leg, price, bond_basis, Compounding::Compounded, Frequency::Semiannual,
                                          *settings, {}, {}, {});
        },
        20000);
    // A handle of its own, fixed on curve_a, so the z-spread figures do not depend on where the
    // relinkable handle was left.
    const Handle<YieldTermStructure> fixed_curve(curve_a);
    // Same idea for the spread: this price is made with 0.01, and z_spread under the same
    // conventions should recover it.
    const Real spread_price = CashFlows::npv_at_z_spread(leg, fixed_curve, 0.01, Compounding::Continuous,
                                                         Frequency::Annual, *settings, {}, {}, {});
    const Timing zspread = time_calls(
        [&](int) {
            return CashFlows::z_spread(leg, spread_price, fixed_curve, Compounding::Continuous, Frequency::Annual,
                                       *settings, {}, {}, {});
        },
        5000);
    // Serves as a check on the timed solvers: the printed values should be 0.045 and 0.01 to
    // within solver accuracy.
    std::printf("10Y semiannual fixed leg, %zu flows: yield %.12f, z-spread %.12f\n", leg.size(),
                CashFlows::solve_yield(leg, price, bond_basis, Compounding::Compounded, Frequency::Semiannual,
                                       *settings, {}, {}, {}),
                CashFlows::z_spread(leg, spread_price, fixed_curve, Compounding::Continuous, Frequency::Annual,
                                    *settings, {}, {}, {}));
    // Dividing the solve_yield time by this one gives a rough idea of how many pricings a solve
    // costs.
    const Timing one_npv = time_calls([&](int) { return CashFlows::npv_at_yield(leg, y, *settings, {}, {}, {}); },
                                      100000);
    report("npv_at_yield (one objective value)", one_npv);
    report("solve_yield (Newton-safe, accuracy 1e-10)", solve);
    report("z_spread (Brent, accuracy 1e-10)", zspread);
    return 0;
}
