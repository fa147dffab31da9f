#include "core/termstructures/iterative_bootstrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::iterative_bootstrap_test {

using bootstrap_testing::FunctionHelper;
using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using bootstrap_testing::SimpleRateHelper;
using bootstrap_testing::Strip;
using V = std::vector<Real>;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

struct GuessAbove : Discount {
    static Real guess(std::size_t, std::span<const Real>, std::span<const Real>, bool) { return 1.5; }
};
struct GuessNaN : Discount {
    static Real guess(std::size_t, std::span<const Real>, std::span<const Real>, bool) { return NaN; }
};
struct Discount30 : Discount {
    static constexpr std::size_t pass_limit = 30;
};

IterativeBootstrapOptions options(auto change) {
    IterativeBootstrapOptions o;
    change(o);
    return o;
}

template <class T, class I = Linear>
std::shared_ptr<PiecewiseYieldCurve<T, I>> build(std::vector<std::shared_ptr<RateHelper>> helpers,
                                                 IterativeBootstrapOptions o = {}) {
    return PiecewiseYieldCurve<T, I>::with_bootstrap(reference(), std::move(helpers), Actual365Fixed::make(),
                                                     IterativeBootstrap::with_options(o));
}

// A helper at `pillar` whose quote error is error(node value), recording
// every node value it is priced at.
template <class T, class I = Linear>
std::shared_ptr<RateHelper> probe(Date pillar, std::size_t node, std::function<Real(Real)> error, V& seen) {
    return FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), pillar,
                                [node, error, &seen](const YieldTermStructure& ts) {
                                    const auto* curve = dynamic_cast<const PiecewiseYieldCurve<T, I>*>(ts.as_any());
                                    const Real x = curve->node_store().borrow()->data[node];
                                    seen.push_back(x);
                                    return -error(x);
                                });
}

std::shared_ptr<RateHelper> rate(Real value, Date pillar, Date end = Date()) {
    return SimpleRateHelper::make(quote_handle(SimpleQuote::make(value)), pillar, end);
}

const Date Y1 = reference() + 365;
const Date Y2 = reference() + 730;

TEST(IterativeBootstrap, PlacesNodesOnAlivePillarsInPillarOrder) {
    Strip strip(3);
    auto reversed = strip.helpers;
    std::reverse(reversed.begin(), reversed.end());
    // an expired helper with an unusable quote is neither checked nor linked
    auto expired = FunctionHelper::make(Handle<Quote>(), reference(), [](const YieldTermStructure&) { return 0.0; });
    reversed.push_back(expired);
    const auto a = build<Discount, LogLinear>(strip.helpers);
    const auto b = build<Discount, LogLinear>(reversed);
    EXPECT_EQ(a->dates(), b->dates());
    EXPECT_EQ(a->data(), b->data());
    EXPECT_CORE_ERROR((void)expired->implied_quote(), "term structure not set to this instance of bootstrap helper");
    EXPECT_EQ(b->helpers().back(), expired);  // the curve's own list keeps its order
}

TEST(IterativeBootstrap, RefusesPillarGridsItCannotBuild) {
    EXPECT_CORE_ERROR((void)build<Discount>({rate(0.01, reference()), rate(0.01, reference() - 3)})->discount(0.0),
                      "all instruments expired");
    EXPECT_CORE_ERROR((void)build<Discount>({rate(0.01, Y2), rate(0.01, Y1), rate(0.02, Y1)})->discount(0.0),
                      "more than one instrument with pillar 2026-01-15; those helpers are the helper quoted 0.01 "
                      "(maturity 2026-01-15, pillar 2026-01-15) and the helper quoted 0.02 (maturity 2026-01-15, "
                      "pillar 2026-01-15)");
    // the second pillar falls before the first helper's latest relevant date
    EXPECT_CORE_ERROR(
        (void)build<Discount>({rate(0.01, Y1, Y1 + 200), rate(0.01, Y1 + 100)})->discount(0.0),
        "instrument with pillar 2026-04-25 has latest-relevant date 2026-04-25 before or equal to a previous "
        "instrument's (2026-08-03)");
}

