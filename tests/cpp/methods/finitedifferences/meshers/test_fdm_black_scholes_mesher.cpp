/*
 * Checks the range that fdm_black_scholes_mesher derives for its log-spot grid and where it
 * gathers the nodes. mesher_of fixes the size, quantile and scale and leaves the rest to each
 * test. The market's counting curve shows at which times the forward was swept, while the other
 * tests recompute the bounds in closed form from spot, forward, dividends and volatility. Sweep
 * counts need a new market per case, since the recorded times pile up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/cashflows/simple_cash_flow.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/methods/finitedifferences/meshers/fdm_black_scholes_mesher.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::kToday;
using fd_testing::Market;

// Used both for building the grid and for the expected bounds, so the two stay in step if it
// changes.
constexpr Real kEps = 1e-4;
// the 1 - 1e-4 quantile of the standard normal
const Real kKEps = InverseCumulativeNormal::standard_value(1.0 - kEps);

Fdm1dMesher mesher_of(const Market& market, Real maturity, Real strike, std::optional<std::pair<Real, Real>> c_point,
                      const Leg& dividends = {}, std::optional<Real> x_min = std::nullopt,
                      std::optional<Real> x_max = std::nullopt) {
    // The temporary process lives until the call has returned, and the grid comes back by value.
    return fdm_black_scholes_mesher(51, *market.process(), maturity, strike, x_min, x_max, kEps, 1.5, c_point,
                                    dividends, 0.0);
}

// The distinct positive times at which the sweep read the risk-free curve.
std::size_t sweep_times(const Market& market) {
    // The set merges repeated reads at the same time, so several discount calls at one stop count
    // once. Time zero is the start and not a step.
    std::set<Real> times;
    for (const Real t : market.risk_free->times)
        if (t > 0.0) times.insert(t);
    return times.size();
}

TEST(FdmBlackScholesMesher, SweepsTwentyFourStepsAYearAndAtLeastTwo) {
    struct Case {
        Real maturity;
        std::size_t steps;
    };
    // The step count follows 24 * maturity with a floor of two: 0.5 gives 12, while 0.05 gives 1.2
    // and 0.0001 gives 0.0024, both raised to 2.
    for (const Case c : {Case{1.0, 24}, Case{0.05, 2}, Case{0.5, 12}, Case{0.0001, 2}, Case{2.0, 48}}) {
        SCOPED_TRACE(::testing::Message() << "maturity " << c.maturity);
        const Market market;
        (void)mesher_of(market, c.maturity, 100.0, std::pair{100.0, 0.1});
        EXPECT_EQ(sweep_times(market), c.steps);
    }
    // a dividend inside the horizon adds its own stop; one beyond it does not
    const Market market;
    // Day 100 is t = 0.274, between the regular stops 6/24 = 0.25 and 7/24 = 0.292, so it adds one
    // time to the 24. Day 400 is t = 1.096, past the one-year maturity.
    const Leg dividends{SimpleCashFlow::make(kToday + 100, 1.0), SimpleCashFlow::make(kToday + 400, 1.0)};
    (void)mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1}, dividends);
    EXPECT_EQ(sweep_times(market), 25u);
}

TEST(FdmBlackScholesMesher, FlatCurvesSpanSpotAndForwardWidenedByTheStrikeDeviation) {
    struct Case {
        Real r;
        Real q;
    };
    // A literal value anchors the quantile; without it, an error in the inverse normal could enter
    // the grid and the expected bounds alike and go unseen.
    EXPECT_NEAR(kKEps, 3.7190164854557084, 1e-8);
    // The forward lies above spot in the first case (105.13) and below it in the second (97.04),
    // so each takes a turn as the lower and the upper end.
    for (const Case c : {Case{0.05, 0.0}, Case{0.02, 0.05}}) {
        SCOPED_TRACE(::testing::Message() << "r " << c.r << ", q " << c.q);
        const Market market(100.0, c.r, c.q, 0.2);
        const Fdm1dMesher m = mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1});
        const Real forward = 100.0 * std::exp(c.r - c.q);
        // The volatility is multiplied by the square root of the maturity, which is 1 here: 1.5 *
        // 3.719 * 0.2 = 1.116.
        const Real d = 1.5 * kKEps * 0.2;
        EXPECT_NEAR(m.locations.front(), std::log(std::min(100.0, forward)) - d, 1e-12);
        EXPECT_NEAR(m.locations.back(), std::log(std::max(100.0, forward)) + d, 1e-12);
    }
}

TEST(FdmBlackScholesMesher, ConcentratesAtTheStrikeOnlyInsideTheGrid) {
    const Market market;
    const Fdm1dMesher inside = mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1});
    // The last dplus is NULL_REAL, not a spacing, and is kept out of the search.
    const auto [lo, hi] = std::minmax_element(inside.dplus.begin(), inside.dplus.end() - 1);
    EXPECT_GT(*hi, 2.0 * *lo);
    // the densest cells are around ln(100)
    const auto densest = static_cast<std::size_t>(lo - inside.dplus.begin());
    EXPECT_NEAR(inside.locations[densest], std::log(100.0), 2.0 * *lo);

    // ln(1e4) = 9.21 and ln(1) = 0 both fall outside the grid of about 3.49 to 5.77, so the
    // spacing must be uniform.
    for (const Real level : {1e4, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "concentration level " << level);
        const Fdm1dMesher outside = mesher_of(market, 1.0, 100.0, std::pair{level, 0.1});
        const Real h = outside.dplus.front();
        for (std::size_t i = 0; i + 1 < outside.size(); ++i) EXPECT_NEAR(outside.dplus[i], h, 1e-14);
    }
    const Fdm1dMesher none = mesher_of(market, 1.0, 100.0, std::nullopt);
    EXPECT_NEAR(none.dplus[0], none.dplus[30], 1e-14);
}

TEST(FdmBlackScholesMesher, DividendsLowerTheGridAndBoundsCanBeGiven) {
    const Market market;
    const Real t = 100.0 / 365.0;
    const Leg dividends{SimpleCashFlow::make(kToday + 100, 5.0)};
    const Fdm1dMesher m = mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1}, dividends);
    // Spot grows to 101.38 by the dividend date and drops to 96.38 once 5 is paid. The later
    // forward, about 99.94, stays between them, so these two values set the bounds.
    const Real before = 100.0 * std::exp(0.05 * t);
    const Real d = 1.5 * kKEps * 0.2;
    EXPECT_NEAR(m.locations.front(), std::log(before - 5.0) - d, 1e-10);
    EXPECT_NEAR(m.locations.back(), std::log(before) + d, 1e-10);

    // Given bounds are log-spots and are taken exactly, without widening or a shift for the
    // dividend.
    const Fdm1dMesher given = mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1}, dividends, 4.0, 5.0);
    EXPECT_EQ(given.locations.front(), 4.0);
    EXPECT_EQ(given.locations.back(), 5.0);
}

TEST(FdmBlackScholesMesher, RefusesASpotThatIsNotPositive) {
    // NaN is included because it passes a test for spot <= 0 and is caught only by requiring spot
    // > 0.
    for (const Real spot : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(::testing::Message() << "spot " << spot);
        const Market market(spot);
        EXPECT_CORE_ERROR((void)mesher_of(market, 1.0, 100.0, std::pair{100.0, 0.1}),
                          "negative or null underlying given");
    }
}

}  // namespace
}  // namespace orvane
