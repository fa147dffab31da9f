/*
 * Runs failing constructions and failing queries of the two-dimensional schemes, and compares both
 * the message and the reported source path of each error. One table drives it all: each row holds
 * an action that has to throw CoreError, the module expected to be named, and the full message.
 * The rows mix schemes on purpose, since a shared check must still report the scheme that called
 * it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/interpolations/backward_flat_linear_interpolation.hpp"
#include "core/math/interpolations/bicubic_spline_interpolation.hpp"
#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/math/interpolations/interpolation_2d.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Grid2dRows = std::vector<std::vector<Real>>;

// Failures name the module of the scheme that detected them, also where the
// check is shared between schemes.
TEST(Interpolation2D, FailuresAreLocatedInTheScheme) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const BilinearInterpolation bilinear({0, 1}, {0, 1}, Grid2dRows{{0, 1}, {2, 3}});
    const BackwardflatLinearInterpolation flat({0, 1}, {0, 1}, Grid2dRows{{0, 1}, {2, 3}});
    const BicubicSpline bicubic({0, 1}, {0, 1}, Grid2dRows{{0, 1}, {2, 3}});
    struct Case {
        const char* file;
        // The action returns nothing, so that a query and a bare construction fit the same table;
        // queries discard their value with a cast to void.
        std::function<void()> action;
        std::string message;
    };
    // The query rows capture the surfaces and nan by reference and run later in the loop, still
    // inside this test. The construction rows need no capture because they throw before an object
    // exists.
    const Case cases[] = {
        {"core/math/interpolations/bilinear_interpolation.", [&] { (void)bilinear.value(2, 0); },
         "interpolation range is [0, 1] x [0, 1]: extrapolation at (2, 0) not allowed"},
        {"core/math/interpolations/bilinear_interpolation.", [&] { (void)bilinear.value(0, nan); },
         "interpolation cannot be evaluated at NaN"},
        {"core/math/interpolations/backward_flat_linear_interpolation.", [&] { (void)flat.value(0.5, -1); },
         "interpolation range is [0, 1] x [0, 1]: extrapolation at (0.5, -1) not allowed"},
        {"core/math/interpolations/bicubic_spline_interpolation.", [&] { (void)bicubic.value(nan, 0); },
         "interpolation cannot be evaluated at NaN"},
        {"core/math/interpolations/bilinear_interpolation.",
         [] { BilinearInterpolation({0}, {0, 1}, Grid2dRows{{0}, {1}}); },
         "bilinear interpolation needs at least 2 x points, got 1"},
        {"core/math/interpolations/bilinear_interpolation.",
         [] { BilinearInterpolation({0, 1}, {1, 0}, Grid2dRows{{0, 1}, {2, 3}}); },
         "y values must be strictly increasing"},
        {"core/math/interpolations/bilinear_interpolation.",
         [] { BilinearInterpolation({0, 1}, {0, 1}, Grid2dRows{{0, 1}}); },
         "z must have one row per y node (1 rows vs 2 y values)"},
        {"core/math/interpolations/backward_flat_linear_interpolation.",
         [] { BackwardflatLinearInterpolation({0, 1}, {0, 1}, Grid2dRows{{0, 1}, {2}}); },
         "z row 1 must have one column per x node (1 vs 2)"},
        {"core/math/interpolations/backward_flat_linear_interpolation.",
         [] {
             // The infinity is the first entry of the second row, and the message indexes it as
             // z[1][0], row before column and both counted from zero.
             BackwardflatLinearInterpolation({0, 1}, {0, 1},
                                             Grid2dRows{{0, 1}, {std::numeric_limits<Real>::infinity(), 3}});
         },
         "z values must be finite, got z[1][0] = inf"},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const auto& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        try {
            c.action();
            // Reached only when the action did not throw; without it a row whose check had
            // disappeared would pass silently.
            ADD_FAILURE() << "expected \"" << c.message << "\"";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message(), c.message);
            // The comparison is cut to the length of the expected prefix, which ends at the dot,
            // so the file extension does not matter.
            EXPECT_EQ(std::string_view(e.file()).substr(0, std::string_view(c.file).size()), c.file)
                << e.file() << " for " << c.message;
        }
    }
}

}  // namespace
}  // namespace orvane
