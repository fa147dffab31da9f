/*
 * Tests a swaption volatility surface held as a grid: rows are option expiries, columns are swap
 * lengths, and queries interpolate bilinearly between the nodes. Several tests share one 2 x 2
 * grid built by two_by_two, with volatilities 0.20, 0.22, 0.24 and 0.26, so that expected values
 * can be worked out by hand. Others cover construction failures, quotes that change between
 * queries, and surfaces whose reference date follows the evaluation date in a Settings object. For
 * those the order matters: the evaluation date is set first, then the surface is built, and only
 * then is the date or a quote changed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_matrix.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace swaption_volatility_matrix_test {

using termstructure_testing::Watch;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Date SM_REF(14, Month::June, 2024);  // a Friday
const Date SM_1Y(16, Month::June, 2025);   // 1Y on TARGET, Following
const Date SM_2Y(15, Month::June, 2026);   // 2Y
// 14 June 2024 to 16 June 2025 is 367 days, because 14 June 2025 is a Saturday and Following moves
// the expiry to Monday.
constexpr Real T1 = 367.0 / 365.0;
// 731 days rather than 730, since 14 June 2026 is a Sunday and the expiry rolls to Monday 15 June.
constexpr Real T2 = 731.0 / 365.0;

Period y(std::int32_t n) { return Period(n, TimeUnit::Years); }
Period m(std::int32_t n) { return Period(n, TimeUnit::Months); }

// The first row fixes the column count, so no later row may be longer than it; an empty list gives
// a 0 x 0 matrix.
Matrix matrix(const std::vector<std::vector<Real>>& rows) {
    Matrix result = Matrix::with_size(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) result(i, j) = rows[i][j];
    return result;
}

// Options 1Y and 2Y, swaps 1Y and 5Y.
std::shared_ptr<SwaptionVolatilityMatrix> two_by_two(bool flat, const Matrix& shifts = Matrix()) {
    // Rows run over the option tenors and columns over the swap tenors, so 0.22 belongs to the 1Y
    // option on the 5Y swap.
    return SwaptionVolatilityMatrix::make_with(SM_REF, Target::make(), BusinessDayConvention::Following,
                                               {y(1), y(2)}, {y(1), y(5)}, matrix({{0.20, 0.22}, {0.24, 0.26}}),
                                               Actual365Fixed::make(), VolatilityType::ShiftedLognormal, shifts, flat);
}

TEST(SwaptionVolatilityMatrix, BilinearInSwapLengthAndOptionTime) {
    const auto vol = two_by_two(false);
    // Length 3 lies halfway between the 1Y and 5Y nodes, so the first row gives (0.20 + 0.22) / 2
    // = 0.21.
    EXPECT_NEAR(vol->volatility(SM_1Y, 3.0, 0.03), 0.21, 1e-15);
    EXPECT_NEAR(vol->volatility(SM_2Y, 1.0, 0.03), 0.24, 1e-15);
    // Halfway in both directions: the two rows give 0.21 and 0.25 at length 3, and their mean is
    // 0.23.
    EXPECT_NEAR(vol->volatility_time(0.5 * (T1 + T2), 3.0, 0.0), 0.23, 1e-15);
    // the strike only has to be finite
    for (const Real k : {-MAX_REAL, -0.05, 0.0, 0.03, 1e6}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vol->volatility(SM_1Y, 3.0, k), vol->volatility(SM_1Y, 3.0, 0.03));
    }
    EXPECT_CORE_ERROR((void)vol->volatility(SM_1Y, 3.0, NaN), "strike (NaN) must be finite");
    EXPECT_EQ(vol->max_date(), SM_2Y);
    EXPECT_EQ(vol->max_swap_tenor(), y(5));
    EXPECT_EQ(vol->volatility_type(), VolatilityType::ShiftedLognormal);
    EXPECT_EQ(vol->min_strike(), -MAX_REAL);
    EXPECT_EQ(vol->max_strike(), MAX_REAL);
    EXPECT_EQ(vol->shift(SM_1Y, 3.0), 0.0);
    // without extrapolation the grid bounds the option date and the length
    EXPECT_CORE_ERROR((void)vol->volatility(SM_2Y + 1, 3.0, 0.0), "date (2026-06-16) is past max curve date (2026-06-15)");
    EXPECT_CORE_ERROR((void)vol->volatility(SM_1Y, 5.5, 0.0), "swap length (5.5) is past max length (5)");
}

TEST(SwaptionVolatilityMatrix, ExtrapolationLinearOrFlat) {
    // Both surfaces hold the same nodes and differ only in the flag, so each pair of checks
    // isolates the extrapolation rule.
    const auto linear = two_by_two(false);
    const auto flat = two_by_two(true);
    // between the reference date and the first option date
    EXPECT_NEAR(linear->volatility_time(0.0, 1.0, 0.0), 0.20 - 0.04 * T1 / (T2 - T1), 1e-14);
    // Time 0 needs no extrapolation argument although it lies before the first node. The linear
    // surface above continues the line through 0.20 and 0.24 down to 0.20 - 0.04 * 367 / 364,
    // about 0.160, while the flat one keeps the first node's value.
    EXPECT_NEAR(flat->volatility_time(0.0, 1.0, 0.0), 0.20, 1e-15);
    // below the first swap length
    EXPECT_NEAR(linear->volatility(SM_1Y, 0.5, 0.0), 0.20 - 0.02 * 0.5 / 4.0, 1e-15);
    // Below 1Y the linear surface loses 0.02 / 4 = 0.005 per year of length, which gives 0.1975 at
    // length 0.5.
    EXPECT_NEAR(flat->volatility(SM_1Y, 0.5, 0.0), 0.20, 1e-15);
    // past the last swap tenor, when extrapolating
    EXPECT_NEAR(linear->volatility(SM_1Y, 9.0, 0.0, true), 0.24, 1e-15);
    // Four years past the 5Y node the linear surface adds 4 * 0.005 to 0.22 and reaches 0.24; the
    // flat one stays at the 5Y column.
    EXPECT_NEAR(flat->volatility(SM_1Y, 9.0, 0.0, true), 0.22, 1e-15);
    // past the last option date, when extrapolation is enabled
    flat->enable_extrapolation();
    // The switch on the surface replaces the argument of the single call, so the time queries
    // below pass no flag.
    linear->enable_extrapolation();
    EXPECT_NEAR(flat->volatility_time(3 * T2, 1.0, 0.0), 0.24, 1e-15);
    // One more step of T2 - T1 adds another 0.04 to the 0.24 of the last row.
    EXPECT_NEAR(linear->volatility_time(T2 + (T2 - T1), 1.0, 0.0), 0.28, 1e-14);
}

TEST(SwaptionVolatilityMatrix, ShiftGrid) {
    const auto shifted = two_by_two(false, matrix({{0.01, 0.02}, {0.03, 0.04}}));
    // Shifts are interpolated on the same nodes as the volatilities: (0.01 + 0.02) / 2 = 0.015 at
    // length 3.
    EXPECT_NEAR(shifted->shift(SM_1Y, 3.0), 0.015, 1e-15);
    EXPECT_NEAR(shifted->shift_time(T2, 5.0), 0.04, 1e-15);
    // a shift matrix without elements means no shifts
    const auto none = two_by_two(false, Matrix::with_size(0, 2));
    EXPECT_EQ(none->shift(SM_2Y, 5.0), 0.0);
}

TEST(SwaptionVolatilityMatrix, ShapeChecks) {
    // Each entry of widths is the length of one row, so uneven grids can be made; the cells of a
    // row are copies of one handle and share its quote.
    const auto quotes = [](std::vector<std::size_t> widths) {
        SwaptionVolatilityMatrix::QuoteRows rows;
        for (const std::size_t n : widths) rows.emplace_back(n, Handle<Quote>(SimpleQuote::make(0.2)));
        return rows;
    };
    // Everything but the two grids is held at valid values, with two option tenors and two swap
    // tenors, so an error must come from the shape of vols or shifts.
    const auto build = [](SwaptionVolatilityMatrix::QuoteRows vols, SwaptionVolatilityMatrix::ShiftRows shifts) {
        return SwaptionVolatilityMatrix::fixed_quotes(SM_REF, Target::make(), BusinessDayConvention::Following,
                                                      {y(1), y(2)}, {y(1), y(5)}, std::move(vols),
                                                      Actual365Fixed::make(), VolatilityType::ShiftedLognormal,
                                                      std::move(shifts), false);
    };
    // In the {2, 3} case and the last shift case the first row has the right width and the second
    // does not, so checking the first row alone would miss them.
    struct Case {
        std::vector<std::size_t> widths;
        SwaptionVolatilityMatrix::ShiftRows shifts;
        const char* message;
    } cases[] = {
        {{2, 2, 2}, {}, "mismatch between number of option dates (2) and number of rows (3) in the vol matrix"},
        {{2}, {}, "mismatch between number of option dates (2) and number of rows (1) in the vol matrix"},
        {{2, 3}, {}, "mismatch between number of swap tenors (2) and number of columns (3) in the vol matrix"},
        {{2, 2}, {{0.0, 0.0}}, "mismatch between number of option dates (2) and number of rows (1) in the shift matrix"},
        {{2, 2},
         {{0.0, 0.0}, {0.0}},
         "mismatch between number of swap tenors (2) and number of columns (1) in the shift matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)build(quotes(c.widths), c.shifts), c.message);
    }
}

TEST(SwaptionVolatilityMatrix, NeedsTwoNodesOnEachAxis) {
    // The y axis of the interpolation is option time and the x axis is swap length. One row for
    // one option date is a consistent shape, so it is the interpolation that objects, and make
    // itself raises the error before any query.
    EXPECT_CORE_ERROR((void)SwaptionVolatilityMatrix::make(SM_REF, Target::make(), BusinessDayConvention::Following,
                                                           {y(1)}, {y(1), y(5)}, matrix({{0.2, 0.2}}),
                                                           Actual365Fixed::make(), VolatilityType::Normal, Matrix()),
                      "bilinear interpolation needs at least 2 y points, got 1");
    EXPECT_CORE_ERROR((void)SwaptionVolatilityMatrix::make(SM_REF, Target::make(), BusinessDayConvention::Following,
                                                           {y(1), y(2)}, {y(5)}, matrix({{0.2}, {0.2}}),
                                                           Actual365Fixed::make(), VolatilityType::Normal, Matrix()),
                      "bilinear interpolation needs at least 2 x points, got 1");
    // The index reads z[option][swap]. A NaN in a plain matrix is refused at construction, whereas
    // a quote that turns NaN later fails at the query, as the next test shows.
    EXPECT_CORE_ERROR((void)SwaptionVolatilityMatrix::make(SM_REF, Target::make(), BusinessDayConvention::Following,
                                                           {y(1), y(2)}, {y(1), y(5)}, matrix({{0.2, NaN}, {0.2, 0.2}}),
                                                           Actual365Fixed::make(), VolatilityType::Normal, Matrix()),
                      "z values must be finite, got z[0][1] = NaN");
}

TEST(SwaptionVolatilityMatrix, QuoteChangesReachTheNextQuery) {
    // Drives the node of the 1Y option and 1Y swap; the other three nodes keep their values
    // throughout the test.
    const auto q = SimpleQuote::make(0.20);
    SwaptionVolatilityMatrix::QuoteRows rows{{Handle<Quote>(q), Handle<Quote>(SimpleQuote::make(0.22))},
                                             {Handle<Quote>(SimpleQuote::make(0.24)),
                                              Handle<Quote>(SimpleQuote::make(0.26))}};
    const auto vol = SwaptionVolatilityMatrix::fixed_quotes(SM_REF, Target::make(), BusinessDayConvention::Following,
                                                            {y(1), y(2)}, {y(1), y(5)}, rows, Actual365Fixed::make(),
                                                            VolatilityType::ShiftedLognormal, {}, false);
    const Watch watch(vol->observable());
    EXPECT_NEAR(vol->volatility(SM_1Y, 1.0, 0.0), 0.20, 1e-15);
    q->set_value(0.30);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_NEAR(vol->volatility(SM_1Y, 1.0, 0.0), 0.30, 1e-15);
    // The change also moves points interpolated from that node: (0.30 + 0.22) / 2 = 0.26.
    EXPECT_NEAR(vol->volatility(SM_1Y, 3.0, 0.0), 0.26, 1e-15);
    // a failing rebuild keeps the previous interpolations and is retried
    q->set_value(NaN);
    EXPECT_CORE_ERROR((void)vol->volatility(SM_1Y, 1.0, 0.0), "z values must be finite, got z[0][0] = NaN");
    // The same query must fail a second time: if the failed rebuild were marked as done, this call
    // would answer from the old interpolation.
    EXPECT_CORE_ERROR((void)vol->volatility(SM_1Y, 1.0, 0.0), "z values must be finite, got z[0][0] = NaN");
    q->set_value(0.25);
    EXPECT_NEAR(vol->volatility(SM_1Y, 1.0, 0.0), 0.25, 1e-15);
    // a relink is a change too
    EXPECT_EQ(vol->volatility_quotes()[0][0].current_link(), q);
}

TEST(SwaptionVolatilityMatrix, GridSnapshot) {
    // Dates given directly are not rolled: SM_REF + 30 is Sunday 14 July 2024 and SM_REF + 365 is
    // Saturday 14 June 2025, yet the grid below returns both unchanged despite the Following
    // convention.
    const auto vol = SwaptionVolatilityMatrix::with_option_dates(
        SM_REF, Target::make(), BusinessDayConvention::Following, {SM_REF + 30, SM_REF + 365}, {m(6), y(2)},
        matrix({{0.2, 0.21}, {0.22, 0.23}}), Actual365Fixed::make(), VolatilityType::Normal, Matrix(), true);
    const SwaptionVolatilityGrid grid = vol->discrete_grid();
    EXPECT_EQ(grid.option_times, (std::vector<Real>{30.0 / 365.0, 1.0}));
    EXPECT_EQ(grid.swap_lengths, (std::vector<Real>{0.5, 2.0}));
    EXPECT_EQ(grid.option_dates, (std::vector<Date>{SM_REF + 30, SM_REF + 365}));
    EXPECT_EQ(grid.swap_tenors, (std::vector<Period>{m(6), y(2)}));
    EXPECT_EQ(vol->max_date(), SM_REF + 365);
    EXPECT_EQ(vol->volatility_type(), VolatilityType::Normal);
    EXPECT_NEAR(vol->volatility_time(1.0, 2.0, 0.0), 0.23, 1e-15);
}

TEST(SwaptionVolatilityMatrix, MovingMatrixFollowsTheEvaluationDate) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(SM_REF);
    const auto vol = SwaptionVolatilityMatrix::moving_matrix(
        Target::make(), BusinessDayConvention::Following, {y(1), y(2)}, {y(1), y(5)}, matrix({{0.20, 0.22}, {0.24, 0.26}}),
        Actual365Fixed::make(), VolatilityType::ShiftedLognormal, Matrix(), settings, false);
    const Watch watch(vol->observable());
    EXPECT_EQ(vol->max_date(), SM_2Y);
    EXPECT_EQ(vol->max_time(), T2);
    // The tenors are applied again from Monday 17 June 2024. Its anniversaries in 2025 and 2026
    // are business days, so nothing rolls and the option times become 365 / 365 and 730 / 365
    // instead of 367 / 365 and 731 / 365.
    settings->set_evaluation_date(Date(17, Month::June, 2024));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(vol->reference_date(), Date(17, Month::June, 2024));
    EXPECT_EQ(vol->max_date(), Date(17, Month::June, 2026));
    EXPECT_EQ(vol->max_time(), vol->time_from_reference(vol->max_date()));
    EXPECT_EQ(vol->max_time(), 730.0 / 365.0);
    // The limit in the message is the new one of 2, not the former 731 / 365.
    EXPECT_CORE_ERROR((void)vol->volatility_time(2.01, 1.0, 0.0), "time (2.01) is past max curve time (2)");
    // the first option date is a node again
    EXPECT_NEAR(vol->volatility(Date(17, Month::June, 2025), 3.0, 0.0), 0.21, 1e-15);
    EXPECT_EQ(vol->discrete_grid().option_times[0], 1.0);
}

TEST(SwaptionVolatilityMatrix, MovingQuoteForms) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(SM_REF);
    const auto q = SimpleQuote::make(0.01);
    // All four nodes share one quote, so the surface is constant, one set_value moves it as a
    // whole, and results can be compared exactly.
    SwaptionVolatilityMatrix::QuoteRows rows(2, std::vector<Handle<Quote>>(2, Handle<Quote>(q)));
    const auto linear = SwaptionVolatilityMatrix::moving(Target::make(), BusinessDayConvention::Following, {y(1), y(2)},
                                                         {y(1), y(5)}, rows, Actual365Fixed::make(),
                                                         VolatilityType::Normal, {}, settings);
    const auto flat = SwaptionVolatilityMatrix::moving_flat(Target::make(), BusinessDayConvention::Following,
                                                            {y(1), y(2)}, {y(1), y(5)}, rows, Actual365Fixed::make(),
                                                            VolatilityType::Normal, {{0.0, 0.0}, {0.0, 0.0}}, settings);
    EXPECT_FALSE(linear->flat_extrapolation());
    EXPECT_TRUE(flat->flat_extrapolation());
    EXPECT_EQ(linear->volatility(SM_1Y, 2.0, 0.0), 0.01);
    q->set_value(0.012);
    EXPECT_EQ(linear->volatility(SM_1Y, 2.0, 0.0), 0.012);
    EXPECT_EQ(flat->volatility(SM_1Y, 2.0, 0.0), 0.012);
}

TEST(SwaptionVolatilityMatrix, QueryAfterCalculationAllocatesNothing) {
    const auto vol = two_by_two(false);
    // Runs before the counter is read, so whatever the first calculation allocates stays out of
    // the measurement.
    Real sum = vol->volatility(SM_1Y, 3.0, 0.0);
    const std::size_t before = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        // The last date, SM_1Y + 99, is still before SM_2Y, so no query in the loop leaves the
        // grid and raises an error.
        sum += vol->volatility(SM_1Y + i, 3.0, 0.0);
        sum += vol->black_variance(SM_1Y + i, 2.0, 0.0);
        sum += vol->volatility_impl(1.5, 2.5, 0.0);
        sum += vol->shift(SM_1Y, 2.0);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - before, 0u);
    EXPECT_GT(sum, 0.0);
}

}  // namespace swaption_volatility_matrix_test
}  // namespace orvane
