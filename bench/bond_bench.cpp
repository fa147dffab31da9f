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

namespace {

std::atomic<long> allocations{0};

// Best of five rounds: ns per call and heap allocations per call.
template <class F>
std::pair<double, double> per_call(const F& f, int calls) {
    volatile double sink = 0.0;
    double best = 1e300;
    long allocs = 0;
    for (int r = 0; r < 5; ++r) {
        const long before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (int k = 0; k < calls; ++k) acc += f();
        const auto stop = std::chrono::steady_clock::now();
        allocs = allocations.load() - before;
        sink = sink + acc;
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / calls);
    }
    return {best, static_cast<double>(allocs) / calls};
}

}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
    using namespace orvane;
    const Date today(15, Month::March, 2024);
    constexpr int n = 30;
    std::vector<Date> dates;
    std::vector<double> discounts;
    for (int i = 0; i < n; ++i) {
        // Nodes thicker at the short end, out to 40 years.
        const int days = i == 0 ? 0 : static_cast<int>(std::lround(14600.0 * std::pow(i / (n - 1.0), 2.0)));
        dates.push_back(today + std::max(days, i));
        const double t = (dates.back() - today) / 365.0;
        discounts.push_back(std::exp(-(0.03 + 0.01 * std::sin(t / 7.0)) * t));
    }
    discounts[0] = 1.0;
    const auto curve =
        InterpolatedDiscountCurve<LogLinear>::make(dates, discounts, Actual365Fixed::make(), std::nullopt);
    const Handle<YieldTermStructure> handle(curve);

    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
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
    const double clean = dirty - bond->accrued_amount(settlement);
    const double y = BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                               Frequency::Semiannual, settlement);
    const double z = BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle,
                                             Compounding::Continuous, Frequency::Annual, settlement);
    std::printf("bond: %zu flows, settlement %d-%02d-%02d, dirty %.10f, clean %.10f, yield %.12f, z-spread(clean-1) %.12f\n",
                bond->cashflows().size(), settlement.year(), static_cast<int>(settlement.month()),
                settlement.day_of_month(), dirty, clean, y, z);

    const int calls = 20000;
    const auto row = [](const char* name, std::pair<double, double> r) {
        std::printf("%-46s %10.1f ns %8.2f allocs/call\n", name, r.first, r.second);
    };
    row("dirty_price (curve)", per_call([&] { return BondFunctions::dirty_price(*bond, *curve, settlement); }, calls));
    row("dirty_price_from_yield", per_call([&] {
            return BondFunctions::dirty_price_from_yield(*bond, thirty, Compounding::Compounded, Frequency::Semiannual,
                                                         y, settlement);
        }, calls));
    row("dirty_price_at_z_spread", per_call([&] {
            return BondFunctions::dirty_price_at_z_spread(*bond, handle, Compounding::Continuous, Frequency::Annual,
                                                          z, settlement);
        }, calls));
    row("yield_rate (clean, guess 0.05)", per_call([&] {
            return BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                             Frequency::Semiannual, settlement);
        }, calls));
    row("yield_rate (clean, guess at root + 1e-6)", per_call([&] {
            return BondFunctions::yield_rate(*bond, clean, BondPriceType::Clean, thirty, Compounding::Compounded,
                                             Frequency::Semiannual, settlement, std::nullopt, std::nullopt, y + 1e-6);
        }, calls));
    row("z_spread (clean - 1, guess 0)", per_call([&] {
            return BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle, Compounding::Continuous,
                                           Frequency::Annual, settlement);
        }, calls / 4));
    row("z_spread (clean - 1, guess at root + 1e-6)", per_call([&] {
            return BondFunctions::z_spread(*bond, clean - 1.0, BondPriceType::Clean, handle, Compounding::Continuous,
                                           Frequency::Annual, settlement, std::nullopt, std::nullopt, z + 1e-6);
        }, calls / 4));
    return 0;
}
