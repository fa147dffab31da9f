// Volatility structures, strippers and the engines reading them refuse two
// inputs that move on two Settings objects, when they are made and before
// anything registers, and build as before on one.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/pricingengines/swaption/black_swaption_engine.hpp"
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"
#include "core/termstructures/volatility/optionlet/constant_optionlet_volatility.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper2.hpp"
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/termstructures/volatility/optionlet/stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace volatility_settings_sharing_test {

using namespace stripping_test;

// The registrations every listed observable holds.
std::vector<std::size_t> counts(const std::vector<const Observable*>& observables) {
    // The entries follow the order of the input, so a snapshot taken before a refused call and one
    // taken after it can be compared element by element. A registration left behind on a watched
    // object makes the two vectors differ. The pointers are not owned, so the objects must outlive
    // both snapshots.
    std::vector<std::size_t> out;
    for (const Observable* o : observables) out.push_back(o->registration_count());
    return out;
}

// The curve takes a number of days (zero) and a Settings object instead of a date, so its
// reference date moves with that object's evaluation date. This is what ties it to one Settings; a
// curve built on a fixed date would have nothing to compare.
Handle<YieldTermStructure> curve_on(const std::shared_ptr<Settings>& settings) {
    return Handle<YieldTermStructure>(FlatForward::moving_with_rate(
        0, Target::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, settings, 0.03));
}

// Leaving out `discount` passes an empty handle, so a refusal can then come only from the surface
// and the index. The remaining arguments are the same for each call, which leaves the inputs under
// test as the only difference between cases.
std::shared_ptr<OptionletStripper1> stripper(const std::shared_ptr<CapFloorTermVolSurface>& surface,
                                             const std::shared_ptr<IborIndex>& index,
                                             Handle<YieldTermStructure> discount = {}) {
    return OptionletStripper1::make_with_options(surface, index, std::move(discount), 100,
                                                 VolatilityType::ShiftedLognormal, std::nullopt, {}, 1e-6, 0.0);
}

TEST(VolatilitySettingsSharing, FirstStripperRefusesASurfaceOrDiscountCurveOnAnotherSettings) {
    // The two markets are built alike, so the refusals below turn on which Settings object an
    // input holds and not on a difference in set-up.
    const Market m;
    const Market other;
    const auto foreign_surface = other.flat_surface(tenors(), strikes(), 0.2);
    const Handle<YieldTermStructure> foreign_curve = curve_on(other.settings);
    const auto surface = m.flat_surface(tenors(), strikes(), 0.2);
    // Both sides of each refused pair are listed, along with the two Settings objects, so a
    // registration made on either side before the refusal would be noticed. The shared pointers
    // and the handle above keep the raw pointers valid.
    const std::vector<const Observable*> watched{&m.index->observable(), &m.settings->observable(),
                                                 &surface->observable(),
                                                 &foreign_surface->observable(), &other.settings->observable(),
                                                 &foreign_curve.current_link()->observable()};
    // Taken only once every input exists, because building a moving surface or curve may itself
    // register with its Settings.
    const std::vector<std::size_t> before = counts(watched);
    // The first call has no discount curve, so it isolates the surface check. The second passes a
    // surface that agrees with the index, so that it gets as far as the curve check.
    EXPECT_CORE_ERROR((void)stripper(foreign_surface, m.index), "surface and index must share settings");
    EXPECT_CORE_ERROR((void)stripper(surface, m.index, foreign_curve), "discount curve and index must share settings");
    // Compared before the builds that succeed, so that only the two refused calls lie between the
    // snapshots.
    EXPECT_EQ(counts(watched), before);
    // a fixed surface or curve holds no Settings: it goes with any index
    Matrix vols = Matrix::with_size(tenors().size(), strikes().size());
    // One row per tenor and one column per strike, all at 0.2, the same flat level as the moving
    // surfaces above.
    for (std::size_t i = 0; i < tenors().size(); ++i)
        for (std::size_t j = 0; j < strikes().size(); ++j) vols(i, j) = 0.2;
    const auto pinned = CapFloorTermVolSurface::with_reference_date_from_matrix(
        m.today, Target::make(), BusinessDayConvention::Following, tenors(), strikes(), vols, Actual365Fixed::make());
    EXPECT_NO_THROW((void)stripper(pinned, m.index, Handle<YieldTermStructure>(FlatForward::with_rate(
                                                        m.today, 0.03, Actual365Fixed::make(),
                                                        Compounding::Continuous, Frequency::Annual))));
    // The counterpart of the refused curve: it is built by the same function and differs only in
    // its Settings, so the refusal above cannot be due to the mere presence of a discount curve.
    EXPECT_NO_THROW((void)stripper(surface, m.index, curve_on(m.settings)));
}

TEST(VolatilitySettingsSharing, SecondStripperRefusesAnAtmCurveOnAnotherSettings) {
    const Strip s;
    const Market other;
    const auto first = s.stripper();
    const auto foreign = other.flat_curve({years(1), years(2)}, 0.2);
    // The first stripper and the ATM curve are the two inputs the second stripper is built on, so
    // these are where an early registration would show.
    const std::vector<const Observable*> watched{&first->observable(), &foreign->observable()};
    const std::vector<std::size_t> before = counts(watched);
    EXPECT_CORE_ERROR((void)OptionletStripper2::make(first, foreign), "stripper and ATM curve must share settings");
    EXPECT_EQ(counts(watched), before);
    // The same tenors and volatility as the refused curve, this time from the market the first
    // stripper was built on. Only the Settings object differs between the two calls.
    EXPECT_NO_THROW((void)OptionletStripper2::make(first, s.m.flat_curve({years(1), years(2)}, 0.2)));
}

TEST(VolatilitySettingsSharing, CapFloorEnginesRefuseACurveAndASurfaceOnTwoSettings) {
    const Market m;
    const Market other;
    // The volatility level goes with its type: 0.01 for a normal volatility, which is in units of
    // the rate itself, and 0.2 for a lognormal one, which is relative to the rate.
    const auto surface_on = [](const std::shared_ptr<Settings>& settings, VolatilityType type) {
        return Handle<OptionletVolatilityStructure>(ConstantOptionletVolatility::moving(
            0, Target::make(), BusinessDayConvention::Following, type == VolatilityType::Normal ? 0.01 : 0.2,
            Actual365Fixed::make(), type, settings, 0.0));
    };
    // Each engine gets a surface of the type it prices with, lognormal for Black and normal for
    // Bachelier, so that the Settings are the only mismatch left to refuse.
    const auto black = surface_on(other.settings, VolatilityType::ShiftedLognormal);
    const auto normal = surface_on(other.settings, VolatilityType::Normal);
    const std::vector<const Observable*> watched{&black.current_link()->observable(),
                                                 &normal.current_link()->observable(),
                                                 &m.curve.current_link()->observable()};
    const std::vector<std::size_t> before = counts(watched);
    const char* refusal = "discount curve and volatility surface must share settings";
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::make(m.curve, black), refusal);
    EXPECT_CORE_ERROR((void)BachelierCapFloorEngine::make(m.curve, normal), refusal);
    // The quote is a plain number without Settings. In the flat-volatility factories the mismatch
    // comes from the Settings argument, and it has to be refused with the same message as a
    // ready-made surface.
    const Handle<Quote> quote(SimpleQuote::make(0.2));
    EXPECT_CORE_ERROR((void)BlackCapFloorEngine::with_flat_vol(m.curve, quote, Actual365Fixed::make(), other.settings,
                                                               0.0),
                      refusal);
    EXPECT_CORE_ERROR(
        (void)BachelierCapFloorEngine::with_flat_vol(m.curve, quote, Actual365Fixed::make(), other.settings), refusal);
    EXPECT_EQ(counts(watched), before);
    EXPECT_NO_THROW((void)BlackCapFloorEngine::make(m.curve, surface_on(m.settings, VolatilityType::ShiftedLognormal)));
    // The surface refused above is accepted here: with an empty discount handle there is no second
    // input to compare it with.
    EXPECT_NO_THROW((void)BlackCapFloorEngine::make(Handle<YieldTermStructure>(), black));
    EXPECT_NO_THROW(
        (void)BachelierCapFloorEngine::with_flat_vol(m.curve, quote, Actual365Fixed::make(), m.settings));
}

