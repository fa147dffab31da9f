/*
 * Checks the forecasting, fixing and notification behaviour of ibor coupons on a flat curve, where
 * the expected forward has a closed form. A coupon derives its fixing date from the accrual start,
 * takes the index fixing from stored history or from the curve, and leaves the final rate to a
 * pricer set on it. The evaluation date decides between history and forecast, and it lives in a
 * Settings object shared by the index and the test. Changing settings, fixings, calendars or
 * pricers after construction must therefore show up in coupons that already exist.
 */
#include "core/cashflows/ibor_coupon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/patterns/cell.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/joint_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace ibor_coupon_test {

using coupon_test::Counter;
using coupon_test::flat_curve;

// A 3M Euribor coupon accruing 12 January to 12 April 2024 (fixing 10 January)
// on a 5% continuous Actual/365 (Fixed) curve.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{10, Month::January, 2024};
    std::shared_ptr<const IborIndex> index;

    // The index receives the same settings object that the tests modify later, so a moved
    // evaluation date reaches it without rebuilding anything.
    Market() {
        settings->set_evaluation_date(today);
        index = Euribor::three_months(flat_curve(today, 0.05), settings);
    }

    // Makes a coupon with nominal 1e6 that pays on its accrual end, with a Black pricer of its own
    // already set, so rate() can be called at once.
    [[nodiscard]] std::shared_ptr<IborCoupon> coupon(Date start, Date end, Real gearing = 1.0, Real spread = 0.0,
                                                     std::optional<std::uint32_t> fixing_days = std::nullopt,
                                                     bool in_arrears = false) const {
        auto c = IborCoupon::make(end, 1e6, start, end, fixing_days, index, gearing, spread, std::nullopt,
                                  std::nullopt, std::nullopt, in_arrears);
        c->set_pricer(BlackIborCouponPricer::make());
        return c;
    }
};

// The simple forward over d calendar days on the 5% continuous curve, Actual/360.
Real flat_forward(int days) { return (std::exp(0.05 * days / 365.0) - 1.0) * 360.0 / days; }

TEST(IborCoupon, ForecastRateAmountAndAccrual) {
    const Market m;
    const Date start(12, Month::January, 2024), end(12, Month::April, 2024);
    const auto c = m.coupon(start, end, 1.5, 0.002);
    // Two business days before Friday 12 January.
    EXPECT_EQ(c->fixing_date(), Date(10, Month::January, 2024));
    const Real forward = flat_forward(91);
    EXPECT_NEAR(c->index_fixing(), forward, 1e-15);
    // Gearing multiplies the forward before the spread is added. Over 91 days the forward is about
    // 4.962%, so the rate is about 1.5 * 0.04962 + 0.002 = 0.0764.
    EXPECT_NEAR(c->rate(), 1.5 * forward + 0.002, 1e-14);
    EXPECT_NEAR(c->amount(), c->rate() * (91.0 / 360.0) * 1e6, 1e-8);
    EXPECT_EQ(c->day_counter().name(), "Actual/360");
    EXPECT_EQ(c->accrued_amount(start), 0.0);
    EXPECT_NEAR(c->accrued_amount(Date(12, Month::February, 2024)), 1e6 * c->rate() * 31.0 / 360.0, 1e-8);
    // The coupon pays on its accrual end, so one day later nothing is accrued.
    EXPECT_EQ(c->accrued_amount(end + 1), 0.0);
}

