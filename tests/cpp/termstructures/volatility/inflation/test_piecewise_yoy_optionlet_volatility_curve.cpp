/*
 * Tests a piecewise volatility curve that is bootstrapped from year-on-year cap quotes at one
 * strike. Bootstrap prices caps on a constant surface, feeds those prices back as quotes and so
 * knows which volatility each node should return. Quotes, helpers and the curve form a chain: the
 * helpers price through one shared engine, whose volatility handle they link to the curve during
 * the bootstrap. That work waits for the first query, so construction can succeed where a later
 * query fails. Further tests cover range checks, Settings mismatches, notifications and the limits
 * of the node search.
 */
#include "core/termstructures/volatility/inflation/piecewise_yoy_optionlet_volatility_curve.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/make_yoy_inflation_cap_floor.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_helper.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_volatility_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace piecewise_yoy_optionlet_volatility_curve_test {

using namespace yoy_volatility_test;

// Has to lie within the strike range of 0.025 to 0.035 that curve() sets, or the volatility
// queries at this strike would be refused.
constexpr Real STRIKE = 0.03;

// Caps of 1 to 5 years struck at 3%, quoted at their prices on a constant
// surface; helpers over them pricing through one engine on `vol`.
struct Bootstrap {
    YoYMarket m;
    RelinkableHandle<YoYOptionletVolatilitySurface> vol;
    // Declared after `m` and `vol` because it is built from both, and complete before the
    // constructor body hands it to the helpers.
    std::shared_ptr<YoYInflationCapFloorEngine> engine =
        YoYInflationCapFloorEngine::unit_displaced(m.index, vol, m.nominal);
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<YoYOptionletVolatilityHelper>> helpers;

    explicit Bootstrap(Real quoted_vol = 0.10) {
        // Index i holds the cap of i + 1 years, so quotes[4] and helpers[4] belong to the
        // five-year cap.
        for (std::int32_t years = 1; years <= 5; ++years) {
            quotes.push_back(SimpleQuote::make(price(years, quoted_vol)));
            // The helper gets a handle on the stored quote, so a later set_value() on `quotes`
            // reaches the helper and the curve.
            helpers.push_back(YoYOptionletHelper::make(10000.0, STRIKE, Handle<Quote>(quotes.back()),
                                                       CapFloorType::Cap, THREE_MONTHS, Actual365Fixed::make(),
                                                       Target::make(), 0, m.index, CpiInterpolationType::Flat,
                                                       years, engine, vol, m.settings));
        }
    }
    // The cap's price on a constant surface with the curve's conventions.
    Real price(std::int32_t years, Real quoted_vol) const {
        // Uses an engine on a handle of its own, so pricing a quote neither reads nor relinks the
        // shared `vol`.
        const auto e = YoYInflationCapFloorEngine::unit_displaced(
            m.index, Handle<YoYOptionletVolatilitySurface>(constant(m, quoted_vol, false)), m.nominal);
        return MakeYoYInflationCapFloor(CapFloorType::Cap, m.index, years, Target::make(), THREE_MONTHS,
                                        CpiInterpolationType::Flat, m.settings)
            .with_nominal(10000.0)
            .with_strike(STRIKE)
            .with_payment_day_counter(Actual365Fixed::make())
            .with_pricing_engine(e)
            .build()
            ->npv();
    }
    // Each call makes a new curve over the same helpers and the same engine handle. The default
    // base volatility equals the default quoting volatility, so the expected curve is flat;
    // std::nullopt leaves the base volatility unset.
    std::shared_ptr<PiecewiseYoYOptionletVolatilityCurve> curve(std::optional<Real> base_vol = 0.10) const {
        return PiecewiseYoYOptionletVolatilityCurve::make(
            0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
            Frequency::Monthly, false, 0.025, 0.035, base_vol, helpers, m.settings);
    }
};

