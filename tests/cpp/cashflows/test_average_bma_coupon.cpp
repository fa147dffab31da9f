/*
 * Checks how an averaging BMA coupon turns weekly fixings into one rate, how it accrues, which
 * inputs it refuses and how a leg builder makes such coupons from a schedule. The coupon tests
 * share a small market whose settings object is also held by the index, so the evaluation date set
 * there decides whether a fixing is read from storage or forecast on the curve. Fixings are added
 * to the index before or after a coupon is built, and the coupon finds them when its rate is asked
 * for. Expected rates are worked out by hand from day counts.
 */
#include "core/cashflows/average_bma_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/cashflows/average_bma_leg.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace average_bma_coupon_test {

// A Wednesday. It anchors the curve and is also the default evaluation date, so tests that need
// stored fixings pass a later date to Market.
const Date reference(10, Month::January, 2024);

struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<BMAIndex> index;
    // Passing another date moves only the evaluation date. The curve stays anchored at reference,
    // so the choice changes which fixings count as past, not the forecasts' curve.
    explicit Market(Date today = reference) {
        settings->set_evaluation_date(today);
        index = BMAIndex::make(Handle<YieldTermStructure>(FlatForward::with_rate(
                                   reference, 0.03, Actual365Fixed::make(), Compounding::Continuous,
                                   Frequency::Annual)),
                               settings);
    }
    // A null payment date means the coupon pays on its accrual end. The nominal is fixed at 100
    // and the payment day count at Actual/360, which is where the 100.0 and 360.0 in the expected
    // amounts come from.
    [[nodiscard]] std::shared_ptr<AverageBMACoupon> coupon(Date start, Date end, Real gearing = 1.0,
                                                           Real spread = 0.0, Date payment = Date()) const {
        return AverageBMACoupon::make(payment.is_null() ? end : payment, start, end, index, std::nullopt,
                                      std::nullopt, 100.0, gearing, spread, Actual360::make());
    }
};

TEST(AverageBMACoupon, WeighsEachWeeklyFixingByTheDaysItCovers) {
    // Friday 12 to Friday 19 January 2024: the 10 January fixing covers the
    // 12th to the 18th, the 17 January fixing the 18th alone.
    const Market m(Date(22, Month::January, 2024));
    // With 22 January as evaluation date both Wednesdays are past, so their values have to be
    // stored rather than forecast.
    m.index->add_fixing(Date(10, Month::January, 2024), 0.03);
    m.index->add_fixing(Date(17, Month::January, 2024), 0.04);
    const Date start(12, Month::January, 2024), end(19, Month::January, 2024);
    const auto coupon = m.coupon(start, end, 2.0, 0.001, Date(23, Month::January, 2024));
    // The list runs beyond the accrual end: 24 January is included although its fixing has no
    // weight in the rate below and no value is stored for it.
    EXPECT_EQ(coupon->fixing_dates(), (std::vector<Date>{Date(10, Month::January, 2024),
                                                         Date(17, Month::January, 2024),
                                                         Date(24, Month::January, 2024)}));
    // The weights are calendar days, 6 + 1 = 7. The weighted sum 0.18 + 0.04 = 0.22 is geared to
    // 0.44 and divided by 7, then the ungeared spread is added: about 0.063857.
    const Real rate = 0.001 + ((0.03 * 6.0 + 0.04 * 1.0) * 2.0) / 7.0;
    EXPECT_NEAR(coupon->rate(), rate, 1e-16);
    EXPECT_NEAR(coupon->amount(), 100.0 * (7.0 / 360.0) * rate, 1e-14);
    EXPECT_EQ(coupon->accrued_amount(start), 0.0);
    // Three days have accrued from the 12th to the 15th. The full-period rate is used even though
    // only the first fixing applies to those days.
    EXPECT_NEAR(coupon->accrued_amount(Date(15, Month::January, 2024)), 100.0 * rate * 3.0 / 360.0, 1e-14);
    // After the accrual end and up to the payment date: the full period.
    EXPECT_NEAR(coupon->accrued_amount(Date(22, Month::January, 2024)), 100.0 * rate * 7.0 / 360.0, 1e-14);
    // The payment date itself still carries the full accrual; one day later it drops to zero.
    EXPECT_NEAR(coupon->accrued_amount(Date(23, Month::January, 2024)), 100.0 * rate * 7.0 / 360.0, 1e-14);
    EXPECT_EQ(coupon->accrued_amount(Date(24, Month::January, 2024)), 0.0);
    EXPECT_EQ(coupon->date(), Date(23, Month::January, 2024));
    EXPECT_FALSE(coupon->ex_coupon_date().has_value());
}

