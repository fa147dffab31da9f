/*
 * Tests lsi and lsei, which minimise |E x - f| subject to G x >= h and, for lsei, also C x = d.
 * Results are compared with problems solved by hand, or with the optimality conditions where no
 * solution is written out. Error cases expect an LsqError for contradictory constraints or a lack
 * of rank. Each test asserts ok(), or its absence, before it reads value() or error(), because a
 * failed ASSERT ends the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimize/lsq/lsei.hpp"

namespace orvane::opt::lsq {
namespace lsei_test {

// Used as E, this turns the objective into the distance |x - f|, so the optimum is the projection
// of f onto the feasible set and can be found by hand.
inline LsqMatrix identity(std::size_t n) {
    LsqMatrix a{n, n, std::vector<double>(n * n, 0.0)};
    for (std::size_t i = 0; i < n; ++i) a(i, i) = 1.0;
    return a;
}

// Zero rows stand for an absent constraint block; the column count still matches x, and row loops
// such as those in stationarity do not run.
inline LsqMatrix none(std::size_t n) { return LsqMatrix{0, n, {}}; }

// The stationarity residual E'(E x - f) - C' lambda - G' mu, largest entry.
inline double stationarity(const LsqMatrix& c, const LsqMatrix& e, const std::vector<double>& f, const LsqMatrix& g,
                           const Lsq& s) {
    const std::size_t n = e.cols;
    double worst = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        double v = 0.0;
        for (std::size_t i = 0; i < e.rows; ++i) {
            double ex = 0.0;
            for (std::size_t k = 0; k < n; ++k) ex += e(i, k) * s.x[k];
            v += e(i, j) * (ex - f[i]);
        }
        for (std::size_t i = 0; i < c.rows; ++i) v -= c(i, j) * s.multipliers[i];
        // Inequality multipliers follow the equality ones, hence the offset c.rows; for an lsi
        // result C is none(n) and the offset is 0.
        for (std::size_t i = 0; i < g.rows; ++i) v -= g(i, j) * s.multipliers[c.rows + i];
        worst = std::max(worst, std::fabs(v));
    }
    return worst;
}

}  // namespace lsei_test

namespace {

using lsei_test::identity;
using lsei_test::none;

TEST(OptLsqLsi, WithoutInequalitiesIsOrdinaryLeastSquares) {
    // Rows (1, t) for t = 0..3 fit a line: the mean of f is 2.75 and the slope 5.5 / 5 = 1.1, so
    // the intercept is 2.75 - 1.1 * 1.5 = 1.1.
    const LsqMatrix e{4, 2, {1.0, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0, 3.0}};
    const std::vector<double> f{1.0, 3.0, 2.0, 5.0};
    const auto out = lsi(e, f, none(2), std::vector<double>{});
    ASSERT_TRUE(out.ok());
    EXPECT_NEAR(out.value().x[0], 1.1, 1e-14);
    EXPECT_NEAR(out.value().x[1], 1.1, 1e-14);
    EXPECT_TRUE(out.value().multipliers.empty());
    // E x - f is (0.1, -0.8, 1.3, -0.6), whose squares sum to 2.7; the residual is the norm, not
    // that sum.
    EXPECT_NEAR(out.value().residual, std::sqrt(2.7), 1e-14);
}

TEST(OptLsqLsi, ActiveConstraints) {
    struct Case {
        const char* name;
        LsqMatrix e;
        std::vector<double> f;
        LsqMatrix g;
        std::vector<double> h;
        std::vector<double> x;
        std::vector<double> multipliers;
        double residual;
    };
    // Matrices are listed row by row and constraints read G x >= h, so an upper limit is negated:
    // x0 + x1 <= 2 becomes (-1, -1) x >= -2. There x - f = (-1, -1) is 1 times that row, which
    // gives the multiplier 1.
    const Case cases[] = {
        {"x >= 1 from 0", identity(1), {0.0}, {1, 1, {1.0}}, {1.0}, {1.0}, {1.0}, 1.0},
        // Projection of (2, 2) onto x0 + x1 <= 2; the inactive x0 >= -5 has multiplier 0.
        {"half plane", identity(2), {2.0, 2.0}, {2, 2, {-1.0, -1.0, 1.0, 0.0}}, {-2.0, -5.0}, {1.0, 1.0},
         {1.0, 0.0}, std::sqrt(2.0)},
        // An inactive constraint leaves the unconstrained solution.
        {"inactive", identity(2), {2.0, -1.0}, {1, 2, {1.0, 0.0}}, {0.0}, {2.0, -1.0}, {0.0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = lsi(c.e, c.f, c.g, c.h);
        ASSERT_TRUE(out.ok());
        const auto& s = out.value();
        for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(s.x[i], c.x[i], 1e-14);
        ASSERT_EQ(s.multipliers.size(), c.multipliers.size());
        for (std::size_t i = 0; i < c.multipliers.size(); ++i) EXPECT_NEAR(s.multipliers[i], c.multipliers[i], 1e-14);
        EXPECT_NEAR(s.residual, c.residual, 1e-14);
    }
}

TEST(OptLsqLsi, Failures) {
    // x >= 1 and -x >= 0 have no common point.
    const auto incompatible = lsi(identity(1), std::vector<double>{0.0}, LsqMatrix{2, 1, {1.0, -1.0}},
                                  std::vector<double>{1.0, 0.0});
    ASSERT_FALSE(incompatible.ok());
    EXPECT_EQ(incompatible.error(), LsqError::Incompatible);
    // One row cannot determine two unknowns: E has rank 1, so the minimiser is not unique.
    const auto wide = lsi(LsqMatrix{1, 2, {1.0, 1.0}}, std::vector<double>{1.0}, none(2), std::vector<double>{});
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error(), LsqError::RankDeficient);
}

// Feasibility, non-negative multipliers, complementarity and stationarity together prove
// optimality because the problem is convex, so no expected x is needed.
TEST(OptLsqLsi, MultipliersSatisfyStationarity) {
    // A general position problem: E 4 x 3, three inequalities of which some are active.
    const LsqMatrix e{4, 3, {2.0, 1.0, 0.0, 0.0, 1.0, -1.0, 1.0, 0.0, 3.0, 1.0, 1.0, 1.0}};
    const std::vector<double> f{1.0, -2.0, 4.0, 0.5};
    const LsqMatrix g{3, 3, {1.0, 1.0, 1.0, -1.0, 0.0, 0.0, 0.0, 1.0, -2.0}};
    const std::vector<double> h{2.0, -0.2, 0.5};
    const auto out = lsi(e, f, g, h);
    ASSERT_TRUE(out.ok());
    const auto& s = out.value();
    for (std::size_t i = 0; i < 3; ++i) {
        const double gx = g(i, 0) * s.x[0] + g(i, 1) * s.x[1] + g(i, 2) * s.x[2];
        EXPECT_GE(gx - h[i], -1e-12);                            // feasible
        EXPECT_GE(s.multipliers[i], 0.0);                        // dual feasible
        EXPECT_NEAR(s.multipliers[i] * (gx - h[i]), 0.0, 1e-12); // complementary
    }
    EXPECT_LT(lsei_test::stationarity(none(3), e, f, g, s), 1e-12);
}

TEST(OptLsqLsei, EqualityAndInequalityRows) {
    // min |x - (1, 2, 3)| with x0 + x1 + x2 = 3, -x2 >= -1 and x0 >= 0: the
    // optimum (0.5, 1.5, 1) has x - f = (-0.5, -0.5, -2) = -0.5 (1, 1, 1) + 1.5 (0, 0, -1).
    const LsqMatrix c{1, 3, {1.0, 1.0, 1.0}};
    // Without x2 <= 1 the projection of (1, 2, 3) onto the plane would be (0, 1, 2), so that limit
    // binds.
    const LsqMatrix g{2, 3, {0.0, 0.0, -1.0, 1.0, 0.0, 0.0}};
    const std::vector<double> f{1.0, 2.0, 3.0};
    const auto out = lsei(c, std::vector<double>{3.0}, identity(3), f, g, std::vector<double>{-1.0, 0.0});
    ASSERT_TRUE(out.ok());
    const auto& s = out.value();
    const double x[] = {0.5, 1.5, 1.0};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(s.x[i], x[i], 1e-14);
    // Equality rows first, then the inequality rows, each in their given order.
    const double mult[] = {-0.5, 1.5, 0.0};
    // An equality multiplier may be negative, as -0.5 is here; only inequality rows need a sign.
    // x0 >= 0 is slack at x0 = 0.5, hence its 0.
    ASSERT_EQ(s.multipliers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(s.multipliers[i], mult[i], 1e-14);
    EXPECT_NEAR(s.residual, std::sqrt(4.5), 1e-14);
}

TEST(OptLsqLsei, SeveralEqualitiesKeepTheirOrder) {
    // min |x - f| with x0 - x1 = 1 and x2 = 4 (listed in that order), no inequalities.
    const LsqMatrix c{2, 3, {0.0, 0.0, 1.0, 1.0, -1.0, 0.0}};
    const std::vector<double> d{4.0, 1.0};
    const std::vector<double> f{0.0, 0.0, 0.0};
    const auto out = lsei(c, d, identity(3), f, none(3), std::vector<double>{});
    ASSERT_TRUE(out.ok());
    const auto& s = out.value();
    EXPECT_NEAR(s.x[0], 0.5, 1e-14);
    EXPECT_NEAR(s.x[1], -0.5, 1e-14);
    EXPECT_NEAR(s.x[2], 4.0, 1e-14);
    // x = C' lambda: lambda = (4, 0.5) in the order of C's rows.
    EXPECT_NEAR(s.multipliers[0], 4.0, 1e-14);
    EXPECT_NEAR(s.multipliers[1], 0.5, 1e-14);
    // Swapped multipliers would leave a residual of 3.5 here, so this also guards the order.
    EXPECT_LT(lsei_test::stationarity(c, identity(3), f, none(3), s), 1e-14);
}

TEST(OptLsqLsei, FullyDeterminedByEqualities) {
    // Two independent equalities fix x = d and leave nothing to minimise, but E and f still set
    // the multipliers: E x - f = (1, 2) = C' lambda.
    const auto out = lsei(identity(2), std::vector<double>{1.0, 2.0}, identity(2), std::vector<double>{0.0, 0.0},
                          none(2), std::vector<double>{});
    ASSERT_TRUE(out.ok());
    EXPECT_NEAR(out.value().x[0], 1.0, 1e-15);
    EXPECT_NEAR(out.value().x[1], 2.0, 1e-15);
    EXPECT_NEAR(out.value().multipliers[0], 1.0, 1e-15);
    EXPECT_NEAR(out.value().multipliers[1], 2.0, 1e-15);
    EXPECT_NEAR(out.value().residual, std::sqrt(5.0), 1e-15);
}

TEST(OptLsqLsei, Failures) {
    struct Case {
        const char* name;
        LsqMatrix c;
        std::vector<double> d;
        LsqMatrix g;
        std::vector<double> h;
        LsqError error;
    };
    // Both rank cases have consistent right-hand sides, x = (1, 1) meeting all three rows of the
    // second, so the error reflects dependent rows and not a contradiction.
    const Case cases[] = {
        {"identical equality rows", {2, 2, {1.0, 1.0, 1.0, 1.0}}, {1.0, 1.0}, none(2), {}, LsqError::RankDeficient},
        {"more equalities than unknowns", {3, 2, {1.0, 0.0, 0.0, 1.0, 1.0, 1.0}}, {1.0, 1.0, 2.0}, none(2), {},
         LsqError::RankDeficient},
        // x0 = 1 fixes the point, which violates x0 >= 2.
        {"inequality beyond the equalities", {1, 2, {1.0, 0.0}}, {1.0}, {1, 2, {1.0, 0.0}}, {2.0},
         LsqError::Incompatible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = lsei(c.c, c.d, identity(2), std::vector<double>{0.0, 0.0}, c.g, c.h);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), c.error);
    }
}

TEST(OptLsqLsei, WithoutEqualitiesMatchesLsi) {
    const LsqMatrix g{1, 2, {-1.0, -1.0}};
    const std::vector<double> f{2.0, 2.0}, h{-2.0};
    const auto a = lsei(none(2), std::vector<double>{}, identity(2), f, g, h);
    const auto b = lsi(identity(2), f, g, h);
    ASSERT_TRUE(a.ok() && b.ok());
    // Compared exactly, without a tolerance: an empty C must not change the arithmetic result at
    // all.
    EXPECT_EQ(a.value().x, b.value().x);
    EXPECT_EQ(a.value().multipliers, b.value().multipliers);
    EXPECT_EQ(a.value().residual, b.value().residual);
}

}  // namespace
}  // namespace orvane::opt::lsq
