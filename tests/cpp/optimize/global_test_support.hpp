// Objectives and checks shared by the tests of the global methods.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"

namespace orvane::opt::global_test {

// (x0 - 0.3)^2 + (x1 + 0.2)^2 + ... : minimum 0 at (0.3, -0.2, 0.3, ...).
inline double shifted_sphere(std::span<const double> x) {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - (i % 2 == 0 ? 0.3 : -0.2);
        sum += d * d;
    }
    return sum;
}

// Records every evaluated point and every report; the value comes from f.
struct Recording {
    std::function<double(std::span<const double>)> f = shifted_sphere;
    std::size_t stop_at = 0;  // the callback asks to stop at this nit (0: never)
    std::vector<std::vector<double>> points = {};
    std::vector<IterationReport> reports = {};

    double value(std::span<const double> x) {
        points.emplace_back(x.begin(), x.end());
        return f(x);
    }
    Flow callback(const IterationReport& r) {
        reports.push_back(r);
        return r.nit == stop_at ? Flow::Stop : Flow::Continue;
    }
};

// Budgets by position (Common has no member defaults).
inline Common budgets(std::optional<std::size_t> maxiter = std::nullopt, std::optional<std::size_t> maxfev = std::nullopt,
                      std::optional<double> tol = std::nullopt) {
    return Common{maxiter, maxfev, tol};
}

struct Thrown {
    int code;
};

// Two results are the same run: same counters, termination and bit-identical point and value.
inline void expect_identical(const Minimize& a, const Minimize& b) {
    EXPECT_EQ(a.nit, b.nit);
    EXPECT_EQ(a.nfev, b.nfev);
    EXPECT_EQ(a.njev, b.njev);
    EXPECT_EQ(a.termination, b.termination);
    ASSERT_EQ(a.x.size(), b.x.size());
    for (std::size_t i = 0; i < a.x.size(); ++i) EXPECT_EQ(std::bit_cast<std::uint64_t>(a.x[i]), std::bit_cast<std::uint64_t>(b.x[i]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.fun), std::bit_cast<std::uint64_t>(b.fun));
}

inline bool same_point(const Minimize& a, const Minimize& b) { return a.x == b.x && a.fun == b.fun; }

}  // namespace orvane::opt::global_test
