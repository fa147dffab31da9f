/*
 * Tests a year-on-year optionlet volatility surface that is stripped from cap/floor prices and
 * interpolates linearly in strike within the slice of one date. Stripped joins a market, a
 * volatility handle, a counting stripper and the surface, so a test can query the surface and then
 * see how often the stripper was read. A query takes off the lag, moves to the start of that month
 * and reuses the cached slice while its date stays the same. A new evaluation date empties that
 * cache. Building the surface fails when its inputs sit on different Settings objects or no
 * evaluation date is set.
 */
#include "core/termstructures/volatility/inflation/k_interpolated_yoy_optionlet_volatility_surface.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace k_interpolated_yoy_optionlet_volatility_surface_test {

using namespace yoy_stripping_test;
using yoy_volatility_test::THREE_MONTHS;

// Forwards to an interpolated stripper and counts the slices it reads.
class CountingStripper final : public YoYOptionletStripper {
public:
    // The handle is taken by value and moved on to the wrapped stripper, so the wrapper keeps no
    // handle of its own.
    explicit CountingStripper(RelinkableHandle<YoYOptionletVolatilitySurface> vol)
        : inner(InterpolatedYoYOptionletStripper::make(std::move(vol))) {}
    void initialize(const std::shared_ptr<const YoYCapFloorTermPriceSurface>& surface,
                    const std::shared_ptr<PricingEngine>& engine, Real slope) override {
        inner->initialize(surface, engine, slope);
    }
    Real min_strike() const override { return inner->min_strike(); }
    Real max_strike() const override { return inner->max_strike(); }
    std::vector<Real> strikes() const override { return inner->strikes(); }
    std::pair<std::vector<Real>, std::vector<Real>> slice(Date date) const override {
        // Counted before forwarding, so a read that throws is counted too. Reads the inner
        // stripper makes on itself do not pass through here and are not counted.
        ++slices;
        return inner->slice(date);
    }
    // Must be forwarded: with an empty body the observer would never be registered with the inner
    // stripper's curves.
    void register_with_curves(const WeakObserverPtr& observer) const override {
        inner->register_with_curves(observer);
    }
    std::shared_ptr<InterpolatedYoYOptionletStripper> inner;
    // Mutable because slice() is const and still has to count.
    mutable int slices = 0;
};

// Members are initialized in declaration order and each uses earlier ones: the stripper needs
// `vol`, and the surface needs the market, `vol` and the stripper. Reordering them would read
// members that are not built yet.
struct Stripped {
    YoYMarket m;
    RelinkableHandle<YoYOptionletVolatilitySurface> vol;
    // Held by its concrete type so that tests can read `slices`; the surface gets the same object.
    std::shared_ptr<CountingStripper> stripper = std::make_shared<CountingStripper>(vol);
    std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> surface =
        KInterpolatedYoYOptionletVolatilitySurface::with_stripper(
            0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
            price_surface(m), 0.0, YoYInflationCapFloorEngine::unit_displaced(m.index, vol, m.nominal), stripper,
            m.settings);
};

// The slice's linear value at `strike`, from the stripper as it stands.
Real fresh_value(const YoYOptionletStripper& stripper, Date slice_date, Real strike) {
    // The pair is returned by value and bound without const, so both vectors can be moved into the
    // interpolation. Passing a CountingStripper here adds one to its count.
    auto [strikes, vols] = stripper.slice(slice_date);
    return LinearInterpolation(std::move(strikes), std::move(vols)).value(strike);
}

