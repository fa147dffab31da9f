/*
 * Corrects inflation rates with a repeating list of price-level factors counted from an anchor
 * date. seasonality_factor maps a date to a list entry, and the two corrections and the
 * consistency check are all built on ratios or differences of its results. The curve supplies the
 * base date, frequency and day counter at each call, so one object keeps no curve state of its
 * own. The constructor's checks on the list are what make the index arithmetic valid.
 */
#include "core/termstructures/inflation/multiplicative_price_seasonality.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

namespace multiplicative_seasonality_detail {

// An absolute difference between factors, not a relative one; a gap must be strictly below it to
// pass.
constexpr Real CONSISTENCY_TOLERANCE = 1.0e-5;

// The enum value of an accepted frequency is used as the number of periods per year, and so as a
// divisor, which is why this check comes before that cast in the constructor.
bool permitted(Frequency f) {
    switch (f) {
        case Frequency::Semiannual:
        case Frequency::EveryFourthMonth:
        case Frequency::Quarterly:
        case Frequency::Bimonthly:
        case Frequency::Monthly:
        case Frequency::Biweekly:
        case Frequency::Weekly:
        case Frequency::Daily: return true;
        default: return false;
    }
}

}  // namespace multiplicative_seasonality_detail

MultiplicativePriceSeasonality::MultiplicativePriceSeasonality(Date seasonality_base_date, Frequency frequency,
                                                               std::vector<Real> seasonality_factors)
    : base_date_(seasonality_base_date), frequency_(frequency), factors_(std::move(seasonality_factors)) {
    ORV_REQUIRE(!base_date_.is_null(), "null seasonality base date");
    ORV_REQUIRE(multiplicative_seasonality_detail::permitted(frequency_),
                "bad frequency specified: {}, only semi-annual through daily permitted.", frequency_);
    // Zero is a multiple of any count, so an empty list would pass the size check below and then
    // leave seasonality_factor with no entry to read and a modulus of zero.
    ORV_REQUIRE(!factors_.empty(), "no seasonality factors given");
    const auto per_year = static_cast<std::size_t>(frequency_);
    ORV_REQUIRE(factors_.size() % per_year == 0, "For frequency {} require multiple of {} factors {} were given.",
                frequency_, per_year, factors_.size());
}

std::shared_ptr<MultiplicativePriceSeasonality> MultiplicativePriceSeasonality::make(
    Date seasonality_base_date, Frequency frequency, std::vector<Real> seasonality_factors) {
    return std::make_shared<MultiplicativePriceSeasonality>(seasonality_base_date, frequency,
                                                            std::move(seasonality_factors));
}

Real MultiplicativePriceSeasonality::seasonality_factor(Date to) const {
    const Period period(frequency_);
    const Date from = base_date_;
    const auto n = static_cast<std::int64_t>(factors_.size());
    if (to == from) return factors_[0];

    // Distance and direction are kept apart so that the divisions below work on non-negative
    // numbers; dir comes back in when stepping and when choosing the index.
    const std::int64_t days = std::llabs(static_cast<long long>(to - from));
    const std::int64_t dir = to > from ? 1 : -1;
    const std::int64_t length = period.length();
    std::int64_t diff = 0;
    switch (period.unit()) {
        case TimeUnit::Days: diff = days / length; break;
        // Whole periods of `length` weeks: counting single weeks would run a
        // biweekly set through its factors twice a year.
        case TimeUnit::Weeks: diff = days / (7 * length); break;
        case TimeUnit::Months: {
            const auto [first, last] = inflation_period(to, frequency_);
            // No month has more than 31 days, so this estimate never overshoots the target period
            // and the loop only has to step onward. For monthly factors from 1 January 2020 to 1
            // March 2020, 60 / 31 gives 1, which lands on 1 February; one more step reaches March
            // with diff 2, the third factor.
            diff = days / (31 * length);
            Date go = advance_within_range(from, dir * diff * length, TimeUnit::Months);
            while (go < first || go > last) {
                go = advance_within_range(go, dir * length, TimeUnit::Months);
                ++diff;
            }
            break;
        }
        case TimeUnit::Years: ORV_FAIL("seasonality period time unit is not allowed to be : {}", period.unit());
        default: ORV_FAIL("Unknown time unit: {}", period.unit());
    }
    // Backwards, the count is taken from the end of the list: with n 12, diff 1 gives 11 and diff
    // 12 gives 0. The outer modulus turns the n that a whole cycle would give into 0, which keeps
    // the index in range.
    const std::int64_t index = dir == 1 ? diff % n : (n - diff % n) % n;
    return factors_[static_cast<std::size_t>(index)];
}

