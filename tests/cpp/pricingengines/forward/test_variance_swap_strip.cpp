/*
 * Pins down how a strip of calls and puts is weighted to reproduce the log payoff behind a
 * variance swap. The constructor takes raw strikes for both sides plus dk, validates and sorts
 * them, and weights(t) then returns one weighted option per kept strike. The tests compare the
 * weighted portfolio with the payoff it must match, check the cleaned strike lists, and fix the
 * message given for refused input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/pricingengines/forward/variance_swap_strip.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace variance_swap_strip_test {

// NaN fails ordered comparisons, so a bare dk <= 0 check would let it through; it needs its own
// cases.
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Strikes come out distinct for a nonzero step: 4097 of them from 100 by 1 end at 4196, so only
// their number can be refused.
std::vector<Real> ramp(Real from, Real step, std::size_t count) {
    std::vector<Real> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = from + step * static_cast<Real>(i);
    return out;
}

TEST(VarianceSwapStrip, WeightsInterpolateTheLogPayoff) {
    const std::vector<Real> calls{100.0, 110.0, 120.0}, puts{80.0, 90.0, 100.0};
    const VarianceSwapStrip strip(calls, puts, 10.0);
    const std::vector<VarianceOptionWeight> w = strip.weights(1.0);
    ASSERT_EQ(w.size(), 6u);
    // Rows list the calls in rising strike, then the puts in falling strike, so the boundary 100
    // appears once per side.
    const Real strikes[] = {100.0, 110.0, 120.0, 100.0, 90.0, 80.0};
    for (std::size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(w[i].strike, strikes[i]);
        EXPECT_EQ(w[i].option_type, i < 3 ? OptionType::Call : OptionType::Put);
        EXPECT_GE(w[i].weight, 0.0);  // the log payoff is convex
    }
    // The first weight is the payoff's slope over the first interval: 2 * (0.1 - ln 1.1) / 10 =
    // 0.000938. The first put does the same downwards: 2 * (-0.1 - ln 0.9) / 10 = 0.001072.
    EXPECT_NEAR(w[0].weight, 0.000937964039135014, 1e-17);
    EXPECT_NEAR(w[3].weight, 0.00107210313156525, 1e-17);

    // The portfolio pays f at every strike of the strip and at the tails.
    for (const Real s : {60.0, 70.0, 80.0, 90.0, 100.0, 110.0, 120.0, 130.0}) {
        SCOPED_TRACE(::testing::Message() << "underlying " << s);
        Real paid = 0.0;
        for (const VarianceOptionWeight& o : w)
            paid += o.weight * (o.option_type == OptionType::Call ? std::fmax(s - o.strike, 0.0)
                                                                  : std::fmax(o.strike - s, 0.0));
        // dk = 10 puts the tails at 80 - 10 = 70 and 120 + 10 = 130. Past them the portfolio runs
        // on in a straight line and leaves the curved payoff, so no match is asked for at 60.
        const Real expected = s >= 70.0 && s <= 130.0 ? VarianceSwapStrip::payoff(100.0, s, 1.0) : paid;
        EXPECT_NEAR(paid, expected, 1e-15);
    }
    // The payoff scales with 2/t.
    EXPECT_NEAR(strip.weights(0.5)[0].weight, 2.0 * w[0].weight, 1e-17);
}

TEST(VarianceSwapStrip, SortsAndDropsRepeatedStrikes) {
    const std::vector<Real> calls{120.0, 100.0, 110.0, 100.0, 120.0}, puts{90.0, 100.0, 80.0, 90.0};
    const VarianceSwapStrip strip(calls, puts, 10.0);
    // Both lists start at the shared boundary strike and walk outwards, which is why the puts are
    // held in falling order.
    EXPECT_EQ(strip.call_strikes(), (std::vector<Real>{100.0, 110.0, 120.0}));
    EXPECT_EQ(strip.put_strikes(), (std::vector<Real>{100.0, 90.0, 80.0}));
    EXPECT_EQ(strip.boundary_strike(), 100.0);
    const std::vector<Real> sorted_calls{100.0, 110.0, 120.0}, sorted_puts{80.0, 90.0, 100.0};
    // Exact equality is expected because both strips reduce to the same strikes before a weight is
    // computed.
    EXPECT_EQ(strip.weights(1.0), VarianceSwapStrip(sorted_calls, sorted_puts, 10.0).weights(1.0));
}

TEST(VarianceSwapStrip, RefusesUnusableStrikes) {
    const std::vector<Real> good_calls{100.0, 110.0}, good_puts{100.0, 90.0};
    struct Case {
        const char* label;
        std::vector<Real> calls, puts;
        Real dk;
        const char* message;
    };
    // The tail cases rest on arithmetic: 1e300 + 1 rounds back to 1e300, 1.79e308 + 1e307 exceeds
    // the largest double, and 1 - 1 = 0 or 1 - 2 = -1 leaves no positive lower tail. The boundary
    // case moves one strike by the smallest representable step, so that match allows no tolerance.
    const Case cases[] = {
        {"dk zero", good_calls, good_puts, 0.0, "variance strip dk must be finite and positive"},
        {"dk negative", good_calls, good_puts, -1.0, "variance strip dk must be finite and positive"},
        {"dk NaN", good_calls, good_puts, kNaN, "variance strip dk must be finite and positive"},
        {"dk infinite", good_calls, good_puts, kInf, "variance strip dk must be finite and positive"},
        {"one call", {100.0}, good_puts, 1.0, "variance strip requires 2..4096 raw strikes per side"},
        {"4097 calls", ramp(100.0, 1.0, 4097), good_puts, 1.0, "variance strip requires 2..4096 raw strikes per side"},
        // Counted before repeated strikes are dropped.
        {"4097 repeated puts", good_calls, std::vector<Real>(4097, 100.0), 1.0,
         "variance strip requires 2..4096 raw strikes per side"},
        {"NaN call", {100.0, kNaN}, good_puts, 1.0, "variance strip strikes must be finite and positive"},
        {"zero put", good_calls, {100.0, 0.0}, 1.0, "variance strip strikes must be finite and positive"},
        {"infinite put", good_calls, {100.0, kInf}, 1.0, "variance strip strikes must be finite and positive"},
        // The call side is checked completely before the put side.
        {"bad call, short puts", {100.0, -5.0}, {100.0}, 1.0, "variance strip strikes must be finite and positive"},
        {"one distinct call", {100.0, 100.0}, good_puts, 1.0, "variance strip needs two distinct strikes per side"},
        {"one distinct put", good_calls, {100.0, 100.0}, 1.0, "variance strip needs two distinct strikes per side"},
        {"boundary one ulp apart", good_calls, {std::nextafter(100.0, 200.0), 90.0}, 1.0,
         "variance strip call/put boundary must match exactly"},
        {"upper tail not increasing", {100.0, 1e300}, good_puts, 1.0,
         "variance strip upper tail must be finite and increasing"},
        {"upper tail overflow", {100.0, 1.79e308}, good_puts, 1e307,
         "variance strip upper tail must be finite and increasing"},
        {"lower tail at zero", good_calls, {100.0, 1.0}, 1.0, "variance strip lower tail must be positive and decreasing"},
        {"lower tail below zero", good_calls, {100.0, 1.0}, 2.0,
         "variance strip lower tail must be positive and decreasing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR(VarianceSwapStrip(c.calls, c.puts, c.dk), c.message);
    }
    // Just inside the limits: the lower tail is 1 - 0.5 = 0.5, and below, 4096 strikes are still
    // accepted.
    const std::vector<Real> low_puts{100.0, 1.0};
    EXPECT_NO_THROW(VarianceSwapStrip(good_calls, low_puts, 0.5));
    const std::vector<Real> many_calls = ramp(100.0, 1.0, 4096);
    EXPECT_NO_THROW(VarianceSwapStrip(many_calls, good_puts, 1.0));
}

// Time is checked when weights are requested, not at construction. In the last check 2/t is 2e10
// and the relative move is near 1e298, so the product of about 2e308 passes the double limit of
// about 1.8e308.
TEST(VarianceSwapStrip, RefusesTimesAndPayoffsItCannotEvaluate) {
    const std::vector<Real> calls{100.0, 110.0}, puts{100.0, 90.0};
    const VarianceSwapStrip strip(calls, puts, 5.0);
    for (const Real t : {0.0, -1.0, kNaN, kInf}) {
        SCOPED_TRACE(::testing::Message() << "t " << t);
        EXPECT_CORE_ERROR((void)strip.weights(t), "variance strip time must be finite and positive");
    }
    // With the underlying at its reference level the linear and logarithmic terms both vanish, so
    // the zero is exact.
    EXPECT_EQ(VarianceSwapStrip::payoff(100.0, 100.0, 1.0), 0.0);
    EXPECT_CORE_ERROR((void)VarianceSwapStrip::payoff(100.0, 110.0, 0.0), "nonfinite variance log-payoff inputs");
    EXPECT_CORE_ERROR((void)VarianceSwapStrip::payoff(0.0, 110.0, 1.0), "nonfinite variance log-payoff inputs");
    EXPECT_CORE_ERROR((void)VarianceSwapStrip::payoff(100.0, -1.0, 1.0), "nonfinite variance log-payoff inputs");
    // 2/t finite but the product overflows.
    EXPECT_CORE_ERROR((void)VarianceSwapStrip::payoff(100.0, 1e300, 1e-10), "nonfinite variance log payoff");
}

}  // namespace variance_swap_strip_test
}  // namespace orvane
