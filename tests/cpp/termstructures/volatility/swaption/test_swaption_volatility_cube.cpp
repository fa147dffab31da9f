/*
 * Tests the part of a swaption cube that checks inputs, picks a swap index for each tenor and
 * passes surface queries on to the at-the-money surface. Construction checks the surface's
 * calendar first, then the strike spreads, the matrix shape and the index tenors, and switches on
 * extrapolation in the shared surface. At-the-money strikes are index fixings, taken from the
 * short index up to its own tenor and from the long one beyond. The tests feed build() with
 * Inputs, changing one field at a time from a valid default.
 */
#include "core/termstructures/volatility/swaption/swaption_volatility_cube.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/volatility/swaption/swaption_cube_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace swaption_volatility_cube_test {

using namespace swaption_cube_test;
// Placed among the strike spreads, where it compares as neither larger nor smaller than its
// neighbour.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The defaults describe a valid cube of two option tenors, three swap tenors and three strikes,
// which means six rows of three spreads. Unset optional fields are filled in by build().
struct Inputs {
    std::vector<Period> option_tenors{y(1), y(2)};
    std::vector<Period> swap_tenors{y(2), y(5), y(10)};
    std::vector<Real> strike_spreads{-0.01, 0.0, 0.01};
    // Optional so that an empty matrix, which is an error case, can be told apart from no matrix
    // at all.
    std::optional<QuoteRows> vol_spreads;
    std::optional<Period> short_tenor;
    std::optional<Period> long_tenor;
};

// When no matrix is given, one of zeros is sized from the tenors and strikes, so changing a tenor
// list alone does not cause a shape mismatch.
SwaptionVolatilityCube build(const CubeMarket& m, const Handle<SwaptionVolatilityStructure>& atm, Inputs in) {
    QuoteRows spreads = in.vol_spreads ? *in.vol_spreads
                                       : constant_rows(in.option_tenors.size() * in.swap_tenors.size(),
                                                       in.strike_spreads.size(), 0.0);
    // A replaced tenor keeps the fixed leg that goes with its role, 1Y for the short index and 6M
    // for the long one.
    auto short_index = in.short_tenor ? m.index_like(*in.short_tenor, y(1)) : m.short_index;
    auto long_index = in.long_tenor ? m.index_like(*in.long_tenor, mo(6)) : m.long_index;
    return SwaptionVolatilityCube::make(atm, in.option_tenors, in.swap_tenors, in.strike_spreads, std::move(spreads),
                                        long_index, short_index, false, m.market.settings);
}

// Moves with the evaluation date at zero settlement days and has a calendar, both of which the
// cube takes over from its surface.
Handle<SwaptionVolatilityStructure> flat_atm(const CubeMarket& m, Real vol = 0.2) {
    return Handle<SwaptionVolatilityStructure>(
        ConstantSwaptionVolatility::moving(0, Target::make(), BusinessDayConvention::ModifiedFollowing, vol,
                                           Actual365Fixed::make(), VolatilityType::ShiftedLognormal,
                                           m.market.settings));
}