TEST(IterativeBootstrap, WidensAFailedBracketBetweenAttempts) {
    V seen;
    const auto curve = build<Discount>({probe<Discount>(Y1, 1, [](Real) { return 1.0; }, seen)},
                                       options([](auto& o) {
                                           o.min_value = 0.5;
                                           o.max_value = 1.0;
                                           o.max_attempts = 3;
                                       }));
    EXPECT_CORE_ERROR((void)curve->discount(0.5),
                      "bootstrap failed at pillar 2026-01-15 (maturity 2026-01-15): root not bracketed: "
                      "f[0.125, 4] -> [1, 1]; that helper is the helper quoted 0; its price does not move with its "
                      "node: its quote error is 1 at both ends of its bracket");
    // the attempts' ends, once at the family's guess (where the quote is missed as well), then the last bracket's
    // ends again for the refusal's evidence
    ASSERT_EQ(seen.size(), 9U);
    EXPECT_EQ(V(seen.begin(), seen.begin() + 6), (V{0.5, 1.0, 0.25, 2.0, 0.125, 4.0}));
    EXPECT_EQ(V(seen.begin() + 7, seen.end()), (V{0.125, 4.0}));
}

TEST(IterativeBootstrap, MovesAGuessOutsideTheBracketInside) {
    const auto fixed = options([](auto& o) {
        o.min_value = 0.0;
        o.max_value = 1.0;
    });
    V above, nan;
    (void)build<GuessAbove>({probe<GuessAbove>(Y1, 1, [](Real x) { return x - 0.3; }, above)}, fixed)->data();
    (void)build<GuessNaN>({probe<GuessNaN>(Y1, 1, [](Real x) { return x - 0.3; }, nan)}, fixed)->data();
    ASSERT_GE(above.size(), 3U);
    ASSERT_GE(nan.size(), 3U);
    // the solver evaluates both ends, then the guess
    EXPECT_EQ(above[2], 0.8);
    EXPECT_EQ(nan[2], 0.2);
}

TEST(IterativeBootstrap, FallbackScansElevenPointsAndKeepsTheFirstSmallest) {
    // no root; the smallest error is shared by 0.3 .. 0.6
    const auto error = [](Real x) { return x > 0.25 && x < 0.65 ? 2.0 : 3.0; };
    const auto o = options([](auto& r) {
        r.min_value = 0.0;
        r.max_value = 1.0;
        r.dont_throw = true;
    });
    V seen;
    const auto curve = build<Discount>({probe<Discount>(Y1, 1, error, seen)}, o);
    const auto data = curve->data();
    ASSERT_GE(seen.size(), 11U);
    V grid{0.0};
    for (int k = 1; k <= 10; ++k) grid.push_back(grid.back() + 0.1);
    EXPECT_EQ(V(seen.end() - 11, seen.end()), grid);
    EXPECT_EQ(data[1], grid[3]);

    V zero_seen;
    const auto zero = build<ZeroYield>({probe<ZeroYield>(Y1, 1, error, zero_seen)}, o);
    const auto zeros = zero->data();
    EXPECT_EQ(zeros[1], grid[3]);
    EXPECT_EQ(zeros[0], zeros[1]);
}

TEST(IterativeBootstrap, ReportsTheHelpersOwnFailure) {
    auto nonfinite = FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), Y1,
                                          [](const YieldTermStructure&) { return NaN; });
    EXPECT_CORE_ERROR((void)build<Discount>({nonfinite})->data(),
                      "bootstrap failed at pillar 2026-01-15 (maturity 2026-01-15): nonfinite bootstrap quote error; "
                      "that helper is the helper quoted 0");
    auto failing = FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), Y1, [](const YieldTermStructure&) -> Real {
        throw CoreError("no fixing", "core/test", 1);
    });
    EXPECT_CORE_ERROR((void)build<Discount>({failing})->data(),
                      "bootstrap failed at pillar 2026-01-15 (maturity 2026-01-15): no fixing; that helper is the "
                      "helper quoted 0");
    // with dont_throw the fallback's evaluation reports it unwrapped
    EXPECT_CORE_ERROR((void)build<Discount>({failing}, options([](auto& o) { o.dont_throw = true; }))->data(),
                      "no fixing");
}

