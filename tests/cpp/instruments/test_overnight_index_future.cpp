/*
 * Prices an overnight index future on SOFR and compares it with closed formulas written out in the
 * tests. The price is 100 times one minus the period's rate, less any convexity adjustment, where
 * the rate joins stored fixings for past days to a forecast from the curve for the rest. The
 * evaluation date divides the two parts, so the tests move that date and add fixings to shift the
 * boundary. Compounded and simple averaging are covered separately, followed by expiry, bad dates
 * and the ends of the supported calendar.
 */
#include "core/instruments/overnight_index_future.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace overnight_index_future_test {

const Date reference(10, Month::January, 2024);
const Date value_date(17, Month::January, 2024);
// The period from value_date to this day is 91 days long: 14 in January, 29 in February, 31 in
// March and 17 in April.
const Date maturity(17, Month::April, 2024);

// SOFR over a flat 5% continuous Actual/365 (Fixed) curve dated 10 January 2024.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<OvernightIndex> sofr;

    explicit Market(Date today = reference, bool include_reference_date_events = false) {
        settings->set_include_reference_date_events(include_reference_date_events);
        settings->set_evaluation_date(today);
        // The curve is pinned to the reference date instead of following the evaluation date.
        // Tests can therefore move today without changing any discount factor, and discount()
        // below stays valid.
        sofr = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(FlatForward::with_rate(
                                                   reference, 0.05, Actual365Fixed::make(), Compounding::Continuous,
                                                   Frequency::Annual)),
                                               settings));
    }
    // Makes a future on this market's index, with defaults for the usual contract. The convexity
    // handle may be empty, which prices as no adjustment.
    [[nodiscard]] std::shared_ptr<OvernightIndexFuture> future(RateAveraging averaging = RateAveraging::Compound,
                                                               Handle<Quote> convexity = {}, Date start = value_date,
                                                               Date end = maturity) const {
        return OvernightIndexFuture::make(sofr, start, end, std::move(convexity), averaging);
    }
    // The business days of the SOFR calendar from `from` to `to`, both included.
    [[nodiscard]] std::vector<Date> business_days(Date from, Date to) const {
        return sofr->fixing_calendar().business_day_list(from, to);
    }
};

// Restates the market's curve by hand, so expected values do not pass through the code under test.
Real discount(Date d) { return std::exp(-0.05 * (d - reference) / 365.0); }

TEST(OvernightIndexFuture, ForecastCompoundedPrice) {
    const Market m;
    // Growth over the period uses the curve's 365-day year, while the quoted rate uses 360. The
    // growth is about 0.012544, times 360/91 gives 0.049624, and the price is 95.0376.
    const Real expected = 100.0 * (1.0 - (std::exp(0.05 * 91.0 / 365.0) - 1.0) * 360.0 / 91.0);
    EXPECT_NEAR(expected, 95.03762755553046, 1e-13);
    EXPECT_NEAR(m.future()->npv(), 95.03762755553046, 1e-12 * 95.0);

    const auto quote = SimpleQuote::make(0.0005);
    const auto adjusted = m.future(RateAveraging::Compound, Handle<Quote>(quote));
    EXPECT_NEAR(adjusted->convexity_adjustment(), 0.0005, 0.0);
    // The adjustment is added to the rate, so 0.0005 takes 100 * 0.0005 = 0.05 off the price.
    EXPECT_NEAR(adjusted->npv(), 95.03762755553046 - 0.05, 1e-11);
    // A new quote value reaches the price.
    quote->set_value(0.0);
    EXPECT_NEAR(adjusted->npv(), 95.03762755553046, 1e-11);
    // The quote accepts the NaN; it is the future that refuses it, both when pricing and when
    // reporting the adjustment.
    quote->set_value(std::numeric_limits<Real>::quiet_NaN());
    EXPECT_CORE_ERROR((void)adjusted->npv(), "convexity adjustment must be finite");
    EXPECT_CORE_ERROR((void)adjusted->convexity_adjustment(), "convexity adjustment must be finite");
}