TEST(VolatilitySettingsSharing, SwaptionEnginesRefuseACurveOrASurfaceOnAnotherSettings) {
    const Market m;
    const Market other;
    // The surface takes zero days and a Settings object, so it moves with that object's evaluation
    // date. A swaption engine is also given Settings of its own, which makes three parties that
    // have to agree.
    const auto surface_on = [](const std::shared_ptr<Settings>& settings) {
        return Handle<SwaptionVolatilityStructure>(ConstantSwaptionVolatility::moving(
            0, Target::make(), BusinessDayConvention::Following, 0.2, Actual365Fixed::make(),
            VolatilityType::ShiftedLognormal, settings));
    };
    const auto on_m = surface_on(m.settings);
    const std::vector<const Observable*> watched{&on_m.current_link()->observable(),
                                                 &m.curve.current_link()->observable()};
    const std::vector<std::size_t> before = counts(watched);
    const auto model = CashAnnuityModel::SwapRate;
    // The surface and the engine agree on the other market's Settings, so the discount curve is
    // the only odd one out and has to be the input named in the message.
    EXPECT_CORE_ERROR((void)BlackSwaptionEngine::make(m.curve, surface_on(other.settings), model, other.settings),
                      "engine and discount curve must share settings");
    // The empty curve handle leaves nothing to compare on the discount side, which lets the
    // surface check be reached.
    EXPECT_CORE_ERROR((void)BlackSwaptionEngine::make(Handle<YieldTermStructure>(), on_m, model, other.settings),
                      "engine and volatility surface must share settings");
    // Here the curve and the surface both disagree with the engine. The expected message names the
    // curve, which fixes the order of the checks: discount curve first, then surface.
    EXPECT_CORE_ERROR((void)BachelierSwaptionEngine::make(m.curve, on_m, model, other.settings),
                      "engine and discount curve must share settings");
    EXPECT_CORE_ERROR((void)BlackSwaptionEngine::with_flat_vol(m.curve, Handle<Quote>(SimpleQuote::make(0.2)),
                                                               Actual365Fixed::make(), model, other.settings),
                      "engine and discount curve must share settings");
    EXPECT_EQ(counts(watched), before);
    EXPECT_NO_THROW((void)BlackSwaptionEngine::make(m.curve, on_m, model, m.settings));
}

