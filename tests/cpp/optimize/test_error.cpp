/*
 * Pins down the errors that reject optimizer input. A table pairs each factory call with the kind
 * and the exact text it must produce, and one loop checks the kind and three ways of reading the
 * text. A second test reads the stored numbers and names back without going through the text.
 * Changing a message or the argument order of a factory therefore means changing a row here.
 */
#include <gtest/gtest.h>

#include <string>

#include "optimize/error.hpp"
#include "support/format.hpp"

namespace orvane::opt {
namespace {

TEST(OptInvalidInput, DisplayTextsOfEveryKind) {
    // Factory arguments do not follow the order of the words. bounds_length(3, 2) takes the x0
    // length first, yet the text names the bounds length 2 first; population_rows(6, 5) takes the
    // expected count before the one found. Unequal numbers make a swap visible.
    struct Case {
        InvalidInput error;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {InvalidInput::empty_start(), InvalidKind::EmptyStart, "x0 must not be empty"},
        {InvalidInput::non_finite_start(1), InvalidKind::NonFiniteStart, "x0[1] is not finite"},
        {InvalidInput::bounds_length(3, 2), InvalidKind::BoundsLength, "bounds length 2 does not match x0 length 3"},
        {InvalidInput::nan_bound(4), InvalidKind::NanBound, "the bound at index 4 is NaN"},
        {InvalidInput::crossed_bounds(0), InvalidKind::CrossedBounds,
         "the lower bound at index 0 exceeds the upper bound"},
        {InvalidInput::empty_box(7), InvalidKind::EmptyBox, "the bounds at index 7 admit no finite coordinate"},
        {InvalidInput::not_positive("maxiter"), InvalidKind::NotPositive, "maxiter must be positive"},
        {InvalidInput::unsupported("BFGS", "bounds"), InvalidKind::Unsupported, "method BFGS does not support bounds"},
        {InvalidInput::not_finite_positive("tol"), InvalidKind::NotFinitePositive, "tol must be finite and positive"},
        {InvalidInput::not_finite_non_negative("xatol"), InvalidKind::NotFiniteNonNegative,
         "xatol must be finite and non-negative"},
        {InvalidInput::simplex_size(3, 2), InvalidKind::SimplexSize,
         "the initial simplex has 2 points, not the 3 required"},
        {InvalidInput::simplex_point_length(1, 2, 1), InvalidKind::SimplexPointLength,
         "initial simplex point 1 has length 1, not 2"},
        {InvalidInput::simplex_point_not_finite(2, 0), InvalidKind::SimplexPointNotFinite,
         "initial simplex point 2 is not finite at index 0"},
        {InvalidInput::missing_box(), InvalidKind::MissingBox, "global optimization requires box bounds"},
        {InvalidInput::bad_global_bound(5), InvalidKind::BadGlobalBound,
         "global bounds at index 5 must have finite endpoints and width"},
        {InvalidInput::outside_bounds("x0", 0, 3), InvalidKind::OutsideBounds,
         "x0 point 0 lies outside bounds at index 3"},
        {InvalidInput::out_of_range("maxiter", 1, 1000000, 1000001), InvalidKind::OutOfRange,
         "maxiter must be between 1 and 1000000, found 1000001"},
        {InvalidInput::population_too_large(1000000), InvalidKind::PopulationTooLarge,
         "population coordinate count exceeds 1000000"},
        {InvalidInput::population_rows(6, 5), InvalidKind::PopulationRows, "initial population has 5 rows, expected 6"},
        {InvalidInput::population_point_length(2, 3, 4), InvalidKind::PopulationPointLength,
         "initial population point 2 has length 4, expected 3"},
        {InvalidInput::population_point_not_finite(1, 2), InvalidKind::PopulationPointNotFinite,
         "initial population point 1 is not finite at index 2"},
        {InvalidInput::differential_evolution_parameter("mutation", "(0, 2]"),
         InvalidKind::DifferentialEvolutionParameter, "mutation must be finite and in (0, 2]"},
        {InvalidInput::particle_swarm_parameter("inertia", "[0, 1]"), InvalidKind::ParticleSwarmParameter,
         "inertia must be finite and in [0, 1]"},
        {InvalidInput::firefly_parameter("gamma", "[0, 1e6]"), InvalidKind::FireflyParameter,
         "gamma must be finite and in [0, 1e6]"},
        {InvalidInput::annealing_parameter("cooling_rate", "(0, 1)"), InvalidKind::AnnealingParameter,
         "cooling_rate must be finite and in (0, 1)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // The row number is attached to failures inside this scope, which tells apart rows that
        // share the same check lines.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.error.kind(), c.kind) << c.text;
        EXPECT_EQ(c.error.message(), c.text);
        // what() yields a C string, so the characters are compared; EXPECT_EQ on two char pointers
        // would compare addresses.
        EXPECT_STREQ(c.error.what(), c.text);
        // Goes through the project's formatting support, which must give the same text as
        // message().
        EXPECT_EQ(fmt("{}", c.error), c.text);
    }
}

TEST(OptInvalidInput, KeepsItsFieldsInFieldOrder) {
    // Index 1, expected length 2, found length 5. All three differ, so any exchange of fields
    // fails; in the table row above, index and found length are both 1.
    const auto e = InvalidInput::simplex_point_length(1, 2, 5);
    EXPECT_EQ(e.counts()[0], 1u);
    EXPECT_EQ(e.counts()[1], 2u);
    EXPECT_EQ(e.counts()[2], 5u);
    // Text arguments are kept apart from the counts: the first is read back through name(), the
    // second through detail().
    const auto u = InvalidInput::unsupported("Nelder-Mead", "constraints");
    EXPECT_EQ(u.name(), "Nelder-Mead");
    EXPECT_EQ(u.detail(), "constraints");
}

}  // namespace
}  // namespace orvane::opt
