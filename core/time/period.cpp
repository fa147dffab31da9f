/*
 * Converts between periods and frequencies, and normalises, compares, adds and prints periods. Two
 * conversions are exact, 7 days to a week and 12 months to a year, and arithmetic between
 * different units relies on them alone. Comparison uses them first and then falls back on the
 * range of days each period may span, which can leave a pair undecided. Equality and the three-way
 * operator are both built on less, so the three agree. Counts are widened to 64 bits before they
 * are multiplied.
 */
#include "core/time/period.hpp"

#include <cstdlib>
#include <limits>

#include "core/error.hpp"
#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane {

namespace period_detail {

// A period as the closed range of day counts it may stand for.
struct DayRange {
    // Inclusive bounds with lo <= hi, also for negative periods.
    std::int64_t lo;
    std::int64_t hi;
};

DayRange day_range(const Period& p) {
    const std::int64_t n = p.length();
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    switch (p.unit()) {
        case TimeUnit::Days: lo = hi = n; break;
        case TimeUnit::Weeks: lo = hi = 7 * n; break;
        // Each month counts 28 to 31 days on its own, so the range is wider than real calendars
        // give: 2M is 56 to 62.
        case TimeUnit::Months: lo = 28 * n; hi = 31 * n; break;
        case TimeUnit::Years: lo = 365 * n; hi = 366 * n; break;
        default: fatal(fmt("cannot compare a period in {}", p.unit()));
    }
    // A negative count reverses the bounds: -1M gives -28 and -31, stored as -31 to -28.
    if (lo > hi) return DayRange{hi, lo};
    return DayRange{lo, hi};
}

}  // namespace period_detail

// Chosen so that frequency() returns the same frequency again, including the two zero lengths: 0Y
// gives Once and 0D gives NoFrequency.
Period::Period(Frequency f) {
    switch (f) {
        case Frequency::NoFrequency: *this = Period(0, TimeUnit::Days); return;
        case Frequency::Once: *this = Period(0, TimeUnit::Years); return;
        case Frequency::Annual: *this = Period(1, TimeUnit::Years); return;
        case Frequency::Semiannual: *this = Period(6, TimeUnit::Months); return;
        case Frequency::EveryFourthMonth: *this = Period(4, TimeUnit::Months); return;
        case Frequency::Quarterly: *this = Period(3, TimeUnit::Months); return;
        case Frequency::Bimonthly: *this = Period(2, TimeUnit::Months); return;
        case Frequency::Monthly: *this = Period(1, TimeUnit::Months); return;
        case Frequency::EveryFourthWeek: *this = Period(4, TimeUnit::Weeks); return;
        case Frequency::Biweekly: *this = Period(2, TimeUnit::Weeks); return;
        case Frequency::Weekly: *this = Period(1, TimeUnit::Weeks); return;
        case Frequency::Daily: *this = Period(1, TimeUnit::Days); return;
        case Frequency::OtherFrequency: break;
    }
    ORV_FAIL("cannot build a Period from an unknown frequency");
}

Frequency Period::frequency() const {
    // Widened before taking the absolute value, since the lowest 32-bit count has no positive
    // 32-bit counterpart.
    const std::int64_t n = std::llabs(static_cast<long long>(length_));
    switch (unit_) {
        case TimeUnit::Years:
            if (n == 0) return Frequency::Once;
            return n == 1 ? Frequency::Annual : Frequency::OtherFrequency;
        case TimeUnit::Months:
            if (n == 0) return Frequency::NoFrequency;
            // The divisors of 12 give 12, 6, 4, 3, 2 and 1 events a year, each a named value, so
            // the cast is valid. 5M and 24M are OtherFrequency.
            if (n <= 12 && 12 % n == 0) return static_cast<Frequency>(12 / n);
            return Frequency::OtherFrequency;
        case TimeUnit::Weeks:
            switch (n) {
                case 0: return Frequency::NoFrequency;
                case 1: return Frequency::Weekly;
                case 2: return Frequency::Biweekly;
                case 4: return Frequency::EveryFourthWeek;
                default: return Frequency::OtherFrequency;
            }
        case TimeUnit::Days:
            // The unit is not converted first: 7D is OtherFrequency, while its normalized form 1W
            // is Weekly.
            if (n == 0) return Frequency::NoFrequency;
            return n == 1 ? Frequency::Daily : Frequency::OtherFrequency;
        default: fatal(fmt("cannot compute the frequency of a period in {}", unit_));
    }
}

