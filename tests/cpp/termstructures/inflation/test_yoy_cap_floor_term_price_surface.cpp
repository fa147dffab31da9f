/*
 * Checks the year-on-year cap/floor price surface from construction to query: which grids are
 * refused and with which message, what an accepted surface stores, and how it turns tenors into
 * dates and prices. A YoYMarket supplies the index, nominal curve and settings, and surface()
 * combines them with a Grid. The tests start from small_grid, except the last one, which needs the
 * consistently priced quotes of priced_grid. In both grids a matrix row is a strike and a column
 * is a maturity. Date queries read the evaluation date at the time of the call, so a surface can
 * be built before that date is set and follows it afterwards.
 */
#include "core/termstructures/inflation/yoy_cap_floor_term_price_surface.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"
#include "tests/cpp/termstructures/inflation/yoy_price_surface_test_grid.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_cap_floor_term_price_surface_test {

using yoy_price_surface_test::Grid;
using yoy_price_surface_test::priced_grid;
using yoy_price_surface_test::surface;
using yoy_price_surface_test::years;
using yoy_test::YoYMarket;

Matrix matrix(const std::vector<std::vector<Real>>& rows) {
    // The first row fixes the column count, so no later row may be longer than it. An empty list
    // gives a 0 by 0 matrix without touching rows[0].
    Matrix result = Matrix::with_size(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) result(i, j) = rows[i][j];
    return result;
}

// Floors {0.01, 0.02} and caps {0.02, 0.03} over one and two years.
Grid small_grid() {
    Grid g;
    g.floor_strikes = {0.01, 0.02};
    g.cap_strikes = {0.02, 0.03};
    g.maturities = years({1, 2});
    // Down a column, floor prices must not fall and cap prices must not rise as the strike grows.
    // At one year the floors go 10, 30 and the caps 50, 30, so the grid passes, and a case below
    // can break one rule by changing a single entry.
    g.floor_prices = matrix({{10.0, 20.0}, {30.0, 40.0}});
    g.cap_prices = matrix({{50.0, 60.0}, {30.0, 40.0}});
    return g;
}