Real MultiplicativePriceSeasonality::correct_zero_rate(Date date, Real rate,
                                                       const InflationTermStructure& curve) const {
    const Date curve_base = curve.try_base_date();
    // Each date within one curve period is moved to the same start, so all of them receive the
    // same correction.
    const Date p = inflation_period(date, curve.frequency()).first;
    const DayCounter day_counter = curve.require_day_counter();
    const Real f_at = seasonality_factor(p);
    const Real f_base = seasonality_factor(curve_base);
    // Sub-monthly sets have no inflation period and are refused here.
    (void)inflation_period(p, frequency_);
    // A forecast fixing compounds the corrected rate from the base date to p,
    // so the factor ratio is spread over that same time: the level then moves
    // by exactly f_at / f_base, whatever the seasonality's own period length.
    const Real t = day_counter.year_fraction(curve_base, p);
    // With rate 0.02, a factor ratio of 1.02 and t 0.5, this gives 1.02 * 1.02^2 - 1, about
    // 0.0612. When p is the base date itself, t is 0 but the ratio is exactly 1, and in IEEE
    // arithmetic 1 to an infinite power is 1, so the rate is left as it was.
    return (1.0 + rate) * std::pow(f_at / f_base, 1.0 / t) - 1.0;
}

Real MultiplicativePriceSeasonality::correct_yoy_rate(Date date, Real rate,
                                                      const InflationTermStructure& curve) const {
    // Only their errors matter: a correction needs a curve that has them.
    const Date curve_base = curve.try_base_date();
    (void)inflation_period(curve_base, curve.frequency());
    (void)curve.require_day_counter();
    const Real f_at = seasonality_factor(date);
    const Real f_prev = seasonality_factor(advance_within_range(date, -1, TimeUnit::Years));
    // Twelve monthly factors give the same entry a year apart, so the rate does not change. With a
    // longer set, factors 1.02 and 1.00 turn a rate of 0.03 into 0.0506.
    return (1.0 + rate) * f_at / f_prev - 1.0;
}

// The result is true or an error; false is never returned, so callers learn of a mismatch through
// the exception.
bool MultiplicativePriceSeasonality::is_consistent(const InflationTermStructure& curve) const {
    const auto per_year = static_cast<std::size_t>(frequency_);
    if (frequency_ == Frequency::Daily || factors_.size() == per_year) return true;
    const Date base = curve.try_base_date();
    const Date last = inflation_period(base, curve.frequency()).second;
    const Real f0 = seasonality_factor(last);
    const std::size_t years = factors_.size() / per_year;
    // Year 0 is f0 itself, so counting starts at 1. With 24 monthly factors years is 2 and one
    // later factor is compared; with 36, two are.
    for (std::size_t i = 1; i < years; ++i) {
        // Checked before advancing and summed in 64 bits, so a date past the range is reported
        // with its year offset.
        ORV_REQUIRE(last.year() + static_cast<std::int64_t>(i) <= Date::MAX_YEAR,
                    "seasonality consistency date exceeds the supported date range: {} years after {}", i, last);
        const Real fi = seasonality_factor(last.advance(static_cast<std::int32_t>(i), TimeUnit::Years));
        ORV_REQUIRE(std::fabs(fi - f0) < multiplicative_seasonality_detail::CONSISTENCY_TOLERANCE,
                    "seasonality is inconsistent with inflation term structure, factors {} and later factor {}, {} "
                    "years later from inflation curve with base date at {}",
                    f0, fi, i, last);
    }
    return true;
}

}  // namespace orvane
