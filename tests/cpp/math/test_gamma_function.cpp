/*
 * Checks log_gamma against known logarithms and checks that it refuses arguments that are not
 * finite and positive. Both tests walk a table, and a scoped trace names the row that failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/gamma_function.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(LogGamma, KnownValues) {
    // Lanczos with six terms: about 2e-10 relative in Gamma
    struct Case {
        // Tolerances are absolute because the expected value at 1 and 2 is zero, where a relative
        // bound would shrink to nothing.
        Real x, expected, tolerance;
    } cases[] = {
        {1.0, 0.0, 1e-15},
        {2.0, 0.0, 1e-15},
        {0.5, 0.5723649429247001, 1e-12},  // ln sqrt(pi)
        {10.0, 12.801827480081469, 1e-10},  // ln 9!
        {0.1, 2.252712651734206, 1e-9},
        {100.5, 361.4355404677776, 1e-9},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_NEAR(log_gamma(c.x), c.expected, c.tolerance) << c.x;
    }
}

TEST(LogGamma, RefusesNonPositiveAndNonFiniteArguments) {
    // The message ends with the refused argument, so each row also fixes how zero, a negative
    // number, NaN and infinity are printed.
    struct Case {
        Real x;
        const char* message;
    } cases[] = {
        {0.0, "log_gamma requires a finite positive argument, got 0"},
        {-1.0, "log_gamma requires a finite positive argument, got -1"},
        {std::nan(""), "log_gamma requires a finite positive argument, got NaN"},
        {std::numeric_limits<Real>::infinity(), "log_gamma requires a finite positive argument, got inf"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)log_gamma(c.x), c.message);
    }
}

}  // namespace
}  // namespace orvane
