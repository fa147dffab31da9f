/*
 * Checks the prices and per-optionlet results of the year-on-year inflation cap/floor engine under
 * three distributions. Helpers build a strip on the shared test market, attach an engine and work
 * out the discounted coupon amounts separately, so prices can be held against parity, intrinsic
 * value or a closed formula. Results are vectors with one slot per coupon, read from the
 * instrument by string key. The last tests feed the engine raw arguments and relink its volatility
 * surface.
 */
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_leg.hpp"
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_volatility_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_inflation_cap_floor_engine_test {

using namespace yoy_volatility_test;
using Optionlets = std::vector<Real>;

struct Flavour {
    YoYOptionletDistribution distribution;
    Real vol;
    const char* name;
};
// Volatilities of the size each distribution quotes.
const Flavour FLAVOURS[] = {{YoYOptionletDistribution::Black, 0.20, "black"},
                            {YoYOptionletDistribution::UnitDisplaced, 0.01, "unit displaced"},
                            {YoYOptionletDistribution::Bachelier, 0.01, "bachelier"}};

// An empty nominal handle, the default, selects the market's own nominal curve; passing another
// one moves the reference date that decides which payments are skipped.
std::shared_ptr<YoYInflationCapFloorEngine> engine(const YoYMarket& m, const Flavour& f,
                                                   Handle<YieldTermStructure> nominal = {}) {
    return YoYInflationCapFloorEngine::make(
        f.distribution, m.index, Handle<YoYOptionletVolatilitySurface>(constant(m, f.vol, false)),
        nominal.is_empty() ? m.nominal : nominal);
}

// The default of five years gives five optionlets. A null engine is accepted and serves where just
// the coupon dates are wanted.
std::shared_ptr<YoYInflationCapFloor> strip(const YoYMarket& m, CapFloorType type, Real strike,
                                            std::shared_ptr<PricingEngine> e, std::int32_t years = 5) {
    return MakeYoYInflationCapFloor(type, m.index, years, Target::make(), THREE_MONTHS, CpiInterpolationType::Flat,
                                    m.settings)
        .with_strike(strike)
        .with_nominal(10000.0)
        .with_pricing_engine(std::move(e))
        .build();
}

// nominal × gearing × discount × accrual of each coupon, off the market's nominal curve.
Optionlets discounts(const YoYMarket& m, const YoYInflationCapFloor& instrument) {
    // Multiplying an entry by a rate difference gives that coupon's present value, so expected
    // amounts do not depend on the engine under test.
    Optionlets d;
    for (const auto& c : instrument.coupons())
        d.push_back(c->nominal() * c->gearing() * m.nominal.current_link()->discount_date(c->date()) * c->accrual_period());
    return d;
}

TEST(YoYInflationCapFloorEngine, CapMinusFloorIsTheSwap) {
    const YoYMarket m;
    for (const auto& f : FLAVOURS) {
        SCOPED_TRACE(f.name);
        const auto e = engine(m, f);
        const Real strike = 0.02;
        const auto cap = strip(m, CapFloorType::Cap, strike, e);
        const auto floor = strip(m, CapFloorType::Floor, strike, e);
        const Optionlets d = discounts(m, *cap);
        Real swap = 0.0;
        // Parity: max(F - K, 0) - max(K - F, 0) = F - K whatever the volatility, so each coupon
        // adds d * (0.025 - 0.02) = 0.005 d under the three distributions alike.
        for (std::size_t i = 0; i < d.size(); ++i) swap += d[i] * (0.025 - strike);
        EXPECT_NEAR(cap->npv() - floor->npv(), swap, 1e-10);
        EXPECT_EQ(cap->result<Optionlets>("optionletsAtmForward"), Optionlets(5, 0.025));
        // every fixing is after the base date, so every optionlet carries variance
        const Optionlets std_devs = cap->result<Optionlets>("optionletsStdDev");
        ASSERT_EQ(std_devs.size(), 5u);
        const Date base(1, Month::December, 2023);
        for (std::size_t i = 0; i < 5; ++i) {
            // Variance time runs from the base date to the first day of the month being observed,
            // not to the fixing date itself.
            const Date observed = inflation_period(cap->coupons()[i]->fixing_date(), Frequency::Monthly).first;
            EXPECT_NEAR(std_devs[i], f.vol * std::sqrt(Actual365Fixed::make().year_fraction(base, observed)), 1e-15);
        }
        // The engine supplies neither of these, and asking for one fails instead of returning a
        // default.
        EXPECT_CORE_ERROR((void)cap->valuation_date(), "valuation date not provided");
        EXPECT_CORE_ERROR((void)cap->error_estimate(), "error estimate not provided");
    }
}

TEST(YoYInflationCapFloorEngine, CollarIsCapletMinusFloorlet) {
    const YoYMarket m;
    for (const auto& f : FLAVOURS) {
        SCOPED_TRACE(f.name);
        const auto e = engine(m, f);
        const auto cap = strip(m, CapFloorType::Cap, 0.03, e);
        const auto floor = strip(m, CapFloorType::Floor, 0.01, e);
        // The collar reuses the cap's coupons, so discounts and forwards coincide and prices can
        // be subtracted slot by slot. The 0.025 forward lies between the two strikes.
        const auto collar = YoYInflationCapFloor::collar(cap->coupons(), {0.03}, {0.01}, m.settings);
        collar->set_pricing_engine(e);
        const Optionlets caplets = cap->result<Optionlets>("optionletsPrice");
        const Optionlets floorlets = floor->result<Optionlets>("optionletsPrice");
        const Optionlets collarlets = collar->result<Optionlets>("optionletsPrice");
        ASSERT_EQ(collarlets.size(), caplets.size());
        for (std::size_t i = 0; i < caplets.size(); ++i) EXPECT_NEAR(collarlets[i], caplets[i] - floorlets[i], 1e-12);
        EXPECT_NEAR(collar->npv(), cap->npv() - floor->npv(), 1e-10);
        EXPECT_EQ(collar->result<Optionlets>("optionletsAtmForward"), Optionlets(5, 0.025));
        // Deviations are not reported for a collar, and the missing key is an error rather than an
        // empty vector.
        EXPECT_CORE_ERROR((void)collar->result<Optionlets>("optionletsStdDev"), "optionletsStdDev not provided");
    }
}

TEST(YoYInflationCapFloorEngine, OptionletPaidOnTheReferenceDateIsSkipped) {
    const YoYMarket m;
    // This strip is never priced; it supplies the first payment date, on which the nominal curve
    // is then made to start.
    const auto probe = strip(m, CapFloorType::Cap, 0.02, nullptr);
    const Date first_payment = probe->coupons()[0]->date();
    const Handle<YieldTermStructure> nominal(
        FlatForward::with_rate(first_payment, 0.05, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    for (const auto& f : FLAVOURS) {
        SCOPED_TRACE(f.name);
        const auto cap = strip(m, CapFloorType::Cap, 0.02, engine(m, f, nominal));
        for (const char* key : {"optionletsPrice", "optionletsAtmForward", "optionletsStdDev"}) {
            SCOPED_TRACE(key);
            const Optionlets values = cap->result<Optionlets>(key);
            // A skipped optionlet keeps its slot as zero, so indexes still line up with the
            // coupons. Slot 1 is positive for each of the three keys, which shows that only the
            // first payment was dropped.
            ASSERT_EQ(values.size(), 5u);
            EXPECT_EQ(values[0], 0.0);
            EXPECT_GT(values[1], 0.0);
        }
    }
}

TEST(YoYInflationCapFloorEngine, FixingOnTheBaseDateIsWorthItsIntrinsicValue) {
    const YoYMarket m;
    const auto probe = strip(m, CapFloorType::Cap, 0.02, nullptr);
    const Date first_fixing = probe->coupons()[0]->fixing_date();
    for (const auto& f : FLAVOURS) {
        SCOPED_TRACE(f.name);
        // the surface's base date falls on the first fixing
        const auto e = YoYInflationCapFloorEngine::make(
            f.distribution, m.index, yoy_test::constant_surface(first_fixing, f.vol), m.nominal);
        const auto cap = strip(m, CapFloorType::Cap, 0.02, e);
        const auto floor = strip(m, CapFloorType::Floor, 0.02, e);
        const Optionlets d = discounts(m, *cap);
        // No time passes between base date and fixing, so the deviation is 0 and the cap is worth
        // d * (0.025 - 0.02) = 0.005 d. The floor at the same strike is out of the money and worth
        // nothing.
        EXPECT_NEAR(cap->result<Optionlets>("optionletsPrice")[0], d[0] * 0.005, 1e-12);
        EXPECT_EQ(cap->result<Optionlets>("optionletsStdDev")[0], 0.0);
        EXPECT_EQ(floor->result<Optionlets>("optionletsPrice")[0], 0.0);
        EXPECT_GT(cap->result<Optionlets>("optionletsStdDev")[1], 0.0);
    }
}

// The first coupon of a leg from April 2023 reads the published January 2024
// rate (3.3%): its optionlet pays the known payoff on it whatever the
// distribution, reports the fixing as its forward and no deviation, and the
// cap less the floor is the swap leg less the strike's annuity. The later
// optionlets are read off the curve.
TEST(YoYInflationCapFloorEngine, AnOptionletWhoseRateIsPublishedPaysItsKnownPayoff) {
    const YoYMarket m;
    // Four yearly periods. The first coupon ends on 15 April 2024, and the three-month lag takes
    // its observation back to January 2024.
    const Schedule schedule(Date(15, Month::April, 2023), Date(15, Month::April, 2027), Period(1, TimeUnit::Years),
                            Target::make(), BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                            DateGeneration::Forward, false);
    const auto coupons = YoYInflationLeg(schedule, Target::make(), m.index, THREE_MONTHS, CpiInterpolationType::Flat)
                             .with_notional(10000.0)
                             .with_payment_day_counter(Actual365Fixed::make())
                             .coupons();
    ASSERT_EQ(coupons.size(), 4u);
    // The expectations below rest on this rate, so the test stops here if the market's published
    // fixings change.
    ASSERT_EQ(coupons[0]->rate(), 0.033);
    for (const auto& f : FLAVOURS) {
        SCOPED_TRACE(f.name);
        const auto e = engine(m, f);
        const auto cap = YoYInflationCapFloor::cap(coupons, {0.02}, m.settings);
        const auto floor = YoYInflationCapFloor::floor(coupons, {0.02}, m.settings);
        cap->set_pricing_engine(e);
        floor->set_pricing_engine(e);
        const Optionlets d = discounts(m, *cap);
        // Compared exactly, so the difference is written as the subtraction 0.033 - 0.02; a
        // literal 0.013 could differ in the last bit.
        EXPECT_EQ(cap->result<Optionlets>("optionletsPrice")[0], d[0] * std::max(0.033 - 0.02, 0.0));
        EXPECT_EQ(floor->result<Optionlets>("optionletsPrice")[0], 0.0);
        EXPECT_EQ(cap->result<Optionlets>("optionletsAtmForward"), (Optionlets{0.033, 0.025, 0.025, 0.025}));
        const Optionlets std_devs = cap->result<Optionlets>("optionletsStdDev");
        EXPECT_EQ(std_devs[0], 0.0);
        EXPECT_GT(std_devs[1], 0.0);
        Real swap = 0.0;
        // The coupons' own rates are needed because the first is 3.3% and the others 2.5%; a
        // single forward would break parity.
        for (std::size_t i = 0; i < d.size(); ++i) swap += d[i] * (coupons[i]->rate() - 0.02);
        EXPECT_NEAR(cap->npv() - floor->npv(), swap, 1e-10);
    }
}

// A linearly interpolated coupon paying 15 April 2024 reads the published
// January rate (3.3%) for 16/30 and the forecast February one (2.5%) for
// 14/30: its optionlet is priced on that blend, and only the forecast share
// is uncertain, so it is an optionlet on 14/30 of the February rate struck
// net of the published part.
TEST(YoYInflationCapFloorEngine, AHalfPublishedOptionletIsPricedOnItsCouponsForward) {
    const YoYMarket m;
    const Schedule schedule(Date(15, Month::April, 2023), Date(15, Month::April, 2026), Period(1, TimeUnit::Years),
                            Target::make(), BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                            DateGeneration::Forward, false);
    const auto coupons = YoYInflationLeg(schedule, Target::make(), m.index, THREE_MONTHS, CpiInterpolationType::Linear)
                             .with_notional(10000.0)
                             .with_payment_day_counter(Actual365Fixed::make())
                             .coupons();
    const Real w = 14.0 / 30.0;
    // The known part is 0.033 * 16/30 = 0.0176; adding 14/30 * 0.025 = 0.011667 gives a blended
    // rate of 0.029267.
    const Real fixed = 0.033 - 0.033 * w;
    ASSERT_NEAR(coupons[0]->rate(), fixed + w * 0.025, 1e-16);
    // One strike lies below the blended 0.029267 and one above, so the cap is priced both in and
    // out of the money.
    for (const Real strike : {0.02, 0.03}) {
        for (const auto& f : FLAVOURS) {
            SCOPED_TRACE(f.name);
            const auto e = engine(m, f);
            const YoYInflationCapFloor::Coupons first{coupons[0]};
            const auto cap = YoYInflationCapFloor::cap(first, {strike}, m.settings);
            const auto floor = YoYInflationCapFloor::floor(first, {strike}, m.settings);
            cap->set_pricing_engine(e);
            floor->set_pricing_engine(e);
            const Real d = discounts(m, *cap)[0];
            const Real rate = coupons[0]->rate();
            EXPECT_EQ(cap->result<Optionlets>("optionletsAtmForward")[0], rate);
            // The engine's own deviation feeds the formula below, so the test fixes how it is
            // applied and requires of its size only that it is positive.
            const Real s = cap->result<Optionlets>("optionletsStdDev")[0];
            EXPECT_GT(s, 0.0);
            EXPECT_NEAR(cap->npv() - floor->npv(), d * (rate - strike), 1e-12);
            // the same optionlet written on the February rate alone
            const Real k = (strike - fixed) / w;
            // max(fixed + w * R - strike, 0) = w * max(R - k, 0), so w moves into the discount
            // factor. Strike 0.02 becomes k = 0.0024 / 0.4667 = 0.00514 and strike 0.03 becomes
            // 0.0124 / 0.4667 = 0.02657, both set against the 0.025 forecast. The last argument of
            // black_formula is the displacement.
            const Real expected =
                f.distribution == YoYOptionletDistribution::Bachelier
                    ? bachelier_black_formula(OptionType::Call, k, 0.025, s, d * w)
                    : black_formula(OptionType::Call, k, 0.025, s, d * w,
                                    f.distribution == YoYOptionletDistribution::Black ? 0.0 : 1.0);
            EXPECT_NEAR(cap->npv(), expected, 1e-12);
        }
    }
}

TEST(YoYInflationCapFloorEngine, UnitDisplacedPricesNegativeRates) {
    const YoYMarket m;
    const auto negative = InterpolatedYoYInflationCurve<Linear>::make(
        m.today, {Date(1, Month::January, 2024), Date(1, Month::January, 2040)}, {-0.002, -0.002},
        Frequency::Monthly, Actual365Fixed::make());
    // The market's index forecasts 2.5%, so a second one is linked to the negative curve. Coupons
    // and engine must both use it to agree on the forward.
    const auto index = YoYInflationIndex::with_term_structure(
        YoYInflationIndex::make("CPI", Region("Generic", "GENERIC"), false, Frequency::Monthly,
                                Period(1, TimeUnit::Months), Currency::eur(), m.settings),
        Handle<YoYInflationTermStructure>(negative));
    const Handle<YoYOptionletVolatilitySurface> vol(constant(m, 0.01, false));
    // A one-year term gives a single optionlet, so the instrument's value can be held directly
    // against one formula.
    auto build = [&](std::shared_ptr<PricingEngine> e) {
        return MakeYoYInflationCapFloor(CapFloorType::Cap, index, 1, Target::make(), THREE_MONTHS,
                                        CpiInterpolationType::Flat, m.settings)
            .with_strike(-0.005)
            .with_nominal(10000.0)
            .with_pricing_engine(std::move(e))
            .build();
    };
    const auto caplet = build(YoYInflationCapFloorEngine::unit_displaced(index, vol, m.nominal));
    const Real std_dev = caplet->result<Optionlets>("optionletsStdDev")[0];
    const Real d = discounts(m, *caplet)[0];
    // Displaced by 1, the strike becomes 0.995 and the forward 0.998, both positive, so their
    // logarithm exists.
    EXPECT_NEAR(caplet->npv(), black_formula(OptionType::Call, -0.005, -0.002, std_dev, d, 1.0), 1e-12);
    // Intrinsic value is d * (-0.002 + 0.005) = 0.003 d; the excess is time value.
    EXPECT_GT(caplet->npv(), d * 0.003);
    EXPECT_CORE_ERROR((void)build(YoYInflationCapFloorEngine::black(index, vol, m.nominal))->npv(),
                      "strike + displacement (-0.005 + 0) must be non-negative");
}

TEST(YoYInflationCapFloorEngine, RefusesIncompleteRecords) {
    const YoYMarket m;
    const auto e = engine(m, FLAVOURS[0]);
    // Arguments are written straight into the engine, bypassing the instrument that otherwise
    // fills them. The reference cast throws if the engine's argument type differs. The vectors
    // describe the same single optionlet, so they are kept at equal length.
    auto& args = dynamic_cast<YoYInflationCapFloorArguments&>(e->arguments_mut());
    const Date d(15, Month::March, 2026);
    args.start_dates = {m.today};
    args.fixing_dates = {Date(15, Month::December, 2025)};
    args.payment_dates = {d};
    args.accrual_times = {1.0};
    args.cap_rates = {std::nullopt};
    args.floor_rates = {std::nullopt};
    args.gearings = {1.0};
    args.spreads = {0.0};
    args.nominals = {1.0};
    // Both rates are missing as well, yet the type is reported, so it is checked before them.
    EXPECT_CORE_ERROR(e->calculate(), "cap/floor type not set");
    args.cap_floor_type = CapFloorType::Cap;
    EXPECT_CORE_ERROR(e->calculate(), "cap rate missing for optionlet 0");
    args.cap_floor_type = CapFloorType::Floor;
    EXPECT_CORE_ERROR(e->calculate(), "floor rate missing for optionlet 0");
    // Just the side in use needs a rate: the cap rate is still empty when the floor prices. The
    // same engine succeeds after three refusals, so a failed calculation does not block the next
    // one.
    args.floor_rates = {0.01};
    e->calculate();
    EXPECT_TRUE(e->results().as_instrument_results()->npv.has_value());
}

TEST(YoYInflationCapFloorEngine, RelinkingTheSurfaceRepricesTheCap) {
    const YoYMarket m;
    const RelinkableHandle<YoYOptionletVolatilitySurface> vol(constant(m, 0.01, false));
    // The strike of 0.03 is above the 0.025 forward, so the cap is pure time value and must gain
    // when volatility doubles.
    const auto cap = strip(m, CapFloorType::Cap, 0.03,
                           YoYInflationCapFloorEngine::bachelier(m.index, vol, m.nominal));
    const Real low = cap->npv();
    // The cap itself is not touched; relinking alone has to make it drop its stored price, and
    // with an empty link it must fail rather than repeat the last one.
    vol.link_to(constant(m, 0.02, false));
    EXPECT_GT(cap->npv(), low);
    vol.link_to(nullptr);
    EXPECT_CORE_ERROR((void)cap->npv(), "empty Handle cannot be dereferenced");
}

}  // namespace yoy_inflation_cap_floor_engine_test
}  // namespace orvane