TEST(IborCoupon, ConstructionAndPricerErrors) {
    const Market m;
    const Date start(12, Month::January, 2024), end(12, Month::April, 2024);
    // Zero gearing is refused when the coupon is made; the negative gearing below passes
    // construction.
    EXPECT_CORE_ERROR((void)IborCoupon::make(end, 1e6, start, end, std::nullopt, m.index, 0.0),
                      "Null gearing not allowed");
    const auto bare = IborCoupon::make(end, 1e6, start, end, std::nullopt, m.index, -1.0);
    EXPECT_CORE_ERROR((void)bare->rate(), "pricer not set");
    EXPECT_CORE_ERROR((void)bare->amount(), "pricer not set");
    EXPECT_CORE_ERROR((void)bare->accrued_amount(Date(12, Month::February, 2024)), "pricer not set");
    // The index fixing does not go through the pricer, so it is available on a coupon that has
    // none.
    EXPECT_NO_THROW((void)bare->index_fixing());

    // The index and the coupon can both be made without an evaluation date. It is asked for only
    // when the coupon must decide whether its fixing is past.
    const auto no_date = Settings::make();
    const auto index = Euribor::three_months(flat_curve(m.today, 0.05), no_date);
    const auto c = IborCoupon::make(end, 1e6, start, end, std::nullopt, index);
    c->set_pricer(BlackIborCouponPricer::make());
    EXPECT_CORE_ERROR((void)c->has_fixed(), "no evaluation date set: an ibor coupon needs a reference date");
    EXPECT_CORE_ERROR((void)c->rate(), "no evaluation date set: an ibor coupon needs a reference date");
}

TEST(IborCoupon, FixingOnTheEvaluationDateComesFromHistoryWhenStored) {
    const Market m;
    const auto c = m.coupon(Date(12, Month::January, 2024), Date(12, Month::April, 2024));
    // The fixing date is the evaluation date itself. While nothing is stored for it, the coupon
    // forecasts and does not count as fixed.
    EXPECT_FALSE(c->has_fixed());
    EXPECT_NEAR(c->rate(), flat_forward(91), 1e-15);
    // Once stored, the value wins over the forecast on the same coupon. With gearing 1 and no
    // spread it comes back exactly.
    m.index->add_fixing(m.today, 0.0391);
    EXPECT_TRUE(c->has_fixed());
    EXPECT_EQ(c->rate(), 0.0391);
    // Past fixings come from the history and must be there.
    const auto past = m.coupon(Date(5, Month::January, 2024), Date(5, Month::April, 2024));
    // The date alone makes a past fixing count as fixed, even with no value stored; asking for the
    // rate is what fails.
    EXPECT_TRUE(past->has_fixed());
    EXPECT_CORE_ERROR((void)past->rate(), "Missing Euribor3M Actual/360 fixing for Date { serial_number: 45294 }");
}

TEST(IborCoupon, ParWindowIsAtLeastOneDayAndTheTenorWithoutPar) {
    Market m;
    m.settings->set_evaluation_date(Date(2, Month::January, 2024));
    // Accrual from Saturday 13 to Monday 15 January: fixing 11 January, value
    // date 15 January, and the next coupon's value date is the same day.
    const auto c = m.coupon(Date(13, Month::January, 2024), Date(15, Month::January, 2024));
    EXPECT_EQ(c->fixing_date(), Date(11, Month::January, 2024));
    // With par coupons the window would run from 15 to 15 January and span no time. Its end is
    // pushed out by one day, which keeps the spanning time, the divisor of the forward, at 1/360
    // instead of zero.
    const auto window = c->forecast_fixing_dates();
    EXPECT_EQ(window.value_date, Date(15, Month::January, 2024));
    EXPECT_EQ(window.end_date, Date(16, Month::January, 2024));
    EXPECT_EQ(window.spanning_time, 1.0 / 360.0);
    EXPECT_NEAR(c->rate(), flat_forward(1), 1e-13);

    // The setting is read at each call, so the same coupon switches to the index tenor: 15 January
    // to 15 April, 91 days.
    m.settings->set_using_at_par_coupons(false);
    const auto tenor = c->forecast_fixing_dates();
    EXPECT_EQ(tenor.value_date, Date(15, Month::January, 2024));
    EXPECT_EQ(tenor.end_date, Date(15, Month::April, 2024));
    EXPECT_NEAR(c->rate(), flat_forward(91), 1e-15);
}

