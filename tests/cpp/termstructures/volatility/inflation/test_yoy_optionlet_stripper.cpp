/*
 * Tests the stripper that turns a year-on-year cap/floor price surface into one volatility curve
 * per strike. Stripping holds a market, a volatility handle, an engine on that handle and a
 * stripper that is unusable until initialize() gives it prices, the engine and a slope. After
 * that, curves() exposes the strike curves and slice() reads them all at one date. The tests
 * reprice the quotes, alter the grid or withhold parts of it through GappedSurface, and check
 * which message a failure gives and which state it leaves.
 */
#include "core/termstructures/volatility/inflation/yoy_optionlet_stripper.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_helper.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_stripping_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_optionlet_stripper_test {

using namespace yoy_stripping_test;
using yoy_volatility_test::THREE_MONTHS;

// `m` and `vol` come first because the engine is built from them. The engine and the stripper must
// be given the same handle, so that the engine prices on the strike curve being solved.
struct Stripping {
    YoYMarket m;
    RelinkableHandle<YoYOptionletVolatilitySurface> vol;
    std::shared_ptr<YoYInflationCapFloorEngine> engine =
        YoYInflationCapFloorEngine::unit_displaced(m.index, vol, m.nominal);
    std::shared_ptr<InterpolatedYoYOptionletStripper> stripper = InterpolatedYoYOptionletStripper::make(vol);
};

TEST(InterpolatedYoYOptionletStripper, RefusesQueriesBeforeInitialize) {
    const Stripping s;
    // The same message is expected from each query, which shows that the missing price surface is
    // noticed before the date is looked at.
    const char* message = "stripper not initialized: no price surface set";
    EXPECT_CORE_ERROR((void)s.stripper->min_strike(), message);
    EXPECT_CORE_ERROR((void)s.stripper->max_strike(), message);
    EXPECT_CORE_ERROR((void)s.stripper->strikes(), message);
    EXPECT_CORE_ERROR((void)s.stripper->slice(Date(15, Month::June, 2026)), message);
    // curves() is the exception: it returns an empty list instead of throwing, so tests can use it
    // to see whether anything was stripped.
    EXPECT_TRUE(s.stripper->curves().empty());
}

TEST(InterpolatedYoYOptionletStripper, StripsFloorsThenCapsAndReprices) {
    const Stripping s;
    const auto surface = price_surface(s.m);
    s.stripper->initialize(surface, s.engine, 0.0);
    // Floor strikes of 0 to 3% and cap strikes of 2 to 5% overlap at 2% and 3%. Merged without
    // duplicates they give six strikes.
    EXPECT_EQ(s.stripper->strikes(), (std::vector<Real>{0.0, 0.01, 0.02, 0.03, 0.04, 0.05}));
    EXPECT_EQ(s.stripper->min_strike(), 0.0);
    EXPECT_EQ(s.stripper->max_strike(), 0.05);

    const auto curves = s.stripper->curves();
    ASSERT_EQ(curves.size(), 6u);
    // floors up to the highest floor strike (3%), caps above it
    const CapFloorType expected[] = {CapFloorType::Floor, CapFloorType::Floor, CapFloorType::Floor,
                                     CapFloorType::Floor, CapFloorType::Cap,   CapFloorType::Cap};
    for (std::size_t k = 0; k < curves.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "strike " << k);
        const auto& helpers = curves[k]->helpers();
        // One helper for each quoted maturity: 1, 2, 3 and 5 years.
        ASSERT_EQ(helpers.size(), 4u);
        for (std::size_t j = 0; j < helpers.size(); ++j) {
            SCOPED_TRACE(::testing::Message() << "maturity " << j);
            // The curve hands out its helpers by base type; the cast reaches cap_floor() and
            // throws if the helper is of another kind.
            const auto& helper = dynamic_cast<const YoYOptionletHelper&>(*helpers[j]);
            EXPECT_EQ(helper.cap_floor()->cap_floor_type(), expected[k]);
            // every quote reprices through the engine on its strike curve
            helper.set_term_structure(curves[k]);
            const Real quoted = helper.quote().current_link()->value();
            // The tolerance is relative to the quote, as prices differ widely in size between
            // strikes and maturities. The relinking above is needed because all strikes share one
            // engine handle, which would otherwise still point to another strike's curve.
            EXPECT_NEAR(helper.implied_quote(), quoted, 1e-9 * quoted);
        }
        // with slope 0 the base volatility is the first node
        EXPECT_EQ(curves[k]->base_level(), curves[k]->data()[0]);
        // a normal 1% on one plus 2.5%: about 1% lognormal
        EXPECT_NEAR(curves[k]->data()[1], 0.01 / 1.025, 2e-3);
    }

    // a slice reads every strike curve at its own strike
    const Date d(15, Month::June, 2026);
    const auto [strikes, vols] = s.stripper->slice(d);
    ASSERT_EQ(vols.size(), 6u);
    // slice() applies the lag itself: 15 June 2026 is read as a date in March 2026, so the direct
    // query has to pass three months to match exactly.
    for (std::size_t k = 0; k < vols.size(); ++k)
        EXPECT_EQ(vols[k], curves[k]->volatility(d, THREE_MONTHS, strikes[k]));
}

