/*
 * Checks overnight coupons against rates worked out by hand from a flat curve. A market fixture
 * builds the settings, curve and index, and its helpers supply the discount factors and overnight
 * forecasts from which the tests rebuild the expected rate. Fixings dated before the evaluation
 * date must be in the index history, later ones are read off the curve, and the evaluation date's
 * own fixing may come from either. Compounded and simple averaging both work on a daily schedule
 * of value dates, interest dates and accrual fractions.
 */
#include "core/cashflows/overnight_indexed_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <variant>
#include <vector>

#include "core/indexes/ibor/sofr.hpp"
#include "core/settings.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace overnight_indexed_coupon_test {

using coupon_test::flat_curve;

// SOFR forecast on a flat 5% continuous Actual/365 (Fixed) curve dated 2 January 2024.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date reference{2, Month::January, 2024};
    std::shared_ptr<const OvernightIndex> index;

    // The curve stays dated 2 January whatever today is, so moving today forward turns early
    // fixings into history without changing a discount factor.
    explicit Market(Date today = Date(2, Month::January, 2024)) {
        settings->set_evaluation_date(today);
        index = OvernightIndex::make(Sofr::make(flat_curve(reference, 0.05), settings));
    }
    [[nodiscard]] Real discount(Date d) const { return std::exp(-0.05 * (d - reference) / 365.0); }
    // The forecast of the overnight fixing from d to the next business day e.
    [[nodiscard]] Real overnight(Date d, Date e) const {
        // Simple Actual/360 rate that grows 1 to discount(d) / discount(e). From a Friday to a
        // Monday the divisor is 3 days and the result about 4.93%. The date e must differ from d,
        // or the divisor is zero.
        return (discount(d) / discount(e) - 1.0) * 360.0 / (e - d);
    }
    [[nodiscard]] std::shared_ptr<OvernightIndexedCoupon> coupon(Date start, Date end,
                                                                 RateAveraging averaging = RateAveraging::Compound,
                                                                 Real gearing = 1.0, Real spread = 0.0) const {
        return OvernightIndexedCoupon::make(end, start, end, index, std::nullopt, std::nullopt, 100.0, gearing,
                                            spread, std::nullopt, averaging);
    }
};

TEST(OvernightIndexedCoupon, FullyForecastCompoundedRateIsTheDiscountRatio) {
    const Market m;
    const Date start(8, Month::January, 2024), end(8, Month::April, 2024);
    const auto c = m.coupon(start, end, RateAveraging::Compound, 2.0, 0.001);
    const int d = end - start;
    // With all fixings forecast, the daily factors discount(d) / discount(e) telescope to
    // discount(start) / discount(end). Over 91 days the growth is exp(0.05 × 91 / 365) − 1, about
    // 0.01254, which is a rate of about 4.96%.
    const Real rate = (std::exp(0.05 * d / 365.0) - 1.0) * 360.0 / d;
    EXPECT_NEAR(c->rate(), 2.0 * rate + 0.001, 1e-14);
    // std::get throws if the coupon holds another alternative, so this line also pins down which
    // pricer compounding selects.
    const auto& pricer = std::get<0>(c->own_pricer());
    const auto result = pricer->compute(end);
    // The effective fixing is the compounded rate before gearing and spread, so it lacks the
    // factor 2 and the added 0.001.
    EXPECT_NEAR(result.effective_index_fixing, rate, 1e-15);
    EXPECT_EQ(result.effective_spread, 0.001);
    EXPECT_NEAR(c->amount(), c->rate() * d / 360.0 * 100.0, 1e-12);
    EXPECT_EQ(c->fixing_days(), 0u);
    EXPECT_EQ(c->day_counter().name(), "Actual/360");
}

TEST(OvernightIndexedCoupon, HolidayEdgesAreForecastOneByOne) {
    const Market m;
    // Saturday 6 January to Saturday 6 April 2024.
    const Date start(6, Month::January, 2024), end(6, Month::April, 2024);
    const auto c = m.coupon(start, end);
    const auto& s = *c->schedule();
    // Value dates roll outward to business days, back to Friday at the start and forward to Monday
    // at the end. Interest dates stay on the two Saturdays.
    EXPECT_EQ(s.value_dates().front(), Date(5, Month::January, 2024));
    EXPECT_EQ(s.interest_dates().front(), start);
    EXPECT_EQ(s.value_dates().back(), Date(8, Month::April, 2024));
    EXPECT_EQ(s.interest_dates().back(), end);
    // Fractions follow the interest dates: 6 to 8 January is 2 days although the Friday fixing
    // spans 3, and 5 to 6 April is 1 day.
    EXPECT_EQ(s.accrual_fractions().front(), 2.0 / 360.0);
    EXPECT_EQ(s.accrual_fractions().back(), 1.0 / 360.0);

    const Date first_next(8, Month::January, 2024), last_fixing(5, Month::April, 2024);
    // Only the middle part telescopes, because there a fixing accrues over its whole span. The two
    // edge fixings accrue for fewer days than they span, so each needs its own factor.
    const Real factor = (1.0 + m.overnight(Date(5, Month::January, 2024), first_next) * 2.0 / 360.0) *
                        (m.discount(first_next) / m.discount(last_fixing)) *
                        (1.0 + m.overnight(last_fixing, Date(8, Month::April, 2024)) * 1.0 / 360.0);
    EXPECT_NEAR(c->rate(), (factor - 1.0) * 360.0 / 91.0, 1e-14);
}

