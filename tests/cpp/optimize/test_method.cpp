/*
 * Checks what a Method does before a run: the display name it reports and the validation of its
 * options against a Problem. The same two problems, one without bounds and one boxed, serve the
 * failing and the accepted cases. The failing table also pins the order of the checks, since
 * several rows hold more than one fault and expect only the first to be reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/error.hpp"
#include "optimize/method.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt {
namespace {

// These spellings also appear inside error messages, such as "method BFGS does not support
// bounds", so changing one changes those texts too.
TEST(OptMethod, DisplayNames) {
    EXPECT_EQ(Method(NelderMeadOptions{}).name(), "Nelder-Mead");
    EXPECT_EQ(Method(BfgsOptions{}).name(), "BFGS");
    EXPECT_EQ(Method(LBfgsBOptions{}).name(), "L-BFGS-B");
}

TEST(OptMethod, ValidationFailures) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const Problem plain{{1.0, 2.0}, std::nullopt};
    // Two coordinates, so a starting simplex needs 3 points of length 2. The start lies inside the
    // box, which leaves the method as the sole reason for a refusal.
    const Problem boxed{{1.0, 2.0}, Bounds{{0.0, 0.0}, {3.0, 3.0}}};
    using Simplex = std::vector<std::vector<double>>;
    // Options are checked in the order they are declared: with xatol NaN and fatol -1, xatol is
    // named. A simplex is checked for its number of points, then all lengths, then values, and the
    // first bad entry wins: infinity in point 1 is reported before the NaN in point 2. The row
    // with eps = -0.0 shows that negative zero does not count as positive.
    struct Case {
        Method method;
        const Problem* problem;
        InvalidKind kind;
        const char* text;
    } cases[] = {
        {NelderMeadOptions{}, &boxed, InvalidKind::Unsupported, "method Nelder-Mead does not support bounds"},
        {BfgsOptions{}, &boxed, InvalidKind::Unsupported, "method BFGS does not support bounds"},
        // bounds are refused before the options are looked at
        {BfgsOptions{.gtol = 0.0}, &boxed, InvalidKind::Unsupported, "method BFGS does not support bounds"},
        {NelderMeadOptions{.xatol = -1.0}, &plain, InvalidKind::NotFiniteNonNegative,
         "xatol must be finite and non-negative"},
        {NelderMeadOptions{.xatol = nan, .fatol = -1.0}, &plain, InvalidKind::NotFiniteNonNegative,
         "xatol must be finite and non-negative"},
        {NelderMeadOptions{.xatol = 0.0, .fatol = inf}, &plain, InvalidKind::NotFiniteNonNegative,
         "fatol must be finite and non-negative"},
        {NelderMeadOptions{.initial_simplex = Simplex{{0, 0}, {1, 0}}}, &plain, InvalidKind::SimplexSize,
         "the initial simplex has 2 points, not the 3 required"},
        {NelderMeadOptions{.initial_simplex = Simplex{{0, 0}, {1}, {0, 1}}}, &plain, InvalidKind::SimplexPointLength,
         "initial simplex point 1 has length 1, not 2"},
        // every length is checked before any value
        {NelderMeadOptions{.initial_simplex = Simplex{{nan, 0}, {1, 0}, {0, 1, 2}}}, &plain,
         InvalidKind::SimplexPointLength,
         "initial simplex point 2 has length 3, not 2"},
        {NelderMeadOptions{.initial_simplex = Simplex{{0, 0}, {1, inf}, {nan, 1}}}, &plain,
         InvalidKind::SimplexPointNotFinite,
         "initial simplex point 1 is not finite at index 1"},
        {BfgsOptions{.gtol = 0.0}, &plain, InvalidKind::NotFinitePositive, "gtol must be finite and positive"},
        {BfgsOptions{.gtol = 1e-5, .eps = -0.0}, &plain, InvalidKind::NotFinitePositive,
         "eps must be finite and positive"},
        {LBfgsBOptions{.ftol = -1.0}, &boxed, InvalidKind::NotFiniteNonNegative,
         "ftol must be finite and non-negative"},
        {LBfgsBOptions{.ftol = 0.0, .gtol = nan}, &boxed, InvalidKind::NotFiniteNonNegative,
         "gtol must be finite and non-negative"},
        {LBfgsBOptions{.ftol = 0.0, .gtol = 0.0, .maxcor = 0}, &boxed, InvalidKind::NotPositive,
         "maxcor must be positive"},
        {LBfgsBOptions{.ftol = 0.0, .gtol = 0.0, .maxcor = 1, .eps = 0.0}, &plain, InvalidKind::NotFinitePositive,
         "eps must be finite and positive"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        // Rows have no names, so the index is what identifies a failing one.
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_INVALID(c.method.validate(*c.problem), c.kind, c.text);
    }
}

// The counterpart of the failing table: values right on the edge of each range must pass, so that
// a check tightened from >= to > is noticed.
TEST(OptMethod, ValidationAcceptsBoundaryValues) {
    const Problem plain{{1.0, 2.0}, std::nullopt};
    const Problem boxed{{1.0, 2.0}, Bounds{{0.0, 0.0}, {3.0, 3.0}}};
    // -0.0 compares equal to zero, so it is non-negative here although it is refused where a
    // positive value is needed.
    EXPECT_NO_THROW(Method(NelderMeadOptions{.xatol = 0.0, .fatol = -0.0}).validate(plain));
    const std::vector<std::vector<double>> simplex{{0, 0}, {1, 0}, {0, 1}};
    EXPECT_NO_THROW(Method(NelderMeadOptions{.initial_simplex = simplex, .adaptive = true}).validate(plain));
    // Tiny but still above zero: there is no lower limit other than being positive.
    EXPECT_NO_THROW(Method(BfgsOptions{.gtol = 1e-300, .eps = 1e-20}).validate(plain));
    EXPECT_NO_THROW(Method(LBfgsBOptions{.ftol = 0.0, .gtol = 0.0, .maxcor = 1, .eps = 1e-8}).validate(boxed));
    // L-BFGS-B accepts bounds but does not need them.
    EXPECT_NO_THROW(Method(LBfgsBOptions{}).validate(plain));
}

}  // namespace
}  // namespace orvane::opt