TEST(InterpolatedYoYOptionletStripper, FirstMaturityMustRoundToAYear) {
    const Stripping s;
    // A separate copy of the grid is altered, so the good surface below is still built from an
    // untouched one.
    auto g = grid(s.m);
    // five months round to no whole year; the prices are only there to be valid
    g.maturities[0] = Period(5, TimeUnit::Months);
    // A good stripping comes first so that there is a state for the failed one to preserve.
    s.stripper->initialize(price_surface(s.m, grid(s.m)), s.engine, 0.0);
    // Five months are 5/12, about 0.42 of a year, which rounds to 0, the number at the end of the
    // message.
    EXPECT_CORE_ERROR(s.stripper->initialize(price_surface(s.m, g), s.engine, 0.0),
                      "first maturity in price surface not > 0: 0");
    // the failed stripping left the previous state in place
    EXPECT_EQ(s.stripper->curves().size(), 6u);
}

TEST(InterpolatedYoYOptionletStripper, FirstVolatilityIsSearchedUpTo8Percent) {
    const Stripping s;
    auto g = grid(s.m);
    // ten thousand times the one-year prices: far beyond an 8% volatility
    for (std::size_t i = 0; i < g.cap_prices.rows(); ++i) g.cap_prices(i, 0) *= 10000.0;
    for (std::size_t i = 0; i < g.floor_prices.rows(); ++i) g.floor_prices(i, 0) *= 10000.0;
    // Caught by hand because only parts of the message are compared; the strike and the search
    // limit within it are not spelled out here.
    try {
        s.stripper->initialize(price_surface(s.m, g), s.engine, 0.0);
        ADD_FAILURE() << "expected a failed first-maturity solve";
    } catch (const CoreError& e) {
        // the quote, its maturity and strike, and where the search stops lead the solver's message
        const std::string message = e.message();
        // rfind() with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(message.rfind("the 1Y floor at strike ", 0), 0u) << message;
        EXPECT_NE(message.find(", where the search for the first volatility stops: failed to find solution here "
                               "because: root not bracketed"),
                  std::string::npos)
            << message;
    }
    // a pricing failure inside the search is the reason given, at the volatility it failed at (the bracket's
    // lower end, valued first), not the solver's complaint about it
    const auto no_curve = YoYInflationCapFloorEngine::unit_displaced(s.m.index, s.vol, Handle<YieldTermStructure>());
    try {
        s.stripper->initialize(price_surface(s.m), no_curve, 0.0);
        ADD_FAILURE() << "expected a failed first-maturity solve";
    } catch (const CoreError& e) {
        const std::string message = e.message();
        EXPECT_EQ(message.rfind("the 1Y floor at strike ", 0), 0u) << message;
        // The expected ending starts with the bracket that closes the maturity and strike part, so
        // nothing else may stand between that part and the reason.
        const std::string cause = "): failed to find solution here because: valuation at volatility 0.00001 failed: "
                                  "empty Handle cannot be dereferenced";
        // Compares the end of the message. std::min keeps the start position from wrapping below
        // zero when the message is shorter than `cause`; the whole message is then compared and
        // the check fails normally instead of substr() throwing.
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), cause.size())), cause) << message;
    }
}

// A price surface that answers as a real one except for the grid part it
// is told to leave out.
class GappedSurface final : public YoYCapFloorTermPriceSurface {
public:
    // Each value blanks one accessor below; everything else is still answered by the real surface,
    // so a refusal can be traced to that part.
    enum class Gap { Calendar, FloorStrikes, Strikes, Maturities };
    GappedSurface(std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> real, Gap gap)
        : real_(std::move(real)), gap_(gap) {}

