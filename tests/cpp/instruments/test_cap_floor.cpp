/*
 * Checks what a cap, floor or collar hands to its pricing engine: strikes, forwards, dates and
 * counts for each coupon, and when it expires without calling the engine. Market builds quarterly
 * Euribor coupons on a flat curve, and RecordingEngine stands in for a real model by saving its
 * arguments. Tests set that engine, call npv() to trigger the calculation and then inspect the
 * saved copy. Further tests cover argument validation, the at-the-money rate, overnight coupons
 * and the rule that instrument and index share one Settings object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/cashflows/overnight_leg.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/indexes/ibor/sofr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cap_floor_test {

using coupon_test::flat_curve;

// Keeps a copy of the arguments it was given; values each optionlet at 1.
class RecordingEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
public:
    // Counts calculate() calls, which tells a value of 0 from an expired instrument apart from one
    // the engine produced.
    int runs = 0;
    // Holds the arguments of the latest run; a second instrument on the same engine overwrites it.
    CapFloorArguments seen;
    void calculate() override {
        ++runs;
        seen = arguments_;
        // The value equals the number of end dates, so an npv of 10 proves that ten coupons
        // reached the engine.
        results_.npv = static_cast<Real>(arguments_.end_dates.size());
    }
};

// The curve, index and instruments depend on this one Settings object, so a test that moves its
// evaluation date moves the whole market.
struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{10, Month::January, 2024};
    Handle<YieldTermStructure> curve;
    std::shared_ptr<const IborIndex> index;

    Market() {
        settings->set_evaluation_date(today);
        curve = flat_curve(today, 0.03);
        index = Euribor::three_months(curve, settings);
    }
    // `periods` quarterly coupons from 12 January 2024.
    IborLeg leg_builder(int periods) const {
        const Schedule schedule = MakeSchedule()
                                      .with_effective_date(Date(12, Month::January, 2024))
                                      .with_termination_date(Date(12, Month::January, 2024) + Period(3 * periods, TimeUnit::Months))
                                      .with_tenor(Period(3, TimeUnit::Months))
                                      .with_calendar(Target::make())
                                      .with_convention(BusinessDayConvention::ModifiedFollowing)
                                      .build();
        // Returns the builder rather than the coupons, so a test can still add a gearing or a
        // spread.
        return IborLeg(schedule, index).with_notional(100.0);
    }
    // CapFloor::IborLeg is the list of built coupons, unlike the IborLeg builder above.
    CapFloor::IborLeg leg(int periods) const { return leg_builder(periods).coupons(); }
};

TEST(CapFloor, RatesArePaddedOverTheCouponsAndExtraRatesKept) {
    const Market m;
    auto engine = std::make_shared<RecordingEngine>();
    const auto cap = CapFloor::cap(m.leg(10), {0.04}, m.settings);
    ASSERT_EQ(cap->cap_rates().size(), 10u);
    for (Real rate : cap->cap_rates()) EXPECT_EQ(rate, 0.04);
    cap->set_pricing_engine(engine);
    EXPECT_EQ(cap->npv(), 10.0);
    ASSERT_EQ(engine->seen.cap_rates.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(engine->seen.cap_rates[i], 0.04);
        // The engine gets one floor entry per coupon even for a cap; the entries are empty, which
        // keeps the vectors the same length.
        EXPECT_FALSE(engine->seen.floor_rates[i].has_value());
    }
    EXPECT_EQ(engine->seen.cap_floor_type, CapFloorType::Cap);

    // Twelve rates for ten coupons: the instrument keeps all twelve, while the engine receives the
    // first ten, ending with 0.01 * 10 = 0.1.
    std::vector<Real> twelve(12);
    for (std::size_t i = 0; i < 12; ++i) twelve[i] = 0.01 * static_cast<Real>(i + 1);
    const auto floor = CapFloor::floor(m.leg(10), twelve, m.settings);
    EXPECT_EQ(floor->floor_rates(), twelve);
    floor->set_pricing_engine(engine);
    (void)floor->npv();
    ASSERT_EQ(engine->seen.floor_rates.size(), 10u);
    EXPECT_EQ(engine->seen.floor_rates[9], 0.1);
    EXPECT_FALSE(engine->seen.cap_rates[0].has_value());
}

TEST(CapFloor, MissingRatesOfTheKindsTheTypeUses) {
    const Market m;
    // With both kinds missing the cap message wins, so cap rates are checked before floor rates.
    EXPECT_CORE_ERROR((void)CapFloor::collar(m.leg(2), {}, {}, m.settings), "no cap rates given");
    EXPECT_CORE_ERROR((void)CapFloor::collar(m.leg(2), {0.05}, {}, m.settings), "no floor rates given");
    EXPECT_CORE_ERROR((void)CapFloor::cap(m.leg(2), {}, m.settings), "no cap rates given");
    EXPECT_CORE_ERROR((void)CapFloor::floor(m.leg(2), {}, m.settings), "no floor rates given");
    // the unused kind is stored as given
    const auto floor = CapFloor::make(CapFloorType::Floor, m.leg(3), {0.07}, {0.01}, m.settings);
    // The unused cap rate keeps its single entry, while the floor rate is padded to the three
    // coupons.
    EXPECT_EQ(floor->cap_rates(), std::vector<Real>{0.07});
    EXPECT_EQ(floor->floor_rates().size(), 3u);
}

TEST(CapFloor, EffectiveStrikesAndForwardsRemoveGearingAndSpread) {
    const Market m;
    const auto leg = m.leg_builder(4).with_gearing(2.0).with_spread(0.01).coupons();
    const auto collar = CapFloor::collar(leg, {0.05}, {0.03}, m.settings);
    auto engine = std::make_shared<RecordingEngine>();
    collar->set_pricing_engine(engine);
    (void)collar->npv();
    const CapFloorArguments& a = engine->seen;
    ASSERT_EQ(a.end_dates.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // A coupon paying 2 * L + 0.01 reaches the cap of 0.05 when L = (0.05 - 0.01) / 2 = 0.02,
        // and the floor of 0.03 when L = 0.01. Strikes are thus stated on the index rate, as are
        // the forwards below. Gearing travels separately and the nominal stays unscaled, so an
        // engine has to apply the gearing itself.
        EXPECT_DOUBLE_EQ(*a.cap_rates[i], 0.02);
        EXPECT_DOUBLE_EQ(*a.floor_rates[i], 0.01);
        EXPECT_EQ(a.gearings[i], 2.0);
        EXPECT_EQ(a.nominals[i], 100.0);
        EXPECT_DOUBLE_EQ(*a.forwards[i], leg[i]->index_fixing());
        EXPECT_EQ(a.start_dates[i], leg[i]->accrual_start_date());
        EXPECT_EQ(a.fixing_dates[i], leg[i]->fixing_date());
        // End dates are the coupons' payment dates.
        EXPECT_EQ(a.end_dates[i], leg[i]->date());
        EXPECT_EQ(a.accrual_times[i], leg[i]->accrual_period());
    }
}

TEST(CapFloor, CouponPaidBeforeTodayHasNoForward) {
    Market m;
    const auto leg = m.leg(4);
    // past the first payment: the second coupon has fixed already
    const Date today = leg[0]->date() + 3;
    // The second coupon fixed before the new evaluation date, so its rate has to come from a
    // stored fixing and not from the curve.
    m.index->add_fixing(leg[1]->fixing_date(), 0.0345);
    m.settings->set_evaluation_date(today);
    const auto cap = CapFloor::cap(leg, {0.05}, m.settings);
    auto engine = std::make_shared<RecordingEngine>();
    cap->set_pricing_engine(engine);
    (void)cap->npv();
    // A paid coupon keeps its slot and its strike, so indexes still line up across the vectors,
    // but an engine must test the forward before reading it.
    EXPECT_FALSE(engine->seen.forwards[0].has_value());
    EXPECT_EQ(engine->seen.cap_rates[0], 0.05);
    EXPECT_DOUBLE_EQ(*engine->seen.forwards[1], 0.0345);
    EXPECT_TRUE(engine->seen.forwards[3].has_value());
}

TEST(CapFloor, ExpiresAfterTheLastPayment) {
    Market m;
    const auto leg = m.leg(2);
    const auto cap = CapFloor::cap(leg, {0.05}, m.settings);
    auto engine = std::make_shared<RecordingEngine>();
    cap->set_pricing_engine(engine);
    m.index->add_fixing(leg[1]->fixing_date(), 0.03);
    m.settings->set_evaluation_date(leg[1]->date());
    EXPECT_EQ(cap->npv(), 0.0);  // on the last payment date: occurred
    m.settings->set_include_reference_date_events(true);
    // Values the cap again under the changed flag. The result of 2 also counts the first coupon,
    // which is already paid but still passed to the engine.
    cap->recalculate();
    EXPECT_EQ(cap->npv(), 2.0);
    m.settings->set_evaluation_date(leg[1]->date() + 1);
    EXPECT_EQ(cap->npv(), 0.0);
    // Of the three valuations one reached the engine; the two expired ones returned 0 without it.
    EXPECT_EQ(engine->runs, 1);
    // a cap/floor without coupons is expired
    EXPECT_EQ(CapFloor::cap({}, {0.05}, m.settings)->npv(), 0.0);
}

TEST(CapFloorArguments, ValidationChecksTypeThenEveryCount) {
    CapFloorArguments a;
    EXPECT_CORE_ERROR(a.validate(), "cap/floor type not set");
    a.cap_floor_type = CapFloorType::Cap;
    // Zero counts agree with each other, so a type alone is enough to pass.
    a.validate();  // all empty
    const Date d(12, Month::April, 2024);
    // The end dates set the count the other vectors must match, here 1.
    a.end_dates = {d};
    // Listed in the order validate() tests the vectors; fill(k) must supply the vector that
    // message k names.
    const char* messages[] = {"start-date count mismatch",  "fixing-date count mismatch",
                              "accrual-time count mismatch", "cap-rate count mismatch",
                              "floor-rate count mismatch",  "forward count mismatch",
                              "gearing count mismatch",     "nominal count mismatch"};
    auto fill = [&](int k) {
        switch (k) {
            case 0: a.start_dates = {d}; break;
            case 1: a.fixing_dates = {d}; break;
            case 2: a.accrual_times = {0.25}; break;
            case 3: a.cap_rates = {0.05}; break;
            // An empty optional still counts as an entry: validation looks at lengths, not at
            // whether a rate is present.
            case 4: a.floor_rates = {std::nullopt}; break;
            case 5: a.forwards = {0.03}; break;
            case 6: a.gearings = {1.0}; break;
            case 7: a.nominals = {1.0}; break;
        }
    };
    // Before pass k the first k vectors are filled, so the error must name vector k. Reordering
    // the checks in validate() would break this loop.
    for (int k = 0; k < 8; ++k) {
        EXPECT_CORE_ERROR(a.validate(), messages[k]);
        fill(k);
    }
    a.validate();
}

TEST(CapFloor, AtmRateIsTheParRateOfTheLeg) {
    const Market m;
    const auto leg = m.leg(8);
    const auto cap = CapFloor::cap(leg, {0.05}, m.settings);
    const YieldTermStructure& curve = *m.curve.current_link();
    Real annuity = 0.0, value = 0.0;
    for (const auto& coupon : leg) {
        // The par rate is the average coupon rate weighted by nominal, accrual time and discount
        // factor. Weights of 24 and 23 with rates of 3% and 4% would give (0.72 + 0.92) / 47,
        // about 3.49%. The cap's own strike plays no part.
        const Real weight = coupon->nominal() * coupon->accrual_period() * curve.discount_date(coupon->date(), false);
        annuity += weight;
        value += weight * coupon->rate();
    }
    EXPECT_NEAR(cap->atm_rate(curve), value / annuity, 1e-14);
    // a cap struck there on these coupons is at the money: cap and floor rates agree
    EXPECT_NEAR(cap->atm_rate(curve), CapFloor::floor(leg, {0.01}, m.settings)->atm_rate(curve), 0.0);
}

// Two quarterly overnight coupons on 100 from 12 January 2024.
auto two_quarter_overnight_leg(const auto& index) {
    // Uses the index's fixing calendar, so that period ends fall on its business days.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(Date(12, Month::January, 2024))
                                  .with_termination_date(Date(12, Month::July, 2024))
                                  .with_tenor(Period(3, TimeUnit::Months))
                                  .with_calendar(index->fixing_calendar())
                                  .with_convention(BusinessDayConvention::ModifiedFollowing)
                                  .build();
    return OvernightLeg(schedule, index).with_notional(100.0).coupons();
}

TEST(CapFloor, OvernightCapFixesOnTheLastDateOfEachCouponSchedule) {
    const Market m;
    const auto index = OvernightIndex::make(Sofr::make(flat_curve(m.today, 0.05), m.settings));
    const auto leg = two_quarter_overnight_leg(index);
    ASSERT_EQ(leg.size(), 2u);
    const auto cap = CapFloor::from_overnight(CapFloorType::Cap, leg, {0.04}, {}, m.settings);
    // Overnight coupons are held in a separate leg, and the floating leg stays empty.
    EXPECT_TRUE(cap->floating_leg().empty());
    EXPECT_EQ(cap->overnight_leg().size(), 2u);
    EXPECT_EQ(cap->cap_rates(), (std::vector<Real>{0.04, 0.04}));
    EXPECT_CORE_ERROR((void)CapFloor::from_overnight(CapFloorType::Floor, leg, {0.04}, {}, m.settings),
                      "no floor rates given");
    auto engine = std::make_shared<RecordingEngine>();
    cap->set_pricing_engine(engine);
    EXPECT_EQ(cap->npv(), 2.0);
    const Calendar calendar = index->fixing_calendar();
    for (std::size_t i = 0; i < 2; ++i) {
        // the business day before the accrual end: the last daily fixing
        const Date last_fixing = calendar.advance(leg[i]->accrual_end_date(), -1, TimeUnit::Days,
                                                  BusinessDayConvention::Following, false);
        EXPECT_EQ(engine->seen.fixing_dates[i], last_fixing);
        EXPECT_EQ(engine->seen.start_dates[i], leg[i]->accrual_start_date());
        // The forward is the rate of the whole coupon, since an overnight coupon has many daily
        // fixings and not one index fixing.
        EXPECT_DOUBLE_EQ(*engine->seen.forwards[i], leg[i]->rate());
    }
    // The first coupon accrues to Friday 12 April 2024, so its last daily fixing is Thursday the
    // 11th.
    EXPECT_EQ(engine->seen.fixing_dates[0], Date(11, Month::April, 2024));
}

TEST(CapFloor, RefusesCouponsFixingOnAnotherSettingsBeforeAnyRateCheck) {
    const Market m;
    const Market other;  // equal dates, another object
    EXPECT_CORE_ERROR((void)CapFloor::cap(other.leg(2), {0.04}, m.settings), "cap/floor and index must share settings");
    // The rates are missing as well, yet the settings error is the one reported.
    EXPECT_CORE_ERROR((void)CapFloor::collar(other.leg(2), {}, {}, m.settings),
                      "cap/floor and index must share settings");
    const auto index = OvernightIndex::make(Sofr::make(flat_curve(m.today, 0.05), other.settings));
    const auto leg = two_quarter_overnight_leg(index);
    EXPECT_CORE_ERROR((void)CapFloor::from_overnight(CapFloorType::Floor, leg, {}, {}, m.settings),
                      "cap/floor and index must share settings");
    // The same leg is accepted once the cap uses the Settings object its index was built on.
    EXPECT_NO_THROW((void)CapFloor::from_overnight(CapFloorType::Cap, leg, {0.04}, {}, other.settings));
}

}  // namespace cap_floor_test
}  // namespace orvane