TEST(IborCoupon, ParWindowPastTheLastDateFails) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(Date(1, Month::December, 2199));
    // An empty curve handle is enough, since the window is worked out from dates alone and fails
    // before any discounting.
    const auto index = Euribor::three_months(Handle<YieldTermStructure>(), settings);
    // Fixing 29 December 2199, value date 31 December 2199.
    const auto c = IborCoupon::make(Date(31, Month::December, 2199), 1.0, Date(31, Month::December, 2199),
                                    Date(31, Month::December, 2199), std::nullopt, index);
    // The window must last at least one day, so one starting on 31 December 2199 would need an end
    // date beyond the supported range.
    EXPECT_CORE_ERROR((void)c->forecast_fixing_dates(), "par coupon forecast window needs a date past 2199-12-31");
}

// Runs the same holiday changes through a plain calendar and through a joint one. In the second
// row just the weekends-only member is amended, so the change has to be seen through the joint
// calendar that the index holds.
TEST(IborCoupon, KeptDatesFollowHolidaysAddedToTheCalendarsLater) {
    // The coupon keeps its fixing date and window; a holiday added afterwards
    // to a shared calendar, directly or as the member of a joint calendar,
    // must still move them, and removing it must move them back.
    const Calendar target = Target::make();
    const Calendar weekends = WeekendsOnly::make();
    struct Case {
        const char* name;
        Calendar fixing;
        Calendar amended;
    };
    const Case cases[] = {
        {"plain calendar", target, target},
        {"member of a joint calendar", JointCalendar::of_two(target, weekends, JointCalendarRule::JoinHolidays),
         weekends},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto settings = Settings::make();
        settings->set_evaluation_date(Date(2, Month::January, 2024));
        // The index is built by hand, not through Euribor, so that its fixing calendar can be the
        // row's calendar.
        const auto index =
            IborIndex::make("Euribor", Period(3, TimeUnit::Months), 2, Currency::eur(), row.fixing,
                            BusinessDayConvention::ModifiedFollowing, false, Actual360::make(),
                            flat_curve(Date(2, Month::January, 2024), 0.05), settings);
        const auto c = IborCoupon::make(Date(12, Month::April, 2024), 1e6, Date(12, Month::January, 2024),
                                        Date(12, Month::April, 2024), std::nullopt, index);
        c->set_pricer(BlackIborCouponPricer::make());
        EXPECT_EQ(c->fixing_date(), Date(10, Month::January, 2024));
        EXPECT_EQ(c->forecast_fixing_dates().end_date, Date(12, Month::April, 2024));
        const Real before = c->rate();

        // Wednesday 10 January: the fixing moves to the 9th; Friday 12 April:
        // the next coupon's value date, so the window's end, moves to the 15th.
        for (const Date d : {Date(10, Month::January, 2024), Date(12, Month::April, 2024)})
            row.amended.added_holidays()->borrow_mut()->insert(d);
        EXPECT_EQ(c->fixing_date(), Date(9, Month::January, 2024));
        EXPECT_EQ(c->forecast_fixing_dates().end_date, Date(15, Month::April, 2024));
        // The window now ends three days later, and the simple forward over it differs even on a
        // flat curve.
        EXPECT_NE(c->rate(), before);

        // The added holidays are shared with other copies of the calendar, so they must go before
        // the next row, whose joint calendar also contains the target calendar.
        row.amended.added_holidays()->borrow_mut()->clear();
        EXPECT_EQ(c->fixing_date(), Date(10, Month::January, 2024));
        EXPECT_EQ(c->forecast_fixing_dates().end_date, Date(12, Month::April, 2024));
        EXPECT_EQ(c->rate(), before);
    }
}