TEST(PiecewiseYoYOptionletVolatilityCurve, RecoversTheQuotingVolatility) {
    const Bootstrap b;
    const auto curve = b.curve();
    // nothing happens before the first query
    EXPECT_TRUE(b.vol.is_empty());
    EXPECT_EQ(curve->base_date(), Date(1, Month::December, 2023));
    const std::vector<Real> nodes = curve->data();
    // One node for the base date plus one for each of the five caps.
    ASSERT_EQ(nodes.size(), 6u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "node " << i);
        EXPECT_NEAR(nodes[i], 0.10, 1e-8);
    }
    // nodes on the base date and on each cap's last fixing date
    const std::vector<Date> dates = curve->dates();
    EXPECT_EQ(dates[0], Date(1, Month::December, 2023));
    EXPECT_EQ(dates[5], b.helpers[4]->latest_date());
    // The date falls between nodes, so this checks the interpolation as well as the solved values.
    EXPECT_NEAR(curve->volatility(Date(15, Month::June, 2026), NO_LAG, STRIKE), 0.10, 1e-8);
    EXPECT_EQ(curve->base_level(), 0.10);
    // the helpers left the engine's handle on the curve
    EXPECT_EQ(b.vol.current_link().get(), static_cast<const YoYOptionletVolatilitySurface*>(curve.get()));
}

TEST(PiecewiseYoYOptionletVolatilityCurve, ConstructionAndBaseVolatilityErrors) {
    const Bootstrap b;
    // An empty helper list is refused at construction, not at the first query.
    EXPECT_CORE_ERROR((void)PiecewiseYoYOptionletVolatilityCurve::make(
                          0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                          THREE_MONTHS, Frequency::Monthly, false, 0.0, 0.1, 0.1, {}, b.m.settings),
                      "no bootstrap helpers given");
    // Construction succeeds without a base volatility; the queries are what fail.
    const auto curve = b.curve(std::nullopt);
    EXPECT_CORE_ERROR((void)curve->base_level(), "base volatility, for base_date(), not set");
    EXPECT_CORE_ERROR((void)curve->base_date(), "base volatility, for base_date(), not set");
    // a query out of range reports the range, not the failed bootstrap
    EXPECT_CORE_ERROR((void)curve->volatility(Date(15, Month::June, 2026), NO_LAG, 0.5),
                      "date (2026-06-01) is past max curve date (2024-03-15)");
    // Extrapolation lifts the upper date limit and the strike range, so the same query now gets as
    // far as the bootstrap and shows its error.
    curve->enable_extrapolation();
    EXPECT_CORE_ERROR((void)curve->volatility(Date(15, Month::June, 2026), NO_LAG, 0.5),
                      "base volatility, for base_date(), not set");
    // Dates before the base date are refused even with extrapolation enabled, and ahead of the
    // missing base volatility.
    EXPECT_CORE_ERROR((void)curve->volatility(Date(15, Month::June, 2023), NO_LAG, STRIKE),
                      "date (2023-06-01) is before base date (2023-12-01)");
}

TEST(PiecewiseYoYOptionletVolatilityCurve, RefusesHelpersOnAnotherSettings) {
    const Bootstrap b;
    // a twin of the helpers' Settings: the same evaluation date, another object
    const auto twin = Settings::make();
    twin->set_evaluation_date(*b.m.settings->evaluation_date());
    EXPECT_CORE_ERROR((void)PiecewiseYoYOptionletVolatilityCurve::make(
                          0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                          THREE_MONTHS, Frequency::Monthly, false, 0.025, 0.035, 0.10, b.helpers, twin),
                      "curve and helpers must share settings");
    // Compares the shared pointers, so it asks for the same Settings object and not merely for an
    // equal date.
    EXPECT_EQ(b.helpers.front()->pricing_settings(), b.m.settings);
}

TEST(PiecewiseYoYOptionletVolatilityCurve, HelperRefusesAnEngineOnAnotherSettings) {
    const Bootstrap b;
    const YoYMarket other;  // the same date, another Settings object
    const auto foreign = YoYInflationCapFloorEngine::unit_displaced(other.index, b.vol, other.nominal);
    // The fixture's own helpers and engine already exist here, so the count covers them. The
    // refused helper must add nothing to it.
    const std::size_t before = b.m.index->observable().registration_count();
    EXPECT_CORE_ERROR((void)YoYOptionletHelper::make(10000.0, STRIKE, Handle<Quote>(SimpleQuote::make(0.01)),
                                                     CapFloorType::Cap, THREE_MONTHS, Actual365Fixed::make(),
                                                     Target::make(), 0, b.m.index, CpiInterpolationType::Flat, 1,
                                                     foreign, b.vol, b.m.settings),
                      "helper and engine must share settings");
    EXPECT_EQ(b.m.index->observable().registration_count(), before);
}