TEST(OvernightIndexedCoupon, PastFixingsComeFromTheHistory) {
    const Date today(15, Month::February, 2024);
    const Market m(today);
    const Date start(8, Month::January, 2024), end(8, Month::April, 2024);
    const auto c = m.coupon(start, end);
    const auto& s = *c->schedule();
    std::vector<std::pair<Date, Real>> fixings;
    Real factor = 1.0;
    for (std::size_t k = 0; s.fixing_date(k) < today; ++k) {
        fixings.emplace_back(s.fixing_date(k), 0.053);
        factor *= 1.0 + 0.053 * s.accrual_fractions()[k];
    }
    // One missing fixing fails although later ones are stored.
    std::vector<std::pair<Date, Real>> gap(fixings.begin(), fixings.end());
    // Indices 0, 1 and 2 are 8, 9 and 10 January, so this drops the 10th, whose serial number is
    // the 45301 in the message below.
    gap.erase(gap.begin() + 2);
    ASSERT_EQ(gap[1].first, Date(9, Month::January, 2024));
    m.index->add_fixings(gap);
    EXPECT_CORE_ERROR((void)c->rate(), "Missing SOFRON Actual/360 fixing for Date { serial_number: 45301 }");
    // Entries that repeat a stored value are accepted, and the coupon built earlier picks up the
    // completed history.
    m.index->add_fixings(fixings);

    // Today's fixing is forecast when not stored...
    const Real tau = 91.0 / 360.0;
    // Stored fixings give the factor up to today; a single discount ratio covers the rest.
    const Real forecast = factor * m.discount(today) / m.discount(end);
    EXPECT_NEAR(c->rate(), (forecast - 1.0) / tau, 1e-14);
    // ...and used when stored.
    m.index->add_fixing(today, 0.06);
    // The stored 6% replaces one day, 15 to 16 February, so the curve part now begins on the 16th.
    const Real stored = factor * (1.0 + 0.06 / 360.0) * m.discount(Date(16, Month::February, 2024)) / m.discount(end);
    EXPECT_NEAR(c->rate(), (stored - 1.0) / tau, 1e-14);
}

TEST(OvernightIndexedCoupon, ArithmeticAverageOfKnownFixings) {
    const Date today(10, Month::April, 2024);
    const Market m(today);
    const auto c = m.coupon(Date(8, Month::January, 2024), Date(8, Month::April, 2024), RateAveraging::Simple, 1.5,
                            0.002);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ArithmeticAveragedOvernightIndexedCouponPricer>>(
        c->own_pricer()));
    std::vector<std::pair<Date, Real>> fixings;
    for (std::size_t k = 0; k < c->schedule()->size(); ++k) fixings.emplace_back(c->schedule()->fixing_date(k), 0.05);
    m.index->add_fixings(fixings);
    // The average of equal fixings is that fixing whatever the weights, so the rate is 1.5 × 5% +
    // 0.2% = 7.7%.
    EXPECT_NEAR(c->rate(), 1.5 * 0.05 + 0.002, 1e-15);
    // Fully forecast: each fixing forecast on the curve.
    const Market f;
    const auto forecast = f.coupon(Date(8, Month::January, 2024), Date(15, Month::January, 2024),
                                   RateAveraging::Simple);
    const auto& s = *forecast->schedule();
    Real sum = 0.0;
    // The end, 15 January, is a holiday, so the last value date is the 16th. The last forecast
    // therefore spans 12 to 16 January while its weight stops at the 15th, 3 / 360.
    for (std::size_t k = 0; k < s.size(); ++k)
        sum += f.overnight(s.value_dates()[k], s.value_dates()[k + 1]) * s.accrual_fractions()[k];
    EXPECT_NEAR(forecast->rate(), sum / (7.0 / 360.0), 1e-14);
}

TEST(OvernightIndexedCoupon, AccruedAmountInsideASubPeriod) {
    const Market m;
    const Date start(8, Month::January, 2024), end(8, Month::April, 2024);
    const auto c = m.coupon(start, end);
    // Saturday 13 January lies inside the sub-period from Friday 12 to
    // Tuesday 16 (Monday is Martin Luther King Day).
    const Date d(13, Month::January, 2024);
    const Date friday(12, Month::January, 2024);
    // Whole sub-periods up to Friday telescope. The Friday fixing is forecast over its full four
    // days but accrues only the one day to Saturday.
    const Real factor = m.discount(start) / m.discount(friday) *
                        (1.0 + m.overnight(friday, Date(16, Month::January, 2024)) * 1.0 / 360.0);
    const Real average = (factor - 1.0) / (5.0 / 360.0);
    EXPECT_NEAR(c->average_rate(d), average, 1e-13);  // (factor − 1) over five days
    EXPECT_NEAR(c->accrued_amount(d), 100.0 * average * 5.0 / 360.0, 1e-13);
    // Nothing has accrued on the start date, and nothing is owed the day after the end, which is
    // also the payment date here.
    EXPECT_EQ(c->accrued_amount(start), 0.0);
    EXPECT_EQ(c->accrued_amount(end + 1), 0.0);
    EXPECT_NEAR(c->accrued_amount(end), c->amount(), 1e-13);
    // An average over zero days has no value, so this is an error where the accrued amount is
    // simply 0.
    EXPECT_CORE_ERROR((void)c->average_rate(start), "no overnight accrual before Date { serial_number: 45299 }");
}

