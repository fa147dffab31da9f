#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "optimize/slsqp/subproblem.hpp"

namespace orvane::opt::slsqp {
namespace subproblem_test {

constexpr double INF = std::numeric_limits<double>::infinity();

inline const std::vector<double> IDENTITY2{1.0, 0.0, 0.0, 1.0};


using Kind = ConstraintKind;

TEST(OptSlsqpRows, PushBounds) {
    Rows rows(3);
    rows.push_bounds(std::vector<double>{-1.0, -INF, 0.5}, std::vector<double>{2.0, INF, 0.5});
    // x0: lower then upper; x1: nothing; x2: equal bounds give both rows.
    EXPECT_EQ(rows.rhs, (std::vector<double>{-1.0, -2.0, 0.5, -0.5}));
    EXPECT_EQ(rows.data, (std::vector<double>{1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0}));
    // The shorter of lo and up decides how many coordinates are read.
    Rows short_rows(2);
    short_rows.push_bounds(std::vector<double>{0.0}, std::vector<double>{1.0, 1.0});
    EXPECT_EQ(short_rows.count(), 2u);
}

TEST(OptSlsqpSubproblem, UnconstrainedIsTheQuasiNewtonStep) {
    // B = [[4, 2], [2, 2]] = L L' with L = [[2, 0], [1, 1]]; d = -B^-1 g.
    const std::vector<double> l{2.0, 0.0, 1.0, 1.0};
    const std::vector<double> g{2.0, -1.0};
    const std::vector<double> inf_lo{-INF, -INF}, inf_up{INF, INF};
    const auto s = subproblem::solve(l, {g, {}, {}, {}, inf_lo, inf_up});
    ASSERT_TRUE(s.has_value());
    // B^-1 = [[0.5, -0.5], [-0.5, 1]].
    EXPECT_NEAR(s->d[0], -1.5, 1e-14);
    EXPECT_NEAR(s->d[1], 2.0, 1e-14);
    EXPECT_TRUE(s->multipliers.empty());
    EXPECT_EQ(s->relaxation, 0.0);
}

TEST(OptSlsqpSubproblem, FixedCoordinateDoesNotMove) {
    const std::vector<double> g{1.0, -2.0};
    const auto s = subproblem::solve(IDENTITY2, {g, {}, {}, {}, std::vector<double>{0.0, -INF},
                                                 std::vector<double>{0.0, INF}});
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(s->d[0], 0.0, 1e-15);
    EXPECT_NEAR(s->d[1], 2.0, 1e-15);
}

TEST(OptSlsqpSubproblem, MultipliersInComponentOrder) {
    // B = I, g = (2, 1); components: inequality d0 + 3 >= 0 (inactive),
    // equality d0 + d1 - 1 = 0, inequality -d1 >= 0 (active). The optimum
    // d = (1, 0) has B d + g = (3, 1) = 3 (1, 1) + 2 (0, -1).
    const std::vector<double> g{2.0, 1.0};
    const std::vector<double> c{3.0, -1.0, 0.0};
    const std::vector<double> a{1.0, 0.0, 1.0, 1.0, 0.0, -1.0};
    const std::vector<Kind> kinds{Kind::Inequality, Kind::Equality, Kind::Inequality};
    const std::vector<double> lo{-INF, -INF}, up{INF, INF};
    const auto s = subproblem::solve(IDENTITY2, {g, c, a, kinds, lo, up});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->relaxation, 0.0);
    EXPECT_NEAR(s->d[0], 1.0, 1e-14);
    EXPECT_NEAR(s->d[1], 0.0, 1e-14);
    ASSERT_EQ(s->multipliers.size(), 3u);
    const double expected[] = {0.0, 3.0, 2.0};
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(s->multipliers[j], expected[j], 1e-14);
}

TEST(OptSlsqpSubproblem, RelaxedMultipliersInComponentOrder) {
    // B = I, g = 0; components: inequality d0 - 1 >= 0, equality d0 - d1 = 0;
    // step bound d1 <= 0.5. The bound makes the rows inconsistent, and only
    // the constraints scale with (1 - delta): d0 >= 1 - delta, d0 = d1 <= 0.5
    // give delta = 0.5 and d = (0.5, 0.5). The delta column of the
    // stationarity condition, 1000^2 delta = lambda_0 * 1, fixes
    // lambda_0 = 5e5; the d0 column, 0.5 = lambda_0 + lambda_1, fixes the
    // equality's multiplier (its first row's minus its second's).
    const std::vector<double> g{0.0, 0.0};
    const std::vector<double> c{-1.0, 0.0};
    const std::vector<double> a{1.0, 0.0, 1.0, -1.0};
    const std::vector<Kind> kinds{Kind::Inequality, Kind::Equality};
    const std::vector<double> lo{-INF, -INF}, up{INF, 0.5};
    const auto s = subproblem::solve(IDENTITY2, {g, c, a, kinds, lo, up});
    ASSERT_TRUE(s.has_value());
    // The weight 1000 on delta costs about six digits: 1e-16 * 1000^2.
    EXPECT_NEAR(s->relaxation, 0.5, 1e-9);
    EXPECT_NEAR(s->d[0], 0.5, 1e-9);
    EXPECT_NEAR(s->d[1], 0.5, 1e-9);
    ASSERT_EQ(s->multipliers.size(), 2u);
    EXPECT_NEAR(s->multipliers[0], 5e5, 1e-9 * 5e5);
    EXPECT_NEAR(s->multipliers[1], 0.5 - 5e5, 1e-9 * 5e5);
}

TEST(OptSlsqpSubproblem, RelaxationOfDuplicatedEqualities) {
    // x + y - 1 = 0 given twice at x = 0 (c = -1), B = I, g = 0: lsei refuses the
    // dependent rows; the relaxed problem trades |d|^2 against (1000 delta)^2 and
    // settles on delta = 1 / (1 + 2e6), d = (1 - delta) / 2 each.
    const std::vector<double> g{0.0, 0.0};
    const std::vector<double> c{-1.0, -1.0};
    const std::vector<double> a{1.0, 1.0, 1.0, 1.0};
    const std::vector<Kind> kinds{Kind::Equality, Kind::Equality};
    const std::vector<double> lo{-INF, -INF}, up{INF, INF};
    const auto s = subproblem::solve(IDENTITY2, {g, c, a, kinds, lo, up});
    ASSERT_TRUE(s.has_value());
    const double delta = 1.0 / (1.0 + 2e6);
    EXPECT_NEAR(s->relaxation, delta, 1e-15);
    EXPECT_NEAR(s->d[0], (1.0 - delta) / 2.0, 1e-14);
    EXPECT_NEAR(s->d[1], (1.0 - delta) / 2.0, 1e-14);
}

TEST(OptSlsqpSubproblem, ContradictoryInequalitiesNeedFullRelaxation) {
    // x - 1 >= 0 and -x >= 0 at x = 0.5.
    const std::vector<double> g{0.0}, l{1.0};
    const std::vector<double> c{-0.5, -0.5};
    const std::vector<double> a{1.0, -1.0};
    const std::vector<Kind> kinds{Kind::Inequality, Kind::Inequality};
    const std::vector<double> lo{-INF}, up{INF};
    const auto s = subproblem::solve(l, {g, c, a, kinds, lo, up});
    ASSERT_TRUE(s.has_value());
    EXPECT_GE(s->relaxation, 0.99999999);
    EXPECT_LE(s->relaxation, 1.0);
    EXPECT_NEAR(s->d[0], 0.0, 1e-9);
}

}  // namespace subproblem_test
}  // namespace orvane::opt::slsqp