    const YoYCapFloorTermPriceSurfaceBase& price_surface_base() const override { return real_->price_surface_base(); }
    std::pair<std::vector<Real>, std::vector<Real>> atm_yoy_swap_time_rates() const override {
        return real_->atm_yoy_swap_time_rates();
    }
    std::pair<std::vector<Date>, std::vector<Real>> atm_yoy_swap_date_rates() const override {
        return real_->atm_yoy_swap_date_rates();
    }
    Real price(Date d, Real k) const override { return real_->price(d, k); }
    Real cap_price(Date d, Real k) const override { return real_->cap_price(d, k); }
    Real floor_price(Date d, Real k) const override { return real_->floor_price(d, k); }
    Real atm_yoy_swap_rate(Date d, bool e) const override { return real_->atm_yoy_swap_rate(d, e); }
    Real atm_yoy_rate(Date d, std::optional<Period> lag, bool e) const override {
        return real_->atm_yoy_rate(d, lag, e);
    }
    std::shared_ptr<YoYInflationTermStructure> yoy_ts() const override { return real_->yoy_ts(); }
    Date base_date() const override { return real_->base_date(); }
    Date max_date() const override { return real_->max_date(); }

    std::optional<Calendar> calendar() const override {
        return gap_ == Gap::Calendar ? std::nullopt : real_->calendar();
    }
    // Returns a reference, so the empty result has to be a member that outlives the call; a local
    // or temporary vector would dangle.
    const std::vector<Real>& floor_strikes() const override {
        return gap_ == Gap::FloorStrikes ? none_ : real_->floor_strikes();
    }
    const std::vector<Real>& strikes() const override { return gap_ == Gap::Strikes ? none_ : real_->strikes(); }
    const std::vector<Period>& maturities() const override {
        return gap_ == Gap::Maturities ? no_maturities_ : real_->maturities();
    }

private:
    std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> real_;
    Gap gap_;
    // Stay empty for the object's whole life; they exist only to be returned by reference.
    std::vector<Real> none_;
    std::vector<Period> no_maturities_;
};

TEST(InterpolatedYoYOptionletStripper, RefusesAPriceSurfaceWithoutItsGrid) {
    struct Case {
        GappedSurface::Gap gap;
        const char* message;
    };
    const Case cases[] = {{GappedSurface::Gap::Calendar, "price surface has no calendar"},
                          {GappedSurface::Gap::FloorStrikes, "price surface has no floor strikes"},
                          {GappedSurface::Gap::Strikes, "price surface has no strikes"},
                          {GappedSurface::Gap::Maturities, "price surface has no maturities"}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // A fresh stripper for each row, since the check for empty curves below would mean nothing
        // after an earlier successful stripping.
        const Stripping s;
        // The surface is built complete and then wrapped, so the missing part comes from the
        // wrapper and not from a failed construction.
        const auto gapped = std::make_shared<GappedSurface>(price_surface(s.m), cases[i].gap);
        EXPECT_CORE_ERROR(s.stripper->initialize(gapped, s.engine, 0.0), cases[i].message);
        EXPECT_TRUE(s.stripper->curves().empty());
    }
}

TEST(InterpolatedYoYOptionletStripper, SlopeTiltsTheFirstCurve) {
    // Each run has its own market, handle and engine, so stripping the sloped curve cannot relink
    // what the flat run prices on.
    const Stripping flat_run;
    flat_run.stripper->initialize(price_surface(flat_run.m), flat_run.engine, 0.0);
    const Stripping sloped_run;
    sloped_run.stripper->initialize(price_surface(sloped_run.m), sloped_run.engine, 0.1);
    // Index 2 is the 2% strike, which is stripped from floors.
    const auto flat = flat_run.stripper->curves()[2];
    const auto sloped = sloped_run.stripper->curves()[2];
    // the base volatility falls with the slope; the quotes still reprice
    EXPECT_LT(sloped->base_level(), flat->base_level());
    // Index 3 is the five-year quote, the last one solved, so it depends on the whole curve
    // including its tilted start.
    const auto& helper = dynamic_cast<const YoYOptionletHelper&>(*sloped->helpers()[3]);
    // Points the engine's handle at this curve; stripping leaves it on whichever curve was linked
    // last.
    helper.set_term_structure(sloped);
    const Real quoted = helper.quote().current_link()->value();
    EXPECT_NEAR(helper.implied_quote(), quoted, 1e-9 * quoted);
}

}  // namespace yoy_optionlet_stripper_test
}  // namespace orvane
