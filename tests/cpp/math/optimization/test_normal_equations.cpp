#include "core/math/optimization/normal_equations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace orvane::normal_equations_test {

using V = std::vector<Real>;

// A lower-triangular Jacobian of `rows` x `n` (helper i reads nodes up to its
// own), its entries fixed by a small congruential sequence; row n-1 and beyond
// read every node.
V triangular(std::size_t rows, std::size_t n) {
    V j(rows * n, 0.0);
    unsigned state = 12345u;
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t c = 0; c <= std::min(i, n - 1); ++c) {
            state = state * 1103515245u + 12345u;
            j[i * n + c] = (c == std::min(i, n - 1) ? 2.0 : 0.0) + static_cast<Real>((state >> 8) % 1000) / 1000.0;
        }
    return j;
}

// The step of equations formed directly from `jacobian` without row `skip`, plus `line`.
V direct_step(const V& jacobian, std::size_t n, std::optional<std::size_t> skip, const V& line, const V& g) {
    NormalEquations direct(n);
    EXPECT_TRUE(direct.form(jacobian, skip, line));
    V dx(n);
    EXPECT_TRUE(direct.solve(g, dx));
    return dx;
}

void expect_close(const V& a, const V& b, Real tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tolerance * (1.0 + std::fabs(b[k]))) << k;
}

TEST(NormalEquations, ARowLeftOutAndALineAddedByUpdateSolveAsIfFormedWithoutItAndWithoutAnotherInversion) {
    // a square strip (every row needed: left out, its node is held by the line) and a least-squares one
    for (const std::size_t rows : {30u, 45u}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        const std::size_t n = 30;
        const V jacobian = triangular(rows, n);
        V g(n);
        for (std::size_t c = 0; c < n; ++c) g[c] = std::sin(static_cast<Real>(c + 1));
        NormalEquations all(n);
        ASSERT_TRUE(all.form(jacobian, std::nullopt, {}));
        for (const std::size_t k : {0u, 7u, 29u}) {
            V line(n, 0.0);
            line[k] = 1.0;
            if (k > 0) line[k - 1] = -0.5;
            if (k + 1 < n) line[k + 1] = -0.5;
            NormalEquations without = all;
            without.update(V(jacobian.begin() + static_cast<std::ptrdiff_t>(k * n),
                             jacobian.begin() + static_cast<std::ptrdiff_t>((k + 1) * n)),
                           line, -1.0, 0.0, 1.0);
            V dx(n);
            ASSERT_TRUE(without.solve(g, dx));
            expect_close(dx, direct_step(jacobian, n, k, line, g), 1e-7);
            EXPECT_EQ(without.inversions(), 1u) << "the update itself solved, O(n^2)";
        }
    }
}

TEST(NormalEquations, ABroydenUpdateOfTheJacobianIsFollowedByTheInverse) {
    // rows i move by c_i s': the equations move by p s' + s p' + a s s' (p = sum c_i row_i, a = sum c_i^2)
    const std::size_t n = 20, rows = 20;
    V jacobian = triangular(rows, n);
    NormalEquations equations(n);
    ASSERT_TRUE(equations.form(jacobian, std::nullopt, {}));
    V g(n, 1.0);
    for (int round = 0; round < 5; ++round) {
        V s(n), c(rows), p(n, 0.0);
        for (std::size_t k = 0; k < n; ++k) s[k] = 0.01 * std::cos(static_cast<Real>(k + round));
        Real a = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            c[i] = 0.05 * std::sin(static_cast<Real>(i * (round + 2)));
            a += c[i] * c[i];
            for (std::size_t k = 0; k < n; ++k) p[k] += c[i] * jacobian[i * n + k];
        }
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t k = 0; k < n; ++k) jacobian[i * n + k] += c[i] * s[k];
        equations.update(p, s, 0.0, 1.0, a);
        V dx(n);
        ASSERT_TRUE(equations.solve(g, dx));
        expect_close(dx, direct_step(jacobian, n, std::nullopt, {}, g), 1e-7);
    }
}

TEST(NormalEquations, SingularEquationsAreRefusedAndANearlySingularPassStillSolvesAccurately) {
    const std::size_t n = 3;
    NormalEquations zero(n);
    EXPECT_FALSE(zero.form(V(3 * n, 0.0), std::nullopt, {}));
    V dx(n);
    EXPECT_FALSE(zero.solve(V(n, 1.0), dx));
    // removing row 0 from the identity's equations (singular but for the ridge) and adding it back twice over:
    // the inverse passes through a nearly singular matrix, and the solve is checked against the equations
    const V identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    NormalEquations equations(n);
    ASSERT_TRUE(equations.form(identity, std::nullopt, {}));
    equations.update(V{1, 0, 0}, {}, -1.0, 0.0, 0.0);
    equations.update(V{2, 0, 0}, {}, 1.0, 0.0, 0.0);
    ASSERT_TRUE(equations.solve(V{4, 1, 1}, dx));
    EXPECT_NEAR(dx[0], -1.0, 1e-9);
    EXPECT_NEAR(dx[1], -1.0, 1e-9);
    EXPECT_NEAR(dx[2], -1.0, 1e-9);
}

}  // namespace orvane::normal_equations_test
