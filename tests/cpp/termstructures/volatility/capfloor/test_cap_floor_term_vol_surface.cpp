/*
 * Checks the cap/floor volatility surface over option tenors (rows) and strikes (columns): grid
 * validation, interpolation inside and outside the grid, live quotes and a moving reference date.
 * Surfaces over a plain matrix serve the validation and flat cases; the one over SimpleQuote
 * objects lets a test move single nodes. Changes to quotes or to the shared Settings are followed
 * by new queries on the same surface, so the tests also cover recalculation, including recovery
 * after a failed one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_surface.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/termstructures/volatility/capfloor/cap_floor_vol_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cap_floor_term_vol_surface_test {

using namespace cap_floor_vol_test;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// Either dimension may be zero: the cases without tenors or strikes pass a matrix with no rows or
// no columns, so that its shape agrees with the empty vector.
Matrix filled(std::size_t rows, std::size_t columns, Real value) {
    Matrix m = Matrix::with_size(rows, columns);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < columns; ++j) m(i, j) = value;
    return m;
}

TEST(CapFloorTermVolSurface, ConstructionChecksTheGrid) {
    const Market m;
    struct Case {
        const char* label;
        std::vector<Period> tenors;
        std::vector<Real> strikes;
        Matrix vols;
        const char* message;
    };
    // Rows differ in where they fail. Counting a month as 28 to 31 days, 13 months span 364 to 403
    // days and 56 weeks are 392, so their order is undecided. The single tenor and the NaN entries
    // get past the grid checks and are refused by the interpolation, with its own wording: strikes
    // are its x values, and "y" means tenors in the bicubic message but volatilities in the last
    // one.
    const Case cases[] = {
        {"no tenors", {}, {0.01}, filled(0, 1, 0.2), "empty option tenor vector"},
        {"zero first tenor", {Period(0, TimeUnit::Days), years(1)}, {0.01, 0.02}, filled(2, 2, 0.2),
         "negative first option tenor: 0D"},
        {"decreasing tenors", {years(2), years(1)}, {0.01, 0.02}, filled(2, 2, 0.2),
         "non increasing option tenor: 1 is 2Y, 2 is 1Y"},
        {"undecidable tenors", {years(1), months(13), Period(56, TimeUnit::Weeks)}, {0.01, 0.02}, filled(3, 2, 0.2),
         "non increasing option tenor: 2 is 13M, 3 is 56W"},
        {"no strikes", {years(1), years(2)}, {}, filled(2, 0, 0.2), "empty strike vector"},
        {"equal strikes", {years(1), years(2)}, {0.02, 0.02}, filled(2, 2, 0.2),
         "non increasing strikes: 1 is 0.02, 2 is 0.02"},
        {"rows", {years(1), years(2)}, {0.01, 0.02}, filled(3, 2, 0.2),
         "mismatch between number of option tenors (2) and number of volatility rows (3)"},
        {"columns", {years(1), years(2)}, {0.01, 0.02}, filled(2, 3, 0.2),
         "mismatch between strikes (2) and vol columns (3)"},
        {"one tenor", {years(1)}, {0.01, 0.02}, filled(1, 2, 0.2), "bicubic spline needs at least 2 y points, got 1"},
        {"NaN strike", {years(1), years(2)}, {NaN, 0.02}, filled(2, 2, 0.2), "x values must be finite, got NaN"},
        {"NaN volatility", {years(1), years(2)}, {0.01, 0.02}, filled(2, 2, NaN), "y values must be finite, got NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR((void)CapFloorTermVolSurface::with_reference_date_from_matrix(
                              m.today, Target::make(), BusinessDayConvention::Following, c.tenors, c.strikes, c.vols,
                              Actual365Fixed::make()),
                          c.message);
    }
    // Everything except the two optional arguments is fixed and valid, so each call below fails
    // for the one argument it leaves out.
    const auto build = [&](std::optional<Calendar> calendar, std::optional<DayCounter> dc) {
        return CapFloorTermVolSurface::with_reference_date_from_matrix(m.today, std::move(calendar),
                                                                       BusinessDayConvention::Following,
                                                                       {years(1), years(2)}, {0.01, 0.02},
                                                                       filled(2, 2, 0.2), std::move(dc));
    };
    EXPECT_CORE_ERROR((void)build(std::nullopt, Actual365Fixed::make()), "no calendar for cap/floor term vol surface");
    EXPECT_CORE_ERROR((void)build(Target::make(), std::nullopt), "no day counter for cap/floor term vol surface");
}

TEST(CapFloorTermVolSurface, FlatQuotesAnswerTheQuoteInAndOutOfTheGrid) {
    const Market m;
    const auto surface = m.flat_surface({years(1), years(2)}, {0.01, 0.02}, 0.2);
    const Real t_max = surface->max_time();
    // The range starts at the reference date, not at the first tenor, so 0.2 needs no
    // extrapolation flag. The last time is the upper limit itself and must be accepted, as must
    // both end strikes.
    for (const Real t : {0.2, 1.0, 1.5, t_max})
        for (const Real k : {0.01, 0.013, 0.02}) {
            SCOPED_TRACE(t);
            SCOPED_TRACE(k);
            EXPECT_NEAR(surface->volatility_time(t, k), 0.2, 1e-15);
        }
    // Time and strike are both outside the grid here, and the next query goes below the lowest
    // strike. One flag covers both directions.
    EXPECT_NEAR(surface->volatility_time(6.0, 0.05, true), 0.2, 1e-15);
    EXPECT_NEAR(surface->volatility_tenor(years(10), -0.01, true), 0.2, 1e-15);
    // The time is inside the range, so the strike alone causes this error.
    EXPECT_CORE_ERROR((void)surface->volatility_time(1.0, 0.03), "strike (0.03) is outside the curve domain [0.01,0.02]");
    EXPECT_EQ(surface->min_strike(), 0.01);
    EXPECT_EQ(surface->max_strike(), 0.02);
}

TEST(CapFloorTermVolSurface, TwoByTwoIsBilinearAndFollowsItsQuotes) {
    const Market m;
    std::vector<std::vector<std::shared_ptr<SimpleQuote>>> q;
    const auto surface = m.quoted_surface({years(1), years(2)}, {0.01, 0.02}, 0.2, q);
    // The first index is the tenor and the second the strike. The grid becomes 0.2 and 0.3 at one
    // year, 0.4 and 0.5 at two years.
    q[0][1]->set_value(0.3);
    q[1][0]->set_value(0.4);
    q[1][1]->set_value(0.5);
    const std::vector<Real> t = surface->option_times();
    // Natural splines through two points are straight lines.
    EXPECT_NEAR(surface->volatility_time(t[0], 0.015), 0.25, 1e-15);
    // The centre of the cell is the mean of its four corners: (0.2 + 0.3 + 0.4 + 0.5) / 4 = 0.35.
    EXPECT_NEAR(surface->volatility_time(0.5 * (t[0] + t[1]), 0.015), 0.35, 1e-15);
    EXPECT_NEAR(surface->volatility_tenor(years(2), 0.02), 0.5, 1e-15);

    const auto counter = make_shared_cell<coupon_test::Counter>();
    surface->observable().register_observer(counter);
    q[1][1]->set_value(0.6);
    EXPECT_EQ(counter->borrow()->count, 1);
    EXPECT_NEAR(surface->volatility_tenor(years(2), 0.02), 0.6, 1e-15);

    // A failed calculation is reported and retried by the next query.
    q[0][0]->set_value(NaN);
    // Setting the quote to NaN raises nothing by itself; the error appears when a query makes the
    // surface recalculate.
    EXPECT_CORE_ERROR((void)surface->volatility_time(1.0, 0.015), "y values must be finite, got NaN");
    q[0][0]->set_value(0.2);
    // The corner now at 0.6 does not matter here: at the first option time the result depends on
    // the one-year row alone, (0.2 + 0.3) / 2 = 0.25.
    EXPECT_NEAR(surface->volatility_time(t[0], 0.015), 0.25, 1e-15);
}

TEST(CapFloorTermVolSurface, MovingSurfaceFollowsTheEvaluationDate) {
    const Market m;
    const auto surface = m.flat_surface({years(1), years(2)}, {0.01, 0.02}, 0.2);
    const DayCounter dc = Actual365Fixed::make();
    // Repeats the date arithmetic outside the surface: advance by each tenor with Following, then
    // measure in Actual/365 (Fixed). Because the steps are the same, the results can be compared
    // exactly.
    const auto expected_times = [&](Date today) {
        std::vector<Real> out;
        for (const Period p : {years(1), years(2)})
            out.push_back(dc.year_fraction(
                today, Target::make().advance_by_period(today, p, BusinessDayConvention::Following, false)));
        return out;
    };
    EXPECT_EQ(surface->option_times(), expected_times(m.today));
    // A Monday and a TARGET business day, so with no settlement days it is the reference date
    // unchanged.
    const Date later(13, Month::January, 2025);
    m.settings->set_evaluation_date(later);
    EXPECT_EQ(surface->reference_date(), later);
    EXPECT_EQ(surface->option_times(), expected_times(later));
    EXPECT_EQ(surface->max_date(), Date(13, Month::January, 2027));
}

TEST(CapFloorTermVolSurface, MaximumDateFallsBackToTheLastDate) {
    const Market m;
    const auto surface = m.flat_surface({years(1), years(2)}, {0.01, 0.02}, 0.2);
    // From late 2199 the option dates cannot be computed.
    m.settings->set_evaluation_date(Date(1, Month::December, 2199));
    EXPECT_EQ(surface->max_date(), Date(31, Month::December, 2199));
    // The time and strike asked for are well inside the range, so a range check cannot be the
    // cause. The error must name 2200, the year that the one-year tenor reaches from December
    // 2199. The maximum date above has a fallback; a volatility query has none.
    try {
        (void)surface->volatility_time(0.01, 0.015);
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_NE(e.message().find("2200"), std::string::npos) << e.message();
    }
}

}  // namespace cap_floor_term_vol_surface_test
}  // namespace orvane