// Two helpers that feed each other with slope -1: every pass moves the nodes
// by the same amount, so the passes never settle, though the discount factors
// 0.965 and 0.935 meet both quotes.
std::vector<std::shared_ptr<RateHelper>> oscillating(std::shared_ptr<SimpleQuote> spread = SimpleQuote::make(-0.03)) {
    const Date p1 = Y1, r1 = Y1 + 100, p2 = Y1 + 200;
    auto a = FunctionHelper::make(quote_handle(SimpleQuote::make(0.95)), p1,
                                  [r1](const YieldTermStructure& ts) { return ts.discount_date(r1); }, r1);
    auto b = FunctionHelper::make(quote_handle(spread), p2, [p1, p2](const YieldTermStructure& ts) {
        return ts.discount_date(p2) - ts.discount_date(p1);
    });
    return {a, b};
}

// Two helpers whose quotes no pair of nodes meets: each node's target flips
// with the other node, so the passes swing between 0.85 and 0.95 forever. The
// first node's helper is 0.1 off its quote wherever the second helper is met.
// Counts the pricings of both helpers in `pricings`.
template <class T = Discount>
std::vector<std::shared_ptr<RateHelper>> contradicting(std::size_t& pricings) {
    const Date p1 = Y1, r1 = Y1 + 100, p2 = Y1 + 200;
    const auto node = [](const YieldTermStructure& ts, std::size_t i) {
        return dynamic_cast<const PiecewiseYieldCurve<T, Linear>*>(ts.as_any())->node_store().borrow()->data[i];
    };
    auto a = FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), p1,
                                  [node, &pricings](const YieldTermStructure& ts) {
                                      ++pricings;
                                      return node(ts, 1) - (node(ts, 2) < 0.9 ? 0.85 : 0.95);
                                  },
                                  r1);
    auto b = FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), p2,
                                  [node, &pricings](const YieldTermStructure& ts) {
                                      ++pricings;
                                      return node(ts, 2) - (node(ts, 1) < 0.9 ? 0.95 : 0.85);
                                  });
    return {a, b};
}

void expect_not_converged(const std::function<void()>& run, const std::string& passes) {
    try {
        run();
        ADD_FAILURE() << "expected a convergence failure";
    } catch (const CoreError& e) {
        const std::string head = "convergence not reached after " + passes + " iterations; last improvement ";
        const std::string named = ", required accuracy 0.000000000001; the helper furthest off its quote is the helper "
                                  "quoted 0 (maturity 2026-04-25, pillar 2026-01-15), off by ";
        const std::string tail = " (tolerance 0.0000003)";
        EXPECT_EQ(std::string_view(e.file()), "core/termstructures/iterative_bootstrap.cpp");
        EXPECT_EQ(e.message().substr(0, head.size()), head) << e.message();
        EXPECT_NE(e.message().find(named), std::string::npos) << e.message();
        EXPECT_EQ(e.message().substr(e.message().size() - tail.size()), tail) << e.message();
    }
}

TEST(IterativeBootstrap, StopsAtThePassLimitNamingTheHelperFurthestOff) {
    std::size_t pricings = 0;
    expect_not_converged([&] { (void)build<Discount>(contradicting(pricings))->data(); }, "99");
    expect_not_converged([&] { (void)build<Discount30>(contradicting<Discount30>(pricings))->data(); }, "29");
    const auto accepted = build<Discount>(contradicting(pricings), options([](auto& o) { o.dont_throw = true; }));
    EXPECT_EQ(accepted->data().size(), 3U);
}

TEST(IterativeBootstrap, SolvesTogetherTheNodesItsPassesSwingAround) {
    const auto spread = SimpleQuote::make(-0.03);
    const auto curve = build<Discount>(oscillating(spread));
    ASSERT_EQ(curve->data().size(), 3U);
    EXPECT_NEAR(curve->data()[1], 0.965, 1e-12);
    EXPECT_NEAR(curve->data()[2], 0.935, 1e-12);
    for (const auto& helper : curve->helpers()) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-12);
    // the curve answers after a quote moves, from its nodes or afresh
    spread->set_value(-0.04);
    EXPECT_NEAR(curve->data()[2] - curve->data()[1], -0.04, 1e-12);
    for (const auto& helper : curve->helpers()) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-12);
}

