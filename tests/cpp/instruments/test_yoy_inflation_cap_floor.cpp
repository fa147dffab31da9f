/*
 * Tests caps, floors and collars on a strip of year-on-year inflation coupons, mainly through the
 * argument record that the instrument writes for its engine. Helpers build the coupons from a test
 * market, a factory wraps them with strikes, and asking for the value makes a recording engine
 * copy the record for inspection. The value it returns is just the number of optionlets, so no
 * pricing model is involved. Other tests cover refusals at construction and at valuation, checks
 * on the record itself, and how the settings decide whether a strip has expired.
 */
#include "core/instruments/yoy_inflation_cap_floor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_leg.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_inflation_cap_floor_test {

using yoy_test::YoYMarket;
using Coupons = YoYInflationCapFloor::Coupons;

const Period THREE_MONTHS(3, TimeUnit::Months);

// Keeps a copy of the arguments it was given; values each optionlet at 1.
class RecordingEngine final : public GenericEngine<YoYInflationCapFloorArguments, InstrumentResults> {
public:
    // Tells whether the engine was reached at all, which matters when filling in the record is
    // expected to fail.
    int runs = 0;
    YoYInflationCapFloorArguments seen;
    // The record is copied because the engine's own one is reused for the next instrument.
    // Returning the number of start dates makes the value a count: three coupons give 3.0, and an
    // expired strip, which does not reach the engine, gives 0.
    void calculate() override {
        ++runs;
        seen = arguments_;
        results_.npv = static_cast<Real>(arguments_.start_dates.size());
    }
};

// An engine for another instrument.
class OtherEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
public:
    void calculate() override { results_.npv = 0.0; }
};

// Returns the builder and not the finished coupons, so that callers can still add gearing and
// spread. The schedule keeps its unadjusted 15 March dates, while payments follow the Target
// calendar.
YoYInflationLeg leg_builder(const YoYMarket& m, Date start, int years) {
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(start)
                                  .with_termination_date(start + Period(years, TimeUnit::Years))
                                  .with_tenor(Period(1, TimeUnit::Years))
                                  .with_calendar(Target::make())
                                  .with_convention(BusinessDayConvention::Unadjusted)
                                  .build();
    return YoYInflationLeg(schedule, Target::make(), m.index, THREE_MONTHS, CpiInterpolationType::Flat)
        .with_notional(1e6)
        .with_payment_day_counter(Actual365Fixed::make());
}

// One coupon per year from 15 March 2024. The default gearing of 1 and spread of 0 leave the
// strikes in the record equal to the cap and floor rates.
Coupons coupons(const YoYMarket& m, int years, Real gearing = 1.0, Real spread = 0.0) {
    return leg_builder(m, Date(15, Month::March, 2024), years).with_gearing(gearing).with_spread(spread).coupons();
}