TEST(KInterpolatedYoYOptionletVolatilitySurface, InterpolatesTheSliceInStrike) {
    const Stripped s;
    const auto& surface = *s.surface;
    EXPECT_EQ(surface.base_date(), Date(1, Month::December, 2023));
    EXPECT_EQ(surface.max_date(), Date(15, Month::March, 2029));
    EXPECT_EQ(surface.min_strike(), 0.0);
    EXPECT_EQ(surface.max_strike(), 0.05);
    // Three months before 15 September 2026 is 15 June, which moves to the month's start, 1 June
    // 2026. That is the date the error messages below report.
    const Date d(15, Month::September, 2026);
    const Real vol = surface.volatility(d, 0.025);
    ASSERT_TRUE(surface.cached_slice_date().has_value());
    const Date slice_date = *surface.cached_slice_date();
    const auto [strikes, vols] = surface.d_slice(slice_date);
    // 0.025 lies halfway between the strikes 0.02 and 0.03, at indices 2 and 3, so the linear
    // value is the plain mean of their volatilities.
    EXPECT_NEAR(vol, 0.5 * (vols[2] + vols[3]), 1e-15);
    // the end strikes are answered without extrapolation, beyond them only with it
    EXPECT_EQ(surface.volatility(d, 0.0), vols[0]);
    EXPECT_EQ(surface.volatility(d, 0.05), vols[5]);
    EXPECT_CORE_ERROR((void)surface.volatility(d, 0.06),
                      "strike (0.06) is outside the curve domain [0,0.05] at date = 2026-06-01");
    surface.enable_extrapolation();
    // The last segment is continued: 0.06 is one strike step of 0.01 beyond 0.05, so the last
    // difference is added once more.
    EXPECT_NEAR(surface.volatility(d, 0.06), vols[5] + (vols[5] - vols[4]), 1e-15);
    surface.disable_extrapolation();
    // Extrapolation has to be off again for this refusal. 15 September 2029 less three months
    // falls in June 2029, after the last date of 15 March 2029.
    EXPECT_CORE_ERROR((void)surface.volatility(Date(15, Month::September, 2029), 0.02),
                      "date (2029-06-01) is past max curve date (2029-03-15)");
    // the interface's own lag: zero days moves the date only to its period start
    EXPECT_EQ(surface.volatility(Date(1, Month::June, 2026), Period(0, TimeUnit::Days), 0.025), vol);
    // Time runs from the base date to the lagged month start, not to the queried date: 1 December
    // 2023 to 1 June 2026 is 913 days, or about 2.501 years on Actual/365.
    const Real t = Actual365Fixed::make().year_fraction(surface.base_date(), Date(1, Month::June, 2026));
    EXPECT_NEAR(surface.total_variance(d, THREE_MONTHS, 0.025), vol * vol * t, 1e-15);
}

TEST(KInterpolatedYoYOptionletVolatilitySurface, QueriesOfOneSliceDateShareTheSlice) {
    const Stripped s;
    // Read after construction, so slices taken while the surface was built do not matter to the
    // differences below.
    const int before = s.stripper->slices;
    const Real a = s.surface->volatility(Date(3, Month::September, 2026), 0.015);
    const Real b = s.surface->volatility(Date(28, Month::September, 2026), 0.015);
    const Real c = s.surface->volatility(Date(10, Month::September, 2026), 0.035);
    // All three September dates lag to 1 June 2026, so one read serves them, including the query
    // at another strike. 3 October lags to 1 July and needs a second read.
    EXPECT_EQ(s.stripper->slices, before + 1);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    (void)s.surface->volatility(Date(3, Month::October, 2026), 0.015);
    EXPECT_EQ(s.stripper->slices, before + 2);
}

TEST(KInterpolatedYoYOptionletVolatilitySurface, EvaluationDateChangeEmptiesTheSliceCache) {
    // The fixture is const, but its shared pointers still lead to mutable objects, which lets the
    // test move the evaluation date below.
    const Stripped s;
    auto counter = make_shared_cell<yoy_test::Counter>();
    s.surface->observable().register_observer(counter);
    const Date d(15, Month::September, 2026);
    const Real before = s.surface->volatility(d, 0.025);
    const Date slice_date = *s.surface->cached_slice_date();

    // a month later the base date moves, so the strike curves re-bootstrap
    s.m.settings->set_evaluation_date(Date(15, Month::April, 2024));
    // Checked before the next query, since that query fills the cache again.
    EXPECT_FALSE(s.surface->cached_slice_date().has_value());
    // Only a lower bound is checked; the test leaves open how many notifications one date change
    // causes.
    EXPECT_GE(counter->borrow()->count, 1);
    const Real after = s.surface->volatility(d, 0.025);
    // the query reads the same slice date, now from the current strike curves
    ASSERT_EQ(*s.surface->cached_slice_date(), slice_date);
    EXPECT_NE(after, before);
    // Exact equality holds because both sides interpolate the same slice. A slice kept from before
    // the change would fail here.
    EXPECT_EQ(after, fresh_value(*s.stripper, slice_date, 0.025));
}