// Each case spoils one input and expects the exact message, so a check that moved or vanished
// would show up as a different text.
TEST(SwaptionVolatilityCube, RefusesBadInputsInCheckingOrder) {
    const CubeMarket m;
    const auto atm = flat_atm(m);
    struct Case {
        Inputs inputs;
        const char* message;
    };
    Inputs few;
    few.strike_spreads = {0.0};
    Inputs equal;
    equal.strike_spreads = {0.0, 0.0};
    Inputs decreasing;
    decreasing.strike_spreads = {0.01, -0.01};
    Inputs nan_spread;
    // No ordering with NaN holds, so the spreads must be tested for being increasing rather than
    // for being decreasing.
    nan_spread.strike_spreads = {0.0, NaN};
    // An empty matrix also has the wrong number of rows, yet it gets its own message because that
    // check runs earlier.
    Inputs empty;
    empty.vol_spreads = QuoteRows{};
    Inputs five_rows;
    // Two option tenors times three swap tenors need six rows, one more than given here.
    five_rows.vol_spreads = constant_rows(5, 3, 0.0);
    Inputs short_row;
    // Dropping one value from the row at index 2 makes it two wide. The message counts rows from 1
    // and therefore names row 3.
    short_row.vol_spreads = constant_rows(6, 3, 0.0);
    (*short_row.vol_spreads)[2].pop_back();
    Inputs short_longer;
    short_longer.short_tenor = y(10);
    short_longer.long_tenor = y(2);
    const Case cases[] = {
        {few, "too few strikes (1): at least 2 are required"},
        {equal, "non increasing strike spreads: 1 is 0, 2 is 0"},
        {decreasing, "non increasing strike spreads: 1 is 0.01, 2 is -0.01"},
        {nan_spread, "non increasing strike spreads: 1 is 0, 2 is NaN"},
        {empty, "empty vol spreads matrix"},
        {five_rows, "mismatch between number of option tenors * swap tenors (6) and number of rows (5)"},
        {short_row, "mismatch between number of strikes (3) and number of columns (2) in the 3 row"},
        {short_longer, "short index tenor (10Y) is not less or equal than index tenor (2Y)"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_CORE_ERROR((void)build(m, atm, cases[i].inputs), cases[i].message);
    }
    // Equal index tenors are allowed, and 5Y equals 60M although the units differ.
    Inputs same;
    same.short_tenor = y(5);
    same.long_tenor = mo(60);
    EXPECT_NO_THROW((void)build(m, atm, same));
}

// The cube has no calendar of its own to fall back on, so it needs a linked surface that has one.
TEST(SwaptionVolatilityCube, RefusesAnAtmSurfaceWithoutCalendarOrTarget) {
    const CubeMarket m;
    EXPECT_CORE_ERROR((void)build(m, Handle<SwaptionVolatilityStructure>(), Inputs{}),
                      "empty Handle cannot be dereferenced");
    const Handle<SwaptionVolatilityStructure> no_calendar(ConstantSwaptionVolatility::make(
        m.market.today, std::nullopt, BusinessDayConvention::Following, 0.2, Actual365Fixed::make(),
        VolatilityType::ShiftedLognormal));
    Inputs few;  // the calendar comes first
    few.strike_spreads = {0.0};
    EXPECT_CORE_ERROR((void)build(m, no_calendar, few), "atm vol structure has no calendar");
}

// The switch lies at the short index's tenor of 2Y and is inclusive: 24 months still uses the
// short index and 25 months the long one.
TEST(SwaptionVolatilityCube, AtmStrikeReadsTheIndexOfTheSwapTenor) {
    const CubeMarket m;
    const SwaptionVolatilityCube cube = build(m, flat_atm(m), Inputs{});
    const Date fixing(10, Month::January, 2025);
    // The two indexes differ in their fixed legs, so each tenor's strike
    // shows which one was used.
    struct Case {
        Period tenor;
        bool short_index;
    } cases[] = {{y(1), true}, {y(2), true}, {mo(24), true}, {mo(25), false}, {y(5), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tenor.length());
        const auto expected_index = c.short_index ? m.index_like(c.tenor, y(1)) : m.index_like(c.tenor, mo(6));
        const auto other_index = c.short_index ? m.index_like(c.tenor, mo(6)) : m.index_like(c.tenor, y(1));
        const Real strike = cube.atm_strike(fixing, c.tenor);
        // The strike is the fixing of an index with the requested tenor, so exact equality holds.
        // The check against the other index proves that the two can be told apart.
        EXPECT_EQ(strike, expected_index->fixing(fixing));
        EXPECT_NE(strike, other_index->fixing(fixing));
        // This gives back the index the cube was built with, unlike the strike, which needs one of
        // the requested tenor.
        EXPECT_EQ(cube.index_for(c.tenor), c.short_index ? m.short_index : m.long_index);
    }
    // From an option tenor: the reference date advanced on the calendar.
    EXPECT_EQ(cube.atm_strike_from_tenor(y(1), y(5)), cube.atm_strike(fixing, y(5)));
    // A date that is not a fixing date is refused by the index.
    EXPECT_THROW((void)cube.atm_strike(Date(11, Month::January, 2025) + 1, y(5)), CoreError);
}

// Option tenors become dates at construction and so fail early, while swap tenors fail later, when
// a strike is asked for.
TEST(SwaptionVolatilityCube, TenorsPastTheSupportedDatesAreRefused) {
    const CubeMarket m;
    Inputs long_option;
    long_option.option_tenors = {y(1), y(200)};
    EXPECT_CORE_ERROR((void)build(m, flat_atm(m), long_option), "year 2224 out of bounds. It must be in [1901,2199]");
    const SwaptionVolatilityCube cube = build(m, flat_atm(m), Inputs{});
    // The same date limit guards tenors that are passed in after construction.
    EXPECT_CORE_ERROR((void)cube.atm_strike_from_tenor(y(200), y(5)),
                      "year 2224 out of bounds. It must be in [1901,2199]");
    // A swap tenor is a length until a strike needs its swap: the index refuses then.
    Inputs long_swap;
    long_swap.swap_tenors = {y(2), y(200)};
    // Building succeeds because 200Y is just a number of years on the swap axis.
    const SwaptionVolatilityCube long_swaps = build(m, flat_atm(m), long_swap);
    EXPECT_THROW((void)long_swaps.atm_strike_from_tenor(y(1), y(200)), CoreError);
}

TEST(SwaptionVolatilityCube, SurfaceOperationsComeFromTheAtmSurface) {
    const CubeMarket m;
    // This grid differs from the cube's: its options run to 3Y while the cube's stop at 2Y. The
    // maximum date below can thus be traced to the surface.
    const auto atm = m.atm_matrix({y(1), y(3)}, {y(2), y(10)}, constant_rows(2, 2, 0.2));
    const Handle<SwaptionVolatilityStructure> handle(atm);
    const SwaptionVolatilityCube cube = build(m, handle, Inputs{});
    EXPECT_EQ(cube.max_date(), atm->max_date());
    EXPECT_EQ(cube.max_swap_tenor(), y(10));
    EXPECT_EQ(cube.volatility_type(), VolatilityType::ShiftedLognormal);
    // The surface was built without a shift, and the cube reports what the surface holds.
    EXPECT_EQ(cube.shift_impl(1.0, 5.0), 0.0);
    EXPECT_EQ(cube.n_option_tenors(), 2u);
    EXPECT_EQ(cube.n_swap_tenors(), 3u);
    EXPECT_EQ(cube.n_strikes(), 3u);
    EXPECT_EQ(cube.base().reference_date(), m.market.today);
}

// The flag lives in a surface shared with the caller, so a failed construction has to put back the
// earlier value rather than simply switch it off.
TEST(SwaptionVolatilityCube, SwitchesAtmExtrapolationOnAndBackAfterAFailure) {
    const CubeMarket m;
    const auto atm = m.atm_matrix({y(1), y(3)}, {y(2), y(10)}, constant_rows(2, 2, 0.2));
    const Handle<SwaptionVolatilityStructure> handle(atm);
    // The later checks mean something only if the flag starts off, so the test stops here
    // otherwise.
    ASSERT_FALSE(atm->allows_extrapolation());
    Inputs bad;
    bad.short_tenor = y(10);
    bad.long_tenor = y(2);
    EXPECT_CORE_ERROR((void)build(m, handle, bad),
                      "short index tenor (10Y) is not less or equal than index tenor (2Y)");
    EXPECT_FALSE(atm->allows_extrapolation());
    // The surface now answers past its last option date.
    (void)build(m, handle, Inputs{});
    EXPECT_TRUE(atm->allows_extrapolation());
    // Ten years lies well past the last option tenor of 3Y, and the query passes no extrapolation
    // flag of its own.
    EXPECT_NO_THROW((void)atm->volatility_time(10.0, 5.0, 0.03));
    // Already on before a failing construction: it stays on.
    EXPECT_THROW((void)build(m, handle, bad), CoreError);
    EXPECT_TRUE(atm->allows_extrapolation());
}

// The cube registers with the spread quotes, the at-the-money handle and the evaluation date, so a
// watcher on the cube alone hears of changes to each.
TEST(SwaptionVolatilityCube, InputsNotifyTheCubesObservers) {
    const CubeMarket m;
    QuoteRows spreads = constant_rows(6, 3, 0.0);
    // Row 4 is option 1 and swap 1, the 2Y by 5Y node, and column 1 is the middle strike. The cast
    // is needed because a handle exposes the general quote type, which has no setter.
    const auto spread = std::dynamic_pointer_cast<SimpleQuote>(spreads[4][1].current_link());
    const RelinkableHandle<SwaptionVolatilityStructure> atm(flat_atm(m).current_link());
    Inputs in;
    in.vol_spreads = spreads;
    const SwaptionVolatilityCube cube = build(m, atm, in);
    termstructure_testing::Watch watch(cube.observable());
    spread->set_value(0.01);
    EXPECT_EQ(watch.count(), 1);
    atm.link_to(flat_atm(m, 0.3).current_link());
    EXPECT_EQ(watch.count(), 2);
    m.market.settings->set_evaluation_date(Date(11, Month::January, 2024));
    // Just a lower bound is tested, since both the surface and the cube work from the settings and
    // may each pass the change on.
    EXPECT_GE(watch.count(), 3);
    EXPECT_EQ(cube.base().reference_date(), Date(11, Month::January, 2024));
}

}  // namespace swaption_volatility_cube_test
}  // namespace orvane