Period Period::normalized() const {
    // Zero is handled before the switch, so a zero length in any unit becomes 0D without reaching
    // the fatal case.
    if (length_ == 0) return Period(0, TimeUnit::Days);
    switch (unit_) {
        case TimeUnit::Days:
            if (length_ % 7 == 0) return Period(length_ / 7, TimeUnit::Weeks);
            return *this;
        case TimeUnit::Months:
            if (length_ % 12 == 0) return Period(length_ / 12, TimeUnit::Years);
            return *this;
        case TimeUnit::Weeks:
        case TimeUnit::Years: return *this;
        default: fatal(fmt("cannot normalize a period in {}", unit_));
    }
}

std::optional<bool> less(const Period& p1, const Period& p2) {
    const std::int64_t a = p1.length();
    const std::int64_t b = p2.length();
    const TimeUnit u1 = p1.unit();
    const TimeUnit u2 = p2.unit();
    // With a zero on either side the signs alone decide, whatever the units, so 0D and 0Y are
    // equal. Units finer than days pass here too when the units match.
    if (a == 0 || b == 0 || u1 == u2) return a < b;

    // exact conversions first: they decide every pair the day ranges would not
    if (u1 == TimeUnit::Months && u2 == TimeUnit::Years) return a < 12 * b;
    if (u1 == TimeUnit::Years && u2 == TimeUnit::Months) return 12 * a < b;
    if (u1 == TimeUnit::Days && u2 == TimeUnit::Weeks) return a < 7 * b;
    if (u1 == TimeUnit::Weeks && u2 == TimeUnit::Days) return 7 * a < b;

    // What remains pairs days or weeks with months or years, or involves a finer unit, which
    // day_range refuses.
    const auto r1 = period_detail::day_range(p1);
    const auto r2 = period_detail::day_range(p2);
    // Decided only when the ranges are fully apart. 1M (28 to 31) is less than 32D, but against
    // 31D the ranges touch and the answer stays open.
    if (r1.hi < r2.lo) return true;
    if (r2.hi < r1.lo) return false;
    return std::nullopt;
}

// Both directions must be decided and false, so 12M equals 1Y.
bool operator==(const Period& p1, const Period& p2) {
    const auto lt = less(p1, p2);
    if (!lt.has_value() || *lt) return false;
    const auto gt = less(p2, p1);
    return gt.has_value() && !*gt;
}

std::partial_ordering operator<=>(const Period& p1, const Period& p2) {
    const auto lt = less(p1, p2);
    if (lt.has_value() && *lt) return std::partial_ordering::less;
    const auto gt = less(p2, p1);
    if (!lt.has_value()) {
        return gt.has_value() && *gt ? std::partial_ordering::greater : std::partial_ordering::unordered;
    }
    if (!gt.has_value()) return std::partial_ordering::unordered;
    return *gt ? std::partial_ordering::greater : std::partial_ordering::equivalent;
}

namespace period_detail {

Period combine(const Period& p1, const Period& p2, std::int64_t sign) {
    const std::int64_t a = p1.length();
    // Negated in 64 bits, so subtracting the lowest 32-bit count does not overflow.
    const std::int64_t b = sign * static_cast<std::int64_t>(p2.length());
    std::int64_t length = 0;
    TimeUnit unit = p1.unit();
    const TimeUnit u2 = p2.unit();
    // A zero first operand hands over the unit as well: 0D + 3M is 3M, and with two zeros the
    // second unit remains.
    if (a == 0) {
        length = b;
        unit = u2;
    } else if (b == 0) {
        length = a;
    } else if (unit == u2) {
        length = a + b;
    } else if (unit == TimeUnit::Days && u2 == TimeUnit::Weeks) {
        length = a + 7 * b;
    } else if (unit == TimeUnit::Weeks && u2 == TimeUnit::Days) {
        // The finer unit wins whichever side it is on: 1W + 3D is 10D, and 1Y - 3M is 9M.
        length = 7 * a + b;
        unit = TimeUnit::Days;
    } else if (unit == TimeUnit::Months && u2 == TimeUnit::Years) {
        length = a + 12 * b;
    } else if (unit == TimeUnit::Years && u2 == TimeUnit::Months) {
        length = 12 * a + b;
        unit = TimeUnit::Months;
    } else {
        ORV_FAIL("impossible addition between {} and {}", p1, p2);
    }
    // Checked after the conversion, as 7 * a or 12 * a can leave the 32-bit range even when both
    // counts fit.
    if (length < std::numeric_limits<std::int32_t>::min() || length > std::numeric_limits<std::int32_t>::max())
        ORV_FAIL("impossible addition between {} and {}", p1, p2);
    return Period(static_cast<std::int32_t>(length), unit);
}

}  // namespace period_detail

Period operator+(const Period& p1, const Period& p2) { return period_detail::combine(p1, p2, 1); }

Period operator-(const Period& p1, const Period& p2) { return period_detail::combine(p1, p2, -1); }

void display(std::string& out, const Period& p) {
    display(out, p.length());
    out += time_unit_suffix(p.unit());
}

}  // namespace orvane
