/*
 * Checks the time grid in the three ways it can be built: evenly spaced up to an end time, from
 * mandatory times alone, and from mandatory times with sub-steps between them. Small helpers copy
 * nodes and mandatory times into vectors so that whole grids can be compared exactly. Refusals are
 * pinned by message, and the last test looks up the node closest to a given time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/time_grid.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace timegrid_test {

std::vector<Real> nodes(const TimeGrid& g) { return {g.times().begin(), g.times().end()}; }
std::vector<Real> mandatory(const TimeGrid& g) { return {g.mandatory_times().begin(), g.mandatory_times().end()}; }

// Steps are the differences of consecutive nodes.
void expect_consistent_steps(const TimeGrid& g) {
    // A grid has one step fewer than nodes. The ASSERT leaves this helper on a mismatch, which
    // keeps the loop below from reading past the steps.
    ASSERT_EQ(g.steps().size() + 1, g.size());
    // Writing i + 1 < size avoids size - 1, which would wrap around for an unsigned size of 0.
    for (std::size_t i = 0; i + 1 < g.size(); ++i) EXPECT_EQ(g.steps()[i], g[i + 1] - g[i]);
}

constexpr Real kInf = std::numeric_limits<Real>::infinity();

TEST(TimeGrid, EvenlySpacedNodesAreProductsOfTheStep) {
    const TimeGrid g(1.0, 4);
    // A quarter is exact in binary, so the products carry no rounding and can be compared with
    // plain literals.
    EXPECT_EQ(nodes(g), (std::vector<Real>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(std::vector<Real>(g.steps().begin(), g.steps().end()), (std::vector<Real>(4, 0.25)));
    EXPECT_EQ(mandatory(g), (std::vector<Real>{1}));

    const TimeGrid h(1.0, 3);
    const Real dt = 1.0 / 3.0;
    // One third is not exact, so the expected nodes are written as products too; a running sum of
    // dt could round differently.
    EXPECT_EQ(h[2], dt * 2.0);
    EXPECT_EQ(h[3], dt * 3.0);  // may differ from the end time in the last place
}

TEST(TimeGrid, EvenlySpacedRefusals) {
    EXPECT_CORE_ERROR(TimeGrid(1.0, 0), "at least one step required");
    EXPECT_CORE_ERROR(TimeGrid(0.0, 3), "negative times not allowed");
    EXPECT_CORE_ERROR(TimeGrid(-1.0, 0), "negative times not allowed");  // time first
    EXPECT_CORE_ERROR(TimeGrid(std::nan(""), 3), "negative times not allowed");
    // 2^40 is about 1.1e12 steps, far over the cap.
    EXPECT_CORE_ERROR(TimeGrid(1.0, std::size_t{1} << 40), "time grid would need more than 10000000 steps");
}

TEST(TimeGrid, FromMandatoryTimesSortsAndRemovesNearDuplicates) {
    // 1.0000000000000004 is two units in the last place above 1, so it is merged with 1, as the
    // second 0.5 is with the first. Four unsorted times leave two, and the smaller of the close
    // pair stays.
    const std::vector<Real> times{1.0, 0.5, 1.0000000000000004, 0.5};
    const auto g = TimeGrid::from_mandatory_times(times);
    EXPECT_EQ(nodes(g), (std::vector<Real>{0, 0.5, 1}));
    EXPECT_EQ(mandatory(g), (std::vector<Real>{0.5, 1}));
    expect_consistent_steps(g);

    const std::vector<Real> with_zero{0.0, 2.0};
    const auto z = TimeGrid::from_mandatory_times(with_zero);
    // The grid starts at 0 in any case, so a mandatory 0 coincides with that node; it is still
    // listed among the mandatory times.
    EXPECT_EQ(nodes(z), (std::vector<Real>{0, 2}));  // no second 0
    EXPECT_EQ(mandatory(z), (std::vector<Real>{0, 2}));
}

TEST(TimeGrid, FromMandatoryTimesRefusals) {
    struct Case {
        std::vector<Real> times;
        const char* message;
    };
    // A list with nothing above zero gives no end for the grid, and one bad time is enough to
    // refuse a list that also holds a good one.
    const Case cases[] = {
        {{}, "empty time sequence"},
        {{0.0}, "positive grid end required"},
        {{0.0, -0.0}, "positive grid end required"},
        {{1.0, -1.0}, "invalid grid time"},
        {{1.0, std::nan("")}, "invalid grid time"},
        {{1.0, kInf}, "invalid grid time"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)TimeGrid::from_mandatory_times(c.times), c.message);
    }
}

TEST(TimeGrid, WithMandatoryTimesSubStepsEachPeriod) {
    {
        const std::vector<Real> t{0.3, 1.0};
        // Ten steps up to 1.0 ask for a spacing of 0.1, so the period of 0.3 gets three sub-steps
        // and the period of 0.7 gets seven; with the node at 0 that makes 11.
        const auto g = TimeGrid::with_mandatory_times(t, 10);
        ASSERT_EQ(g.size(), 11u);
        // Each node is the start of its period plus k times that period's own step, and the
        // expected values use the same form so that they match exactly.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(g[k], 0.0 + (0.3 / 3.0) * k);
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(g[3 + k], 0.3 + (0.7 / 7.0) * k);
        EXPECT_EQ(mandatory(g), t);
        expect_consistent_steps(g);
    }
    {
        const std::vector<Real> t{1.0, 0.25};
        // Zero steps means the smallest gap is taken as the spacing: 0.25 after sorting, so the
        // remaining 0.75 is cut into three.
        const auto g = TimeGrid::with_mandatory_times(t, 0);
        EXPECT_EQ(nodes(g), (std::vector<Real>{0, 0.25, 0.5, 0.75, 1}));
        EXPECT_EQ(mandatory(g), (std::vector<Real>{0.25, 1}));
    }
    {
        // 0.5 and 1.5 sub-steps round half away from zero: 1 and 2
        const std::vector<Real> t{0.25, 1.0};
        // The spacing is 1.0 / 2 = 0.5, so the periods 0.25 and 0.75 ask for 0.5 and 1.5
        // sub-steps. Two steps in the second period are 0.375 each, which puts a node at 0.625.
        EXPECT_EQ(nodes(TimeGrid::with_mandatory_times(t, 2)), (std::vector<Real>{0, 0.25, 0.625, 1}));
    }
    {
        // a leading 0 is not a gap; the smallest gap sets the spacing
        const std::vector<Real> t{0.0, 1.0, 1.5};
        // Counting the leading 0 as a gap would give a spacing of zero. The gaps are 1 and 0.5, so
        // the first period is halved.
        EXPECT_EQ(nodes(TimeGrid::with_mandatory_times(t, 0)), (std::vector<Real>{0, 0.5, 1, 1.5}));
    }
    {
        const std::vector<Real> t{0.0};
        // There is no period to divide, so the five steps have no effect and a single node
        // remains; from_mandatory_times refuses the same list.
        const auto g = TimeGrid::with_mandatory_times(t, 5);
        EXPECT_EQ(nodes(g), (std::vector<Real>{0}));
        EXPECT_TRUE(g.steps().empty());
    }
}

TEST(TimeGrid, WithMandatoryTimesRefusals) {
    struct Case {
        std::vector<Real> times;
        std::size_t steps;
        const char* message;
    };
    // The list holding just 0 is refused here because zero steps needs a gap to derive the spacing
    // from; with five steps it is accepted above.
    const Case cases[] = {
        {{}, 3, "empty time sequence"},
        {{0.0}, 0, "not enough distinct points in time grid"},
        {{-0.5, 1.0}, 3, "negative times not allowed"},
        {{-kInf, 1.0}, 3, "negative times not allowed"},
        {{1.0, kInf}, 3, "invalid grid time"},
        // a spacing tiny against the periods would need an enormous grid
        {{1e-300, 1.0}, 0, "time grid would need more than 10000000 steps"},
        {{1.0}, std::size_t{1} << 62, "time grid would need more than 10000000 steps"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)TimeGrid::with_mandatory_times(c.times, c.steps), c.message);
    }
    const std::vector<Real> nan_time{1.0, std::nan("")};
    // A NaN has no place in the order, and here that is a fatal failure rather than a core error;
    // from_mandatory_times reports it as an invalid grid time instead.
    EXPECT_FATAL((void)TimeGrid::with_mandatory_times(nan_time, 3), "time-grid mandatory times must be totally ordered");
}

TEST(TimeGrid, IndexFindsTheClosestNodeOrFails) {
    const std::vector<Real> t{1.0, 2.0};
    const auto g = TimeGrid::from_mandatory_times(t);
    EXPECT_EQ(g.index(0.0), 0u);
    EXPECT_EQ(g.index(1.0), 1u);
    // The lookup allows for rounding: 2 + 1e-15 is two units in the last place above its node, and
    // 1 - 1e-16 is the nearest double below 1.
    EXPECT_EQ(g.index(2.0 + 1e-15), 2u);
    EXPECT_EQ(g.index(1.0 - 1e-16), 1u);
    // 1.5 is equally far from 1 and 2, and the message names the lower node.
    EXPECT_CORE_ERROR((void)g.index(1.5),
                      "using inadequate time grid: no node is close enough to the required time t = 1.5 (closest "
                      "node is t1 = 1)");
    // A time before the grid has the first node as its closest one, but closeness is still
    // required.
    EXPECT_CORE_ERROR((void)g.index(-5.0),
                      "using inadequate time grid: no node is close enough to the required time t = -5 (closest "
                      "node is t1 = 0)");
    // 1.6 is 0.4 away from 2 and 0.6 away from 1, so the upper node is named.
    EXPECT_CORE_ERROR((void)g.index(1.6),
                      "using inadequate time grid: no node is close enough to the required time t = 1.6 (closest "
                      "node is t1 = 2)");
}

}  // namespace timegrid_test
}  // namespace orvane
