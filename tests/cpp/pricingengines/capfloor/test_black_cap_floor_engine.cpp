/*
 * Tests the engine that prices caps, floors and collars with the Black formula on a
 * shifted-lognormal surface. Besides agreement with the formula, it covers how the displacement is
 * settled between engine and surface, which incomplete records are priced and which are refused,
 * and how changes of quote, curve or surface reach a cap that was already priced. Tests work
 * through a CapFloor with the engine attached, or through run and results_of on a bare
 * CapFloorArguments record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "tests/cpp/pricingengines/capfloor/cap_floor_engine_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace black_cap_floor_engine_test {

using namespace cap_floor_engine_test;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The default volatility of 0.2 equals the quote of a fresh Market. OneCapletIsTheBlackFormula
// counts on this, as it uses one std_dev for engines built either way.
Handle<OptionletVolatilityStructure> surface(const Market& m, VolatilityType type, Real displacement,
                                             Real vol = 0.2) {
    return Handle<OptionletVolatilityStructure>(ConstantOptionletVolatility::make(
        m.today, std::nullopt, BusinessDayConvention::Following, vol, Actual365Fixed::make(), type, displacement));
}

TEST(BlackCapFloorEngine, ConstructionChecksTheSurface) {
    const Market m;
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::make(m.curve, surface(m, VolatilityType::Normal, 0.0)),
                      "BlackCapFloorEngine needs a shifted-lognormal optionlet surface");
    const auto displaced = surface(m, VolatilityType::ShiftedLognormal, 0.02);
    // A displacement passed by the caller is only a cross-check and has to equal the surface's.
    // NaN equals nothing, so it is refused too and does not pass for an argument left out.
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::make(m.curve, displaced, 0.01),
                      "displacement (0.01) differs from the surface's (0.02)");
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::make(m.curve, displaced, NaN),
                      "displacement (NaN) differs from the surface's (0.02)");
    EXPECT_EQ(BlackCapFloorEngine::make(m.curve, displaced)->displacement(), 0.02);
    EXPECT_EQ(BlackCapFloorEngine::make(m.curve, displaced, 0.02)->displacement(), 0.02);
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::make(m.curve, Handle<OptionletVolatilityStructure>()),
                      "empty Handle cannot be dereferenced");
    // The discount handle is read only when pricing.
    const auto engine = BlackCapFloorEngine::make(Handle<YieldTermStructure>(), displaced);
    EXPECT_CORE_ERROR(run(*engine, record(m.leg(2), CapFloorType::Cap, 0.03, 0.03)),
                      "empty Handle cannot be dereferenced");
    // The flat builder takes its surface's displacement.
    const auto flat = BlackCapFloorEngine::with_flat_vol(m.curve, Handle<Quote>(m.quote), Actual365Fixed::make(),
                                                         m.settings, 0.015);
    EXPECT_EQ(flat->displacement(), 0.015);
    EXPECT_EQ(flat->volatility().current_link()->displacement(), 0.015);
    // No date is passed to the flat builder; the surface gets its reference date through the
    // settings.
    EXPECT_EQ(flat->volatility().current_link()->reference_date(), m.today);
}

TEST(BlackCapFloorEngine, OneCapletIsTheBlackFormula) {
    const Market m;
    const auto leg = m.leg(3);
    const auto& c = *leg[2];
    const Real t = Actual365Fixed::make().year_fraction(m.today, c.fixing_date());
    const Real a = m.annuity(c);
    const Real forward = c.index_fixing();
    struct Case {
        Real strike;
        Real displacement;
    };
    // The last strike is negative and works only with its displacement: -0.005 + 0.01 = 0.005, and
    // the lognormal formula needs a shifted strike that is not negative.
    for (const Case k : {Case{0.03, 0.0}, Case{0.045, 0.0}, Case{-0.005, 0.01}}) {
        SCOPED_TRACE(k.strike);
        // Undisplaced cases go through the flat builder and its quote, the displaced one through
        // make with a ready surface, so both ways of building are compared with the formula.
        const auto engine = k.displacement == 0.0
                                ? BlackCapFloorEngine::with_flat_vol(m.curve, Handle<Quote>(m.quote),
                                                                     Actual365Fixed::make(), m.settings, 0.0)
                                : BlackCapFloorEngine::make(
                                      m.curve, surface(m, VolatilityType::ShiftedLognormal, k.displacement));
        const auto cap = CapFloor::cap({leg[2]}, {k.strike}, m.settings);
        cap->set_pricing_engine(engine);
        const Real std_dev = 0.2 * std::sqrt(t);
        EXPECT_NEAR(cap->npv(), black_formula(OptionType::Call, k.strike, forward, std_dev, a, k.displacement),
                    1e-15);
        // The engine reports vega per unit of volatility and the formula per unit of standard
        // deviation; sqrt(t) converts one into the other.
        EXPECT_NEAR(cap->result<Real>("vega"),
                    black_formula_std_dev_derivative(k.strike, forward, std_dev, a, k.displacement) * std::sqrt(t),
                    1e-14);
    }
}

TEST(BlackCapFloorEngine, ParityAndCollar) { check_parity_and_collar(Model::Black); }
TEST(BlackCapFloorEngine, FixedOptionletIsIntrinsic) { check_fixed_optionlet_is_intrinsic(Model::Black); }
TEST(BlackCapFloorEngine, PaidOptionletsAreZeroInTheirPlaces) { check_paid_optionlets_are_zero(Model::Black); }

TEST(BlackCapFloorEngine, EmptyRecordIsWorthNothing) {
    const Market m;
    check_empty_record(Model::Black, *m.engine(Model::Black));
}

// Here the two engines differ: the Bachelier engine refuses a live optionlet without a forward,
// this one gives it the value 0 and prices the rest. Code shared between them has to keep that
// difference.
TEST(BlackCapFloorEngine, LiveOptionletWithoutForwardIsWorthNothing) {
    const Market m;
    const auto engine = m.engine(Model::Black);
    CapFloorArguments args = record(m.leg(3), CapFloorType::Collar, 0.04, 0.02);
    run(*engine, args);
    // Taken as a copy, because the next run replaces the engine's results.
    const std::vector<Real> full = std::get<std::vector<Real>>(*results_of(*engine).additional_results.at("optionletsPrice"));
    args.forwards[1].reset();
    run(*engine, args);
    const InstrumentResults& r = results_of(*engine);
    const auto& prices = std::get<std::vector<Real>>(*r.additional_results.at("optionletsPrice"));
    EXPECT_EQ(prices[1], 0.0);
    // The neighbour must match exactly: the gap may neither shift the list nor disturb the pricing
    // that follows it.
    EXPECT_EQ(prices[2], full[2]);
    EXPECT_NEAR(*r.npv, full[0] + full[2], 1e-16);
}

TEST(BlackCapFloorEngine, RefusesRecordsItCannotPrice) {
    const Market m;
    const auto engine = m.engine(Model::Black);
    const CapFloorArguments good = record(m.leg(3), CapFloorType::Collar, 0.04, 0.02);
    struct Case {
        const char* label;
        void (*spoil)(CapFloorArguments&);
        const char* message;
    };
    // The missing rates and the NaN are put in entry 2, the last, so two valid optionlets precede
    // them. Nothing computed for those may be left in the results after the failure.
    const Case cases[] = {
        {"type", [](CapFloorArguments& a) { a.cap_floor_type.reset(); }, "cap/floor type not set"},
        {"cap rate", [](CapFloorArguments& a) { a.cap_rates[2].reset(); }, "cap rate missing"},
        {"floor rate", [](CapFloorArguments& a) { a.floor_rates[2].reset(); }, "floor rate missing"},
        {"strike", [](CapFloorArguments& a) { a.cap_rates[2] = NaN; }, "strike (NaN) must be finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Filling the results first gives the checks below something that the failed run has to
        // clear.
        run(*engine, good);
        CapFloorArguments bad = good;
        c.spoil(bad);
        EXPECT_CORE_ERROR(run(*engine, bad), c.message);
        // The failure leaves the results as reset left them.
        const InstrumentResults& r = results_of(*engine);
        EXPECT_FALSE(r.npv.has_value());
        EXPECT_TRUE(r.additional_results.empty());
    }
    // A rate the type does not use may be missing.
    CapFloorArguments cap_only = good;
    // The type decides what is required: the same gap in a Collar record is refused above with
    // "floor rate missing".
    cap_only.cap_floor_type = CapFloorType::Cap;
    cap_only.floor_rates[1].reset();
    run(*engine, cap_only);
    EXPECT_GT(*results_of(*engine).npv, 0.0);
}

TEST(BlackCapFloorEngine, QuoteChangesAndRelinksMarkCapsStale) {
    const Market m;
    const auto engine = m.engine(Model::Black);
    const auto cap = CapFloor::cap(m.leg(8), {0.03}, m.settings);
    cap->set_pricing_engine(engine);
    const Real at_20 = cap->npv();
    EXPECT_TRUE(cap->is_calculated());
    m.quote->set_value(0.25);
    // Has to come before npv, which would recalculate and make the cap look up to date again.
    EXPECT_FALSE(cap->is_calculated());
    const Real at_25 = cap->npv();
    EXPECT_GT(at_25, at_20);
    // vega is a good first-order guide to the move.
    EXPECT_NEAR(at_25 - at_20, 0.05 * cap->result<Real>("vega"), 0.1 * (at_25 - at_20));
    // Heavier discounting lowers the value.
    m.curve.link_to(coupon_test::flat_curve(m.today, 0.04).current_link());
    // Only the handle was relinked; neither the cap nor its engine was touched. The engine holds
    // the same handle and passes the notification on.
    EXPECT_FALSE(cap->is_calculated());
    EXPECT_LT(cap->npv(), at_25);

    // A relinked surface reaches the cap too.
    const RelinkableHandle<OptionletVolatilityStructure> vol(
        surface(m, VolatilityType::ShiftedLognormal, 0.0, 0.2).current_link());
    // The cap needs an engine on a surface handle that the test can relink, as the first engine's
    // volatility was moved through the quote.
    cap->set_pricing_engine(BlackCapFloorEngine::make(m.curve, vol));
    // This pricing is also what makes the later check meaningful: a cap that was never calculated
    // with the new engine would be stale with or without the relink.
    const Real before = cap->npv();
    vol.link_to(surface(m, VolatilityType::ShiftedLognormal, 0.0, 0.3).current_link());
    // No quote changed this time. The notification comes from the handle pointing to another
    // surface, with 0.3 in place of 0.2.
    EXPECT_FALSE(cap->is_calculated());
    EXPECT_GT(cap->npv(), before);
}

TEST(BlackCapFloorEngine, CalculationAllocatesOnlyItsResults) {
    const Market m;
    const auto engine = m.engine(Model::Black);
    const auto count = [&](int periods) {
        const CapFloorArguments args = record(m.leg(periods), CapFloorType::Collar, 0.04, 0.02);
        // Arguments are copied in and old results reset before the first reading, so the
        // difference covers calculate alone.
        dynamic_cast<CapFloorArguments&>(engine->arguments_mut()) = args;
        engine->reset();
        const std::size_t start = opt::global_test::allocation_count();
        engine->calculate();
        return opt::global_test::allocation_count() - start;
    };
    const std::size_t one = count(1);
    // Forty collar periods may cost no more allocations than one; any temporary made per optionlet
    // would show up here.
    EXPECT_EQ(count(40), one);
    // The price list, and two shared entries of the results map.
    EXPECT_LE(one, 5u);
}

}  // namespace black_cap_floor_engine_test
}  // namespace orvane
