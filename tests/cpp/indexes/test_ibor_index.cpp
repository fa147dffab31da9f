/*
 * Tests interbank and overnight indexes: their dates, names, construction errors, forecasts and
 * clones. A fixing date leads to a value date, that to a maturity date, and the curve's growth
 * between the two gives the forecast rate. Several cases sit on a holiday in just one calendar,
 * because London, TARGET and the US calendar take part in different steps. Settings carries the
 * evaluation date and the stored fixings, so tests that go through fixing() set that date first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/indexes/ibor/eonia.hpp"
#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/ibor/eur_libor.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/libor.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/indexes/region.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace ibor_index_test {

using YtsHandle = Handle<YieldTermStructure>;

// Continuous compounding on Actual/365 (Fixed) lets the expected forecasts be written in closed
// form, with growth exp(rate * days / 365) over the period.
YtsHandle flat_curve(Date reference, Real rate) {
    return YtsHandle(
        FlatForward::with_rate(reference, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

TEST(IborIndex, EuriborForecastOnAFlatCurve) {
    const Date fixing(10, Month::January, 2024);
    const auto s = Settings::make();
    s->set_evaluation_date(fixing);
    const auto index = Euribor::six_months(flat_curve(fixing, 0.05), s);
    // Two TARGET days after Wednesday the 10th is Friday the 12th. Six months on is 12 July, 182
    // days later, the count used in the expected rate below.
    EXPECT_EQ(index->value_date(fixing), Date(12, Month::January, 2024));
    EXPECT_EQ(index->maturity_date(Date(12, Month::January, 2024)), Date(12, Month::July, 2024));
    // (exp(0.05 · 182/365) − 1) · 360/182
    EXPECT_NEAR(index->fixing(fixing), 0.04993495885653764, 1e-14);
    // No figure is stored for today, so both forms of the call end in the same forecast.
    EXPECT_NEAR(index->fixing(fixing, true), 0.04993495885653764, 1e-14);
}

TEST(IborIndex, MonthTenorsRollToTheMonthEnd) {
    const auto s = Settings::make();
    const auto six_months = Euribor::six_months(YtsHandle(), s);
    // Value date 29 February 2024, the last TARGET day of the month.
    EXPECT_EQ(six_months->value_date(Date(27, Month::February, 2024)), Date(29, Month::February, 2024));
    // Six months from 29 February is 29 August. Since the value date closes its month, the
    // maturity moves to the last business day of August, Friday the 30th, as the 31st is a
    // Saturday.
    EXPECT_EQ(six_months->maturity_date(Date(29, Month::February, 2024)), Date(30, Month::August, 2024));
    const auto one_week = Euribor::make(Period(1, TimeUnit::Weeks), YtsHandle(), s);
    EXPECT_EQ(one_week->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_FALSE(one_week->end_of_month());
    // 1 April 2024 is Easter Monday: Following moves it to the 2nd.
    EXPECT_EQ(one_week->maturity_date(Date(25, Month::March, 2024)), Date(2, Month::April, 2024));
    // A weekly tenor ignores the month end: seven days after 29 February is simply 7 March.
    EXPECT_EQ(one_week->maturity_date(Date(29, Month::February, 2024)), Date(7, Month::March, 2024));
    EXPECT_EQ(six_months->business_day_convention(), BusinessDayConvention::ModifiedFollowing);
    EXPECT_TRUE(six_months->end_of_month());
}

// The name joins family, tenor and day counter. The tenor is normalised first, so 12 months
// appears as 1Y, and the overnight indexes show ON. The checks after the loop pick rows by
// position, so inserting or reordering rows means updating those subscripts.
TEST(IborIndex, NamedFamilies) {
    const auto s = Settings::make();
    struct Case {
        std::shared_ptr<IborIndex> index;
        const char* name;
        std::uint32_t fixing_days;
        const char* currency;
    } cases[] = {
        {Euribor::six_months(YtsHandle(), s), "Euribor6M Actual/360", 2, "EUR"},
        {EurLibor::make(Period(12, TimeUnit::Months), YtsHandle(), s), "EURLibor1Y Actual/360", 2, "EUR"},
        {GbpLibor::make(Period(3, TimeUnit::Months), YtsHandle(), s), "GBPLibor3M Actual/365 (Fixed)", 0, "GBP"},
        {UsdLibor::make(Period(3, TimeUnit::Months), YtsHandle(), s), "USDLibor3M Actual/360", 2, "USD"},
        {JpyLibor::make(Period(6, TimeUnit::Months), YtsHandle(), s), "JPYLibor6M Actual/360", 2, "JPY"},
        {Sofr::make(YtsHandle(), s), "SOFRON Actual/360", 0, "USD"},
        {Estr::make(YtsHandle(), s), "ESTRON Actual/360", 0, "EUR"},
        {Eonia::make(YtsHandle(), s), "EoniaON Actual/360", 0, "EUR"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.index->name(), c.name);
        EXPECT_EQ(c.index->fixing_days(), c.fixing_days) << c.name;
        EXPECT_EQ(c.index->currency().code, c.currency) << c.name;
    }
    EXPECT_TRUE(cases[1].index->three_calendars());
    EXPECT_FALSE(cases[3].index->three_calendars());
    EXPECT_EQ(cases[0].index->fixing_calendar().name(), "TARGET");
    EXPECT_EQ(cases[3].index->fixing_calendar().name(), "London stock exchange");
    EXPECT_EQ(cases[5].index->fixing_calendar().name(), "SOFR fixing calendar");
}

// When two arguments are wrong, the order of the checks decides which message appears, and this
// test fixes that order.
TEST(IborIndex, ConstructorErrorsInOrder) {
    const auto s = Settings::make();
    EXPECT_CORE_ERROR((void)Euribor::make(Period(1, TimeUnit::Days), YtsHandle(), s),
                      "for daily tenors (1D) dedicated DailyTenor constructor must be used");
    EXPECT_CORE_ERROR((void)EurLibor::make(Period(2, TimeUnit::Days), YtsHandle(), s),
                      "for daily tenors (2D) dedicated DailyTenor constructor must be used");
    EXPECT_CORE_ERROR((void)Euribor::make(Period(3, TimeUnit::Hours), YtsHandle(), s), "invalid time units");
    EXPECT_CORE_ERROR((void)EurLibor::make(Period(3, TimeUnit::Minutes), YtsHandle(), s), "invalid time units");
    // Only tenor and currency vary between the Libor cases; the other arguments stay fixed.
    const auto libor = [&](Period tenor, Currency currency) {
        return Libor::make("XLibor", tenor, 2, std::move(currency), Target::make(), Actual360::make(), YtsHandle(), s);
    };
    EXPECT_CORE_ERROR((void)libor(Period(3, TimeUnit::Months), Currency::eur()),
                      "for EUR Libor dedicated EurLibor constructor must be used");
    // Both the daily tenor and the euro are refused for this constructor, and the tenor is
    // reported first.
    EXPECT_CORE_ERROR((void)libor(Period(1, TimeUnit::Days), Currency::eur()),
                      "for daily tenors (1D) dedicated DailyTenor constructor must be used");
    EXPECT_CORE_ERROR((void)libor(Period(1, TimeUnit::Seconds), Currency::usd()), "invalid time units");
}

// The two directions use different calendars, so they do not invert each other: a fixing on 2 July
// is valued on the 5th, but the 5th leads back to the 3rd.
TEST(IborIndex, UsdLiborValueDateSkipsAUsHoliday) {
    const auto index = UsdLibor::make(Period(3, TimeUnit::Months), YtsHandle(), Settings::make());
    // Two London days after 2 July 2024 is 4 July, a US holiday.
    EXPECT_EQ(index->value_date(Date(2, Month::July, 2024)), Date(5, Month::July, 2024));
    // Fixing dates are counted back in London alone.
    EXPECT_EQ(index->fixing_date(Date(5, Month::July, 2024)), Date(3, Month::July, 2024));
}

TEST(IborIndex, EurLiborFixingDateCountsBackOnTargetThenLondon) {
    const auto index = EurLibor::make(Period(3, TimeUnit::Months), YtsHandle(), Settings::make());
    // Back two TARGET days from 8 May 2024 is 6 May, a London holiday.
    EXPECT_EQ(index->fixing_date(Date(8, Month::May, 2024)), Date(3, Month::May, 2024));
    // Counting forward uses TARGET, where Monday 6 May is open, so Friday the 3rd plus two days is
    // Tuesday the 7th. Starting from the 8th and going back and forth therefore ends a day
    // earlier.
    EXPECT_EQ(index->value_date(Date(3, Month::May, 2024)), Date(7, Month::May, 2024));
    // 6 May is no fixing date in London.
    EXPECT_CORE_ERROR((void)index->value_date(Date(6, Month::May, 2024)),
                      "Date { serial_number: 45418 } is not a valid fixing date");
}

TEST(IborIndex, ForecastFailures) {
    const Date fixing(10, Month::January, 2024);
    const auto s = Settings::make();
    // Today is set a week before the fixing, so the fixing lies in the future and has to be
    // forecast.
    s->set_evaluation_date(fixing - 7);
    const auto empty = Euribor::six_months(YtsHandle(), s);
    EXPECT_CORE_ERROR((void)empty->fixing(fixing), "null term structure set to this instance of Euribor6M Actual/360");
    // With a zero tenor the value date and the maturity are both 12 January, serial number 45303.
    // The accrual time is then 0 and cannot be divided by.
    const auto zero = Euribor::make(Period(0, TimeUnit::Months), flat_curve(fixing, 0.05), s);
    EXPECT_EQ(zero->name(), "Euribor0Y Actual/360");
    EXPECT_CORE_ERROR((void)zero->fixing(fixing),
                      "cannot calculate forward rate between Date { serial_number: 45303 } and Date { serial_number: "
                      "45303 }: non positive time (0) using Actual/360 daycounter");
    // Curve errors pass through: a start before the curve's reference date.
    const auto late_curve = Euribor::six_months(flat_curve(fixing + 7, 0.05), s);
    // The curve starts on 17 January, after the value date of the 12th. Only the error type is
    // checked here, not its message.
    EXPECT_THROW((void)late_curve->fixing(fixing), CoreError);
}

TEST(IborIndex, CloneKeepsEverythingButTheCurve) {
    const Date fixing(10, Month::January, 2024);
    const auto s = Settings::make();
    const auto index = EurLibor::make(Period(6, TimeUnit::Months), YtsHandle(), s);
    const auto clone = index->clone_with(flat_curve(fixing, 0.05));
    EXPECT_EQ(clone->name(), index->name());
    EXPECT_TRUE(clone->three_calendars());
    EXPECT_EQ(clone->value_calendar().name(), "TARGET");
    EXPECT_EQ(clone->fixing_calendar().name(), index->fixing_calendar().name());
    EXPECT_EQ(clone->settings(), s);
    // No evaluation date is set in this test: forecast_fixing() goes straight to the curve and
    // does not need one. The original index keeps its empty handle, as the next check shows.
    EXPECT_NO_THROW((void)clone->forecast_fixing(fixing));
    EXPECT_CORE_ERROR((void)index->forecast_fixing(fixing),
                      "null term structure set to this instance of EURLibor6M Actual/360");
    // Same name, same Settings: one history.
    index->add_fixing(Date(8, Month::January, 2024), 0.03);
    EXPECT_EQ(clone->past_fixing(Date(8, Month::January, 2024)), 0.03);
}

TEST(OvernightIndex, DefaultDatesAndTheIborForecast) {
    const Date today(10, Month::January, 2024);
    const auto s = Settings::make();
    s->set_evaluation_date(today);
    const auto ibor = Sofr::make(flat_curve(today, 0.05), s);
    // The overnight index wraps an existing interbank index and takes its name, curve and Settings
    // from it.
    const auto on = OvernightIndex::make(ibor);
    EXPECT_EQ(on->name(), "SOFRON Actual/360");
    EXPECT_EQ(on->value_date(today), today);
    EXPECT_EQ(on->fixing_date(today), today);
    // With zero fixing days the value date is the fixing date itself, and the rate covers a single
    // day.
    EXPECT_EQ(on->maturity_date(today), today + 1);
    EXPECT_EQ(on->fixing(today + 1), ibor->forecast_fixing(today + 1));
    // One day of growth is exp(0.05 / 365) - 1, and multiplying by 360 annualises it on
    // Actual/360.
    EXPECT_NEAR(on->fixing(today), (std::exp(0.05 / 365.0) - 1.0) * 360.0, 1e-14);
    const auto clone = on->clone_with(flat_curve(today, 0.02));
    EXPECT_NEAR(clone->fixing(today), (std::exp(0.02 / 365.0) - 1.0) * 360.0, 1e-14);
    // Compares addresses: the wrapper exposes the wrapped index's observable, so watching either
    // one means watching the same object.
    EXPECT_EQ(&on->observable(), ibor->base().observable().get());
}

TEST(Region, KeepsItsNameAndCode) {
    const Region r("Euro Area", "EU");
    EXPECT_EQ(r.name, "Euro Area");
    EXPECT_EQ(r.code, "EU");
}

}  // namespace ibor_index_test
}  // namespace orvane
