/*
 * Tests the grid that discrete swaption surfaces are built on: option dates, their times from the
 * reference date and swap lengths in years. Tenors are checked for order, rolled on the calendar
 * into dates and turned into times by the day counter; explicit dates skip the calendar. An
 * interpolator over the same points maps a time back to a date. For a moving grid, state() shows
 * the last grid built and calculate() brings it up to date, so a test that changes the evaluation
 * date must call calculate() before reading the new grid.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/settings.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swaption_volatility_discrete_test {

// Used as an option time, which the interpolator has to refuse.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Date SD_REF(14, Month::June, 2024);  // a Friday

// These helpers keep the unit as given, so 12M and 1Y stay distinct in error messages although
// they are equal in length.
Period y(std::int32_t n) { return Period(n, TimeUnit::Years); }
Period m(std::int32_t n) { return Period(n, TimeUnit::Months); }
Period w(std::int32_t n) { return Period(n, TimeUnit::Weeks); }
Period d(std::int32_t n) { return Period(n, TimeUnit::Days); }

// Fixed-date grid with a calendar and a day counter, so failures in the tests that use it come
// from the tenor lists.
SwaptionVolatilityDiscrete tenor_grid(std::vector<Period> options, std::vector<Period> swaps) {
    return SwaptionVolatilityDiscrete::make(std::move(options), std::move(swaps), SD_REF, Target::make(),
                                            BusinessDayConvention::Following, Actual365Fixed::make());
}

// Each axis needs at least one tenor, a first tenor above zero and strictly increasing order. The
// option axis is checked before the swap axis.
TEST(SwaptionVolatilityDiscrete, AxisChecks) {
    // The messages count positions from 1. 12M followed by 1Y is refused because the two are
    // equal, and 30D followed by 1M because a month has 28 to 31 days, which leaves their order
    // open.
    struct Case {
        std::vector<Period> options;
        std::vector<Period> swaps;
        const char* message;
    } cases[] = {
        {{}, {y(1)}, "at least one option tenor is required"},
        {{d(0)}, {y(1)}, "first option tenor is negative (0D)"},
        {{m(-1), m(1)}, {y(1)}, "first option tenor is negative (-1M)"},
        {{y(1), y(1)}, {y(1)}, "non increasing option tenor: 1 is 1Y, 2 is 1Y"},
        {{m(12), y(1)}, {y(1)}, "non increasing option tenor: 1 is 12M, 2 is 1Y"},
        {{d(30), m(1)}, {y(1)}, "non increasing option tenor: 1 is 30D, 2 is 1M"},
        {{m(1), y(2), y(1)}, {y(1)}, "non increasing option tenor: 2 is 2Y, 3 is 1Y"},
        {{y(1)}, {}, "at least one swap tenor is required"},
        {{y(1)}, {y(0)}, "first swap tenor is negative (0Y)"},
        {{y(1)}, {y(1), y(0)}, "non increasing swap tenor: 1 is 1Y, 2 is 0Y"},
        {{y(1)}, {y(1), m(12)}, "non increasing swap tenor: 1 is 1Y, 2 is 12M"},
        // the axis check passes; the swap length does not exist
        {{y(1)}, {m(6), w(100)}, "invalid time unit (Weeks) for swap length"},
        {{y(1)}, {d(10), y(1)}, "invalid time unit (Days) for swap length"},
    };
    for (const Case& c : cases) {
        // All cases share one assertion, so the expected text is what identifies a failing one.
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)tenor_grid(c.options, c.swaps), c.message);
    }
}

TEST(SwaptionVolatilityDiscrete, ExplicitDateChecks) {
    // Passing no calendar shows that given dates are taken as they are, without rolling.
    const auto build = [](std::vector<Date> dates) {
        return SwaptionVolatilityDiscrete::with_option_dates(std::move(dates), {y(1)}, SD_REF, std::nullopt,
                                                             BusinessDayConvention::Following,
                                                             Actual365Fixed::make());
    };
    EXPECT_CORE_ERROR((void)build({}), "at least one option date is required");
    // The first date must lie strictly after the reference date, which keeps the first option time
    // above zero.
    EXPECT_CORE_ERROR((void)build({SD_REF}), "first option date (2024-06-14) must be greater than reference date (2024-06-14)");
    EXPECT_CORE_ERROR((void)build({SD_REF + 10, SD_REF + 10}),
                      "non increasing option dates: 1 is 2024-06-24, 2 is 2024-06-24");
    // The pair at fault is the second and third date, so the positions in the message move along
    // with the check.
    EXPECT_CORE_ERROR((void)build({SD_REF + 10, SD_REF + 20, SD_REF + 15}),
                      "non increasing option dates: 2 is 2024-07-04, 3 is 2024-06-29");
    // explicit dates need no calendar
    const auto grid = build({SD_REF + 10, SD_REF + 20});
    EXPECT_EQ(grid.state()->grid.option_dates, (std::vector<Date>{SD_REF + 10, SD_REF + 20}));
}

// Both conventions are optional arguments, and leaving one out is an error at construction rather
// than at the first query.
TEST(SwaptionVolatilityDiscrete, ConventionsMustBePresent) {
    EXPECT_CORE_ERROR((void)SwaptionVolatilityDiscrete::make({y(1)}, {y(1)}, SD_REF, Target::make(),
                                                             BusinessDayConvention::Following, std::nullopt),
                      "no day counter for swaption vol discrete");
    EXPECT_CORE_ERROR((void)SwaptionVolatilityDiscrete::make({y(1)}, {y(1)}, SD_REF, std::nullopt,
                                                             BusinessDayConvention::Following, Actual365Fixed::make()),
                      "no calendar for swaption vol discrete");
}

// Follows the three option tenors from calendar roll to time, and shows that swap tenors are
// converted without any dates.
TEST(SwaptionVolatilityDiscrete, GridFromTheReferenceDate) {
    const auto grid = tenor_grid({m(1), y(1), y(2)}, {m(6), y(1), y(10)});
    const auto state = grid.state();
    // 14 July 2024 is a Sunday (Following: the 15th); 14 June 2025 a Saturday
    // (the 16th); 14 June 2026 a Sunday (the 15th)
    const std::vector<Date> dates{Date(15, Month::July, 2024), Date(16, Month::June, 2025),
                                  Date(15, Month::June, 2026)};
    EXPECT_EQ(state->grid.option_dates, dates);
    // The times use the rolled dates, not the tenors: one year is 365 days, and moving from
    // Saturday to Monday makes it 367. Exact comparison works because both sides divide the same
    // whole numbers.
    EXPECT_EQ(state->grid.option_times, (std::vector<Real>{31.0 / 365.0, 367.0 / 365.0, 731.0 / 365.0}));
    // Swap lengths are tenors in years, so 6M becomes 0.5 whatever the reference date is.
    EXPECT_EQ(state->grid.swap_lengths, (std::vector<Real>{0.5, 1.0, 10.0}));
    EXPECT_EQ(state->reference_date, SD_REF);
}

// An option tenor rolled past 2199 is bad input, reported as such.
TEST(SwaptionVolatilityDiscrete, OptionDatesPastTheSupportedRangeAreRefused) {
    EXPECT_CORE_ERROR((void)tenor_grid({y(1), y(200)}, {y(1)}), "year 2224 out of bounds. It must be in [1901,2199]");
    // A moving grid that rolls out of range keeps its grid and recovers.
    const auto settings = Settings::make();
    settings->set_evaluation_date(SD_REF);
    // 175 years from June 2024 ends in 2199, the last supported year. Moving the evaluation date
    // on by one year pushes the same tenor to 2200.
    const auto grid = SwaptionVolatilityDiscrete::moving({y(1), y(175)}, {y(1)}, 0, Target::make(),
                                                         BusinessDayConvention::Following, Actual365Fixed::make(),
                                                         settings);
    settings->set_evaluation_date(Date(14, Month::June, 2025));
    // The failed rebuild must leave the earlier dates, times and reference date together, so that
    // the grid is never seen half updated.
    EXPECT_CORE_ERROR(grid.calculate(), "year 2200 out of bounds. It must be in [1901,2199]");
    EXPECT_EQ(grid.state()->reference_date, SD_REF);
    // With the evaluation date back in 2024 the last tenor fits again, and the earlier failure
    // does not block the rebuild.
    settings->set_evaluation_date(Date(17, Month::June, 2024));
    grid.calculate();
    EXPECT_EQ(grid.state()->grid.option_dates[1], Date(17, Month::June, 2199));
}

// The interpolator runs through the reference date at time zero and each option date at its own
// time, and the result is cut to a whole day.
TEST(SwaptionVolatilityDiscrete, OptionDateFromTime) {
    const Date d1 = SD_REF + 20;
    const Date d2 = SD_REF + 30;
    const auto grid = SwaptionVolatilityDiscrete::with_option_dates({d1, d2}, {y(1)}, SD_REF, std::nullopt,
                                                                    BusinessDayConvention::Following,
                                                                    Actual365Fixed::make());
    const Real t1 = 20.0 / 365.0;
    const Real t2 = 30.0 / 365.0;
    EXPECT_EQ(grid.option_date_from_time(0.0), SD_REF);
    EXPECT_EQ(grid.option_date_from_time(t1), d1);
    EXPECT_EQ(grid.option_date_from_time(t2), d2);
    // The midpoint is 25 days from the reference date, which is five days after the first option
    // date.
    EXPECT_EQ(grid.option_date_from_time(0.5 * (t1 + t2)), d1 + 5);
    // beyond the last option time, along the last segment
    EXPECT_EQ(grid.option_date_from_time(t2 + 100.0 / 365.0), d2 + 100);
    // Half a day is not enough to reach the next date.
    EXPECT_EQ(grid.option_date_from_time(0.5 / 365.0), SD_REF);
    EXPECT_CORE_ERROR((void)grid.option_date_from_time(NaN), "interpolation cannot be evaluated at NaN");
    // the date would leave the supported range
    for (const Real t : {200.0, 1e300, -125.0}) {
        SCOPED_TRACE(t);
        EXPECT_CORE_ERROR(
            (void)grid.option_date_from_time(t),
            fmt("option time ({}) gives a date outside the supported range [1901-01-01, 2199-12-31]", t));
    }
}

// A notification alone does not rebuild the grid. calculate() compares the reference date with the
// one stored in the state and keeps the grid if they match.
TEST(SwaptionVolatilityDiscrete, MovingGridRebuildsOnlyWhenTheReferenceDateMoved) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(SD_REF);
    // Kept in a variable because the test adds a holiday to it later.
    const Calendar calendar = Target::make();
    const auto grid = SwaptionVolatilityDiscrete::moving({m(1), y(1)}, {y(1), y(5)}, 0, calendar,
                                                         BusinessDayConvention::Following, Actual365Fixed::make(),
                                                         settings);
    EXPECT_EQ(grid.state()->grid.option_dates[0], Date(15, Month::July, 2024));
    // A holiday the grid has not seen yet: nothing rebuilds the grid while
    // the reference date stays, whatever notifies the surface.
    calendar.added_holidays()->borrow_mut()->insert(Date(15, Month::July, 2024));
    // Notifying by hand makes the grid look again, so that the next calculate() is not skipped
    // simply because nothing was pending.
    grid.base().observable()->notify_observers();
    grid.calculate();
    // On the changed calendar a rebuild would roll the 1M date on to the 16th, so finding the 15th
    // shows that the old grid was kept.
    EXPECT_EQ(grid.state()->grid.option_dates[0], Date(15, Month::July, 2024));
    EXPECT_EQ(grid.option_date_from_time(0.0), SD_REF);
    // A new evaluation date rebuilds dates, times and the interpolator.
    settings->set_evaluation_date(Date(17, Month::June, 2024));
    // Monday 17 June 2024 plus one month is Wednesday 17 July, 30 days later, with no roll needed.
    grid.calculate();
    const auto state = grid.state();
    EXPECT_EQ(state->reference_date, Date(17, Month::June, 2024));
    EXPECT_EQ(state->grid.option_dates[0], Date(17, Month::July, 2024));
    EXPECT_EQ(state->grid.option_times[0], 30.0 / 365.0);
    EXPECT_EQ(state->grid.option_dates[1], Date(17, Month::June, 2025));
    // Time zero now maps to the new reference date, which would fail if the interpolator still
    // held the old points.
    EXPECT_EQ(grid.option_date_from_time(0.0), Date(17, Month::June, 2024));
}

// Freezing holds the last grid through a date change, and unfreezing lets the next calculate()
// catch up.
TEST(SwaptionVolatilityDiscrete, FrozenGridIsNotRebuilt) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(SD_REF);
    const auto grid = SwaptionVolatilityDiscrete::moving({y(1)}, {y(1)}, 0, Target::make(),
                                                         BusinessDayConvention::Following, Actual365Fixed::make(),
                                                         settings);
    // The grid was built on SD_REF before this point, so that is what stays visible while it is
    // frozen.
    LazyObject::freeze(grid.lazy());
    settings->set_evaluation_date(Date(17, Month::June, 2024));
    grid.calculate();
    EXPECT_EQ(grid.state()->reference_date, SD_REF);
    LazyObject::unfreeze(grid.lazy());
    // The evaluation date is not set again here. The change made during the freeze is still picked
    // up.
    grid.calculate();
    EXPECT_EQ(grid.state()->reference_date, Date(17, Month::June, 2024));
}

}  // namespace swaption_volatility_discrete_test
}  // namespace orvane