TEST(OvernightIndexFuture, CompoundedInProgress) {
    // Evaluation on Wednesday 7 February 2024: fixings from 17 January to 6 February are history.
    const Market m(Date(7, Month::February, 2024));
    // Runs one business day past today so that days[i + 1] exists for each fixing stored below.
    const std::vector<Date> days = m.business_days(value_date, Date(8, Month::February, 2024));
    Real realised = 1.0;
    for (std::size_t i = 0; i + 1 < days.size(); ++i) {
        // The rate rises a little each day, so a fixing applied to the wrong day would change the
        // result.
        const Real r = 0.05 + 0.0001 * static_cast<Real>(i);
        if (days[i] < Date(7, Month::February, 2024)) {
            m.sofr->add_fixing(days[i], r);
            // Uses calendar days to the next business day, so a Friday fixing compounds once over
            // three days.
            realised *= 1.0 + r * (days[i + 1] - days[i]) / 360.0;
        }
    }
    const auto future = m.future();
    const Real tau = 91.0 / 360.0;
    const Date today(7, Month::February, 2024);
    // With no fixing for today, the forecast starts today: the ratio of discount factors covers 7
    // February to maturity in one step.
    const Real without_today = realised * discount(today) / discount(maturity) - 1.0;
    EXPECT_NEAR(future->npv(), 100.0 * (1.0 - without_today / tau), 1e-11);

    // Today's fixing stored: it is used and the forecast starts the next business day.
    m.sofr->add_fixing(today, 0.06);
    const Date tomorrow(8, Month::February, 2024);
    // Today's 6% now accounts for one day, and the discount ratio starts a day later so that the
    // day is not counted twice.
    const Real with_today = realised * (1.0 + 0.06 / 360.0) * discount(tomorrow) / discount(maturity) - 1.0;
    EXPECT_NEAR(future->npv(), 100.0 * (1.0 - with_today / tau), 1e-11);

    // A missing past fixing names its date and the index.
    m.settings->clear_fixing("SOFRON Actual/360");
    EXPECT_CORE_ERROR((void)future->npv(), "missing rate on Date { serial_number: 45308 } for index SOFRON Actual/360");
    EXPECT_CORE_ERROR((void)OvernightIndexFuture::historical_rate(*m.sofr, Date(18, Month::January, 2024)),
                      "missing rate on Date { serial_number: 45309 } for index SOFRON Actual/360");
}

TEST(OvernightIndexFuture, HolidayValueDateFixesOnThePrecedingBusinessDay) {
    // Monday 15 January 2024 is a SOFR holiday: its accrual to Tuesday uses Friday's fixing.
    const Market m(Date(17, Month::January, 2024));
    m.sofr->add_fixing(Date(12, Month::January, 2024), 0.07);
    m.sofr->add_fixing(Date(16, Month::January, 2024), 0.05);
    const Date start(15, Month::January, 2024);
    const Date end(15, Month::March, 2024);
    const auto future = m.future(RateAveraging::Compound, {}, start, end);
    // Friday's 7% counts for one day, Monday to Tuesday, not for the four days since it was fixed,
    // because the accrual begins at the value date. Tuesday's 5% covers the next day, and the
    // curve takes over on the 17th.
    const Real realised = (1.0 + 0.07 / 360.0) * (1.0 + 0.05 / 360.0);
    const Real accrued = realised * discount(Date(17, Month::January, 2024)) / discount(end) - 1.0;
    EXPECT_NEAR(future->npv(), 100.0 * (1.0 - accrued / ((end - start) / 360.0)), 1e-11);
}