TEST(IterativeBootstrap, TheWorkPastThePassLimitIsBoundedByACountOfPricings) {
    // the passes alone: dont_throw takes their nodes as they are
    std::size_t passes = 0;
    (void)build<Discount>(contradicting(passes), options([](auto& o) { o.dont_throw = true; }))->data();
    std::size_t refused = 0;
    EXPECT_THROW((void)build<Discount>(contradicting(refused))->data(), CoreError);
    ASSERT_GT(refused, passes);
    EXPECT_LE(refused - passes, iterative_bootstrap_detail::past_limit_pricing_bound(2)) << refused - passes;
}

TEST(IterativeBootstrap, LoopsUntilTheNodesSettleWhenTheyDependOnEachOther) {
    // the first node reads the curve past its pillar
    const auto curve = build<Discount>({rate(0.03, Y1, Y1 + 100), rate(0.035, Y2)});
    curve->calculate();
    const auto& first = static_cast<const SimpleRateHelper&>(*curve->helpers()[0]);
    EXPECT_NEAR(first.quote_error(), 0.0, 1e-12);
    EXPECT_NEAR(curve->helpers()[1]->quote_error(), 0.0, 1e-12);
}

TEST(IterativeBootstrap, WarmStartsAfterAQuoteChangeAndRestartsOnceWhenThatFails) {
    V seen;
    auto quote = SimpleQuote::make(0.05);
    // the simple one-year rate of the node's discount factor
    auto helper = FunctionHelper::make(quote_handle(quote), Y1, [&seen](const YieldTermStructure& ts) {
        const Real x = dynamic_cast<const PiecewiseYieldCurve<Discount, Linear>*>(ts.as_any())
                           ->node_store().borrow()->data[1];
        seen.push_back(x);
        return 1.0 / x - 1.0;
    });
    const auto curve = build<Discount>({helper});
    const Real first = curve->data()[1];
    EXPECT_NEAR(first, 1.0 / 1.05, 1e-14);

    seen.clear();
    quote->set_value(0.06);
    EXPECT_NEAR(curve->data()[1], 1.0 / 1.06, 1e-14);
    // valid-data bracket [smallest / 2, e], then the previous node as the guess
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen[0], first / 2.0);
    EXPECT_EQ(seen[1], std::exp(1.0));
    EXPECT_EQ(seen[2], first);

    // a discount factor of 0.4 is below the warm bracket: one restart from scratch
    seen.clear();
    const Real warm_min = curve->data()[1] / 2.0;
    quote->set_value(1.5);
    EXPECT_NEAR(curve->data()[1], 0.4, 1e-14);
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen[0], warm_min);
    EXPECT_EQ(seen[2], std::exp(-1.0));  // the fresh bracket's lower end
}

TEST(IterativeBootstrap, ARootThatLeavesItsHelperOffItsQuoteFailsUnlessFallbacksAreAccepted) {
    // a quote error that changes sign without vanishing: the solver closes in on the jump
    const auto jump = [](Real x) { return x < 0.9 ? -0.5 : 0.5; };
    V seen;
    try {
        (void)build<Discount>({probe<Discount>(Y1, 1, jump, seen)})->data();
        ADD_FAILURE() << "expected a repricing failure";
    } catch (const CoreError& e) {
        const std::string head = "iterative bootstrap does not reprice its helpers: the helper quoted 0 (maturity ";
        const std::string tail = " misses its quote by 0.5 (tolerance 0.0000003)";
        EXPECT_EQ(std::string_view(e.file()), "core/termstructures/bootstrap_helper.cpp");
        EXPECT_EQ(e.message().substr(0, head.size()), head) << e.message();
        EXPECT_NE(e.message().find(tail), std::string::npos) << e.message();
    }
    // the fallback's approximate nodes are accepted by request
    const auto relaxed = build<Discount>({probe<Discount>(Y1, 1, jump, seen)}, options([](auto& o) { o.dont_throw = true; }));
    EXPECT_NEAR(relaxed->data()[1], 0.9, 1e-9);
}

