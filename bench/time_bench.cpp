// Nanoseconds per call of the date queries, date arithmetic and year
// fractions. Run on demand: build with -DORVANE_BUILD_BENCH=ON, then
// ./bench_time_bench
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/time/date.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"

namespace orvane::bench {

// Writes to a volatile are observable, so the compiler cannot discard the sums and, with them, the
// calls being timed.
volatile double g_sink = 0.0;

// Best of several rounds over the same inputs, to damp scheduler noise.
template <class F>
void report(const char* name, std::size_t n, F&& call) {
    // Larger than any real timing, so the first round always replaces it.
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        double acc = 0.0;
        const auto start = std::chrono::steady_clock::now();
        // The loop and the addition are part of the measured time, a small fixed cost in each
        // figure. The cast lets call return an integer or a double.
        for (std::size_t i = 0; i < n; ++i) acc += static_cast<double>(call(i));
        const auto stop = std::chrono::steady_clock::now();
        // Done after the clock is stopped, so the volatile access is not timed.
        g_sink = g_sink + acc;
        // n must not be zero, as the elapsed time is divided by it.
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(n));
    }
    std::printf("%-44s %8.2f ns/call\n", name, best);
}

void run() {
    // dates spread over 1950-2150 in a scrambled order so that branch
    // prediction cannot learn the sequence
    constexpr std::size_t N = 1 << 16;
    std::vector<Date> d1(N), d2(N);
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, values up to 16777215, far above both moduli used below.
        return state >> 8;
    };
    const std::int32_t lo = Date(1, Month::January, 1950).serial_number();
    // 73049 days, so the remainder below runs from 0 to 73048 and the last possible date is 31
    // December 2149.
    const std::int32_t span = Date(1, Month::January, 2150).serial_number() - lo;
    for (std::size_t i = 0; i < N; ++i) {
        d1[i] = Date::from_serial(lo + static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(span)));
        // The offset is 0 to 3649 days, so d2 is never before d1 but may equal it.
        d2[i] = d1[i] + static_cast<std::int32_t>(next() % 3650u);  // up to ten years later
    }
    // N is a power of two, so i & mask wraps an index into the arrays without a division. report
    // passes i below N, where the mask leaves it unchanged.
    const auto mask = N - 1;

    report("Date::year", N, [&](std::size_t i) { return d1[i & mask].year(); });
    report("Date::month", N, [&](std::size_t i) { return static_cast<int>(d1[i & mask].month()); });
    report("Date::day_of_month", N, [&](std::size_t i) { return d1[i & mask].day_of_month(); });
    report("Date::weekday", N, [&](std::size_t i) { return static_cast<int>(d1[i & mask].weekday()); });
    report("Date::is_end_of_month", N, [&](std::size_t i) { return d1[i & mask].is_end_of_month() ? 1 : 0; });
    // Days stop at 28 so that each combination is a valid date in any month. For i = 59 this
    // builds day 4, month 12, year 2009.
    report("Date::new(d, m, y)", N, [&](std::size_t i) {
        return Date(1 + static_cast<std::int32_t>(i % 28), static_cast<Month>(1 + i % 12),
                    1950 + static_cast<std::int32_t>(i % 200))
            .serial_number();
    });
    report("Date::advance(n, Days)", N,
           [&](std::size_t i) { return d1[i & mask].advance(30, TimeUnit::Days).serial_number(); });
    // The shift runs from -12 to 12 months, so it covers moves backwards, forwards and by zero.
    report("Date::advance(n, Months)", N, [&](std::size_t i) {
        return d1[i & mask].advance(static_cast<std::int32_t>(i % 25) - 12, TimeUnit::Months).serial_number();
    });
    report("Date::advance(n, Years)", N,
           [&](std::size_t i) { return d1[i & mask].advance(5, TimeUnit::Years).serial_number(); });
    report("Date + Period(6, Months)", N,
           [&](std::size_t i) { return (d1[i & mask] + Period(6, TimeUnit::Months)).serial_number(); });

    // Holding the conventions as the common DayCounter type lets one loop time them all on the
    // same date pairs, through the same interface.
    const struct {
        const char* name;
        DayCounter dc;
    } counters[] = {
        {"year_fraction Actual/360", Actual360::make()},
        {"year_fraction Actual/365 (Fixed)", Actual365Fixed::make()},
        {"year_fraction 30/360 (Bond Basis)", Thirty360::with_convention(Thirty360::Convention::BondBasis)},
        {"year_fraction 30/360 (US)", Thirty360::with_convention(Thirty360::Convention::USA)},
        {"year_fraction Actual/Actual (ISDA)", ActualActual::with_convention(ActualActual::Convention::ISDA)},
        {"year_fraction Actual/Actual (AFB)", ActualActual::with_convention(ActualActual::Convention::AFB)},
        {"year_fraction Actual/Actual (ISMA), no refs", ActualActual::with_convention(ActualActual::Convention::ISMA)},
    };
    for (const auto& c : counters) {
        report(c.name, N, [&](std::size_t i) { return c.dc.year_fraction(d1[i & mask], d2[i & mask]); });
    }
}

}  // namespace orvane::bench

int main() {
    orvane::bench::run();
    return 0;
}
