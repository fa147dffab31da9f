// A small market for the cap/floor engine tests: a flat 3% curve, a
// three-month Euribor leg of 100 nominal from 12 January 2024, flat Black
// (20%) or Bachelier (80bp) engines over one quote, and the figures the
// engines publish.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/indexes/ibor/euribor.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::cap_floor_engine_test {

enum class Model { Black, Bachelier };

inline const char* name(Model model) { return model == Model::Black ? "Black" : "Bachelier"; }

struct Market {
    std::shared_ptr<Settings> settings = Settings::make();
    Date today{10, Month::January, 2024};
    // The index forecasts on `forecast`, the engines discount on `curve`.
    RelinkableHandle<YieldTermStructure> forecast;
    RelinkableHandle<YieldTermStructure> curve;
    std::shared_ptr<const IborIndex> index;
    std::shared_ptr<SimpleQuote> quote = SimpleQuote::make(0.2);

    Market() {
        settings->set_evaluation_date(today);
        forecast.link_to(coupon_test::flat_curve(today, 0.03).current_link());
        curve.link_to(coupon_test::flat_curve(today, 0.03).current_link());
        index = Euribor::three_months(forecast, settings);
    }

    // `periods` quarterly coupons from 12 January 2024.
    [[nodiscard]] IborLeg leg_builder(int periods) const {
        const Date start(12, Month::January, 2024);
        const Schedule schedule = MakeSchedule()
                                      .with_effective_date(start)
                                      .with_termination_date(start + Period(3 * periods, TimeUnit::Months))
                                      .with_tenor(Period(3, TimeUnit::Months))
                                      .with_calendar(Target::make())
                                      .with_convention(BusinessDayConvention::ModifiedFollowing)
                                      .build();
        return IborLeg(schedule, index).with_notional(100.0);
    }
    [[nodiscard]] CapFloor::IborLeg leg(int periods) const { return leg_builder(periods).coupons(); }

    // A flat engine over `quote`, set to the model's usual volatility.
    [[nodiscard]] std::shared_ptr<PricingEngine> engine(Model model) const {
        if (model == Model::Black) {
            quote->set_value(0.2);
            return BlackCapFloorEngine::with_flat_vol(curve, Handle<Quote>(quote), Actual365Fixed::make(), settings,
                                                      0.0);
        }
        quote->set_value(0.008);
        return BachelierCapFloorEngine::with_flat_vol(curve, Handle<Quote>(quote), Actual365Fixed::make(), settings);
    }

    // D(payment) * accrual * nominal on the discount curve: the discounted accrual of a unit-gearing
    // coupon.
    [[nodiscard]] Real annuity(const IborCoupon& c) const {
        return curve.current_link()->discount_date(c.date()) * (c.accrual_period() * c.nominal());
    }
};

[[nodiscard]] inline std::vector<Real> optionlet_prices(const Instrument& instrument) {
    return instrument.result<std::vector<Real>>("optionletsPrice");
}

// The record an instrument would fill for `leg` (unit gearing, no spread),
// with both rates set.
[[nodiscard]] inline CapFloorArguments record(const CapFloor::IborLeg& leg, CapFloorType type, Real cap_rate,
                                              Real floor_rate) {
    CapFloorArguments args;
    args.cap_floor_type = type;
    for (const auto& c : leg) {
        args.start_dates.push_back(c->accrual_start_date());
        args.fixing_dates.push_back(c->fixing_date());
        args.end_dates.push_back(c->date());
        args.accrual_times.push_back(c->accrual_period());
        args.cap_rates.emplace_back(cap_rate);
        args.floor_rates.emplace_back(floor_rate);
        args.forwards.emplace_back(c->index_fixing());
        args.gearings.push_back(1.0);
        args.nominals.push_back(c->nominal());
    }
    return args;
}

// Runs `engine` on `args` as an instrument would (reset, then calculate).
inline void run(PricingEngine& engine, const CapFloorArguments& args) {
    dynamic_cast<CapFloorArguments&>(engine.arguments_mut()) = args;
    engine.reset();
    engine.calculate();
}

[[nodiscard]] inline const InstrumentResults& results_of(const PricingEngine& engine) {
    return *engine.results().as_instrument_results();
}

[[nodiscard]] inline Real sum(const std::vector<Real>& values) {
    Real total = 0.0;
    for (const Real v : values) total += v;
    return total;
}

// ---- behaviour both engines share ----

