// ns per bond function on a 10-year semiannual 4% fixed-rate bond settled
// between coupon dates: dirty_price on a 30-node log-linear discount curve,
// yield_rate (Newton-safe on the flat-yield value) and z_spread (Brent on the
// spreaded curve over the same curve). Heap allocations per call are counted
// too; each solve is run from a far guess and from a guess next to the root,
// so that allocations growing with the number of objective evaluations would
// show as a difference between the two.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/instruments/bonds/fixed_rate_bond.hpp"
#include "core/pricingengines/bond/bond_functions.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

}  // namespace

// Prices one bond on a curve, derives a yield and a spread from that price, and then times the
// pricing and solving functions on these same inputs. The set-up runs as a chain: the curve gives
// the dirty price, accrued interest turns it into the clean price, and the clean price is the
// target of both solves. The two roots are kept, because the later rows use them as pricing inputs
// and as near guesses.
int main() {
    using namespace orvane;
    const Date today(15, Month::March, 2024);
    constexpr int n = 30;
    // Squaring i / 29 crowds the nodes at the short end: i = 1 falls on day 17, i = 2 on day 69
    // and i = 29 on day 14600, which is 40 * 365. Dates and discounts are filled in step, so entry
    // i of one belongs to entry i of the other.
    std::vector<Date> dates;
    std::vector<double> discounts;
    for (int i = 0; i < n; ++i) {
        // Nodes thicker at the short end, out to 40 years.
        const int days = i == 0 ? 0 : static_cast<int>(std::lround(14600.0 * std::pow(i / (n - 1.0), 2.0)));
        dates.push_back(today + std::max(days, i));
        const double t = (dates.back() - today) / 365.0;
        // The sine keeps the continuously compounded zero rate between 2% and 4%; it starts at 3%
        // and first peaks near t = 11 years, where t / 7 is about pi / 2.
        discounts.push_back(std::exp(-(0.03 + 0.01 * std::sin(t / 7.0)) * t));
    }
    discounts[0] = 1.0;
    const auto curve =
        InterpolatedDiscountCurve<LogLinear>::make(dates, discounts, Actual365Fixed::make(), std::nullopt);
    const Handle<YieldTermStructure> handle(curve);

    const auto settings = Settings::make();
    // Pins the evaluation date in the settings object handed to the bond, so that the results do
    // not hang on the day of the run. It has to come before the settlement date is asked for.
    settings->set_evaluation_date(today);
    // Ten years in steps of six months make 20 coupon periods. The first began two months before
    // today, so there is accrued interest to separate dirty from clean.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(Date(15, Month::January, 2024))
                                  .with_termination_date(Date(15, Month::January, 2034))
                                  .with_tenor(Period(6, TimeUnit::Months))
                                  .with_calendar(Target::make())
                                  .with_convention(BusinessDayConvention::Unadjusted)
                                  .build();
    const DayCounter thirty = Thirty360::with_convention(Thirty360::Convention::BondBasis);
    const auto bond = FixedRateBond::make(2, 100.0, schedule, {0.04}, thirty, BusinessDayConvention::Following,
                                          100.0, std::nullopt, std::nullopt, std::nullopt, Target::make(),
                                          BusinessDayConvention::Following, false, std::nullopt, settings)
                          .into_bond();
    const Date settlement = bond->settlement_date();

    const double dirty = BondFunctions::dirty_price(*bond, *curve, settlement);
    // The solves below quote BondPriceType::Clean, so the accrued amount must be taken at the same
    // settlement date as the dirty price.
    const double clean = dirty - bond->accrued_amount(settlement);
    const double y = BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                               Frequency::Semiannual, settlement);
    // The target sits one point below the price on the curve. At the clean price itself the spread
    // would be about zero, which is already the starting guess, and the solve would have almost
    // nothing to do; a lower price needs a positive spread.
    const double z = BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle,
                                             Compounding::Continuous, Frequency::Annual, settlement);
    // Printing the inputs and roots shows whether two runs timed the same problem.
    std::printf("bond: %zu flows, settlement %d-%02d-%02d, dirty %.10f, clean %.10f, yield %.12f, z-spread(clean-1) %.12f\n",
                bond->cashflows().size(), settlement.year(), static_cast<int>(settlement.month()),
                settlement.day_of_month(), dirty, clean, y, z);

    // Calls in each of the five timing rounds. The rows report averages per call, so a row may use
    // fewer calls and still be compared with the others.
    const int calls = 20000;
    const auto row = [](const char* name, Timing r) {
        std::printf("%-46s %10.1f ns %8.2f allocs/call\n", name, r.ns, r.allocations);
    };
    // The lambdas ignore the call index, so every call repeats identical work and the figures
    // describe warm caches and well-predicted branches.
    row("dirty_price (curve)", time_calls([&](long) { return BondFunctions::dirty_price(*bond, *curve, settlement); }, calls));
    // Discounts at the solved yield y, so it reprices the bond to about the dirty price above
    // without reading the curve.
    row("dirty_price_from_yield", time_calls([&](long) {
            return BondFunctions::dirty_price_from_yield(*bond, thirty, Compounding::Compounded, Frequency::Semiannual,
                                                         y, settlement);
        }, calls));
    // Prices at the solved spread z, so the result is about one point below the dirty price on the
    // curve. It shows the cost of a single valuation of the kind the z_spread solve repeats.
    row("dirty_price_at_z_spread", time_calls([&](long) {
            return BondFunctions::dirty_price_at_z_spread(*bond, handle, Compounding::Continuous, Frequency::Annual,
                                                          z, settlement);
        }, calls));
    row("yield_rate (clean, guess 0.05)", time_calls([&](long) {
            return BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                             Frequency::Semiannual, settlement);
        }, calls));
    // The two nullopt values leave the optional arguments before the guess unset, so this row
    // differs from the one above only in where the solve starts.
    row("yield_rate (clean, guess at root + 1e-6)", time_calls([&](long) {
            return BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                             Frequency::Semiannual, settlement, std::nullopt, std::nullopt, y + 1e-6);
        }, calls));
    // A quarter of the calls, 5000 a round, keeps the running time of the solves on the spreaded
    // curve down.
    row("z_spread (clean - 1, guess 0)", time_calls([&](long) {
            return BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle, Compounding::Continuous,
                                           Frequency::Annual, settlement);
        }, calls / 4));
    row("z_spread (clean - 1, guess at root + 1e-6)", time_calls([&](long) {
            return BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle, Compounding::Continuous,
                                           Frequency::Annual, settlement, std::nullopt, std::nullopt, z + 1e-6);
        }, calls / 4));
    return 0;
}