TEST(OvernightIndexedCoupon, Refusals) {
    const Market m;
    const Date start(8, Month::January, 2024), end(8, Month::April, 2024);
    EXPECT_CORE_ERROR((void)m.coupon(end, start), "startDate must be less than endDate");
    EXPECT_CORE_ERROR((void)m.coupon(start, start), "startDate must be less than endDate");
    EXPECT_CORE_ERROR((void)OvernightIndexedCoupon::make(end - 1, start, end, m.index),
                      "Payment date cannot be earlier than accrual end date");
    EXPECT_CORE_ERROR((void)OvernightSchedule::make(*m.index, start, start), "degenerate schedule");
    EXPECT_CORE_ERROR((void)m.coupon(start, end, RateAveraging::Compound, 0.0), "Null gearing not allowed");

    const auto compound = m.coupon(start, end);
    const auto simple = m.coupon(start, end, RateAveraging::Simple);
    const auto& cp = *compound->pricer();
    const auto& sp = *simple->pricer();
    EXPECT_CORE_ERROR(
        (void)cp.swaplet_rate_for(0.01),
        "swaplet_rate_for not applicable: the overnight compounding pricer reads the whole daily schedule");
    EXPECT_CORE_ERROR(
        (void)sp.swaplet_rate_for(0.01),
        "swaplet_rate_for not applicable: the overnight arithmetic pricer reads the whole daily schedule");
    EXPECT_CORE_ERROR((void)cp.caplet_rate(0.01, 0.02), "overnight caplet rate not provided");
    EXPECT_CORE_ERROR((void)sp.floorlet_rate(0.01, 0.02), "overnight floorlet rate not provided");

    // Neither the evaluation date nor the curve is needed to build a coupon. Both are looked up
    // when the rate is asked, so the next two errors come from rate().
    const auto no_date = Settings::make();
    const auto index = OvernightIndex::make(Sofr::make(flat_curve(start, 0.05), no_date));
    const auto c = OvernightIndexedCoupon::make(end, start, end, index);
    EXPECT_CORE_ERROR((void)c->rate(), "no evaluation date set: an overnight coupon needs a reference date");
    const auto unlinked = OvernightIndexedCoupon::make(
        end, start, end, OvernightIndex::make(Sofr::make(Handle<YieldTermStructure>(), m.settings)));
    EXPECT_CORE_ERROR((void)unlinked->rate(), "null term structure set to this instance of SOFRON Actual/360");
}

// 1 January 1901 is a holiday: rolling it back to a business day would leave
// the supported dates, which is an error of the coupon, not a fault.
TEST(OvernightIndexedCoupon, HolidayOnTheFirstSupportedDateIsAnError) {
    const Market m;
    const Date first(1, Month::January, 1901);
    EXPECT_CORE_ERROR((void)m.coupon(first, Date(8, Month::January, 1901)),
                      "overnight coupon dates outside supported range");
    EXPECT_CORE_ERROR((void)OvernightSchedule::make(*m.index, first, Date(8, Month::January, 1901)),
                      "overnight coupon dates outside supported range");
    // The 2nd is accepted as a start because it needs no rolling back.
    EXPECT_NO_THROW((void)m.coupon(Date(2, Month::January, 1901), Date(8, Month::January, 1901)));
}

TEST(OvernightIndexedCoupon, SimpleAveragingWithAnExCouponDateKeepsTheFullPeriod) {
    const Date today(10, Month::April, 2024);
    const Market m(today);
    const Date start(8, Month::January, 2024), end(8, Month::April, 2024);
    // The ex-coupon date precedes the accrual end: the accrued period at the
    // end is -0, the coupon's period is still 91 days.
    const auto c = OvernightIndexedCoupon::make(end, start, end, m.index, std::nullopt, std::nullopt, 1.0, 1.0, 0.0,
                                                std::nullopt, RateAveraging::Simple, Date(1, Month::April, 2024));
    std::vector<std::pair<Date, Real>> fixings;
    for (std::size_t k = 0; k < c->schedule()->size(); ++k) fixings.emplace_back(c->schedule()->fixing_date(k), 0.04);
    m.index->add_fixings(fixings);
    // Dividing by the accrued period would divide by zero; dividing by 91 / 360 gives back the
    // constant 4%.
    EXPECT_NEAR(c->rate(), 0.04, 1e-15);
}

}  // namespace overnight_indexed_coupon_test
}  // namespace orvane
