/*
 * Checks the curve's node store in two steps: a static conversion turns dates into year fractions
 * from a reference date, and set-up then builds an interpolation over the stored times and values.
 * The interpolation can be read only after a set-up has succeeded, and editing the data does not
 * refresh it, so each edit here is followed by another set-up call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/termstructures/interpolated_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Store = InterpolatedCurve<LogLinear>;

TEST(InterpolatedCurve, TimesFromDates) {
    const DayCounter dc = Actual365Fixed::make();
    const Date ref(1, Month::January, 2024);
    // The first date need not be the reference: 73 / 365 = 0.2 stands alone, with no leading zero
    // added.
    EXPECT_EQ(Store::times_from_dates(std::vector<Date>{ref + 73}, ref, dc), std::vector<Real>{0.2});
    const std::vector<Date> dates{ref, ref + 73, ref + 365};
    EXPECT_EQ(Store::times_from_dates(dates, ref, dc), (std::vector<Real>{0.0, 0.2, 1.0}));
    // No sign check: a first date before the reference gives a negative time.
    EXPECT_EQ(Store::times_from_dates(dates, ref + 73, dc), (std::vector<Real>{-0.2, 0.0, 0.8}));
}

TEST(InterpolatedCurve, TimesFromDatesRefusals) {
    const DayCounter dc = Actual365Fixed::make();
    const Date d(5, Month::January, 2024);
    EXPECT_CORE_ERROR((void)Store::times_from_dates(std::vector<Date>{}, d, dc), "no dates given");
    // Equal neighbours count as unsorted, so dates must rise strictly.
    EXPECT_CORE_ERROR((void)Store::times_from_dates(std::vector<Date>{d, d}, d, dc),
                      "dates not sorted: 2024-01-05 passed after 2024-01-05");
    EXPECT_CORE_ERROR((void)Store::times_from_dates(std::vector<Date>{d, d + 10, d + 3}, d, dc),
                      "dates not sorted: 2024-01-08 passed after 2024-01-15");
    // 30E/360 counts the 31st as the 30th.
    const DayCounter eurobond = Thirty360::with_convention(Thirty360::Convention::European);
    const Date d30(30, Month::January, 2024);
    // These dates pass the order check, yet both lie 25 / 360 from 5 January, so times need their
    // own check for duplicates.
    EXPECT_CORE_ERROR((void)Store::times_from_dates(std::vector<Date>{d, d30, d30 + 1}, d, eurobond),
                      "two passed dates (2024-01-30 and 2024-01-31) correspond to the same time under this "
                      "curve's day count convention (30E/360 (Eurobond Basis))");
}

TEST(InterpolatedCurve, InterpolationOnlyAfterASuccessfulSetup) {
    const char* msg = "interpolation not set up: call setup_interpolation first";
    Store store({0.0, 1.0, 2.0}, {1.0, 0.0, 0.9});
    EXPECT_CORE_ERROR((void)store.interpolation(), msg);
    EXPECT_THROW(store.setup_interpolation(), CoreError);  // log-linear refuses a zero value
    EXPECT_CORE_ERROR((void)store.interpolation(), msg);
    // This accessor reports the missing interpolation as null where the other throws.
    EXPECT_EQ(store.interpolation_if_set(), nullptr);

    store.data_mut()[1] = 0.95;
    store.setup_interpolation();
    // Halfway in log space is the geometric mean of the end values, here 1.0 and 0.95.
    EXPECT_DOUBLE_EQ(store.interpolation().value(0.5), std::sqrt(0.95));

    // A failed set-up keeps the interpolation it had.
    store.data_mut()[2] = -1.0;
    EXPECT_THROW(store.setup_interpolation(), CoreError);
    // Still built on the old last value 0.9, while the stored data keep the rejected -1.0.
    EXPECT_DOUBLE_EQ(store.interpolation().value(1.5), std::sqrt(0.95 * 0.9));
    EXPECT_EQ(store.data()[2], -1.0);
}

TEST(InterpolatedCurve, EverySelectorBuilds) {
    const std::vector<Real> t{0.0, 1.0, 2.0, 3.0};
    const std::vector<Real> v{0.01, 0.02, 0.025, 0.03};
    InterpolatedCurve<Linear> linear(t, v);
    InterpolatedCurve<Cubic> cubic(t, v);
    InterpolatedCurve<BackwardFlat> flat(t, v);
    linear.setup_interpolation();
    cubic.setup_interpolation();
    flat.setup_interpolation();
    EXPECT_DOUBLE_EQ(linear.interpolation().value(1.5), 0.0225);
    EXPECT_DOUBLE_EQ(cubic.interpolation().value(2.0), 0.025);
    EXPECT_DOUBLE_EQ(flat.interpolation().value(1.5), 0.025);
    // The integral from 0: a full year at 0.02, then half a year at 0.025, giving 0.0325. The
    // first value, 0.01, adds nothing.
    EXPECT_DOUBLE_EQ(flat.interpolation().primitive(1.5), 0.02 + 0.5 * 0.025);
}

}  // namespace
}  // namespace orvane