TEST(PiecewiseYoYOptionletVolatilityCurve, RangeChecksAfterBootstrap) {
    const Bootstrap b;
    const auto curve = b.curve();
    // before the first query the curve has no nodes and ends on its reference date
    EXPECT_EQ(curve->max_date(), Date(15, Month::March, 2024));
    (void)curve->data();
    // the last node (15 December 2028) is under five years away: five years on, on TARGET
    EXPECT_EQ(curve->max_date(), Date(15, Month::March, 2029));
    // The date lies inside the curve, so the strike is the only thing left to refuse. Even without
    // a lag the date moves to its month's start, 1 June.
    EXPECT_CORE_ERROR((void)curve->volatility(Date(15, Month::June, 2026), NO_LAG, 0.04),
                      "strike (0.04) is outside the curve domain [0.025,0.035] at date = 2026-06-01");
    EXPECT_CORE_ERROR((void)curve->volatility(Date(15, Month::June, 2029), NO_LAG, STRIKE),
                      "date (2029-06-01) is past max curve date (2029-03-15)");
}

TEST(PiecewiseYoYOptionletVolatilityCurve, QuoteChangeRebootstraps) {
    const Bootstrap b;
    const auto curve = b.curve();
    auto counter = make_shared_cell<yoy_test::Counter>();
    // The count runs from here on, so the first bootstrap, inside data(), must not add a
    // notification of its own.
    curve->observable().register_observer(counter);
    EXPECT_NEAR(curve->data()[5], 0.10, 1e-8);
    // the five-year cap now quotes 10.1% on its own: the last node moves, the earlier ones stay
    b.quotes[4]->set_value(b.price(5, 0.101));
    // One changed quote gives exactly one notification, although the curve depends on five
    // helpers.
    EXPECT_EQ(counter->borrow()->count, 1);
    const std::vector<Real> nodes = curve->data();
    EXPECT_NEAR(nodes[4], 0.10, 1e-8);
    // The five-year cap also holds the earlier optionlets, whose volatilities stay at 10%. The
    // whole price rise falls on the last stretch, so its node has to go above the flat 10.1%.
    EXPECT_GT(nodes[5], 0.101);
    // the evaluation date moves the curve too
    b.m.settings->set_evaluation_date(Date(18, Month::March, 2024));
    EXPECT_EQ(counter->borrow()->count, 2);
    // 18 March 2024 less three months is still in December 2023, so the base date stays although
    // the evaluation date moved.
    EXPECT_EQ(curve->base_date(), Date(1, Month::December, 2023));
}

TEST(PiecewiseYoYOptionletVolatilityCurve, TraitsSearchNearThePreviousNode) {
    using T = YoYOptionletVolatilityTraits;
    const std::vector<Real> data{0.01, 0.05, 0.07};
    const std::vector<Real> times{0.0, 1.0, 2.0};
    // Without valid earlier data the first guess is a constant, one for the first node and another
    // for later ones. With valid data, as in the third check, it is the node's own last value.
    EXPECT_EQ(T::guess(1, times, data, false), 0.005);
    EXPECT_EQ(T::guess(2, times, data, false), 0.002);
    EXPECT_EQ(T::guess(2, times, data, true), 0.07);
    // The lower limit is the previous node less 0.02 but not below zero: 0.01 - 0.02 gives 0,
    // while 0.05 - 0.02 gives 0.03. The upper limit is 0.05 + 0.02 = 0.07.
    EXPECT_EQ(T::min_value_after(1, times, data, false), 0.0);
    EXPECT_DOUBLE_EQ(T::min_value_after(2, times, data, true), 0.03);
    EXPECT_DOUBLE_EQ(T::max_value_after(2, times, data, false), 0.07);
    EXPECT_EQ(T::pass_limit, 25u);
}

}  // namespace piecewise_yoy_optionlet_volatility_curve_test
}  // namespace orvane
