// Nanoseconds per business-day test, roll and business-day advance, and
// microseconds per 30-year monthly schedule. Run on demand: build with
// -DORVANE_BUILD_BENCH=ON, then ./bench_calendar_bench
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendar_impl.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane::bench {

// Receives each round's total; a write to a volatile must be carried out, so the optimizer can't
// discard the timed calls as having no effect.
volatile double g_sink = 0.0;

// A market-like rule: weekends, New Year, Good Friday, Easter Monday, 1 May
// and two Christmas days, answered as a market rule object would.
class EasterMarketImpl final : public SatSunWeekendImpl {
public:
    std::string name() const override { return "bench market"; }
    // Tests run from cheap to costly: a weekend returns before the Easter date is looked up. A
    // fixed holiday falling on a weekend isn't moved: 1 January 2022 was a Saturday, and Monday 3
    // January still counts as a business day.
    bool is_business_day(Date d) const override {
        const DayFields f = day_fields(d);
        if (is_weekend(f.weekday)) return false;
        // The value is compared with day_of_year, so it is a day number within the year. For 2024
        // Easter Monday is 1 April, day 92, and 92 - 3 = 89 is Good Friday, 29 March.
        const std::int32_t em = easter_monday(f.year);
        if (f.day_of_year == em || f.day_of_year == em - 3) return false;
        if (f.day == 1 && (f.month == Month::January || f.month == Month::May)) return false;
        if (f.month == Month::December && (f.day == 25 || f.day == 26)) return false;
        return true;
    }
};

// Best of several rounds over the same inputs, to damp scheduler noise.
template <class F>
double best_ns(std::size_t n, F&& call) {
    // Larger than any real timing, so the first round always replaces it. The minimum over seven
    // rounds also drops rounds slowed by cold caches.
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        double acc = 0.0;
        const auto start = std::chrono::steady_clock::now();
        // Summing the results makes each call's value needed. The callable may return any type
        // that converts to double, and n must not be zero because it is the divisor below.
        for (std::size_t i = 0; i < n; ++i) acc += static_cast<double>(call(i));
        const auto stop = std::chrono::steady_clock::now();
        // Stored after the second clock reading, so the volatile access stays out of the measured
        // time.
        g_sink = g_sink + acc;
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(n));
    }
    return best;
}

template <class F>
void report(const char* name, std::size_t n, F&& call) {
    // The measurement runs while the arguments are evaluated, so the row is printed once its
    // timing has finished.
    std::printf("%-58s %9.2f ns/call\n", name, best_ns(n, call));
}

void run() {
    // dates spread over 1950-2150 in a scrambled order so that branch
    // prediction cannot learn the sequence
    constexpr std::size_t N = 1 << 16;
    std::vector<Date> dates(N);
    // A fixed seed gives the same dates on every run, which keeps runs comparable.
    std::uint32_t state = 12345;
    const std::int32_t lo = Date(1, Month::January, 1950).serial_number();
    const std::int32_t span = Date(1, Month::January, 2150).serial_number() - lo;
    for (std::size_t i = 0; i < N; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, which the generator relies on; a
        // signed type would overflow with undefined behaviour.
        state = state * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat with short periods in a generator of this
        // kind. The remainder lies in 0..span-1, so the last possible date is 31 December 2149.
        dates[i] = Date::from_serial(lo + static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(span)));
    }
    // Works as a wrap-around index only because N is a power of two: 65536 - 1 has its low 16 bits
    // set.
    const auto mask = N - 1;

    const Calendar weekends = WeekendsOnly::make();
    const Calendar market = Calendar::from_impl(std::make_shared<const EasterMarketImpl>());
    const Calendar joint = JointCalendar::of_two(market, weekends, JointCalendarRule::JoinHolidays);
    // Holds pointers to the three calendars above, which therefore have to outlive both loops that
    // use the table.
    const struct {
        const char* name;
        const Calendar* cal;
    } calendars[] = {{"weekends only", &weekends}, {"Easter market", &market}, {"joint of both", &joint}};

    using BDC = BusinessDayConvention;
    for (const auto& c : calendars) {
        const Calendar& cal = *c.cal;
        const std::string prefix = std::string("[") + c.name + "] ";
        // The temporary string behind c_str() lives until the end of the full statement, so the
        // name stays valid throughout the timing.
        report((prefix + "is_business_day").c_str(), N,
               [&](std::size_t i) { return cal.is_business_day(dates[i & mask]) ? 1 : 0; });
        report((prefix + "adjust Following").c_str(), N,
               [&](std::size_t i) { return cal.adjust(dates[i & mask], BDC::Following).serial_number(); });
        report((prefix + "adjust ModifiedFollowing").c_str(), N,
               [&](std::size_t i) { return cal.adjust(dates[i & mask], BDC::ModifiedFollowing).serial_number(); });
        report((prefix + "advance 1 business day").c_str(), N, [&](std::size_t i) {
            return cal.advance(dates[i & mask], 1, TimeUnit::Days, BDC::Following, false).serial_number();
        });
        report((prefix + "advance 10 business days").c_str(), N, [&](std::size_t i) {
            return cal.advance(dates[i & mask], 10, TimeUnit::Days, BDC::Following, false).serial_number();
        });
        // Uses 8,192 calls instead of 65,536 for the longest step. best_ns divides by the count it
        // is given, so the row still compares with the others.
        report((prefix + "advance 100 business days").c_str(), N / 8, [&](std::size_t i) {
            return cal.advance(dates[i & mask], 100, TimeUnit::Days, BDC::Following, false).serial_number();
        });
        report((prefix + "advance 6 months, ModifiedFollowing, end of month").c_str(), N, [&](std::size_t i) {
            return cal.advance(dates[i & mask], 6, TimeUnit::Months, BDC::ModifiedFollowing, true).serial_number();
        });
    }

    // 30-year monthly schedules, effective dates spread over 1950-2100.
    const std::size_t S = 2048;
    // Reuses the first 2,048 scrambled dates. The remainder gives offsets of 0 to 53,999 days from
    // 1 January 1950, so starts reach late 2097 and the 30-year schedules end by about 2127.
    std::vector<Date> starts(S);
    for (std::size_t i = 0; i < S; ++i)
        starts[i] = Date::from_serial(dates[i].serial_number() % 54000 + Date(1, Month::January, 1950).serial_number());
    for (const auto& c : calendars) {
        const Calendar& cal = *c.cal;
        for (const DateGeneration rule : {DateGeneration::Backward, DateGeneration::Forward}) {
            // The timed call covers computing the end date as well as building and destroying the
            // schedule; returning the size gives best_ns a number to sum.
            const double ns = best_ns(S, [&](std::size_t i) {
                const Date start = starts[i];
                const Schedule s(start, start.advance(30, TimeUnit::Years), Period(1, TimeUnit::Months), cal,
                                 BDC::ModifiedFollowing, BDC::ModifiedFollowing, rule, true);
                return s.size();
            });
            std::printf("[%s] 30-year monthly schedule, %-8s %25.2f us/schedule\n", c.name,
                        rule == DateGeneration::Backward ? "Backward" : "Forward", ns / 1000.0);
        }
    }
}

}  // namespace orvane::bench

int main() {
    orvane::bench::run();
    return 0;
}
