// ns per 6M Euribor fixing(d): a past date read from the Settings history
// (two years of stored fixings) and a future date forecast on a 30-node
// log-linear discount curve; the bare curve discount and the date rules are
// timed alongside. Heap allocations per call are counted too.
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

#include "core/indexes/ibor/euribor.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

}  // namespace

int main() {
    using namespace orvane;
    constexpr int n = 30;
    const Date today(15, Month::March, 2024);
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

    const auto settings = Settings::make();
    settings->set_evaluation_date(today);
    const auto index = Euribor::six_months(Handle<YieldTermStructure>(curve), settings);
    const Calendar target = Target::make();

    // Two years of history; queries spread over it.
    std::vector<std::pair<Date, Real>> history;
    for (Date d = today - 730; d < today; d = d + 1)
        if (target.is_business_day(d)) history.emplace_back(d, 0.035 + 1e-5 * (today - d));
    index->add_fixings(history);
    std::vector<Date> past;
    for (std::size_t i = 0; i < history.size(); i += 3) past.push_back(history[i].first);

    // Future fixing dates out to 30 years (the 6M maturity stays on the curve).
    std::vector<Date> future;
    for (Date d = today + 1; d < today + 30 * 365 && future.size() < past.size(); d = d + 37)
        future.push_back(target.adjust(d, BusinessDayConvention::Following));

    const int rounds = 2000;
    std::printf("Euribor6M fixing(d), %zu past and %zu future dates x %d rounds (best of 5)\n", past.size(),
                future.size(), rounds);
    const auto report = [](const char* what, Timing r) {
        std::printf("  %-34s %7.2f ns  %5.2f allocations/call\n", what, r.ns, r.allocations);
    };
    report("fixing(past date), from history", time_each(past, rounds, [&](Date d) { return index->fixing(d); }));
    report("fixing(future date), forecast",
           time_each(future, rounds, [&](Date d) { return index->fixing(d); }));
    report("forecast_fixing(future date)",
           time_each(future, rounds, [&](Date d) { return index->forecast_fixing(d); }));
    report("value + maturity date only", time_each(future, rounds, [&](Date d) {
                                                 return static_cast<double>(
                                                     index->maturity_date(index->value_date(d)).serial_number());
                                             }));
    report("curve discount_date (one query)",
           time_each(future, rounds, [&](Date d) { return curve->discount_date(d); }));
    report("Settings::fixing by raw name", time_each(past, rounds, [&](Date d) { return *settings->fixing(index->name(), d); }));
    return 0;
}
