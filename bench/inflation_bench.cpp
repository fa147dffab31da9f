// Bootstraps of inflation curves from swap quotes: a zero-coupon inflation
// curve from 15 zero-coupon swap helpers (1 to 15 years) and a year-on-year
// curve from 10 year-on-year swap helpers (1 to 10 years), both on a monthly
// index with a 3-month observation lag. Microseconds and heap allocations
// per fresh bootstrap (a new curve on the same helpers, then its first
// calculation) and per re-bootstrap after one quote change (warm start from
// the previous nodes).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/indexes/inflation_index.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/piecewise_zero_inflation_curve.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane;

const Date TODAY(17, Month::June, 2024);
// The start of the month three months before TODAY: 17 June less LAG falls in March 2024. Both
// curves take it as their base date, so it has to move together with TODAY and LAG.
const Date BASE(1, Month::March, 2024);
const Period LAG(3, TimeUnit::Months);

// Quotes, indexes and helpers shared by every measurement. The default member initializers run
// before the constructor body, in declaration order, so settings has to stay declared ahead of the
// two indexes that receive it, and both indexes and the nominal curve exist by the time the
// helpers are made.
struct Market {
    Market() {
        settings->set_evaluation_date(TODAY);
        int months = 0;
        // One fixing per month from January 2020 to May 2024, 53 in all, growing 0.25% a month
        // from 100. The March 2024 fixing at BASE is the one with months = 50, 100 * 1.0025^50.
        for (Date d(1, Month::January, 2020); d <= Date(1, Month::May, 2024); d = d + Period(1, TimeUnit::Months))
            rpi->add_fixing(d, 100.0 * std::pow(1.0025, months++));
        for (int y = 1; y <= 15; ++y) {
            // 2.00% at one year, rising by 0.05% a year to 2.70% at fifteen. Index y - 1 holds the
            // y-year quote, which the requoting in main relies on.
            zc_quotes.push_back(SimpleQuote::make(0.02 + 0.0005 * (y - 1)));
            // The handle points at the same SimpleQuote that zc_quotes keeps, so a later set_value
            // reaches this helper without rebuilding it.
            zc.push_back(ZeroCouponInflationSwapHelper::make(
                Handle<Quote>(std::shared_ptr<Quote>(zc_quotes.back())), LAG, TODAY + Period(y, TimeUnit::Years),
                NullCalendar::make(), BusinessDayConvention::Following, Actual365Fixed::make(), *rpi,
                CpiInterpolationType::Flat, Pillar::MaturityDate, Date(), settings));
        }
        for (int y = 1; y <= 10; ++y) {
            // 3.00% at one year, falling by 0.05% a year to 2.55% at ten.
            yoy_quotes.push_back(SimpleQuote::make(0.03 - 0.0005 * (y - 1)));
            yoy.push_back(YearOnYearInflationSwapHelper::make(
                Handle<Quote>(std::shared_ptr<Quote>(yoy_quotes.back())), LAG, TODAY + Period(y, TimeUnit::Years),
                NullCalendar::make(), BusinessDayConvention::Following, Actual365Fixed::make(), *yyrpi,
                CpiInterpolationType::Flat, nominal, Pillar::MaturityDate, Date(), settings));
        }
    }
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<ZeroInflationIndex> rpi = ZeroInflationIndex::make(
        "RPI", Region("UK", "UK"), false, Frequency::Monthly, Period(1, TimeUnit::Months), Currency::gbp(), settings);
    std::shared_ptr<YoYInflationIndex> yyrpi = YoYInflationIndex::make(
        "YYRPI", Region("UK", "UK"), false, Frequency::Monthly, Period(1, TimeUnit::Months), Currency::gbp(), settings);
    Handle<YieldTermStructure> nominal{
        FlatForward::with_rate(TODAY, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)};
    std::vector<std::shared_ptr<SimpleQuote>> zc_quotes, yoy_quotes;
    std::vector<std::shared_ptr<ZeroInflationHelper>> zc;
    std::vector<std::shared_ptr<YoYInflationHelper>> yoy;
};

