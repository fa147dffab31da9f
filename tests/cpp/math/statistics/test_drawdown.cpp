/*
 * Checks the largest relative fall from a running peak, together with the indices of that peak and
 * its trough, and the refusal of values that are not finite and positive.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/math/statistics/drawdown.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace drawdown_test {

TEST(MaximumDrawdown, PeaksAndTroughs) {
    struct Case {
        std::vector<Real> nav;
        Real drawdown;
        std::size_t peak, trough;
    };
    // In {10, 4, 12, 3} the first fall is 0.6, but the later peak 12 gives 1 - 3 / 12 = 0.75 and
    // moves both indices. Without any loss, peak and trough both stay at 0.
    const Case cases[] = {
        {{100, 120, 90, 120, 60, 130}, 0.5, 1, 4},  // the second 120 is not a new peak
        {{100, 80, 100, 80}, 0.2, 0, 1},            // equal losses keep the first trough
        {{5}, 0.0, 0, 0},
        {{1, 2, 3}, 0.0, 0, 0},
        {{2, 2, 2}, 0.0, 0, 0},
        {{10, 4, 12, 3}, 0.75, 2, 3},
        {{1, std::numeric_limits<Real>::denorm_min()}, 1.0, 0, 1},  // a loss of exactly 1 in floating point
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const DrawdownResult r = maximum_drawdown(c.nav);
        EXPECT_EQ(r.drawdown, c.drawdown);
        EXPECT_EQ(r.peak_index, c.peak);
        EXPECT_EQ(r.trough_index, c.trough);
    }
}

TEST(MaximumDrawdown, InvalidNav) {
    EXPECT_CORE_ERROR((void)maximum_drawdown(std::vector<Real>{}), "maximum drawdown requires at least one NAV value");
    const Real bad[] = {0.0, -0.0, -1.0, std::numeric_limits<Real>::infinity(), std::numeric_limits<Real>::quiet_NaN()};
    for (const Real b : bad)
        EXPECT_CORE_ERROR((void)maximum_drawdown(std::vector<Real>{1, 0.5, b, 0.0}),
                          "NAV value at index 2 must be finite and strictly positive");
    EXPECT_CORE_ERROR((void)maximum_drawdown(std::vector<Real>{0.0}),
                      "NAV value at index 0 must be finite and strictly positive");
}

}  // namespace drawdown_test
}  // namespace orvane