TEST(IborCoupon, OnePricerServesManyCoupons) {
    const Market m;
    const auto pricer = BlackIborCouponPricer::make();
    const auto a = IborCoupon::make(Date(12, Month::April, 2024), 1.0, Date(12, Month::January, 2024),
                                    Date(12, Month::April, 2024), std::nullopt, m.index, 2.0, 0.01);
    const auto b = IborCoupon::make(Date(12, Month::July, 2024), 1.0, Date(12, Month::April, 2024),
                                    Date(12, Month::July, 2024), std::nullopt, m.index, 1.0, 0.0);
    // Both coupons share one pricer but differ in gearing and spread, so each rate() call has to
    // load its own coupon into the pricer first.
    a->set_pricer(pricer);
    b->set_pricer(pricer);
    const Real ra = a->rate();
    const Real rb = b->rate();
    EXPECT_NEAR(ra, 2.0 * flat_forward(91) + 0.01, 1e-14);
    EXPECT_NEAR(rb, flat_forward(91), 1e-15);
    // Pricing the first coupon again, after the second has used the pricer, must give the same
    // value. It also leaves the first coupon as the last one priced, which the next check relies
    // on.
    EXPECT_EQ(a->rate(), ra);
    // The pricer keeps the last coupon it priced.
    EXPECT_EQ(pricer->swaplet_rate(), ra);
}

TEST(IborCoupon, NotificationsReachTheCouponObservers) {
    const Market m;
    const auto c = m.coupon(Date(12, Month::January, 2024), Date(12, Month::April, 2024));
    const auto counter = make_shared_cell<Counter>();
    c->observable().register_observer(counter);
    const auto count = [&] { return counter->borrow()->count; };
    m.settings->set_evaluation_date(Date(11, Month::January, 2024));
    // Only a lower bound is checked, as the number of notifications for a new evaluation date is
    // left open. The later steps expect exactly one each.
    EXPECT_GE(count(), 1);
    int before = count();
    m.index->add_fixing(Date(10, Month::January, 2024), 0.04);
    EXPECT_EQ(count(), before + 1);
    before = count();
    const auto pricer = BlackIborCouponPricer::make();
    c->set_pricer(pricer);
    EXPECT_EQ(count(), before + 1);
    before = count();
    // The handle starts out empty and is linked after the pricer has it. Setting it notifies once,
    // and linking it notifies once more through the pricer to the coupon, hence the count of two.
    RelinkableHandle<OptionletVolatilityStructure> vol;
    pricer->set_caplet_volatility(vol);
    EXPECT_EQ(count(), before + 1);
    vol.link_to(coupon_test::constant_surface(m.today, 0.2, VolatilityType::Normal).current_link());
    EXPECT_EQ(count(), before + 2);
    // The replaced pricer no longer reaches the coupon.
    before = count();
    c->set_pricer(BlackIborCouponPricer::make());
    EXPECT_EQ(count(), before + 1);
    // Changing the detached pricer must add nothing, so the count stays at the one notification
    // caused by the replacement.
    pricer->set_caplet_volatility(Handle<OptionletVolatilityStructure>());
    EXPECT_EQ(count(), before + 1);
}

TEST(IborCoupon, GenericFloatingCouponAsksItsPricer) {
    const Market m;
    // Held as the base index type, so that the coupon made from it is the generic one and not an
    // IborCoupon.
    const std::shared_ptr<const FloatingIndex> index = m.index;
    const auto c = FloatingRateCoupon::make(Date(12, Month::April, 2024), 100.0, Date(12, Month::January, 2024),
                                            Date(12, Month::April, 2024), std::nullopt, index, 1.0, 0.001);
    EXPECT_CORE_ERROR((void)c->rate(), "pricer not set");
    c->set_pricer(BlackIborCouponPricer::make());
    // The Black pricer reads the index's own forecast (value date to maturity).
    EXPECT_NEAR(c->rate(), flat_forward(91) + 0.001, 1e-15);
    // The generic coupon applies the same zero-gearing check at construction.
    EXPECT_CORE_ERROR((void)FloatingRateCoupon::make(Date(12, Month::April, 2024), 100.0,
                                                     Date(12, Month::January, 2024), Date(12, Month::April, 2024),
                                                     std::nullopt, index, 0.0, 0.001),
                      "Null gearing not allowed");
}

}  // namespace ibor_coupon_test
}  // namespace orvane