struct Figures {
    double us;
    double allocations;
};

// Best of five batches of `rounds` runs of `op`, with its allocations per run.
template <class Op>
Figures measure(int rounds, Op op) {
    // The huge starting time makes the first batch replace it whatever it took.
    Figures best{1e300, 0.0};
    for (int batch = 0; batch < 5; ++batch) {
        // Read before the clock starts, and read again after it stops, so neither load is timed.
        const long a0 = orvane::bench::allocations.load();
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) op(r);
        const auto stop = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(stop - start).count() / rounds;
        // The allocation count belongs to the fastest batch; it is not a minimum of its own. It is
        // an average over the batch, so it can be fractional.
        if (us < best.us) best = {us, static_cast<double>(orvane::bench::allocations.load() - a0) / rounds};
    }
    return best;
}

void row(const char* name, const Figures& fresh, const Figures& again) {
    std::printf("| %-42s | %9.1f | %8.0f | %9.1f | %8.0f |\n", name, fresh.us, fresh.allocations, again.us,
                again.allocations);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic pop

int main() {
    Market m;
    // The accuracies are fixed text, not read from the curves, and need editing by hand if those
    // change.
    std::printf("monthly index, 3-month lag; zero accuracy 1e-14, year-on-year 1e-12\n\n");
    std::printf("| %-42s | %9s | %8s | %9s | %8s |\n", "curve", "fresh us", "allocs", "again us", "allocs");
    std::printf("|--------------------------------------------|-----------|----------|-----------|----------|\n");

    {
        // The curve is made and destroyed inside the timed run, so both costs count, while the
        // helpers are reused from m.
        const Figures fresh = measure(50, [&](int) {
            auto curve = PiecewiseZeroInflationCurve<Linear>::make(TODAY, BASE, Frequency::Monthly,
                                                                   Actual365Fixed::make(), m.zc);
            curve->calculate();
        });
        auto curve =
            PiecewiseZeroInflationCurve<Linear>::make(TODAY, BASE, Frequency::Monthly, Actual365Fixed::make(), m.zc);
        // Solved once outside the timing, so that even the first measured run starts from existing
        // nodes.
        curve->calculate();
        const Figures again = measure(200, [&](int r) {
            // Index 7 is the 8-year quote, built as 0.02 + 0.0005 * 7 = 0.0235. Each run must
            // really change it: run 0 moves it to 0.0236 and run 199 puts it back, so the next
            // batch also opens with a change. An odd number of rounds would end on 0.0236 and make
            // that first run set an equal value.
            m.zc_quotes[7]->set_value(r % 2 == 0 ? 0.0236 : 0.0235);
            curve->calculate();
        });
        row("zero, 15 zero-coupon swap helpers", fresh, again);
    }
    {
        const Figures fresh = measure(20, [&](int) {
            auto curve = PiecewiseYoYInflationCurve<Linear>::make(TODAY, BASE, 0.03, Frequency::Monthly,
                                                                  Actual365Fixed::make(), m.yoy);
            curve->calculate();
        });
        auto curve = PiecewiseYoYInflationCurve<Linear>::make(TODAY, BASE, 0.03, Frequency::Monthly,
                                                              Actual365Fixed::make(), m.yoy);
        curve->calculate();
        const Figures again = measure(50, [&](int r) {
            // The 6-year quote, 0.03 - 0.0005 * 5 = 0.0275, alternates in the same way; 50 rounds,
            // again even, leave it at its starting value.
            m.yoy_quotes[5]->set_value(r % 2 == 0 ? 0.0276 : 0.0275);
            curve->calculate();
        });
        row("year-on-year, 10 year-on-year swap helpers", fresh, again);
    }
    return 0;
}