TEST(YoYInflationCapFloor, OneCapRateServesEveryCouponAndTheRecordFollowsTheType) {
    const YoYMarket m;
    auto engine = std::make_shared<RecordingEngine>();
    const auto cap = YoYInflationCapFloor::cap(coupons(m, 3), {0.04}, m.settings);
    // A list of rates shorter than the strip is filled up with its last rate, so the single 0.04
    // serves all three coupons.
    EXPECT_EQ(cap->cap_rates(), (std::vector<Real>{0.04, 0.04, 0.04}));
    EXPECT_TRUE(cap->floor_rates().empty());
    EXPECT_EQ(cap->optionlet_count(), 3u);
    cap->set_pricing_engine(engine);
    EXPECT_EQ(cap->npv(), 3.0);
    // This is a reference to the engine's copy, not a snapshot: pricing the floor below with the
    // same engine overwrites it, so the checks on the cap have to come first.
    const YoYInflationCapFloorArguments& a = engine->seen;
    EXPECT_EQ(a.cap_floor_type, CapFloorType::Cap);
    EXPECT_EQ(a.index, m.index);
    EXPECT_EQ(a.observation_lag, THREE_MONTHS);
    // Stops the test before the loop indexes a list that is too short.
    ASSERT_EQ(a.cap_rates.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const YoYInflationCoupon& c = *cap->coupons()[i];
        EXPECT_EQ(a.cap_rates[i], 0.04);
        // A cap still has one floor entry per coupon, left empty. This keeps all the lists in the
        // record the same length.
        EXPECT_FALSE(a.floor_rates[i].has_value());
        EXPECT_EQ(a.start_dates[i], c.accrual_start_date());
        EXPECT_EQ(a.fixing_dates[i], c.fixing_date());
        EXPECT_EQ(a.payment_dates[i], c.date());
        EXPECT_EQ(a.accrual_times[i], c.accrual_period());
        EXPECT_EQ(a.gearings[i], 1.0);
        EXPECT_EQ(a.spreads[i], 0.0);
        EXPECT_EQ(a.nominals[i], 1e6);
    }

    const auto floor = YoYInflationCapFloor::floor(coupons(m, 3), {0.01, 0.02}, m.settings);
    // Two rates for three coupons: the last one, 0.02, is repeated for the third.
    EXPECT_EQ(floor->floor_rates(), (std::vector<Real>{0.01, 0.02, 0.02}));
    floor->set_pricing_engine(engine);
    (void)floor->npv();
    EXPECT_EQ(engine->seen.cap_floor_type, CapFloorType::Floor);
    // The engine was used for a cap just before, so this also shows that no cap rates remain from
    // the earlier record.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(engine->seen.cap_rates[i].has_value());
    EXPECT_EQ(engine->seen.floor_rates[2], 0.02);

    const auto collar = YoYInflationCapFloor::collar(coupons(m, 3), {0.04}, {0.01}, m.settings);
    collar->set_pricing_engine(engine);
    (void)collar->npv();
    EXPECT_EQ(engine->seen.cap_floor_type, CapFloorType::Collar);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->seen.cap_rates[i], 0.04);
        EXPECT_EQ(engine->seen.floor_rates[i], 0.01);
    }
}

// A coupon pays gearing times the index rate plus spread, so a limit on the coupon becomes (limit
// - spread) / gearing on the index rate. The cap gives (0.05 - 0.01) / 2 = 0.02 and the floor
// (0.03 - 0.01) / 2 = 0.01. Gearing and spread are passed on as well, since the engine needs them
// to scale the payoff back.
TEST(YoYInflationCapFloor, StrikesAreDeSpreadAndDeGeared) {
    const YoYMarket m;
    auto engine = std::make_shared<RecordingEngine>();
    const auto collar = YoYInflationCapFloor::collar(coupons(m, 2, 2.0, 0.01), {0.05}, {0.03}, m.settings);
    collar->set_pricing_engine(engine);
    (void)collar->npv();
    EXPECT_DOUBLE_EQ(*engine->seen.cap_rates[0], 0.02);
    EXPECT_DOUBLE_EQ(*engine->seen.floor_rates[1], 0.01);
    EXPECT_EQ(engine->seen.gearings[0], 2.0);
    EXPECT_EQ(engine->seen.spreads[0], 0.01);
}

TEST(YoYInflationCapFloor, ZeroGearingIsRefusedBeforeTheRecordIsWritten) {
    const YoYMarket m;
    auto engine = std::make_shared<RecordingEngine>();
    // One valid coupon comes before the faulty one. If the instrument checked and wrote coupon by
    // coupon, the first would already be in the record when the second failed.
    Coupons strip = coupons(m, 1);
    const Coupons flat = coupons(m, 2, 0.0, 0.01);
    strip.push_back(flat[1]);
    const auto cap = YoYInflationCapFloor::cap(strip, {0.03}, m.settings);
    cap->set_pricing_engine(engine);
    // Coupons are numbered from zero, so the second one is reported as coupon 1. A zero gearing
    // has to be refused because the strike is divided by it.
    EXPECT_CORE_ERROR((void)cap->npv(), "zero gearing in year-on-year cap/floor coupon 1");
    // `seen` cannot serve as evidence here: it is filled in only when the engine runs.
    EXPECT_EQ(engine->runs, 0);
    // the engine's own record: nothing set, nothing appended
    const auto& record = dynamic_cast<const YoYInflationCapFloorArguments&>(engine->arguments_mut());
    EXPECT_FALSE(record.cap_floor_type.has_value());
    EXPECT_TRUE(record.start_dates.empty());
    EXPECT_TRUE(record.cap_rates.empty());
}

