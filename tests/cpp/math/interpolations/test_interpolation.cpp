/*
 * Tests what the one-dimensional schemes share: the search for the segment that holds a query, and
 * the range check that refuses NaN and queries outside the nodes. The search is compared with a
 * hand-written table and with a plain scan. The range check is called directly first, then through
 * the public queries of five schemes, where the error has to carry the path of the scheme that was
 * asked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <functional>
#include <string>
#include <string_view>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/convex_monotone_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// With n nodes the answer stays within 0 to n - 2, so a caller can read both the node at the
// answer and the one after it. Queries below the first node are held at segment 0, and queries
// above the last at segment 3 of these five nodes.
TEST(InterpolationLocate, FindsTheSegmentStartingAtOrBeforeTheQuery) {
    const std::vector<Real> x{0.0, 1.0, 2.0, 4.0, 8.0};
    struct Case {
        Real q;
        std::size_t segment;
    };
    const Case cases[] = {
        {-5.0, 0}, {0.0, 0}, {0.5, 0}, {1.0, 1},  // an interior node takes the segment to its right
        {3.9, 2},  {4.0, 3}, {7.0, 3}, {8.0, 3},  // the last node takes the last segment
        {9.0, 3},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(interpolation_detail::locate(x, c.q), c.segment) << c.q;
    }
}

TEST(InterpolationLocate, AgreesWithALinearScanOnManyNodes) {
    std::vector<Real> x;
    // The nodes are unevenly spaced, with gaps of 0.85, 0.85 and 0.55 repeating, so a search that
    // assumes equal steps would disagree with the scan. The last node is 27, and the queries below
    // run past both ends.
    for (int i = 0; i < 37; ++i) x.push_back(i * 0.75 + (i % 3) * 0.1);
    for (Real q = -1.0; q < 30.0; q += 0.05) {
        std::size_t expected = 0;
        // The scan leaves out the last node, so a query at or beyond it keeps the last segment,
        // and a query below the first node keeps the initial 0.
        for (std::size_t i = 0; i + 1 < x.size(); ++i)
            if (x[i] <= q) expected = i;
        EXPECT_EQ(interpolation_detail::locate(x, q), expected) << q;
    }
}

TEST(InterpolationRangeCheck, RefusesNaNAlwaysAndOutsideUnlessAllowed) {
    // located as a scheme would locate it
    auto check_range = [](Real x, Real x_min, Real x_max, bool allow) {
        interpolation_detail::check_range(x, x_min, x_max, allow, "core/math/interpolations/scheme.hpp", 7);
    };
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_NO_THROW(check_range(0.0, 0.0, 2.0, false));
    EXPECT_NO_THROW(check_range(2.0, 0.0, 2.0, false));
    // Permission to extrapolate lifts the bounds only; NaN is still refused with the flag set, as
    // the checks below show.
    EXPECT_NO_THROW(check_range(3.0, 0.0, 2.0, true));
    EXPECT_CORE_ERROR(check_range(nan, 0.0, 2.0, false), "interpolation cannot be evaluated at NaN");
    EXPECT_CORE_ERROR(check_range(nan, 0.0, 2.0, true), "interpolation cannot be evaluated at NaN");
    EXPECT_CORE_ERROR(check_range(2.5, 0.0, 2.0, false),
                      "interpolation range is [0, 2]: extrapolation at 2.5 not allowed");
    // The message has to spell a small value out in plain decimals, not as -1e-07.
    EXPECT_CORE_ERROR(check_range(-1e-7, 0.0, 2.0, false),
                      "interpolation range is [0, 2]: extrapolation at -0.0000001 not allowed");
}

// A refused query is located in the module of the scheme that refused it,
// not in the shared check.
TEST(InterpolationRangeCheck, RefusalsAreLocatedInTheScheme) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const std::vector<Real> x{1.0, 2.0, 3.0};
    const std::vector<Real> y{1.0, 2.0, 4.0};
    const auto linear = Linear{}.interpolate(x, y);
    const auto loglinear = LogLinear{}.interpolate(x, y);
    const auto flat = BackwardFlat{}.interpolate(x, y);
    const auto cubic = Cubic{}.interpolate(x, y);
    const auto convex = ConvexMonotone{0.3, 0.7, true}.interpolate(x, y);
    struct Case {
        const char* file;
        std::function<Real(Real)> query;
    };
    // The lambdas hold references to the interpolations above, so those must outlive the table.
    // Each interpolation keeps its default of refusing extrapolation, which the out-of-range
    // queries below rely on.
    const Case cases[] = {
        {"core/math/interpolations/linear_interpolation.", [&](Real q) { return linear.value(q); }},
        {"core/math/interpolations/linear_interpolation.", [&](Real q) { return linear.derivative(q); }},
        {"core/math/interpolations/linear_interpolation.", [&](Real q) { return linear.primitive(q); }},
        {"core/math/interpolations/log_linear_interpolation.", [&](Real q) { return loglinear.value(q); }},
        {"core/math/interpolations/log_linear_interpolation.", [&](Real q) { return loglinear.derivative(q); }},
        {"core/math/interpolations/backward_flat_interpolation.", [&](Real q) { return flat.value(q); }},
        {"core/math/interpolations/backward_flat_interpolation.", [&](Real q) { return flat.primitive(q); }},
        {"core/math/interpolations/cubic_interpolation.", [&](Real q) { return cubic.value(q); }},
        {"core/math/interpolations/cubic_interpolation.", [&](Real q) { return cubic.derivative(q); }},
        {"core/math/interpolations/cubic_interpolation.", [&](Real q) { return cubic.second_derivative(q); }},
        {"core/math/interpolations/convex_monotone_interpolation.", [&](Real q) { return convex.value(q); }},
        {"core/math/interpolations/convex_monotone_interpolation.", [&](Real q) { return convex.primitive(q); }},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The nodes span 1 to 3, so each query function is tried once below the range, once above
        // it and once at NaN.
        for (const Real q : {0.5, 3.5, nan}) {
            try {
                (void)c.query(q);
                ADD_FAILURE() << c.file << " accepted " << q;
            } catch (const CoreError& e) {
                // The expected path stops at the dot, so only that prefix is compared and the
                // check may sit in the scheme's header or its source file.
                EXPECT_EQ(std::string_view(e.file()).substr(0, std::string_view(c.file).size()), c.file)
                    << e.file() << " at " << q;
                // NaN compares unequal to everything, itself included, so it has to be recognised
                // with isnan before the message is chosen.
                if (std::isnan(q)) {
                    EXPECT_EQ(e.message(), "interpolation cannot be evaluated at NaN");
                } else {
                    EXPECT_EQ(e.message(), fmt("interpolation range is [1, 3]: extrapolation at {} not allowed", q));
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvane
