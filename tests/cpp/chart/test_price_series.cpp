/*
 * Checks the validation of a single OHLC bar and the building of a date-ordered series from
 * parallel columns. IntervalPrice::make rejects a bad bar, and PriceSeries::from_slices reports
 * the same message when a row holds one. Rows may arrive unsorted and with repeated dates; lookups
 * and entries then see one bar for each date. When several things are wrong, the tests fix which
 * error wins.
 */
#include "core/chart/price_series.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane::chart {
namespace price_series_test {

Date serial(Date::serial_type s) { return Date::from_serial(s); }

TEST(IntervalPrice, ValidatesFinitenessThenOrdering) {
    const IntervalPrice bar = IntervalPrice::make(10.0, 12.0, 9.0, 11.0);
    EXPECT_EQ(bar.open(), 10.0);
    EXPECT_EQ(bar.high(), 12.0);
    EXPECT_EQ(bar.low(), 9.0);
    EXPECT_EQ(bar.close(), 11.0);
    // open at the high and close at the low is a valid bar; so are negative prices
    (void)IntervalPrice::make(12.0, 12.0, 9.0, 9.0);
    (void)IntervalPrice::make(-1.0, 0.0, -2.0, -2.0);
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double o, h, l, c;
        const char* message;
    };
    // Each row differs from a valid bar so that one message is expected. The second row has its
    // low above its high and an infinite close, which shows that finiteness is tested before
    // ordering. The remaining rows put the open or the close just outside one end of the range.
    const Case cases[] = {
        {NaN, 12.0, 9.0, 11.0, "OHLC prices must be finite"},
        {10.0, 12.0, 13.0, std::numeric_limits<double>::infinity(), "OHLC prices must be finite"},
        {13.0, 12.0, 9.0, 11.0, "OHLC open and close must lie within low and high"},
        {10.0, 12.0, 9.0, 8.0, "OHLC open and close must lie within low and high"},
        {8.0, 12.0, 9.0, 11.0, "OHLC open and close must lie within low and high"},
        {10.0, 12.0, 9.0, 12.5, "OHLC open and close must lie within low and high"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const Case& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        EXPECT_CORE_ERROR((void)IntervalPrice::make(c.o, c.h, c.l, c.c), c.message);
    }
}

TEST(PriceSeries, SortsByDateAndKeepsTheLastBarOfARepeatedDate) {
    // Dates are out of order, and 45002 appears in rows 1 and 3. The four prices of a row are
    // equal, so a value such as 20.0 tells which input row a bar came from.
    const std::vector<Date> dates{serial(45003), serial(45002), serial(45001), serial(45002)};
    const std::vector<double> open{3.0, 2.0, 1.0, 20.0};
    const std::vector<double> high{3.0, 2.0, 1.0, 20.0};
    const std::vector<double> low{3.0, 2.0, 1.0, 20.0};
    const std::vector<double> close{3.0, 2.0, 1.0, 20.0};
    const PriceSeries s = PriceSeries::from_slices(dates, open, high, low, close);
    // Fatal on mismatch, because the entries are indexed up to 2 below.
    ASSERT_EQ(s.size(), 3u);
    const auto e = s.entries();
    EXPECT_EQ(e[0].first, serial(45001));
    EXPECT_EQ(e[1].first, serial(45002));
    EXPECT_EQ(e[2].first, serial(45003));
    EXPECT_EQ(e[0].second.close(), 1.0);
    EXPECT_EQ(e[1].second.close(), 20.0);  // the second row for that date
    EXPECT_EQ(e[2].second.close(), 3.0);
    // Checked for null before the next line dereferences the result; an absent date gives a null
    // pointer rather than an error.
    ASSERT_NE(s.find(serial(45002)), nullptr);
    EXPECT_EQ(s.find(serial(45002))->open(), 20.0);
    EXPECT_EQ(s.find(serial(45004)), nullptr);
    // Empty columns have equal lengths and give an empty series, not an error.
    EXPECT_TRUE(PriceSeries::from_slices({}, {}, {}, {}, {}).empty());
}

TEST(PriceSeries, FailuresInRowOrderWithTheBarCheckedBeforeTheDate) {
    const std::vector<double> ok{1.0, 1.0};
    const std::vector<double> bad_open{1.0, 5.0};
    // A default-constructed Date is the null date. With bad_open, row 1 is wrong twice: open 5
    // lies above high 1, and the date is null. The bar's message wins, and the date is reported
    // once the bars are good.
    const std::vector<Date> dates{serial(45001), Date()};
    EXPECT_CORE_ERROR((void)PriceSeries::from_slices(dates, bad_open, ok, ok, ok),
                      "OHLC open and close must lie within low and high");
    EXPECT_CORE_ERROR((void)PriceSeries::from_slices(dates, ok, ok, ok, ok), "time series date must not be null");
    // Now the null date is in row 0 and the bad bar in row 1. The date error comes out, so rows
    // are finished one by one; checking the bars of both rows first would report the open instead.
    const std::vector<Date> null_first{Date(), serial(45001)};
    EXPECT_CORE_ERROR((void)PriceSeries::from_slices(null_first, bad_open, ok, ok, ok),
                      "time series date must not be null");
    // The low column is one short and the second date is null; the length mismatch is reported
    // ahead of the row's own fault.
    EXPECT_CORE_ERROR((void)PriceSeries::from_slices(dates, ok, ok, std::vector<double>{1.0}, ok),
                      "OHLC slices must have the same length as dates");
}

}  // namespace
}  // namespace orvane::chart
