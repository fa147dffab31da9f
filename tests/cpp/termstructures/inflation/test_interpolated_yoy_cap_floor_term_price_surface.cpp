#include "core/termstructures/inflation/interpolated_yoy_cap_floor_term_price_surface.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "support/format.hpp"
#include "tests/cpp/termstructures/inflation/yoy_price_surface_test_grid.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt::global_test {
// The allocation counter of the test binary (replacement operator new).
std::size_t allocation_count() noexcept;
}  // namespace orvane::opt::global_test

namespace orvane {
namespace interpolated_yoy_cap_floor_term_price_surface_test {

using yoy_price_surface_test::Grid;
using yoy_price_surface_test::priced_grid;
using yoy_price_surface_test::surface;
using yoy_price_surface_test::years;
using yoy_test::YoYMarket;

const DayCounter ACT365 = Actual365Fixed::make();

Handle<YieldTermStructure> flat_nominal(Date reference, Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, ACT365, Compounding::Continuous, Frequency::Annual));
}

Matrix matrix(const std::vector<std::vector<Real>>& rows) {
    Matrix result = Matrix::with_size(rows.size(), rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) result(i, j) = rows[i][j];
    return result;
}

// Caps far dearer than floors at every strike: the price splines never
// cross. Floors {0.01, 0.02, 0.03}, caps {0.04, 0.05}, the same prices at
// every maturity.
Grid uncrossed_grid(std::vector<Period> maturities) {
    Grid g;
    g.floor_strikes = {0.01, 0.02, 0.03};
    g.cap_strikes = {0.04, 0.05};
    const std::size_t n = maturities.size();
    g.maturities = std::move(maturities);
    g.floor_prices = Matrix::with_size(3, n);
    g.cap_prices = Matrix::with_size(2, n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < 3; ++i) g.floor_prices(i, j) = static_cast<Real>(i + 1);
        g.cap_prices(0, j) = 1000.0;
        g.cap_prices(1, j) = 999.0;
    }
    return g;
}

