#include "core/chart/garch11_passes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace orvane::chart::garch_detail {
namespace garch11_passes_test {

struct ZeroSeries {
    std::string what;
    std::vector<double> returns;
};

// Returns with runs of exact zeros: where the passes add a steady state's
// terms over a run, and at the edges of that (runs just shorter and longer
// than MIN_ZERO_RUN, a run at either end, a run the product's blocks cut).
std::vector<ZeroSeries> zero_series() {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> z;
    const auto normals = [&](std::size_t n) {
        std::vector<double> r(n);
        for (double& x : r) x = 0.01 * z(rng);
        return r;
    };
    const auto zeroed = [](std::vector<double> r, std::size_t from, std::size_t to) {
        for (std::size_t t = from; t < to; ++t) r[t] = 0.0;
        return r;
    };
    std::vector<double> single(1000, 0.0), last(1000, 0.0), gaps = normals(3000);
    single[0] = 1.0;
    last[999] = 1.0;
    for (std::size_t t = 0; t < gaps.size(); ++t)
        if (t % 300 < 15 + t / 300) gaps[t] = 0.0;  // runs of 15, 16, 17, ... zeros
    return {
        {"middle 90% zero", zeroed(normals(4000), 200, 3800)},
        {"a burst then zeros", zeroed(normals(5000), 100, 5000)},
        {"zeros then a burst", zeroed(normals(5000), 0, 4500)},
        {"one return then zeros", single},
        {"zeros then one return", last},
        {"runs of 15 to 24 zeros", gaps},
    };
}

// Points across the box and far below it: P = 0, both faces, the cap, and
// omega down to OMEGA_DEEPEST, where the product of the h is set aside every
// return.
std::vector<BoxPoint> box_points() {
    std::vector<BoxPoint> points;
    for (const double u : {2.0, -3.0, -12.0, U_LOWEST, -200.0, U_DEEPEST})
        for (const double v : {0.0, std::log1p(-0.5), std::log1p(-0.95), std::log1p(-0.999), V_CAP})
            for (const double s : {0.0, 0.05, 0.5, 1.0}) points.push_back({u, v, s});
    return points;
}

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(GarchPasses, OverRunsOfZerosGiveTheBitsOfThePlainPasses) {
    // Over a zero run whose recursion stays put the passes add the same terms
    // without computing them again: every output, bit for bit, as the plain
    // passes give it, at every point.
    for (const ZeroSeries& row : zero_series()) {
        SCOPED_TRACE(row.what);
        std::vector<double> squares(row.returns.size());
        double s2 = 0.0;
        for (std::size_t t = 0; t < squares.size(); ++t) s2 += squares[t] = row.returns[t] * row.returns[t];
        s2 /= static_cast<double>(squares.size());
        Passes steady(squares, s2), plain(squares, s2, false);
        for (const BoxPoint& x : box_points()) {
            SCOPED_TRACE(::testing::Message() << "u " << x.u << " v " << x.v << " s " << x.s);
            const double cost = steady.cost(x), plain_cost = plain.cost(x);
            EXPECT_TRUE(same_bits(cost, plain_cost)) << cost << " " << plain_cost;
            ProfileEvaluation p{}, plain_p{};
            EXPECT_EQ(steady.profile(x, p), plain.profile(x, plain_p));
            EXPECT_TRUE(same_bits(p, plain_p)) << p.cost << " " << plain_p.cost;
            BoxEvaluation e{}, plain_e{};
            EXPECT_EQ(steady.evaluate(x, e), plain.evaluate(x, plain_e));
            EXPECT_TRUE(same_bits(e, plain_e)) << e.cost << " " << plain_e.cost;
        }
    }
}

}  // namespace garch11_passes_test
}  // namespace orvane::chart::garch_detail