TEST(AverageBMACoupon, ForecastsAndMissingPastFixings) {
    const Market m;
    // Wholly in the future: every fixing is forecast on the curve.
    const auto coupon = m.coupon(Date(18, Month::January, 2024), Date(25, Month::January, 2024));
    EXPECT_EQ(coupon->fixing_dates().front(), Date(17, Month::January, 2024));
    // The period runs Thursday to Thursday and so matches the week of the 17 January fixing
    // exactly. With gearing 1 and spread 0 the average reduces to that single fixing.
    EXPECT_NEAR(coupon->rate(), m.index->fixing(Date(17, Month::January, 2024)), 1e-16);
    // Starting before today, the past fixing must be stored.
    const auto seasoned = m.coupon(Date(4, Month::January, 2024), Date(25, Month::January, 2024));
    // Serial number 45294 is 3 January 2024, the Wednesday before the accrual start. Construction
    // succeeds without the fixing; the error comes only when the rate is needed.
    EXPECT_CORE_ERROR((void)seasoned->rate(), "Missing BMA1W Actual/Actual (ISDA) fixing for Date { serial_number: 45294 }");
    m.index->add_fixing(Date(3, Month::January, 2024), 0.02);
    // Storing the one past fixing is enough. The 10 January fixing falls on the evaluation date
    // and is not stored either, yet it raises no error.
    EXPECT_NO_THROW((void)seasoned->amount());
}

TEST(AverageBMACoupon, ConstructionChecks) {
    const Market m;
    const Date start(12, Month::January, 2024), end(19, Month::January, 2024);
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const auto make = [&](Date payment, Date s, Date e, Real nominal, Real gearing, Real spread) {
        return AverageBMACoupon::make(payment, s, e, m.index, std::nullopt, std::nullopt, nominal, gearing, spread,
                                      Actual360::make());
    };
    EXPECT_CORE_ERROR((void)make(Date(), start, end, 1.0, 1.0, 0.0), "invalid BMA coupon dates");
    EXPECT_CORE_ERROR((void)make(end, end, end, 1.0, 1.0, 0.0), "invalid BMA coupon dates");
    // Both the dates and the nominal are bad here, and the date error wins, which pins the order
    // of the checks.
    EXPECT_CORE_ERROR((void)make(end, end, start, nan, 1.0, 0.0), "invalid BMA coupon dates");
    EXPECT_CORE_ERROR((void)make(end, start, end, nan, 1.0, 0.0), "BMA coupon inputs must be finite");
    EXPECT_CORE_ERROR((void)make(end, start, end, 1.0, std::numeric_limits<Real>::infinity(), 0.0),
                      "BMA coupon inputs must be finite");
    EXPECT_CORE_ERROR((void)make(end, start, end, 1.0, 1.0, nan), "BMA coupon inputs must be finite");
    const Date late(22, Month::January, 1901);
    EXPECT_CORE_ERROR((void)make(late, Date(14, Month::January, 1901), late, 1.0, 1.0, 0.0),
                      "BMA coupon dates outside supported range");
    // One day later than the refused start, this is accepted, so the lower limit lies between 14
    // and 15 January 1901. Its first fixing already reaches back to the 9th.
    const auto earliest = make(late, Date(15, Month::January, 1901), late, 1.0, 1.0, 0.0);
    EXPECT_EQ(earliest->fixing_dates().front(), Date(9, Month::January, 1901));
    EXPECT_CORE_ERROR((void)make(Date(31, Month::December, 2199), Date(1, Month::December, 2199),
                                 Date(18, Month::December, 2199), 1.0, 1.0, 0.0),
                      "BMA coupon dates outside supported range");
    // Only the accrual end differs from the refused case, 17 instead of 18 December, so the upper
    // limit acts on the accrual end and not on the payment date.
    EXPECT_NO_THROW((void)make(Date(31, Month::December, 2199), Date(1, Month::December, 2199),
                               Date(17, Month::December, 2199), 1.0, 1.0, 0.0));
}