TEST(VolatilitySettingsSharing, YearOnYearEnginesRefuseASurfaceOrNominalCurveOnAnotherSettings) {
    const yoy_test::YoYMarket m;
    const yoy_test::YoYMarket other;  // the same date, another object
    const auto surface_on = [](const std::shared_ptr<Settings>& settings) {
        return Handle<YoYOptionletVolatilitySurface>(ConstantYoYOptionletVolatility::make(
            0, Target::make(), BusinessDayConvention::Following, Actual365Fixed::make(), Period(3, TimeUnit::Months),
            Frequency::Monthly, 0.01, -1.0, 1.0, false, settings));
    };
    const auto foreign = surface_on(other.settings);
    const Handle<YieldTermStructure> foreign_nominal = curve_on(other.settings);
    // Only the index, the foreign surface and the foreign nominal curve are watched. The surface
    // made inside the second refused call is a temporary and is not counted.
    const std::vector<const Observable*> watched{&m.index->observable(), &foreign.current_link()->observable(),
                                                 &foreign_nominal.current_link()->observable()};
    const std::vector<std::size_t> before = counts(watched);
    // Each refused call has one foreign input: first the surface, with the market's own nominal
    // curve, then the nominal curve, with a surface on the index's Settings.
    EXPECT_CORE_ERROR((void)YoYInflationCapFloorEngine::black(m.index, foreign, m.nominal),
                      "volatility surface and index must share settings");
    EXPECT_CORE_ERROR((void)YoYInflationCapFloorEngine::bachelier(m.index, surface_on(m.settings), foreign_nominal),
                      "nominal curve and index must share settings");
    EXPECT_EQ(counts(watched), before);
    // a surface holding no Settings, and an empty handle, go with any index
    EXPECT_NO_THROW((void)YoYInflationCapFloorEngine::black(
        m.index, Handle<YoYOptionletVolatilitySurface>(std::make_shared<yoy_test::ConstantYoYTestSurface>(m.today, 0.01)),
        m.nominal));
    EXPECT_NO_THROW((void)YoYInflationCapFloorEngine::unit_displaced(m.index, RelinkableHandle<YoYOptionletVolatilitySurface>(),
                                                                     curve_on(m.settings)));
    // the coupon pricer reads the surface and the nominal curve
    const std::size_t nominal_before = foreign_nominal.current_link()->observable().registration_count();
    // The pricer is given no index, so its two inputs are compared with each other and the message
    // names them both.
    EXPECT_CORE_ERROR((void)YoYInflationOptionletCouponPricer::black(surface_on(m.settings), foreign_nominal),
                      "volatility surface and nominal curve must share settings");
    EXPECT_EQ(foreign_nominal.current_link()->observable().registration_count(), nominal_before);
    EXPECT_NO_THROW((void)YoYInflationOptionletCouponPricer::black(surface_on(m.settings), curve_on(m.settings)));
    // Accepted although the surface is on the other market's Settings: no index is passed, so this
    // call has no index's Settings to compare with. That comparison is left to the coupon, when
    // the pricer is set on it.
    EXPECT_NO_THROW((void)YoYInflationOptionletCouponPricer::black(foreign, m.nominal));
}

