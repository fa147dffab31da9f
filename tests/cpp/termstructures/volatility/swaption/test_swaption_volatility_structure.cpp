/*
 * Tests what a concrete swaption volatility surface inherits: turning dates and tenors into times
 * and swap lengths, checking arguments, and deriving variances. StubSurface supplies the raw
 * operations as simple formulas, so a result reveals which time and length reached them. A
 * volatility query checks the length first, then the date or time, then the strike, and calls the
 * raw operation after that. Many error cases sit in small tables, where the expected message also
 * serves as the trace that names a failing entry.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swaption_volatility_structure_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();
const Date SV_REF(14, Month::June, 2024);

// A surface whose answers show what reached the raw operations: the
// volatility is 0.1 + swap length / 100 + option time / 1000.
class StubSurface final : public SwaptionVolatilityStructure {
public:
    // The maximum tenor is stored as given, without a check, so tests can pass zero or weeks and
    // see how the inherited methods deal with it.
    explicit StubSurface(Period max_tenor)
        : base_(TermStructureBase::with_reference_date(SV_REF, Target::make(), Actual365Fixed::make())),
          max_tenor_(max_tenor) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // Thirty years after the reference date; the date checks of the queries take their upper limit
    // from here.
    [[nodiscard]] Date max_date() const override { return Date(14, Month::June, 2054); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // Length and time carry different weights, so swapping them or dropping one changes the
    // answer: length 10 at time 2 gives 0.1 + 0.1 + 0.002 = 0.202. The strike is ignored.
    [[nodiscard]] Real volatility_impl(Real t, Real length, Real) const override {
        return 0.1 + length / 100.0 + t / 1000.0;
    }
    [[nodiscard]] Period max_swap_tenor() const override { return max_tenor_; }
    [[nodiscard]] VolatilityType volatility_type() const override { return VolatilityType::ShiftedLognormal; }
    // Depends on the length alone, so length 4 gives 0.004 at any time.
    [[nodiscard]] Real shift_impl(Real, Real length) const override { return length / 1000.0; }

private:
    TermStructureBase base_;
    Period max_tenor_;
};

TEST(SwaptionVolatilityStructure, SwapLengthBetweenDatesRoundsToWholeMonths) {
    const Date start(1, Month::January, 2024);
    // The days are rounded to whole months, which are then expressed in years. With months of
    // about 30.4 days, 16 days is 0.53 of a month and rounds to 1, 15 days is 0.49 and rounds to
    // 0, and 46 days is 1.51 and rounds to 2. For the same reason 365 and 366 days both give
    // exactly 1.
    struct Case {
        std::int32_t days;
        Real length;
    } cases[] = {
        {365, 1.0}, {366, 1.0}, {182, 0.5}, {16, 1.0 / 12.0}, {15, 0.0}, {1, 0.0}, {3652, 10.0}, {46, 2.0 / 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(SwaptionVolatilityStructure::swap_length(start, start + c.days), c.length);
    }
    // Equal dates are refused like reversed ones. A valid pair one day apart still gives length 0,
    // which check_swap_length would then reject.
    EXPECT_CORE_ERROR((void)SwaptionVolatilityStructure::swap_length(start, start),
                      "swap end date (2024-01-01) must be greater than start (2024-01-01)");
    EXPECT_CORE_ERROR((void)SwaptionVolatilityStructure::swap_length(start + 10, start),
                      "swap end date (2024-01-01) must be greater than start (2024-01-11)");
}

TEST(SwaptionVolatilityStructure, SwapLengthOfATenor) {
    EXPECT_EQ(SwaptionVolatilityStructure::swap_length_tenor(Period(18, TimeUnit::Months)), 1.5);
    EXPECT_EQ(SwaptionVolatilityStructure::swap_length_tenor(Period(2, TimeUnit::Years)), 2.0);
    EXPECT_EQ(SwaptionVolatilityStructure::swap_length_tenor(Period(1, TimeUnit::Months)), 1.0 / 12.0);
    // Weeks and days are refused even when positive, since they do not make up a fixed number of
    // months.
    struct Case {
        Period tenor;
        const char* message;
    } cases[] = {
        {Period(0, TimeUnit::Years), "non-positive swap tenor (0Y) given"},
        {Period(-3, TimeUnit::Months), "non-positive swap tenor (-3M) given"},
        {Period(10, TimeUnit::Weeks), "invalid time unit (Weeks) for swap length"},
        {Period(30, TimeUnit::Days), "invalid time unit (Days) for swap length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)SwaptionVolatilityStructure::swap_length_tenor(c.tenor), c.message);
    }
}

TEST(SwaptionVolatilityStructure, SwapLengthCheck) {
    const StubSurface surface(Period(30, TimeUnit::Years));
    EXPECT_EQ(surface.max_swap_length(), 30.0);
    // These calls pass by raising nothing: the maximum itself is allowed, a tiny positive length
    // is enough, and extrapolation lifts the upper limit.
    surface.check_swap_length(30.0, false);
    surface.check_swap_length(1e-9, false);
    surface.check_swap_length(1000.0, true);
    // The sign is tested before the maximum, so -inf is reported as non-positive. NaN compares
    // false with every number, so it is not caught as non-positive and is reported against the
    // maximum instead. Negative zero equals zero and is refused, keeping its sign in the message.
    struct Case {
        Real length;
        bool extrapolate;
        const char* message;
    } cases[] = {
        {30.000001, false, "swap length (30.000001) is past max length (30)"},
        {0.0, true, "non-positive swap length (0) given"},
        {-0.0, false, "non-positive swap length (-0) given"},
        {-1.0, true, "non-positive swap length (-1) given"},
        {-INF, true, "non-positive swap length (-inf) given"},
        {NaN, false, "swap length (NaN) is past max length (30)"},
        // refused whatever the flags: a NaN or infinite length has no answer
        {NaN, true, "swap length (NaN) is past max length (30)"},
        {INF, true, "swap length (inf) is past max length (30)"},
        {INF, false, "swap length (inf) is past max length (30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR(surface.check_swap_length(c.length, c.extrapolate), c.message);
    }
    // The surface's own flag lifts the maximum, not the finiteness test.
    surface.enable_extrapolation();
    // The surface's switch now stands in for the argument, so false no longer limits the length to
    // 30. It is turned on after the table because the 30.000001 case needs it off.
    surface.check_swap_length(1000.0, false);
    EXPECT_CORE_ERROR(surface.check_swap_length(NaN, false), "swap length (NaN) is past max length (30)");
    EXPECT_CORE_ERROR(surface.check_swap_length(0.0, false), "non-positive swap length (0) given");
}

TEST(SwaptionVolatilityStructure, AMaximumTenorWithoutALengthFailsTheLengthCheck) {
    const StubSurface weeks(Period(100, TimeUnit::Weeks));
    // Without extrapolation the check needs the maximum as a length, and 100 weeks cannot be
    // converted to one.
    EXPECT_CORE_ERROR(weeks.check_swap_length(1.0, false), "invalid time unit (Weeks) for swap length");
    // With extrapolation a finite positive length passes without that conversion.
    weeks.check_swap_length(1.0, true);
    const StubSurface zero(Period(0, TimeUnit::Years));
    // The message names the surface's own maximum tenor, not the requested length of 1, which is
    // valid.
    EXPECT_CORE_ERROR(zero.check_swap_length(1.0, false), "non-positive swap tenor (0Y) given");
    EXPECT_CORE_ERROR((void)zero.max_swap_length(), "non-positive swap tenor (0Y) given");
}

TEST(SwaptionVolatilityStructure, SwapTenorCheck) {
    const StubSurface month(Period(1, TimeUnit::Months));
    const StubSurface year(Period(1, TimeUnit::Years));
    // Units may differ from those of the maximum: 12M equals 1Y and passes, and 52W is 364 days,
    // shorter than any year.
    year.check_swap_tenor(Period(12, TimeUnit::Months), false);
    year.check_swap_tenor(Period(6, TimeUnit::Months), false);
    year.check_swap_tenor(Period(52, TimeUnit::Weeks), false);
    // 27 days is shorter than even a 28-day month, so it fits within 1M whatever the month.
    month.check_swap_tenor(Period(27, TimeUnit::Days), false);
    month.check_swap_tenor(Period(30, TimeUnit::Days), true);
    // 28D and 30D are not certain to be shorter than a month, and such a tenor counts as past the
    // maximum. Extrapolation lifts that limit, as the 30D call above shows, but a zero or negative
    // tenor is refused regardless.
    struct Case {
        const StubSurface* surface;
        Period tenor;
        bool extrapolate;
        const char* message;
    } cases[] = {
        {&month, Period(30, TimeUnit::Days), false, "swap tenor (30D) is past max tenor (1M)"},
        {&month, Period(28, TimeUnit::Days), false, "swap tenor (28D) is past max tenor (1M)"},
        {&year, Period(13, TimeUnit::Months), false, "swap tenor (13M) is past max tenor (1Y)"},
        {&year, Period(0, TimeUnit::Years), true, "non-positive swap tenor (0Y) given"},
        {&year, Period(-1, TimeUnit::Months), true, "non-positive swap tenor (-1M) given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR(c.surface->check_swap_tenor(c.tenor, c.extrapolate), c.message);
    }
}

TEST(SwaptionVolatilityStructure, QueriesCheckLengthThenDateThenStrike) {
    const StubSurface surface(Period(30, TimeUnit::Years));
    const Date before = SV_REF - 1;
    const Date later(16, Month::June, 2025);
    // Length, date and strike are all wrong here, and the message shows which check ran first. The
    // next two calls correct one more argument each, so the next check in line reports.
    EXPECT_CORE_ERROR((void)surface.volatility(before, 40.0, NaN), "swap length (40) is past max length (30)");
    EXPECT_CORE_ERROR((void)surface.volatility(before, 10.0, NaN),
                      "date (2024-06-13) before reference date (2024-06-14)");
    EXPECT_CORE_ERROR((void)surface.volatility(later, 10.0, NaN), "strike (NaN) must be finite");
    // Extrapolation does not open the range before the reference date.
    EXPECT_CORE_ERROR((void)surface.volatility(before, 10.0, 0.03, true),
                      "date (2024-06-13) before reference date (2024-06-14)");
    // The time form keeps the same order, with a negative time in place of the early date.
    EXPECT_CORE_ERROR((void)surface.volatility_time(-1.0, 0.0, NaN), "non-positive swap length (0) given");
    EXPECT_CORE_ERROR((void)surface.volatility_time(-1.0, 10.0, NaN), "negative time (-1) given");
    EXPECT_CORE_ERROR((void)surface.volatility_time(1.0, 10.0, INF, true), "strike (inf) must be finite");
    EXPECT_CORE_ERROR((void)surface.shift(before, NaN, true), "swap length (NaN) is past max length (30)");
    EXPECT_CORE_ERROR((void)surface.shift(before, 1.0), "date (2024-06-13) before reference date (2024-06-14)");
    // NaN is rejected by the check for negative times, so it does not reach shift_impl.
    EXPECT_CORE_ERROR((void)surface.shift_time(NaN, 1.0), "negative time (NaN) given");
    // past the maximum date only with extrapolation
    const Date far(15, Month::June, 2054);
    EXPECT_CORE_ERROR((void)surface.volatility(far, 1.0, 0.0), "date (2054-06-15) is past max curve date (2054-06-14)");
    EXPECT_GT(surface.volatility(far, 1.0, 0.0, true), 0.0);
}

TEST(SwaptionVolatilityStructure, QueriesPassTimeAndLengthToTheRawOperations) {
    const StubSurface surface(Period(30, TimeUnit::Years));
    const Date later(14, Month::June, 2026);  // 730 days
    // The date is used as given: 14 June 2026 is a Sunday but is not rolled, so the time is
    // exactly 2.
    const Real t = 730.0 / 365.0;
    EXPECT_EQ(surface.volatility(later, 10.0, 0.03), 0.1 + 10.0 / 100.0 + t / 1000.0);
    EXPECT_EQ(surface.volatility_time(t, 10.0, 0.03), surface.volatility(later, 10.0, 0.03));
    const Real v2 = surface.volatility_time(2.0, 5.0, 0.0);
    // Variance is the squared volatility times the time: v2 is 0.152, so the result is about
    // 0.0462.
    EXPECT_EQ(surface.black_variance_time(2.0, 5.0, 0.0), 2.0 * v2 * v2);
    const Real v = surface.volatility(later, 10.0, 0.03);
    EXPECT_EQ(surface.black_variance(later, 10.0, 0.03), v * v * t);
    // The time is 0 at the reference date, so the variance vanishes although the volatility does
    // not.
    EXPECT_EQ(surface.black_variance(SV_REF, 10.0, 0.03), 0.0);
    EXPECT_EQ(surface.shift(later, 4.0), 0.004);
    EXPECT_EQ(surface.shift_time(3.0, 2.5), 0.0025);
    // tenors: 1Y on TARGET from Friday 14 June 2024 is Monday 16 June 2025
    const Date one_year(16, Month::June, 2025);
    EXPECT_EQ(surface.option_date_from_tenor(Period(1, TimeUnit::Years)), one_year);
    EXPECT_EQ(surface.volatility_tenors(Period(1, TimeUnit::Years), Period(18, TimeUnit::Months), 0.0),
              surface.volatility(one_year, 1.5, 0.0));
    // The exact comparison below relies on forming v * v * t in that order; with t = 367 / 365
    // another order could round differently.
    const Real v1 = surface.volatility(one_year, 1.5, 0.0);
    EXPECT_EQ(surface.black_variance_tenors(Period(1, TimeUnit::Years), Period(18, TimeUnit::Months), 0.0),
              v1 * v1 * surface.time_from_reference(one_year));
    // the swap tenor is converted, then the length is checked
    EXPECT_CORE_ERROR((void)surface.volatility_tenors(Period(1, TimeUnit::Years), Period(10, TimeUnit::Weeks), 0.0),
                      "invalid time unit (Weeks) for swap length");
    // 31Y converts without trouble and then fails the length check.
    EXPECT_CORE_ERROR((void)surface.volatility_tenors(Period(1, TimeUnit::Years), Period(31, TimeUnit::Years), 0.0),
                      "swap length (31) is past max length (30)");
}

TEST(SwaptionVolatilityStructure, OnlyGridBackedSurfacesHaveAGrid) {
    const StubSurface surface(Period(30, TimeUnit::Years));
    // StubSurface does not override discrete_grid, so the inherited version answers, and it raises
    // an error instead of returning an empty grid.
    EXPECT_CORE_ERROR((void)surface.discrete_grid(),
                      "swaption vol structure is not grid-backed (not a SwaptionVolatilityDiscrete); the SABR cube "
                      "dense ATM-calibration fill requires a discrete ATM surface");
}

}  // namespace swaption_volatility_structure_test
}  // namespace orvane