TEST(YoYInflationCapFloor, ConstructionErrors) {
    const YoYMarket m;
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::cap({}, {0.03}, m.settings), "no coupons given");
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::cap(coupons(m, 2), {}, m.settings), "no cap rates given");
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::floor(coupons(m, 2), {}, m.settings), "no floor rates given");
    // Each side of a collar needs its own rates; the cap rates do not stand in for missing floor
    // rates.
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::collar(coupons(m, 2), {0.03}, {}, m.settings),
                      "no floor rates given");
    // The test for empty strikes comes before the one on the type, so even a collar gets this
    // message. With a strike given, the next check reports the type instead.
    for (CapFloorType type : {CapFloorType::Cap, CapFloorType::Floor, CapFloorType::Collar})
        EXPECT_CORE_ERROR((void)YoYInflationCapFloor::with_strikes(type, coupons(m, 2), {}, m.settings),
                          "no strikes given");
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::with_strikes(CapFloorType::Collar, coupons(m, 2), {0.02}, m.settings),
                      "only Cap/Floor types allowed in this constructor");
    const auto floor = YoYInflationCapFloor::with_strikes(CapFloorType::Floor, coupons(m, 2), {0.02}, m.settings);
    EXPECT_EQ(floor->cap_floor_type(), CapFloorType::Floor);
    // The general constructor repeats a short list of strikes in the same way as the named ones.
    EXPECT_EQ(floor->floor_rates(), (std::vector<Real>{0.02, 0.02}));
}

TEST(YoYInflationCapFloor, RefusesCouponsWhoseIndexIsOnAnotherSettingsObject) {
    // The same date on another Settings object is still another one; one such
    // coupon among others is enough.
    const YoYMarket m;
    const YoYMarket other;
    Coupons mixed = coupons(m, 2);
    // The third coupon of the other market continues the strip where the first two end, so nothing
    // but its index's settings object is out of place.
    mixed.push_back(coupons(other, 3).back());
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::cap(coupons(other, 2), {0.03}, m.settings),
                      "cap/floor and index must share settings");
    EXPECT_CORE_ERROR((void)YoYInflationCapFloor::collar(mixed, {0.03}, {0.01}, m.settings),
                      "cap/floor and index must share settings");
}

// The missing engine and the engine for another instrument are noticed only when a value is
// requested; neither stops the cap from being built or the engine from being attached.
TEST(YoYInflationCapFloor, ValuationErrors) {
    const YoYMarket m;
    const auto cap = YoYInflationCapFloor::cap(coupons(m, 2), {0.03}, m.settings);
    EXPECT_CORE_ERROR((void)cap->npv(), "null pricing engine");
    cap->set_pricing_engine(std::make_shared<OtherEngine>());
    EXPECT_CORE_ERROR((void)cap->npv(), "wrong argument type");
}