// The surface reports the first failed check, so the order of the checks is part of what is
// tested. Counts come first, then matrix shapes, maturities, prices and finally the joined
// strikes. Several cases break more than one rule on purpose to show which message wins.
TEST(YoYCapFloorTermPriceSurface, ValidationInOrder) {
    const YoYMarket m;
    // spoil is a plain function pointer, so the lambdas below cannot capture anything and work on
    // the Grid they are given.
    struct Case {
        const char* name;
        void (*spoil)(Grid&);
        const char* message;
    };
    // Some rows sit on a boundary. 1Y and 12M are the same length, so they do not increase. 1M
    // against 30D has no definite order, because a month has 28 to 31 days, and is refused with
    // the same message. A NaN price counts as non-positive. With floors ending at 0.02, a cap
    // strike of 0.02 + 5e-8 is not above 0.02 + 1e-7, so it adds no strike to the two floor
    // strikes and the total is too small.
    const Case cases[] = {
        {"one floor strike",
         [](Grid& g) {
             // Floor strikes, cap strikes and maturities are all one short here, and the row and
             // column counts no longer match the prices either. The floor strike message shows
             // that this check runs before the others.
             g.floor_strikes = {0.01};
             g.cap_strikes = {0.03};
             g.maturities = years({1});
         },
         "not enough floor strikes"},
        {"one cap strike",
         [](Grid& g) {
             // The floors keep their two strikes, so the cap count is the first failure, ahead of
             // the single maturity.
             g.cap_strikes = {0.03};
             g.maturities = years({1});
         },
         "not enough cap strikes"},
        {"one maturity", [](Grid& g) { g.maturities = years({1}); }, "not enough maturities"},
        {"floor rows", [](Grid& g) { g.floor_prices = matrix({{10.0, 20.0}}); },
         "floor strikes vs floor price rows not equal"},
        {"cap rows", [](Grid& g) { g.cap_prices = matrix({{10.0, 20.0}}); }, "cap strikes vs cap price rows not equal"},
        {"floor columns", [](Grid& g) { g.floor_prices = matrix({{10.0}, {20.0}}); },
         "maturities vs floor price columns not equal"},
        {"cap columns", [](Grid& g) { g.cap_prices = matrix({{10.0}, {20.0}}); },
         "maturities vs cap price columns not equal"},
        {"zero maturity", [](Grid& g) { g.maturities[0] = Period(0, TimeUnit::Days); }, "non-positive maturities"},
        {"negative maturity", [](Grid& g) { g.maturities[0] = Period(-1, TimeUnit::Months); },
         "non-positive maturities"},
        {"decreasing maturities", [](Grid& g) { g.maturities = years({2, 1}); }, "non-increasing maturities"},
        {"equal maturities", [](Grid& g) { g.maturities = {Period(1, TimeUnit::Years), Period(12, TimeUnit::Months)}; },
         "non-increasing maturities"},
        {"undecidable maturities",
         [](Grid& g) { g.maturities = {Period(1, TimeUnit::Months), Period(30, TimeUnit::Days)}; },
         "non-increasing maturities"},
        {"zero floor price", [](Grid& g) { g.floor_prices(0, 1) = 0.0; }, "non-positive floor price: 0"},
        {"falling floor prices", [](Grid& g) { g.floor_prices(1, 0) = 9.5; },
         "non-increasing floor prices: at maturity 1Y the floor at strike 0.02 costs 9.5, less than 10 at strike 0.01"},
        {"negative cap price", [](Grid& g) { g.cap_prices(1, 1) = -1.5; }, "non-positive cap price: -1.5"},
        {"NaN cap price", [](Grid& g) { g.cap_prices(0, 0) = std::nan(""); }, "non-positive cap price: NaN"},
        {"rising cap prices", [](Grid& g) { g.cap_prices(1, 1) = 60.5; },
         "non-decreasing cap prices: at maturity 2Y the cap at strike 0.03 costs 60.5, more than 60 at strike 0.02"},
        {"cap strikes not beyond the floors", [](Grid& g) { g.cap_strikes = {0.015, 0.02}; },
         "overall not enough strikes"},
        {"cap strike within 1e-7 of the last floor", [](Grid& g) { g.cap_strikes = {0.01, 0.02 + 5e-8}; },
         "overall not enough strikes"},
        {"decreasing floor strikes", [](Grid& g) { g.floor_strikes = {0.02, 0.01}; }, "cfStrikes not increasing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh grid for each case keeps one case's damage out of the next.
        Grid g = small_grid();
        c.spoil(g);
        EXPECT_CORE_ERROR((void)surface(m, g, m.nominal), c.message);
    }

    // a floor column with equal prices passes
    Grid flat = small_grid();
    // Both price rules allow equality. The one-year floors become 10 and 10, and the two-year caps
    // 60 and 60.
    flat.floor_prices(1, 0) = flat.floor_prices(0, 0);
    flat.cap_prices(1, 1) = flat.cap_prices(0, 1);
    EXPECT_NO_THROW((void)surface(m, flat, m.nominal));
}

// Settings are compared by object, not by the date they hold, since a surface and an index on
// different objects would follow different evaluation dates.
TEST(YoYCapFloorTermPriceSurface, RefusesAnIndexOnAnotherSettingsObject) {
    // The same date on another Settings object is still another one.
    const YoYMarket m;
    const YoYMarket other;
    // The last argument replaces the default m.settings, so the surface gets the other object
    // while the index stays on the market's own.
    EXPECT_CORE_ERROR((void)surface(m, small_grid(), m.nominal, other.settings),
                      "surface and index must share settings");
    // a nominal curve moving on another Settings object, and one on the surface's own
    const auto moving_on = [](const std::shared_ptr<Settings>& settings) {
        // With a settlement lag of 0 days the curve's reference date is taken from the Settings
        // object passed in, which ties the curve to that object.
        return Handle<YieldTermStructure>(FlatForward::moving_with_rate(
            0, Target::make(), Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual, settings, 0.05));
    };
    const Handle<YieldTermStructure> foreign = moving_on(other.settings);
    // The count is taken before the refused construction, so the comparison afterwards shows that
    // the failed surface left no observer registered on the foreign curve.
    const std::size_t before = foreign.current_link()->observable().registration_count();
    EXPECT_CORE_ERROR((void)surface(m, small_grid(), foreign), "surface and nominal curve must share settings");
    EXPECT_EQ(foreign.current_link()->observable().registration_count(), before);
    EXPECT_NO_THROW((void)surface(m, small_grid(), moving_on(m.settings)));
}

TEST(YoYCapFloorTermPriceSurface, StoredGridAndStrikeUnion) {
    const YoYMarket m;
    const auto s = surface(m, small_grid(), m.nominal);
    // the cap strike 0.02 is not above 0.02 + 1e-7
    EXPECT_EQ(s->strikes(), (std::vector<Real>{0.01, 0.02, 0.03}));
    // Joining the strikes leaves the quoted lists as they were: 0.02 appears once in the union but
    // stays in both the cap and the floor strikes.
    EXPECT_EQ(s->cap_strikes(), (std::vector<Real>{0.02, 0.03}));
    EXPECT_EQ(s->floor_strikes(), (std::vector<Real>{0.01, 0.02}));
    EXPECT_EQ(s->maturities(), years({1, 2}));
    EXPECT_EQ(s->price_surface_base().cap_prices(), matrix({{50.0, 60.0}, {30.0, 40.0}}));
    // The strike range comes from the union, so the lowest floor strike and the highest cap strike
    // bound it.
    EXPECT_EQ(s->min_strike(), 0.01);
    EXPECT_EQ(s->max_strike(), 0.03);
    EXPECT_EQ(s->frequency(), Frequency::Monthly);
    EXPECT_EQ(s->observation_lag(), Period(3, TimeUnit::Months));
    EXPECT_EQ(s->fixing_days(), 0u);
    EXPECT_FALSE(s->index_is_interpolated());
    EXPECT_EQ(s->business_day_convention(), BusinessDayConvention::ModifiedFollowing);
    EXPECT_EQ(s->yoy_index(), m.index);
    // No price or rate has been asked for so far, and both flags still read false.
    EXPECT_FALSE(s->has_intersection());
    EXPECT_FALSE(s->has_fitted_curve());
}

TEST(YoYCapFloorTermPriceSurface, StrikeAndMaturityChecksAreInclusive) {
    const YoYMarket m;
    const auto s = surface(m, small_grid(), m.nominal);
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_TRUE(s->check_strike(0.01));
    EXPECT_TRUE(s->check_strike(0.03));
    EXPECT_TRUE(s->check_strike(0.02));
    // One representable step outside either end is already refused, so the bounds carry no
    // tolerance.
    EXPECT_FALSE(s->check_strike(std::nextafter(0.01, -inf)));
    EXPECT_FALSE(s->check_strike(std::nextafter(0.03, inf)));
    // NaN must be refused too, although it is neither below the minimum nor above the maximum.
    EXPECT_FALSE(s->check_strike(std::nan("")));

    // These are plain calendar additions to 15 March 2024. The first falls on a Saturday and the
    // last on a Sunday, so maturities are not rolled to business days although the surface has a
    // calendar and a convention.
    const Date first(15, Month::March, 2025);
    const Date last(15, Month::March, 2026);
    EXPECT_EQ(s->min_maturity(), first);
    EXPECT_EQ(s->max_maturity(), last);
    EXPECT_TRUE(s->check_maturity(first));
    EXPECT_TRUE(s->check_maturity(last));
    EXPECT_FALSE(s->check_maturity(first - 1));
    EXPECT_FALSE(s->check_maturity(last + 1));
    // A tenor between two grid maturities gets a date in the same way.
    EXPECT_EQ(s->yoy_option_date_from_tenor(Period(18, TimeUnit::Months)), Date(15, Month::September, 2025));
}

TEST(YoYCapFloorTermPriceSurface, ReferenceDateFollowsTheEvaluationDate) {
    // The false leaves the market's settings without an evaluation date. Building the surface must
    // still succeed, and the error appears when a query needs the date.
    const YoYMarket m(false);
    const auto& settings = m.settings;
    const auto s = surface(m, small_grid(), m.nominal);
    const char* message = "no evaluation date set: a moving term structure needs one";
    EXPECT_CORE_ERROR((void)s->reference_date(), message);
    EXPECT_CORE_ERROR((void)s->min_maturity(), message);
    EXPECT_CORE_ERROR((void)s->check_maturity(m.today), message);
    EXPECT_CORE_ERROR((void)s->yoy_option_date_from_tenor(Period(1, TimeUnit::Years)), message);
    EXPECT_CORE_ERROR((void)s->price_by_tenor(Period(1, TimeUnit::Years), 0.02), message);
    // strikes need no date
    EXPECT_TRUE(s->check_strike(0.02));

    settings->set_evaluation_date(m.today);
    EXPECT_EQ(s->reference_date(), m.today);
    // Saturday 16 March rolls to the next TARGET business day
    settings->set_evaluation_date(Date(16, Month::March, 2024));
    EXPECT_EQ(s->reference_date(), Date(18, Month::March, 2024));
    // The two years are counted from the rolled reference date, 18 March, not from the evaluation
    // date, which would give 16 March 2026.
    EXPECT_EQ(s->max_maturity(), Date(18, Month::March, 2026));
}

TEST(YoYCapFloorTermPriceSurface, TenorFormsReadTheDateForms) {
    const YoYMarket m;
    // One swap rate of 0.0237 at each maturity makes cap and floor prices cross there, which gives
    // the at-the-money queries below a definite answer.
    const auto s = surface(m, priced_grid(*m.nominal.current_link(), m.today, years({1, 2, 3}),
                                          [](Real) { return 0.0237; }),
                           m.nominal);
    // Two months differs from the surface's own three-month lag, so the override is tested apart
    // from the nullopt default.
    const Period lag(2, TimeUnit::Months);
    for (const Period& p : {Period(1, TimeUnit::Years), Period(30, TimeUnit::Months), Period(3, TimeUnit::Years)}) {
        const Date d = s->yoy_option_date_from_tenor(p);
        // The cap strikes start at 0.02 and the floor strikes end at 0.03. The three strikes
        // therefore lie below the caps, inside the overlap and above the floors.
        for (Real k : {0.005, 0.0237, 0.035}) {
            // Exact equality is intended: a tenor query must give the same number as the date
            // query, not merely a close one.
            EXPECT_EQ(s->price_by_tenor(p, k), s->price(d, k));
            EXPECT_EQ(s->cap_price_by_tenor(p, k), s->cap_price(d, k));
            EXPECT_EQ(s->floor_price_by_tenor(p, k), s->floor_price(d, k));
        }
        EXPECT_EQ(s->atm_yoy_swap_rate_by_tenor(p, false), s->atm_yoy_swap_rate(d, false));
        EXPECT_EQ(s->atm_yoy_rate_by_tenor(p, std::nullopt, true), s->atm_yoy_rate(d, std::nullopt, true));
        EXPECT_EQ(s->atm_yoy_rate_by_tenor(p, lag, true), s->atm_yoy_rate(d, lag, true));
    }
}

}  // namespace yoy_cap_floor_term_price_surface_test
}  // namespace orvane