TEST(KInterpolatedYoYOptionletVolatilitySurface, RefusesAnIndexOrPriceSurfaceOnAnotherSettingsObject) {
    // The same date on another Settings object is still another one.
    const YoYMarket m;
    const YoYMarket other;
    // The settings argument is always the one of `m`, so each call below puts just one input, the
    // index or the price surface, on the other object.
    const auto refused = [&](const YoYMarket& prices, const YoYMarket& index) {
        EXPECT_CORE_ERROR((void)KInterpolatedYoYOptionletVolatilitySurface::make(
                              0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                              THREE_MONTHS, price_surface(prices), 0.0, index.index, m.nominal, m.settings),
                          "surface and index must share settings");
    };
    refused(m, other);
    refused(other, m);
    RelinkableHandle<YoYOptionletVolatilitySurface> vol;
    EXPECT_CORE_ERROR((void)KInterpolatedYoYOptionletVolatilitySurface::with_stripper(
                          0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                          THREE_MONTHS, price_surface(other), 0.0,
                          YoYInflationCapFloorEngine::unit_displaced(m.index, vol, m.nominal),
                          InterpolatedYoYOptionletStripper::make(vol), m.settings),
                      "surface and index must share settings");
    // the caller's engine forecasting on an index of another Settings object
    const auto engine = YoYInflationCapFloorEngine::unit_displaced(other.index, vol, other.nominal);
    // Taken after the foreign engine is built, so whatever that engine registers is already in the
    // count. The refused construction must then leave no registration behind.
    const std::size_t before = other.index->observable().registration_count();
    EXPECT_CORE_ERROR((void)KInterpolatedYoYOptionletVolatilitySurface::with_stripper(
                          0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                          THREE_MONTHS, price_surface(m), 0.0, engine, InterpolatedYoYOptionletStripper::make(vol),
                          m.settings),
                      "surface and engine must share settings");
    EXPECT_EQ(other.index->observable().registration_count(), before);
}

TEST(KInterpolatedYoYOptionletVolatilitySurface, PublicConstructorStripsWithItsOwnEngine) {
    const YoYMarket m;
    const auto surface = KInterpolatedYoYOptionletVolatilitySurface::make(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
        price_surface(m), 0.0, m.index, m.nominal, m.settings);
    const Stripped s;
    const Date d(15, Month::September, 2026);
    // The two surfaces come from separate but equal markets, so exact equality shows that make()
    // strips just as with_stripper() does with a unit-displaced engine.
    EXPECT_EQ(surface->volatility(d, 0.025), s.surface->volatility(d, 0.025));
    // The cast to a reference throws if the surface built another kind of engine, which fails the
    // test.
    const auto& engine = dynamic_cast<const YoYInflationCapFloorEngine&>(*surface->engine());
    EXPECT_EQ(engine.distribution(), YoYOptionletDistribution::UnitDisplaced);
    // stripping needs the price surface's evaluation date
    const YoYMarket undated(false);
    EXPECT_CORE_ERROR((void)KInterpolatedYoYOptionletVolatilitySurface::make(
                          0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
                          THREE_MONTHS, yoy_price_surface_test::surface(undated, grid(m), undated.nominal), 0.0,
                          undated.index, undated.nominal, undated.settings),
                      "no evaluation date set: a moving term structure needs one");
}

}  // namespace k_interpolated_yoy_optionlet_volatility_surface_test
}  // namespace orvane