// Value = the sum of "optionletsPrice"; cap minus floor at one strike =
// sum of A_i (F_i - K) over the live optionlets, gearing and spread included;
// a collar = its cap part minus its floor part, optionlet by optionlet and in
// vega.
inline void check_parity_and_collar(Model model) {
    SCOPED_TRACE(name(model));
    const Market m;
    const auto engine = m.engine(model);
    const auto leg = m.leg_builder(12).with_gearing(2.0).with_spread(0.001).coupons();
    const Real strike = 0.035;
    const auto cap = CapFloor::cap(leg, {strike}, m.settings);
    const auto floor = CapFloor::floor(leg, {strike}, m.settings);
    const auto collar = CapFloor::collar(leg, {strike}, {strike - 0.01}, m.settings);
    const auto collar_floor = CapFloor::floor(leg, {strike - 0.01}, m.settings);
    for (const auto& instrument : {cap, floor, collar, collar_floor}) instrument->set_pricing_engine(engine);

    Real parity = 0.0;
    // A_i (F_i - K_i) with F_i, K_i net of spread over gearing is
    // D tau N (gearing * fixing + spread - K).
    for (const auto& c : leg) parity += m.annuity(*c) * (2.0 * c->index_fixing() + 0.001 - strike);
    EXPECT_NEAR(cap->npv() - floor->npv(), parity, 1e-12);
    EXPECT_GT(cap->npv(), 0.0);
    EXPECT_GT(floor->npv(), 0.0);

    for (const auto& instrument : {cap, floor, collar}) {
        const std::vector<Real> prices = optionlet_prices(*instrument);
        ASSERT_EQ(prices.size(), leg.size());
        EXPECT_NEAR(instrument->npv(), sum(prices), 1e-13);
    }
    const std::vector<Real> cap_prices = optionlet_prices(*cap);
    const std::vector<Real> floor_prices = optionlet_prices(*collar_floor);
    const std::vector<Real> collar_prices = optionlet_prices(*collar);
    for (std::size_t i = 0; i < leg.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(collar_prices[i], cap_prices[i] - floor_prices[i]);
    }
    EXPECT_NEAR(collar->npv(), cap->npv() - collar_floor->npv(), 1e-13);
    EXPECT_NEAR(collar->result<Real>("vega"), cap->result<Real>("vega") - collar_floor->result<Real>("vega"), 1e-12);
    EXPECT_GT(cap->result<Real>("vega"), 0.0);
    // Caps and floors struck alike have the same vega.
    EXPECT_NEAR(cap->result<Real>("vega"), floor->result<Real>("vega"), 1e-12);
}

// An optionlet fixed on or before the surface's reference date but paid
// later is worth its discounted intrinsic value, with no vega.
inline void check_fixed_optionlet_is_intrinsic(Model model) {
    SCOPED_TRACE(name(model));
    Market m;
    const auto engine = m.engine(model);
    const auto leg = m.leg(2);
    const Date fixing = leg[1]->fixing_date();
    m.index->add_fixing(leg[0]->fixing_date(), 0.031);
    m.index->add_fixing(fixing, 0.05);
    struct Case {
        Date today;
        bool first_paid;
    };
    // On the second fixing date (the surface's reference date: no time left),
    // and after the first payment.
    for (const Case c : {Case{fixing, false}, Case{leg[0]->date() + 3, true}}) {
        SCOPED_TRACE(fmt("{}", c.today));
        m.settings->set_evaluation_date(c.today);
        const auto cap = CapFloor::cap(leg, {0.04}, m.settings);
        const auto floor = CapFloor::floor(leg, {0.04}, m.settings);
        cap->set_pricing_engine(engine);
        floor->set_pricing_engine(engine);
        if (c.first_paid && model == Model::Bachelier) {
            // The curve still starts on 10 January, so the paid coupon, which
            // has no forward, counts as live.
            EXPECT_CORE_ERROR((void)cap->npv(), "missing forward for live cap/floor coupon");
            m.curve.link_to(coupon_test::flat_curve(c.today, 0.03).current_link());
        }
        EXPECT_NEAR(cap->npv(), m.annuity(*leg[1]) * (0.05 - 0.04), 1e-15);
        EXPECT_EQ(optionlet_prices(*cap)[0], 0.0);
        EXPECT_EQ(cap->result<Real>("vega"), 0.0);
        const Real first_floorlet = c.first_paid ? 0.0 : m.annuity(*leg[0]) * (0.04 - 0.031);
        EXPECT_NEAR(floor->npv(), first_floorlet, 1e-15);
        EXPECT_EQ(optionlet_prices(*floor)[1], 0.0);
        EXPECT_EQ(floor->result<Real>("vega"), 0.0);
        m.curve.link_to(coupon_test::flat_curve(m.today, 0.03).current_link());
    }
}

// Optionlets paid by the discount curve's reference date are worth 0 and keep
// their places in "optionletsPrice".
inline void check_paid_optionlets_are_zero(Model model) {
    SCOPED_TRACE(name(model));
    const Market m;
    const auto engine = m.engine(model);
    const auto leg = m.leg(4);
    const auto cap = CapFloor::cap(leg, {0.02}, m.settings);
    cap->set_pricing_engine(engine);
    const std::vector<Real> before = optionlet_prices(*cap);
    // A curve starting on the second payment date: the first two are paid.
    m.curve.link_to(coupon_test::flat_curve(leg[1]->date(), 0.03).current_link());
    const std::vector<Real> after = optionlet_prices(*cap);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], 0.0);
    EXPECT_EQ(after[1], 0.0);
    EXPECT_GT(after[2], 0.0);
    EXPECT_GT(after[3], 0.0);
    EXPECT_GT(before[0], 0.0);
    EXPECT_NEAR(cap->npv(), after[2] + after[3], 1e-15);
}

// A record without optionlets is worth 0 with vega 0.
inline void check_empty_record(Model model, PricingEngine& engine) {
    SCOPED_TRACE(name(model));
    auto& args = dynamic_cast<CapFloorArguments&>(engine.arguments_mut());
    args = CapFloorArguments{};
    args.cap_floor_type = CapFloorType::Collar;
    engine.reset();
    engine.calculate();
    const auto& results = *engine.results().as_instrument_results();
    EXPECT_EQ(results.npv, 0.0);
    EXPECT_FALSE(results.error_estimate.has_value());
    EXPECT_FALSE(results.valuation_date.has_value());
    ASSERT_EQ(results.additional_results.size(), 2u);
    EXPECT_TRUE(std::get<std::vector<Real>>(*results.additional_results.at("optionletsPrice")).empty());
    EXPECT_EQ(std::get<Real>(*results.additional_results.at("vega")), 0.0);
}

}  // namespace orvane::cap_floor_engine_test