TEST(IterativeBootstrap, AMissTheUsersAccuracyExplainsIsAcceptedAndOneItDoesNotIsRefused) {
    // A helper quoted as a price: its quote moves 1000 times its node, in ticks of a quarter accuracy of
    // the node, so a root found to 1e-8 leaves it 1.25e-6 off its quote, past the fixed tolerance and
    // within ten accuracy steps (1e-4).
    for (const Real accuracy : {1e-8, 1e-7}) {
        const Real tick = accuracy / 4.0;
        const auto steep = [tick](Real x) { return 1000.0 * tick * (std::floor((x - 0.9) / tick) + 0.5); };
        V seen;
        const auto helper = probe<Discount>(Y1, 1, steep, seen);
        const auto curve = build<Discount>({helper}, options([&](auto& o) { o.accuracy = accuracy; }));
        const Real node = curve->data()[1];
        EXPECT_GT(std::fabs(helper->quote_error()), REPRICING_TOLERANCE) << accuracy;
        EXPECT_LE(std::fabs(helper->quote_error()), 10.0 * 1000.0 * accuracy) << accuracy;
        EXPECT_NEAR(node, 0.9, accuracy);
        // the nodes and their interpolation are left as solved
        EXPECT_EQ(curve->discount(1.0), node);
    }
    // A quote error that jumps across zero: no accuracy explains the jump.
    const auto jump = [](Real x) { return x < 0.9 ? -0.5 : 0.5; };
    // One that jitters by 1e-4 finer than the default accuracy: the jitter explains nothing.
    const auto jitter = [](Real x) {
        return (x - 0.9) + (std::fmod(std::fabs(x) * 1e13, 2.0) < 1.0 ? 1e-4 : -1e-4);
    };
    struct Case {
        std::function<Real(Real)> error;
        std::optional<Real> accuracy;
    };
    for (const auto& [error, accuracy] : {Case{jump, 1e-8}, Case{jump, 1e-6}, Case{jitter, std::nullopt}}) {
        V seen;
        const auto curve = build<Discount>({probe<Discount>(Y1, 1, error, seen)},
                                           options([accuracy = accuracy](auto& o) { o.accuracy = accuracy; }));
        try {
            (void)curve->data();
            ADD_FAILURE() << "expected a repricing failure";
        } catch (const CoreError& e) {
            EXPECT_NE(e.message().find("iterative bootstrap does not reprice its helpers"), std::string::npos)
                << e.message();
            EXPECT_NE(e.message().find("(tolerance 0.0000003)"), std::string::npos) << e.message();
        }
    }
}

TEST(IterativeBootstrap, TheAccuracyToleranceTakesTheSmallerSideOverAWideStep) {
    // a thousand accuracies, within [1e-6, 1e-3]
    EXPECT_EQ(sensitivity_step(1e-12), 1e-6);
    EXPECT_DOUBLE_EQ(sensitivity_step(1e-9), 1e-6);
    EXPECT_DOUBLE_EQ(sensitivity_step(1e-8), 1e-5);
    EXPECT_EQ(sensitivity_step(1e-5), 1e-3);
    // 10 steps of 1e-8 at a move of 1e-3 per 1e-6: 1e-4
    EXPECT_NEAR(accuracy_tolerance(1e-8, 1e-6, -1e-3, 2e-3), 1e-4, 1e-18);
    EXPECT_NEAR(accuracy_tolerance(1e-8, 1e-6, 3e-3, -1e-3), 1e-4, 1e-18);
    // never below the fixed tolerance; a side that is not finite counts as no move
    EXPECT_EQ(accuracy_tolerance(1e-12, 1e-6, 1e-3, 1e-3), REPRICING_TOLERANCE);
    for (const Real bad : {NaN, std::numeric_limits<Real>::infinity()}) {
        EXPECT_EQ(accuracy_tolerance(1e-8, 1e-6, bad, 1.0), REPRICING_TOLERANCE);
        EXPECT_EQ(accuracy_tolerance(1e-8, 1e-6, 1.0, bad), REPRICING_TOLERANCE);
    }
}

}  // namespace orvane::iterative_bootstrap_test