// A year-on-year surface on a fixed base date whose values move with the
// evaluation date of `followed` (as one stripped from inputs following it
// would): it holds no Settings of its own, yet follows one.
class FollowingYoYSurface final : public YoYOptionletVolatilitySurface {
public:
    FollowingYoYSurface(Date base_date, Real volatility, std::shared_ptr<Settings> followed)
        : constant_(base_date, volatility), followed_(std::move(followed)) {}

    // Values, base date and notifications all come from the wrapped constant surface. At equal
    // volatility this surface therefore gives the same numbers as a plain constant one, which the
    // comparison of coupon amounts below relies on.
    [[nodiscard]] const Observable& observable() const override { return constant_.observable(); }
    [[nodiscard]] Date base_date() const override { return constant_.base_date(); }
    [[nodiscard]] Real volatility(Date date, const Period& lag, Real strike) const override {
        return constant_.volatility(date, lag, strike);
    }
    [[nodiscard]] Real total_variance(Date date, const Period& lag, Real strike) const override {
        return constant_.total_variance(date, lag, strike);
    }
    // The only place where `followed_` is used: the object is reported here and never read for a
    // value. `settings()` is not overridden, so the two answers can differ.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override { return followed_; }

private:
    yoy_test::ConstantYoYTestSurface constant_;
    std::shared_ptr<Settings> followed_;
};

TEST(VolatilitySettingsSharing, YearOnYearChecksCompareTheSettingsASurfaceFollowsNotOnlyItsOwn) {
    const yoy_test::YoYMarket m;
    const yoy_test::YoYMarket other;  // the same date, another object
    const auto following = [&m](const std::shared_ptr<Settings>& settings) {
        return Handle<YoYOptionletVolatilitySurface>(std::make_shared<FollowingYoYSurface>(m.today, 0.3, settings));
    };
    // A precondition for the whole test, hence ASSERT: if the surface reported Settings of its
    // own, the refusals below would not show that the followed ones are compared.
    ASSERT_EQ(following(other.settings).current_link()->settings(), nullptr);
    EXPECT_CORE_ERROR((void)YoYInflationCapFloorEngine::black(m.index, following(other.settings), m.nominal),
                      "volatility surface and index must share settings");
    EXPECT_CORE_ERROR((void)YoYInflationOptionletCouponPricer::black(following(other.settings), curve_on(m.settings)),
                      "volatility surface and nominal curve must share settings");
    // the coupon compares the Settings its pricer's surface follows with its index's
    const auto coupon = [&m] {
        return YoYInflationCoupon::make(Date(15, Month::March, 2025), 100.0, Date(15, Month::March, 2024),
                                        Date(15, Month::March, 2025), 0, m.index, Period(3, TimeUnit::Months),
                                        CpiInterpolationType::Flat, Actual365Fixed::make());
    };
    // Building this pricer succeeds because no index is involved yet. The conflict appears only
    // when it meets a coupon whose index is on the first market's Settings.
    const auto foreign = YoYInflationOptionletCouponPricer::black(following(other.settings), m.nominal);
    // The pricer passes on the Settings its surface follows, even though the surface holds none
    // itself.
    EXPECT_EQ(foreign->pricing_settings(), other.settings);
    const auto refused = coupon();
    EXPECT_CORE_ERROR(refused->set_pricer(foreign), "coupon and pricer must share settings");
    // The refusal must leave the coupon as it was, still without a pricer.
    EXPECT_EQ(refused->pricer(), nullptr);
    // following the index's own Settings, the same values as on a surface following none
    const auto own = coupon();
    own->set_pricer(YoYInflationOptionletCouponPricer::black(following(m.settings), m.nominal));
    const auto fixed = coupon();
    fixed->set_pricer(YoYInflationOptionletCouponPricer::black(yoy_test::constant_surface(m.today, 0.3), m.nominal));
    // Exact equality is intended: both surfaces use the same date and a volatility of 0.3, so
    // following a Settings object must not change the amount at all.
    EXPECT_EQ(own->amount(), fixed->amount());
    EXPECT_NO_THROW((void)YoYInflationCapFloorEngine::black(m.index, following(m.settings), m.nominal));
}

}  // namespace volatility_settings_sharing_test
}  // namespace orvane