TEST(AverageBMACoupon, UncoveredAccrualDaysAreAnError) {
    // A holiday declared after the coupon was built moves the first fixing's
    // value date past the accrual start.
    const Market m;
    const Date start(11, Month::January, 2024), end(18, Month::January, 2024);
    const auto coupon = m.coupon(start, end);
    EXPECT_EQ(coupon->fixing_dates().front(), Date(10, Month::January, 2024));
    EXPECT_NO_THROW((void)coupon->rate());
    const auto& added = m.index->base().fixing_calendar().added_holidays();
    // The holiday goes into the set used by the index's own calendar. The coupon is not rebuilt,
    // so the failure below shows that rate() consults the calendar when called instead of relying
    // on value dates kept from construction.
    added->borrow_mut()->insert(start);
    EXPECT_CORE_ERROR((void)coupon->rate(), "BMA fixing dates do not cover accrual period");
    // Taking the holiday out again restores the coverage for the same coupon.
    added->borrow_mut()->erase(start);
    EXPECT_NO_THROW((void)coupon->rate());
}

TEST(AverageBMALeg, OneCouponPerPeriodWithStubReferences) {
    const Market m;
    const Calendar calendar = UnitedStates::make(unitedstates::Market::GovernmentBond);
    // Rolling back monthly from 2 May gives 2 April, 4 March (the 2nd is a Saturday), 2 February
    // and the 18 January stub: five dates, four coupons.
    const Schedule schedule(Date(18, Month::January, 2024), Date(2, Month::May, 2024), Period(1, TimeUnit::Months),
                            calendar, BusinessDayConvention::Following, BusinessDayConvention::Following,
                            DateGeneration::Backward, false);
    const auto coupons = AverageBMALeg(schedule, m.index)
                             .with_notional(50.0)
                             .with_payment_day_counter(Actual360::make())
                             .with_payment_adjustment(BusinessDayConvention::Following)
                             .coupons();
    ASSERT_EQ(coupons.size(), schedule.size() - 1);
    EXPECT_EQ(coupons.front()->accrual_start_date(), Date(18, Month::January, 2024));
    // The short first period takes a full month as reference.
    EXPECT_EQ(coupons.front()->reference_period_start(), Date(2, Month::January, 2024));
    EXPECT_EQ(coupons.front()->reference_period_end(), coupons.front()->accrual_end_date());
    EXPECT_EQ(coupons.back()->reference_period_start(), coupons.back()->accrual_start_date());
    for (const auto& c : coupons) {
        // Gearing and spread were not set on the builder, so 1 and 0 are its defaults.
        EXPECT_EQ(c->nominal(), 50.0);
        EXPECT_EQ(c->gearing(), 1.0);
        EXPECT_EQ(c->spread(), 0.0);
        EXPECT_EQ(c->day_counter().name(), "Actual/360");
    }
    // A schedule and an index alone are enough to build the leg.
    EXPECT_EQ(AverageBMALeg(schedule, m.index).build().size(), schedule.size() - 1);
    EXPECT_CORE_ERROR((void)AverageBMALeg(Schedule::from_dates({reference}), m.index).coupons(),
                      "BMA schedule requires at least two dates");
}

}  // namespace average_bma_coupon_test
}  // namespace orvane
