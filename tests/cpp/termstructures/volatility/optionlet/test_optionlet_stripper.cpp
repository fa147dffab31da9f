/*
 * Checks what a caplet stripper settles at construction, before it strips anything. From the
 * surface's last tenor and the optionlet frequency it lays out a grid of optionlet tenors and of
 * cap lengths, one per row, and the tests compare the count and both ends of that grid over
 * several period units. The other tests give bad frequencies, displacements, accuracies and switch
 * strikes, and fix the order of the checks by making several arguments bad at once.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/indexes/ibor/estr.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_stripper1.hpp"
#include "tests/cpp/termstructures/volatility/capfloor/cap_floor_vol_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace optionlet_stripper_test {

using namespace cap_floor_vol_test;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// Builds a stripper without asking it for volatilities, so the tests see construction alone.
// Strikes, volatility, iterations and accuracy are fixed; the arguments are what the cases vary.
std::shared_ptr<OptionletStripper1> stripper(const Market& m, std::vector<Period> tenors,
                                             std::optional<Period> frequency,
                                             VolatilityType type = VolatilityType::ShiftedLognormal,
                                             Real displacement = 0.0) {
    return OptionletStripper1::make_with_options(m.flat_surface(std::move(tenors), {0.02, 0.03}, 0.2), m.index,
                                                 Handle<YieldTermStructure>(), 100, type, frequency, {}, 1e-6,
                                                 displacement);
}

TEST(OptionletStripper, GridOfTenorsAndCapLengths) {
    const Market m;
    // `rows` is the number of optionlets. A row's cap length is its tenor plus one frequency step,
    // so first and last values of both lists pin the grid.
    struct Case {
        const char* label;
        std::vector<Period> tenors;
        std::optional<Period> frequency;
        std::size_t rows;
        Period first_tenor, last_tenor, first_length, last_length;
    };
    // On 10Y with 3M steps the lengths run 6M, 9M, up to 120M, which makes 39 rows; the first
    // quarter gets no row of its own. With 26W steps on 3Y they run 52W to 156W, five rows, since
    // 182W would be longer than the surface.
    const Case cases[] = {
        {"3M on 10Y", {years(1), years(10)}, months(3), 39, months(3), months(117), months(6), months(120)},
        {"index tenor on 10Y", {years(1), years(10)}, std::nullopt, 39, months(3), months(117), months(6), months(120)},
        {"6M on 1Y", {months(3), years(1)}, months(6), 1, months(6), months(6), months(12), months(12)},
        {"1Y on 10Y", {years(1), years(10)}, years(1), 9, years(1), years(9), years(2), years(10)},
        {"far apart units", {years(1), years(3)}, Period(26, TimeUnit::Weeks), 5, Period(26, TimeUnit::Weeks),
         Period(130, TimeUnit::Weeks), Period(52, TimeUnit::Weeks), Period(156, TimeUnit::Weeks)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto s = stripper(m, c.tenors, c.frequency);
        const OptionletStripper& r = s->record();
        // A fatal check, because front() and back() below need lists that are not empty.
        ASSERT_EQ(r.optionlet_tenors().size(), c.rows);
        ASSERT_EQ(r.cap_floor_lengths().size(), c.rows);
        EXPECT_EQ(s->optionlet_maturities(), c.rows);
        EXPECT_EQ(r.optionlet_tenors().front(), c.first_tenor);
        EXPECT_EQ(r.optionlet_tenors().back(), c.last_tenor);
        EXPECT_EQ(r.cap_floor_lengths().front(), c.first_length);
        EXPECT_EQ(r.cap_floor_lengths().back(), c.last_length);
        // The record keeps the frequency as it was given, so an absent one stays absent even
        // though the grid uses the index tenor.
        EXPECT_EQ(r.optionlet_frequency(), c.frequency);
        // Nothing stripped yet: the grid starts as the surface strikes and zeros.
        EXPECT_EQ(r.results().borrow()->strikes[0], (std::vector<Real>{0.02, 0.03}));
    }
}

TEST(OptionletStripper, ConstructionRefusals) {
    const Market m;
    // Each case breaks one rule, and the message tells which check refused it.
    struct Case {
        const char* label;
        std::vector<Period> tenors;
        std::optional<Period> frequency;
        VolatilityType type;
        Real displacement;
        const char* message;
    };
    const auto sln = VolatilityType::ShiftedLognormal;
    // For "too short", 6M steps make the shortest cap 12M long, beyond the surface's 9M. For the
    // undecidable cases, 8 weeks are 56 days, as long as two months of 28 days, so 8W and 2M have
    // no certain order. With 4W steps 8W is the first length; with 2W steps it is reached after 4W
    // and 6W, and the message names the two periods the other way round.
    const Case cases[] = {
        {"normal displaced", {years(1), years(2)}, months(3), VolatilityType::Normal, 0.01,
         "non-null displacement is not allowed with Normal model"},
        {"normal NaN", {years(1), years(2)}, months(3), VolatilityType::Normal, NaN,
         "non-null displacement is not allowed with Normal model"},
        {"negative displacement", {years(1), years(2)}, months(3), sln, -0.01,
         "displacement must be finite and nonnegative"},
        {"NaN displacement", {years(1), years(2)}, months(3), sln, NaN, "displacement must be finite and nonnegative"},
        {"hours", {years(1), years(2)}, Period(6, TimeUnit::Hours), sln, 0.0,
         "optionlet frequency must use days, weeks, months or years"},
        {"0M", {years(1), years(2)}, months(0), sln, 0.0, "optionlet frequency outside supported date range"},
        {"-1M", {years(1), years(2)}, months(-1), sln, 0.0, "optionlet frequency outside supported date range"},
        {"3601M", {years(1), years(2)}, months(3601), sln, 0.0, "optionlet frequency outside supported date range"},
        {"too short", {months(3), months(9)}, months(6), sln, 0.0,
         "too short (9M) capfloor term vol surface for optionlet tenor 6M"},
        {"undecidable first", {Period(1, TimeUnit::Weeks), months(2)}, Period(4, TimeUnit::Weeks), sln, 0.0,
         "undecidable comparison between surface tenor 2M and capfloor length 8W"},
        {"undecidable later", {Period(1, TimeUnit::Weeks), months(2)}, Period(2, TimeUnit::Weeks), sln, 0.0,
         "undecidable comparison between capfloor length 8W and surface tenor 2M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR((void)stripper(m, c.tenors, c.frequency, c.type, c.displacement), c.message);
    }
    // -0 is a zero displacement.
    EXPECT_NO_THROW((void)stripper(m, {years(1), years(2)}, months(3), VolatilityType::Normal, -0.0));
}

TEST(OptionletStripper1, OptionChecksComeFirst) {
    const Market m;
    const auto surface = m.flat_surface({years(1), years(2)}, {0.02, 0.03}, 0.2);
    // The pair in braces holds the switch strike and the flag that turns failed inversions into
    // zeros, which stays off here.
    const auto make = [&](std::uint32_t iterations, Real accuracy, std::optional<Real> switch_strike,
                          Real displacement) {
        return OptionletStripper1::make_with_options(surface, m.index, Handle<YieldTermStructure>(), iterations,
                                                     VolatilityType::ShiftedLognormal, months(3), {switch_strike, false},
                                                     accuracy, displacement);
    };
    // The switch strike and the displacement are bad too, so the message proves that iterations
    // and accuracy are checked before them. The next calls repair one argument at a time to reach
    // the following check.
    EXPECT_CORE_ERROR((void)make(0, 1e-6, NaN, -1.0), "accuracy and maximum iterations must be positive");
    EXPECT_CORE_ERROR((void)make(100, 0.0, NaN, -1.0), "accuracy and maximum iterations must be positive");
    // NaN is refused as not positive.
    EXPECT_CORE_ERROR((void)make(100, NaN, NaN, -1.0), "accuracy and maximum iterations must be positive");
    EXPECT_CORE_ERROR((void)make(100, 1e-6, NaN, -1.0), "switch strike must be finite");
    EXPECT_CORE_ERROR((void)make(100, 1e-6, 0.03, -1.0), "displacement must be finite and nonnegative");

    // The frequency check of the overnight form comes before everything else.
    const auto overnight = OvernightIndex::make(Estr::make(m.curve, m.settings));
    // Zero iterations are passed as well, yet the frequency message must win. An overnight index
    // has a tenor of one day, so it does not serve as a default step as a term index does.
    EXPECT_CORE_ERROR((void)OptionletStripper1::make_overnight(surface, overnight, Handle<YieldTermStructure>(), 0,
                                                               VolatilityType::ShiftedLognormal, std::nullopt, {},
                                                               1e-6, 0.0),
                      "an optionlet frequency is required for an overnight index");
    const auto daily = OptionletStripper1::make_overnight(surface, overnight, Handle<YieldTermStructure>(), 100,
                                                          VolatilityType::ShiftedLognormal, months(3), {}, 1e-6, 0.0);
    // A 2Y surface with 3M steps has lengths from 6M to 24M, which is 7 rows.
    EXPECT_EQ(daily->optionlet_maturities(), 7u);
    // The index keeps its own one-day tenor; the 3M frequency shapes the grid without replacing
    // it.
    EXPECT_EQ(daily->index()->tenor(), Period(1, TimeUnit::Days));
}

}  // namespace optionlet_stripper_test
}  // namespace orvane