TEST(OvernightIndexFuture, AveragedAccrualsAreCappedAtMaturity) {
    const Market m;
    // Wednesday 17 to Saturday 20 January: the Friday fixing accrues one day, not three.
    const Date end(20, Month::January, 2024);
    const auto future = m.future(RateAveraging::Simple, {}, value_date, end);
    // Simple forward rate between two dates on a 360-day year, taken from the same curve.
    const auto forward = [](Date d1, Date d2) {
        return (discount(d1) / discount(d2) - 1.0) * 360.0 / (d2 - d1);
    };
    const Date d17 = value_date, d18(18, Month::January, 2024), d19(19, Month::January, 2024),
               d22(22, Month::January, 2024);
    // Friday's forward is still measured over its full span to Monday the 22nd; only the time it
    // accrues for is cut to one day at the Saturday maturity.
    const Real accrued = forward(d17, d18) / 360.0 + forward(d18, d19) / 360.0 + forward(d19, d22) / 360.0;
    EXPECT_NEAR(future->npv(), 100.0 * (1.0 - accrued / (3.0 / 360.0)), 1e-11);

    // On the evaluation date a stored fixing is used, otherwise the curve's forward.
    const Market today(value_date);
    const auto averaged = today.future(RateAveraging::Simple, {}, value_date, end);
    // Moving today to the value date changes nothing while its fixing is absent, since the forward
    // fills in.
    EXPECT_NEAR(averaged->npv(), 100.0 * (1.0 - accrued / (3.0 / 360.0)), 1e-11);
    today.sofr->add_fixing(value_date, 0.08);
    const Real with_fixing = 0.08 / 360.0 + forward(d18, d19) / 360.0 + forward(d19, d22) / 360.0;
    EXPECT_NEAR(averaged->npv(), 100.0 * (1.0 - with_fixing / (3.0 / 360.0)), 1e-11);
    // A day before it must come from the history.
    today.settings->set_evaluation_date(d18);
    // The 17th is now past and its fixing is on record, while the 18th is today and may still be
    // forecast, so the price is unchanged.
    EXPECT_NEAR(averaged->npv(), 100.0 * (1.0 - with_fixing / (3.0 / 360.0)), 1e-11);
    today.settings->set_evaluation_date(d19);
    // One day later the 18th (serial 45309) is past too, and the curve may no longer stand in for
    // it.
    EXPECT_CORE_ERROR((void)averaged->npv(),
                      "missing rate on Date { serial_number: 45309 } for index SOFRON Actual/360");
}

TEST(OvernightIndexFuture, ReferenceDatesAndExpiry) {
    const Market m;
    // Start must be strictly before end, so equal dates, reversed dates and a default-constructed
    // start are refused when the future is made.
    EXPECT_CORE_ERROR((void)m.future(RateAveraging::Compound, {}, maturity, maturity),
                      "invalid overnight future reference dates");
    EXPECT_CORE_ERROR((void)m.future(RateAveraging::Compound, {}, maturity, value_date),
                      "invalid overnight future reference dates");
    EXPECT_CORE_ERROR((void)m.future(RateAveraging::Compound, {}, Date(), value_date),
                      "invalid overnight future reference dates");

    // Alive on its maturity date only when reference-date events count.
    const Market on_maturity(maturity);
    EXPECT_EQ(on_maturity.future()->npv(), 0.0);
    const Market including(maturity, true);
    // The error is evidence that the contract is still alive: pricing went ahead and asked for the
    // first past fixing, which this market does not have.
    EXPECT_CORE_ERROR((void)including.future()->npv(),
                      "missing rate on Date { serial_number: 45308 } for index SOFRON Actual/360");

    const auto no_date = Settings::make();
    // The index has neither a curve nor an evaluation date. Making the future succeeds, and the
    // two gaps surface one at a time when pricing: the date first, for the expiry check, then the
    // curve once a forecast is needed.
    const auto index = OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), no_date));
    const auto future = OvernightIndexFuture::make(index, value_date, maturity, {}, RateAveraging::Compound);
    EXPECT_CORE_ERROR((void)future->npv(), "no evaluation date set: an event needs a reference date");
    no_date->set_evaluation_date(reference);
    EXPECT_CORE_ERROR((void)future->npv(), "empty Handle cannot be dereferenced");
}

// 1 January 1901, the first supported date, is a holiday: its preceding
// business day lies outside the supported dates.
TEST(OvernightIndexFuture, ValueDateRollingOutOfRangeIsAnError) {
    const Market m(Date(10, Month::January, 1901));
    const Date first(1, Month::January, 1901), end(1, Month::April, 1901);
    // Both averaging methods have to look up the fixing for the first day, so both must turn the
    // failed roll into this error.
    for (const auto averaging : {RateAveraging::Compound, RateAveraging::Simple})
        EXPECT_CORE_ERROR((void)m.future(averaging, {}, first, end)->npv(),
                          "overnight future dates outside supported range");
    // The helpers report the same error when called directly, at the lower end by rolling back and
    // at the upper end by stepping on from 31 December 2199.
    EXPECT_CORE_ERROR((void)OvernightIndexFuture::adjust_date(*m.sofr, first, BusinessDayConvention::Preceding),
                      "overnight future dates outside supported range");
    EXPECT_CORE_ERROR((void)OvernightIndexFuture::next_date(*m.sofr, Date(31, Month::December, 2199)),
                      "overnight future dates outside supported range");
}

}  // namespace overnight_index_future_test
}  // namespace orvane
