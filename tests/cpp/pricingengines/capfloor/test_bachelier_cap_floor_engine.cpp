/*
 * Tests the engine that prices caps, floors and collars with the normal (Bachelier) model. A
 * Market supplies coupons, curve and volatility quote; a test either attaches the engine to a
 * CapFloor or pushes a CapFloorArguments record through it with run and reads results_of. Engine
 * and test share the quote, so setting it changes the volatility of the next pricing. Single
 * optionlets are compared with the closed formula, spoiled records must be refused with empty
 * results, and the last test bounds the allocations of one calculation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "tests/cpp/pricingengines/capfloor/cap_floor_engine_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt::global_test {
// Read before and after a calculation; only the difference is used, so earlier allocations in the
// same process drop out.
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace bachelier_cap_floor_engine_test {

using namespace cap_floor_engine_test;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();

// The displacement is 0 for both types, so callers vary only the type and the volatility level.
std::shared_ptr<OptionletVolatilityStructure> surface(const Market& m, VolatilityType type, Real vol) {
    return ConstantOptionletVolatility::make(m.today, std::nullopt, BusinessDayConvention::Following, vol,
                                             Actual365Fixed::make(), type, 0.0);
}

TEST(BachelierCapFloorEngine, ConstructionNeedsANormalSurface) {
    const Market m;
    EXPECT_CORE_ERROR((void)BachelierCapFloorEngine::make(
                          m.curve, Handle<OptionletVolatilityStructure>(
                                       surface(m, VolatilityType::ShiftedLognormal, 0.2))),
                      "BachelierCapFloorEngine needs a normal optionlet surface");
    // make has to look at the surface to learn its type, so an empty handle fails here and not at
    // the first pricing.
    EXPECT_CORE_ERROR((void)BachelierCapFloorEngine::make(m.curve, Handle<OptionletVolatilityStructure>()),
                      "empty Handle cannot be dereferenced");
    const auto flat = BachelierCapFloorEngine::with_flat_vol(m.curve, Handle<Quote>(m.quote),
                                                             Actual365Fixed::make(), m.settings);
    EXPECT_EQ(flat->volatility().current_link()->volatility_type(), VolatilityType::Normal);
    EXPECT_EQ(flat->volatility().current_link()->displacement(), 0.0);

    // A surface relinked to another type after construction is refused when
    // pricing.
    const RelinkableHandle<OptionletVolatilityStructure> vol(surface(m, VolatilityType::Normal, 0.008));
    // The engine follows the relinkable handle, so the link_to below reaches it. The successful
    // run in between shows that the record itself is good and that the error comes from the new
    // surface.
    const auto engine = BachelierCapFloorEngine::make(m.curve, vol);
    const CapFloorArguments args = record(m.leg(3), CapFloorType::Cap, 0.03, 0.03);
    run(*engine, args);
    vol.link_to(surface(m, VolatilityType::ShiftedLognormal, 0.2));
    EXPECT_CORE_ERROR(run(*engine, args), "normal surface required");
}

TEST(BachelierCapFloorEngine, OneCapletIsTheBachelierFormula) {
    const Market m;
    const auto engine = m.engine(Model::Bachelier);
    const auto leg = m.leg(3);
    const auto& c = *leg[2];
    // The variance runs to the fixing date, not to payment. The 0.008 in std_dev has to equal the
    // volatility that m.engine(Model::Bachelier) prices with.
    const Real t = Actual365Fixed::make().year_fraction(m.today, c.fixing_date());
    const Real a = m.annuity(c);
    const Real forward = c.index_fixing();
    // The normal model takes a negative strike such as -0.01 without any displacement.
    for (const Real strike : {-0.01, 0.03, 0.045}) {
        SCOPED_TRACE(strike);
        const auto floor = CapFloor::floor({leg[2]}, {strike}, m.settings);
        floor->set_pricing_engine(engine);
        const Real std_dev = std::sqrt(t) * 0.008;
        EXPECT_NEAR(floor->npv(), bachelier_black_formula(OptionType::Put, strike, forward, std_dev, a), 1e-15);
        // The formula differentiates by standard deviation, the engine's vega by volatility. As
        // std_dev = vol * sqrt(t), the chain rule gives the factor sqrt(t).
        EXPECT_NEAR(floor->result<Real>("vega"),
                    bachelier_black_formula_std_dev_derivative(strike, forward, std_dev, a) * std::sqrt(t), 1e-14);
    }
}

TEST(BachelierCapFloorEngine, ParityAndCollar) { check_parity_and_collar(Model::Bachelier); }
TEST(BachelierCapFloorEngine, FixedOptionletIsIntrinsic) { check_fixed_optionlet_is_intrinsic(Model::Bachelier); }
TEST(BachelierCapFloorEngine, PaidOptionletsAreZeroInTheirPlaces) {
    check_paid_optionlets_are_zero(Model::Bachelier);
}

TEST(BachelierCapFloorEngine, EmptyRecordIsWorthNothing) {
    const Market m;
    check_empty_record(Model::Bachelier, *m.engine(Model::Bachelier));
}

TEST(BachelierCapFloorEngine, RefusesInputsItCannotPrice) {
    const Market m;
    const auto engine = m.engine(Model::Bachelier);
    // Three quarterly optionlets and one fixing in about 4 years.
    CapFloorArguments good = record(m.leg(3), CapFloorType::Collar, 0.04, 0.02);
    // Day 1500 is about 4.1 years away, and the end 90 days later keeps the dates in order. The
    // last case copies this fixing into entry 1: sqrt(4.1) * 1e308 is about 2.03e308, above the
    // largest double of about 1.8e308.
    good.fixing_dates[2] = m.today + 1500;
    good.end_dates[2] = m.today + 1590;
    // vol goes to the shared quote and spoil changes a copy of the good record. The last case
    // needs both, the others differ from the good run in one of them.
    struct Case {
        const char* label;
        Real vol;
        void (*spoil)(CapFloorArguments&);
        const char* message;
    };
    // Cases that change a single coupon's value do so in entry 1, so a check that looked at the
    // first coupon alone would let them through.
    const Case cases[] = {
        {"validation", 0.008, [](CapFloorArguments& a) { a.start_dates.pop_back(); }, "start-date count mismatch"},
        {"type", 0.008, [](CapFloorArguments& a) { a.cap_floor_type.reset(); }, "cap/floor type not set"},
        {"forward", 0.008, [](CapFloorArguments& a) { a.forwards[1].reset(); },
         "missing forward for live cap/floor coupon"},
        {"infinite forward", 0.008, [](CapFloorArguments& a) { a.forwards[1] = INF; }, "non-finite cap/floor input"},
        {"infinite nominal", 0.008, [](CapFloorArguments& a) { a.nominals[1] = INF; }, "non-finite cap/floor input"},
        {"cap rate", 0.008, [](CapFloorArguments& a) { a.cap_rates[1].reset(); }, "cap rate missing"},
        {"floor rate", 0.008, [](CapFloorArguments& a) { a.floor_rates[1].reset(); }, "floor rate missing"},
        {"NaN strike", 0.008, [](CapFloorArguments& a) { a.cap_rates[1] = NaN; }, "non-finite cap/floor strike"},
        {"infinite strike", 0.008, [](CapFloorArguments& a) { a.floor_rates[1] = -INF; },
         "non-finite cap/floor strike"},
        {"negative vol", -0.001, [](CapFloorArguments&) {}, "normal volatility must be finite and non-negative"},
        {"NaN vol", NaN, [](CapFloorArguments&) {}, "normal volatility must be finite and non-negative"},
        {"infinite vol", INF, [](CapFloorArguments&) {}, "normal volatility must be finite and non-negative"},
        // In three months the standard deviation stays finite, the price does
        // not; sqrt(4 years) * 1e308 overflows.
        {"huge vol", 1e308, [](CapFloorArguments&) {}, "non-finite cap/floor optionlet result"},
        {"huge vol, later fixing", 1e308, [](CapFloorArguments& a) { a.fixing_dates[1] = a.fixing_dates[2]; },
         "non-finite normal volatility"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m.quote->set_value(0.008);
        // The good run fills the results first. Without it, the empty results checked after the
        // failure could simply never have been written.
        run(*engine, good);
        m.quote->set_value(c.vol);
        CapFloorArguments bad = good;
        c.spoil(bad);
        EXPECT_CORE_ERROR(run(*engine, bad), c.message);
        const InstrumentResults& r = results_of(*engine);
        EXPECT_FALSE(r.npv.has_value());
        EXPECT_TRUE(r.additional_results.empty());
    }
    // A zero volatility is intrinsic value, and a live optionlet without
    // forward is refused only while it is not yet paid.
    m.quote->set_value(0.0);
    // Zero is the lowest volatility accepted, while -0.001 is refused above. The quote has to be
    // set in any case, since the last loop pass left it at 1e308.
    run(*engine, good);
    EXPECT_EQ(results_of(*engine).additional_results.count("vega"), 1u);
    CapFloorArguments paid = good;
    paid.forwards[0].reset();
    // An end date equal to today already counts as paid. That is why the missing forward is
    // accepted here, and the optionlet keeps its place in the price list with 0.0.
    paid.end_dates[0] = m.today;
    m.quote->set_value(0.008);
    run(*engine, paid);
    EXPECT_EQ(std::get<std::vector<Real>>(*results_of(*engine).additional_results.at("optionletsPrice"))[0], 0.0);
}

TEST(BachelierCapFloorEngine, QuoteChangeMarksCapsStale) {
    const Market m;
    const auto engine = m.engine(Model::Bachelier);
    const auto cap = CapFloor::cap(m.leg(8), {0.03}, m.settings);
    cap->set_pricing_engine(engine);
    const Real before = cap->npv();
    m.quote->set_value(0.01);
    // Checked before npv is called again, because that call recalculates and would hide a lost
    // notification.
    EXPECT_FALSE(cap->is_calculated());
    const Real after = cap->npv();
    // The volatility moves from 0.008 to 0.01, hence 0.002, and vega is the one at the new level.
    // The tolerance is a tenth of the move, so a fall in value would make it negative and fail the
    // test too.
    EXPECT_NEAR(after - before, 0.002 * cap->result<Real>("vega"), 0.1 * (after - before));
}

TEST(BachelierCapFloorEngine, CalculationAllocatesOnlyItsResults) {
    const Market m;
    const auto engine = m.engine(Model::Bachelier);
    const auto count = [&](int periods) {
        // The record is built and stored before the first reading, so its vectors are not counted.
        // The reset drops the results of the previous call, so each measurement starts from empty
        // results.
        dynamic_cast<CapFloorArguments&>(engine->arguments_mut()) =
            record(m.leg(periods), CapFloorType::Collar, 0.04, 0.02);
        engine->reset();
        const std::size_t start = opt::global_test::allocation_count();
        engine->calculate();
        return opt::global_test::allocation_count() - start;
    };
    const std::size_t one = count(1);
    // Equal counts for 1 and 40 periods mean that no allocation is made per optionlet; a price
    // list that grew step by step would break this.
    EXPECT_EQ(count(40), one);
    EXPECT_LE(one, 5u);
}

}  // namespace bachelier_cap_floor_engine_test
}  // namespace orvane