TEST(YoYInflationCapFloor, ArgumentValidation) {
    const YoYMarket m;
    YoYInflationCapFloorArguments a;
    EXPECT_CORE_ERROR(a.validate(), "cap/floor type not set");
    a.cap_floor_type = CapFloorType::Cap;
    EXPECT_CORE_ERROR(a.validate(), "no inflation index given");
    a.index = m.index;
    // With type and index set, a record without any coupons is valid: all its lists have the same
    // length, zero.
    a.validate();

    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(YoYInflationCapFloorArguments&);
        const char* message;
    };
    const Case cases[] = {
        {[](YoYInflationCapFloorArguments& r) { r.payment_dates.pop_back(); }, "pay-date count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.fixing_dates.pop_back(); }, "fixing-date count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.accrual_times.pop_back(); }, "accrual-time count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.cap_rates.pop_back(); }, "cap-rate count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.floor_rates.pop_back(); }, "floor-rate count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.gearings.pop_back(); }, "gearing count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.spreads.pop_back(); }, "spread count mismatch"},
        {[](YoYInflationCapFloorArguments& r) { r.nominals.pop_back(); }, "nominal count mismatch"},
    };
    auto engine = std::make_shared<RecordingEngine>();
    const auto cap = YoYInflationCapFloor::cap(coupons(m, 2), {0.03}, m.settings);
    cap->set_pricing_engine(engine);
    (void)cap->npv();
    // The untouched record must pass first; otherwise the failures below could have some other
    // cause.
    engine->seen.validate();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // Each row spoils its own copy, so a record has just one short list. Removing one entry
        // leaves one against two start dates, and the message must name the list that is short.
        YoYInflationCapFloorArguments spoiled = engine->seen;
        c.spoil(spoiled);
        EXPECT_CORE_ERROR(spoiled.validate(), c.message);
    }
}

// The strip's last payment falls on the evaluation date itself, the one case in which the settings
// decide whether it still counts. The flag for today's cash flows wins when it is set, either way;
// when it is unset, the flag for reference date events decides.
TEST(YoYInflationCapFloor, ExpiryFollowsTheCashFlowEventRule) {
    const YoYMarket m;
    auto engine = std::make_shared<RecordingEngine>();
    // two coupons from 15 March 2022: the last one pays on 15 March 2024, today
    const Coupons strip = leg_builder(m, Date(15, Month::March, 2022), 2).coupons();
    // The whole table depends on this date; if the payment moved, the flags would no longer
    // matter.
    ASSERT_EQ(strip.back()->date(), m.today);
    const auto cap = YoYInflationCapFloor::cap(strip, {0.03}, m.settings);
    cap->set_pricing_engine(engine);

    struct Case {
        std::optional<bool> todays_flows;
        bool reference_date_events;
        // The live value is 2 although the first coupon was paid a year ago: the engine counts
        // every coupon in the record.
        Real npv;  // 0 when expired
    };
    const Case cases[] = {
        {std::nullopt, false, 0.0}, {std::nullopt, true, 2.0}, {true, false, 2.0},
        {false, false, 0.0},        {false, true, 0.0},        {true, true, 2.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        m.settings->set_include_todays_cash_flows(c.todays_flows);
        m.settings->set_include_reference_date_events(c.reference_date_events);
        // Forces a new calculation for each row, so that the result of the previous row cannot be
        // returned from the cache.
        cap->recalculate();
        EXPECT_EQ(cap->npv(), c.npv) << c.todays_flows.value_or(false) << c.reference_date_events;
    }

    // A market without an evaluation date. Expiry cannot be judged then, so valuation has to fail
    // instead of treating the strip as alive or expired.
    const YoYMarket undated(false);
    const auto orphan =
        YoYInflationCapFloor::cap(leg_builder(undated, Date(15, Month::March, 2022), 2).coupons(), {0.03},
                                  undated.settings);
    orphan->set_pricing_engine(engine);
    EXPECT_CORE_ERROR((void)orphan->npv(), "no evaluation date set: an event needs a reference date");
}

TEST(YoYInflationCapFloor, DatesAndAtTheMoneyRate) {
    const YoYMarket m;
    // Five yearly coupons from March 2024 run to March 2029. Their forecasts are all equal, so the
    // at-the-money rate must be the same 2.5% however the discount curve weights them.
    const auto cap = YoYInflationCapFloor::cap(coupons(m, 5), {0.03}, m.settings);
    EXPECT_EQ(cap->start_date(), Date(15, Month::March, 2024));
    EXPECT_EQ(cap->maturity_date(), Date(15, Month::March, 2029));
    // every coupon forecasts the flat 2.5% year-on-year curve
    EXPECT_NEAR(cap->atm_rate(*m.nominal.current_link()), 0.025, 1e-14);
}

}  // namespace yoy_inflation_cap_floor_test
}  // namespace orvane