std::string no_intersection(Real t) {
    return fmt("cap/floor intersection finding failed at t = {}, error msg: no intersection found inside the "
               "admissible range",
               t);
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, ConsistentGridGivesItsSwapRateAndAFittedCurve) {
    const YoYMarket m;
    const Real swap_rate = 0.0237;
    const auto s = surface(m, priced_grid(*m.nominal.current_link(), m.today, years({1, 2}),
                                          [&](Real) { return swap_rate; }),
                           m.nominal);
    const auto [times, rates] = s->atm_yoy_swap_time_rates();
    EXPECT_EQ(times, (std::vector<Real>{1.0, 2.0}));
    ASSERT_EQ(rates.size(), 2u);
    for (Real r : rates) EXPECT_NEAR(r, swap_rate, 2e-4);
    const auto [dates, date_rates] = s->atm_yoy_swap_date_rates();
    EXPECT_EQ(dates, (std::vector<Date>{Date(15, Month::March, 2025), Date(15, Month::March, 2026)}));
    EXPECT_EQ(date_rates, rates);
    // at a node the cap and floor splines meet
    EXPECT_NEAR(s->cap_price(dates[0], rates[0]), s->floor_price(dates[0], rates[0]), 1e-6);
    EXPECT_TRUE(s->has_intersection());
    EXPECT_TRUE(s->has_fitted_curve());

    // the fitted curve: T_last = 2 gives two helpers, one and two years
    // after the nominal curve's reference date, each repriced
    const auto curve = std::dynamic_pointer_cast<PiecewiseYoYInflationCurve<Linear>>(s->yoy_ts());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->helpers().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* helper = dynamic_cast<const YearOnYearInflationSwapHelper*>(curve->helpers()[i].get());
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->maturity(), m.today + Period(static_cast<int>(i) + 1, TimeUnit::Years));
        EXPECT_EQ(helper->swap_obs_lag(), Period(3, TimeUnit::Months));
        EXPECT_EQ(helper->interpolation(), CpiInterpolationType::Flat);
        EXPECT_NEAR(helper->implied_quote(), rates[i], 1e-9);
    }
    // base rate: the ATM curve at time 0, below the first quoted maturity
    EXPECT_EQ(curve->base_rate(), s->atm_yoy_swap_rate(m.today, true));
    EXPECT_EQ(curve->reference_date(), m.today);
    // the nominal reference date less the lag, at the start of its month
    EXPECT_EQ(s->base_date(), Date(1, Month::December, 2023));
    EXPECT_EQ(s->max_date(), curve->max_date());

    // without a lag the surface's own is used
    const Date d(1, Month::July, 2025);
    EXPECT_EQ(s->atm_yoy_rate(d, std::nullopt, true), curve->yoy_rate_date(Date(1, Month::April, 2025), true));
    EXPECT_EQ(s->atm_yoy_rate(d, Period(1, TimeUnit::Months), true),
              curve->yoy_rate_date(Date(1, Month::June, 2025), true));
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, PriceReadsTheSideOfTheAtmRate) {
    const YoYMarket m;
    const auto s = surface(m, priced_grid(*m.nominal.current_link(), m.today, years({1, 2, 3}),
                                          [](Real t) { return 0.02 + 0.002 * t; }),
                           m.nominal);
    const Date d(15, Month::September, 2025);
    const Real atm = s->atm_yoy_swap_rate(d, false);
    EXPECT_EQ(s->price(d, atm), s->floor_price(d, atm));
    EXPECT_NE(s->cap_price(d, atm), s->floor_price(d, atm));
    const Real above = std::nextafter(atm, 1.0);
    EXPECT_EQ(s->price(d, above), s->cap_price(d, above));
    EXPECT_EQ(s->price(d, 0.001), s->floor_price(d, 0.001));
    // the splines extrapolate beyond the grid, as cubics do
    EXPECT_TRUE(std::isfinite(s->cap_price(Date(15, Month::March, 2029), 0.06)));
    EXPECT_TRUE(std::isfinite(s->floor_price(m.today, -0.01)));

    // a time outside the ATM nodes needs extrapolation
    const Date early(15, Month::September, 2024);
    const Real t = ACT365.year_fraction(m.today, early);
    EXPECT_CORE_ERROR((void)s->atm_yoy_swap_rate(early, false),
                      fmt("atm yoy swap rate time ({}) outside the curve range [1, 3]: extrapolation not allowed",
                          t));
    EXPECT_NO_THROW((void)s->atm_yoy_swap_rate(early, true));
    EXPECT_NO_THROW((void)s->atm_yoy_swap_rate(Date(15, Month::March, 2027), false));
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, ShortMaturitiesWithoutCrossingTakeAFallbackRate) {
    const YoYMarket m;
    // discount factors 1: the annuity is 10000 per whole year
    const auto undiscounted = flat_nominal(m.today, 0.0);
    const auto s = surface(m, uncrossed_grid(years({1, 3})), undiscounted);
    const auto [times, rates] = s->atm_yoy_swap_time_rates();
    EXPECT_EQ(times, (std::vector<Real>{1.0, 3.0}));
    // L + 0.001 with L the largest K - floor / A (here the top strike's)
    EXPECT_NEAR(rates[0], 0.03 - 3.0 / 10000.0 + 0.001, 1e-12);
    EXPECT_NEAR(rates[1], 0.03 - 3.0 / 30000.0 + 0.001, 1e-12);

    // caps cheaper than the floor intrinsic bound: [L, U] narrower than
    // 0.001 (here empty), so the middle of the two bounds
    Grid narrow;
    narrow.floor_strikes = {0.02, 0.03};
    narrow.cap_strikes = {0.01, 0.04};
    narrow.maturities = years({1, 2});
    narrow.floor_prices = matrix({{0.5, 0.5}, {0.6, 0.6}});
    narrow.cap_prices = matrix({{1.0, 1.0}, {0.9, 0.9}});
    const auto middle = surface(m, narrow, undiscounted);
    const auto [middle_times, middle_rates] = middle->atm_yoy_swap_time_rates();
    for (std::size_t j = 0; j < 2; ++j) {
        const Real a = 10000.0 * static_cast<Real>(j + 1);
        const Real lower = std::max(0.02 - 0.5 / a, 0.03 - 0.6 / a);
        const Real upper = std::min(0.01 + 1.0 / a, 0.04 + 0.9 / a);
        EXPECT_NEAR(middle_rates[j], (lower + upper) / 2.0, 1e-12);
    }
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, MissingCrossingFailsBeyondFiveYears) {
    const YoYMarket m;
    const auto s = surface(m, uncrossed_grid(years({1, 6})), flat_nominal(m.today, 0.0));
    const Real t = ACT365.year_fraction(m.today, Date(15, Month::March, 2030));
    EXPECT_GT(t, 5.01);
    EXPECT_CORE_ERROR((void)s->price(m.today + Period(2, TimeUnit::Years), 0.02), no_intersection(t));
    EXPECT_CORE_ERROR((void)s->atm_yoy_swap_time_rates(), no_intersection(t));
    EXPECT_FALSE(s->has_intersection());
    // the maximum date still answers, with the reference date
    EXPECT_EQ(s->max_date(), m.today);
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, CrossingBelowTheFloorBoundFailsBeyondFiveYearsOnly) {
    const YoYMarket m;
    // low volatility, and the top floor quoted barely above the one below
    // it, far under its intrinsic value: the crossing falls below K - floor / A
    const auto nominal = m.nominal.current_link();
    auto cheap_top_floor = [&](std::vector<Period> maturities) {
        Grid g = priced_grid(*nominal, m.today, std::move(maturities), [](Real) { return 0.0237; }, 0.002);
        const std::size_t last = g.maturities.size() - 1;
        g.floor_prices(3, last) = g.floor_prices(2, last) * 1.0001;
        return g;
    };
    const auto s = surface(m, cheap_top_floor(years({1, 6})), m.nominal);
    const Real t = ACT365.year_fraction(m.today, Date(15, Month::March, 2030));
    std::string message;
    try {
        (void)s->atm_yoy_swap_rate(m.today, true);
        FAIL() << "expected the lower bound to be breached";
    } catch (const CoreError& e) {
        message = e.message();
    }
    const std::string prefix = fmt(
        "cap/floor intersection finding failed at t = {}, error msg: intersection value is below the arbitrage "
        "free lower bound ",
        t);
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    const Grid g = cheap_top_floor(years({1, 6}));
    Real annuity = 0.0;
    for (int k = 1; k <= 6; ++k) annuity += nominal->discount(static_cast<Real>(k));
    annuity *= 10000.0;
    Real lower = -1e10;
    for (std::size_t i = 0; i < 4; ++i) lower = std::max(lower, g.floor_strikes[i] - g.floor_prices(i, 1) / annuity);
    EXPECT_NEAR(std::stod(message.substr(prefix.size())), lower, 1e-12);

    // at five years the maturity falls back instead: L + 0.001 lies above
    // U = min(K + cap / A), so the middle of the two bounds
    const auto five = surface(m, cheap_top_floor(years({1, 5})), m.nominal);
    const auto [times, rates] = five->atm_yoy_swap_time_rates();
    Real five_annuity = 0.0;
    for (int k = 1; k <= 5; ++k) five_annuity += nominal->discount(static_cast<Real>(k));
    five_annuity *= 10000.0;
    const Grid g5 = cheap_top_floor(years({1, 5}));
    const Real five_lower = 0.03 - g5.floor_prices(3, 1) / five_annuity;
    Real five_upper = 1e10;
    for (std::size_t i = 0; i < 4; ++i)
        five_upper = std::min(five_upper, g5.cap_strikes[i] + g5.cap_prices(i, 1) / five_annuity);
    ASSERT_GT(five_lower + 0.001, five_upper);
    EXPECT_NEAR(rates[1], (five_lower + five_upper) / 2.0, 1e-12);
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, MaturityWithoutAnnuityAndWithoutCrossingFails) {
    const YoYMarket m;
    // three months: n = 0 years, no annuity, so the bounds are only the
    // ±1e10 sentinels and a fallback rate next to them would wreck the curve
    const auto s = surface(m, uncrossed_grid({Period(3, TimeUnit::Months), Period(1, TimeUnit::Years)}),
                           flat_nominal(m.today, 0.0));
    const Real t = ACT365.year_fraction(m.today, Date(15, Month::June, 2024));
    EXPECT_LT(t, 0.5);
    EXPECT_CORE_ERROR((void)s->atm_yoy_swap_rate(m.today, true), no_intersection(t));
    EXPECT_FALSE(s->has_intersection());
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, CrossingFoundWithoutAnnuityIsKept) {
    const YoYMarket m;
    // three months: no annuity, but the priced splines cross near the swap rate
    const auto nominal = m.nominal.current_link();
    Grid g = priced_grid(*nominal, m.today, years({1, 2}), [](Real) { return 0.0237; });
    Grid with_short = g;
    with_short.maturities = {Period(3, TimeUnit::Months), Period(1, TimeUnit::Years), Period(2, TimeUnit::Years)};
    with_short.cap_prices = Matrix::with_size(4, 3);
    with_short.floor_prices = Matrix::with_size(4, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        // a quarter of the one-year prices for the three-month column
        with_short.cap_prices(i, 0) = g.cap_prices(i, 0) / 4.0;
        with_short.floor_prices(i, 0) = g.floor_prices(i, 0) / 4.0;
        for (std::size_t j = 0; j < 2; ++j) {
            with_short.cap_prices(i, j + 1) = g.cap_prices(i, j);
            with_short.floor_prices(i, j + 1) = g.floor_prices(i, j);
        }
    }
    const auto s = surface(m, with_short, m.nominal);
    const auto [times, rates] = s->atm_yoy_swap_time_rates();
    EXPECT_NEAR(rates[0], 0.0237, 2e-4);
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, UnrepricedHelperFailsEveryQueryAndKeepsTheIntersection) {
    const YoYMarket m;
    // the nominal curve starts three months after the surface: helper i
    // matures at its reference date + i + 1 years but is compared with the
    // ATM rate at the surface's reference date + i + 1 years, on a sloped curve
    const Date nominal_reference(15, Month::June, 2024);
    const auto nominal = flat_nominal(nominal_reference, 0.03);
    const Grid g =
        priced_grid(*nominal.current_link(), m.today, years({1, 2}), [](Real t) { return 0.02 + 0.005 * t; });
    const auto s = surface(m, g, nominal);
    // the crossings do not depend on the nominal curve: a surface on one
    // starting with it gives the ATM rate the helper is checked against
    const Real atm = surface(m, g, m.nominal)->atm_yoy_swap_rate(m.today + Period(1, TimeUnit::Years), false);
    std::string message;
    try {
        (void)s->cap_price(m.today + Period(1, TimeUnit::Years), 0.03);
        FAIL() << "expected the reprice check to fail";
    } catch (const CoreError& e) {
        message = e.message();
    }
    const std::string prefix = fmt("could not reprice helper 0, data {}, implied quote ", atm);
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_TRUE(s->has_intersection());
    EXPECT_FALSE(s->has_fitted_curve());
    EXPECT_CORE_ERROR((void)s->floor_price(m.today + Period(1, TimeUnit::Years), 0.01), message);
    EXPECT_CORE_ERROR((void)s->atm_yoy_swap_rate(m.today, true), message);
    EXPECT_CORE_ERROR((void)s->yoy_ts(), message);
    EXPECT_EQ(s->max_date(), m.today);
    EXPECT_FALSE(s->has_fitted_curve());
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, CachesSurviveEvaluationDateChangesAndFailuresAreRetried) {
    const YoYMarket m(false);
    const auto& settings = m.settings;
    const Grid g = priced_grid(*m.nominal.current_link(), m.today, years({1, 2, 3}),
                               [](Real t) { return 0.02 + 0.002 * t; });
    const auto s = surface(m, g, m.nominal);
    const char* no_date = "no evaluation date set: a moving term structure needs one";
    EXPECT_CORE_ERROR((void)s->price(m.today, 0.02), no_date);
    EXPECT_EQ(s->max_date(), Date());
    EXPECT_FALSE(s->has_intersection());

    settings->set_evaluation_date(m.today);
    const auto nodes = s->atm_yoy_swap_date_rates();
    const auto curve = s->yoy_ts();
    settings->set_evaluation_date(Date(15, Month::April, 2024));
    EXPECT_EQ(s->reference_date(), Date(15, Month::April, 2024));
    // the nodes and the fitted curve stay as first computed
    EXPECT_EQ(s->atm_yoy_swap_date_rates(), nodes);
    EXPECT_EQ(s->yoy_ts(), curve);
    EXPECT_EQ(s->atm_yoy_swap_time_rates().first, (std::vector<Real>{1.0, 2.0, 3.0}));
}

TEST(InterpolatedYoYCapFloorTermPriceSurface, QueriesAllocateNothingOnceCalculated) {
    const YoYMarket m;
    const auto s = surface(m, priced_grid(*m.nominal.current_link(), m.today, years({1, 2, 3, 4, 5}),
                                          [](Real t) { return 0.02 + 0.002 * t; }),
                           m.nominal);
    (void)s->price(m.today, 0.02);
    const Date d(1, Month::October, 2026);
    Real sum = 0.0;
    const std::size_t start = opt::global_test::allocation_count();
    for (int k = 0; k < 50; ++k) {
        const Real strike = 0.001 * k;
        sum += s->price(d, strike) + s->cap_price(d, strike) + s->floor_price(d, strike);
        sum += s->atm_yoy_swap_rate(d, false);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace interpolated_yoy_cap_floor_term_price_surface_test
}  // namespace orvane
