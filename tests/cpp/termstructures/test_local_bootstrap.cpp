#include "core/termstructures/local_bootstrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <memory>
#include <set>
#include <vector>

#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::local_bootstrap_test {

using bootstrap_testing::FunctionHelper;
using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using bootstrap_testing::SimpleRateHelper;
using bootstrap_testing::Strip;
using Helpers = std::vector<std::shared_ptr<RateHelper>>;
using Curve = PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>;

const ConvexMonotone SELECTOR{0.3, 0.7, true};
const Date Y1 = reference() + 365;
const Date Y2 = reference() + 730;
const Date Y3 = reference() + 1095;

std::shared_ptr<Curve> build(Helpers helpers, LocalBootstrap bootstrap = LocalBootstrap()) {
    return Curve::with_bootstrap(reference(), std::move(helpers), Actual365Fixed::make(), bootstrap, SELECTOR);
}

std::shared_ptr<RateHelper> rate(Real value, Date pillar) {
    return SimpleRateHelper::make(quote_handle(SimpleQuote::make(value)), pillar);
}

TEST(LocalBootstrap, RepricesAStripWindowByWindow) {
    Strip strip(20);
    for (const std::size_t size : {2U, 3U}) {
        SCOPED_TRACE(size);
        const auto curve = build(strip.helpers, LocalBootstrap(std::nullopt, size, true));
        for (std::size_t k = 0; k < strip.pillars.size(); ++k)
            EXPECT_NEAR(curve->discount_date(strip.pillars[k]), strip.exact_discount(k), 1e-12) << k;
        const auto data = curve->data();
        EXPECT_EQ(data[0], data[1]);
        EXPECT_EQ(curve->dates().size(), strip.pillars.size() + 1);
        EXPECT_EQ(curve->max_date(), strip.pillars.back());
        EXPECT_FALSE(curve->node_store().borrow()->valid);
    }
    // the default curve is the two-helper window
    const auto made = Curve::make(reference(), strip.helpers, Actual365Fixed::make(), SELECTOR);
    EXPECT_EQ(made->data(), build(strip.helpers)->data());
}

TEST(LocalBootstrap, NeedsTwoHelpersAndAFullWindow) {
    EXPECT_CORE_ERROR((void)build({rate(0.03, Y1)})->discount(0.5), "not enough instruments: 1 provided, 2 required");
    const auto short_of_a_window = build({rate(0.03, Y1), rate(0.03, Y2)}, LocalBootstrap(std::nullopt, 3, true));
    EXPECT_CORE_ERROR((void)short_of_a_window->discount(0.5),
                      "not enough instruments: 2 provided, 3 required.");
    EXPECT_CORE_ERROR(LocalBootstrap(std::nullopt, 0, true), "local bootstrap window size must be at least 1");
}

TEST(LocalBootstrap, ChecksPillarsBeforeQuotesAndNumbersHelpersInPillarOrder) {
    auto unset = [] { return quote_handle(SimpleQuote::make()); };
    EXPECT_CORE_ERROR((void)build({SimpleRateHelper::make(unset(), Y2), SimpleRateHelper::make(unset(), Y1),
                                   SimpleRateHelper::make(unset(), Y2)})
                          ->discount(0.5),
                      "two instruments have the same pillar date (2027-01-15); those helpers are the helper, its "
                      "quote unreadable (maturity 2027-01-15, pillar 2027-01-15; the 1st of 2 helpers so described) "
                      "and the helper, its quote unreadable (maturity 2027-01-15, pillar 2027-01-15; the 2nd of 2 "
                      "helpers so described)");
    // given out of order: the broken helper is second by pillar
    EXPECT_CORE_ERROR((void)build({rate(0.03, Y3), SimpleRateHelper::make(unset(), Y2), rate(0.03, Y1)})->discount(0.5),
                      "instrument 2 (maturity: 2027-01-15, pillar: 2027-01-15) has an invalid quote; that helper is "
                      "the helper, its quote unreadable");
}

TEST(LocalBootstrap, KeepsExpiredHelpersAndLetsTheInterpolationRefuseThem) {
    EXPECT_CORE_ERROR((void)build({rate(0.03, reference() - 10), rate(0.03, Y1)})->discount(0.5),
                      "x values must be strictly increasing");
}

TEST(LocalBootstrap, AHelperThatCannotBePricedIsNamed) {
    auto failing = FunctionHelper::make(quote_handle(SimpleQuote::make(0.03)), Y2,
                                        [](const YieldTermStructure&) -> Real {
                                            throw CoreError("cannot price", "core/test", 1);
                                        });
    EXPECT_CORE_ERROR((void)build({rate(0.03, Y1), failing, rate(0.03, Y3)})->discount(0.5),
                      "bootstrap failed at pillar 2027-01-15 (maturity 2027-01-15): cannot price; that helper is the "
                      "helper quoted 0.03");
    // the first helper prices in the first window, and fails only on the finished curve (all four nodes)
    auto late = FunctionHelper::make(quote_handle(SimpleQuote::make(0.03)), Y1, [](const YieldTermStructure& ts) {
        const auto& curve = dynamic_cast<const Curve&>(*ts.as_any());
        if (curve.node_store().borrow()->interpolation()->x().size() == 4)
            throw CoreError("cannot price", "core/test", 1);
        return (1.0 / ts.discount_date(Y1) - 1.0) / ts.time_from_reference(Y1);
    });
    EXPECT_CORE_ERROR((void)build({late, rate(0.035, Y2), rate(0.04, Y3)})->discount(0.5),
                      "bootstrap failed at pillar 2026-01-15 (maturity 2026-01-15): cannot price; that helper is the "
                      "helper quoted 0.03");
}

TEST(LocalBootstrap, ThreeHelpersMakeTwoWindowsAndTheLastNodeStartsFromNodeOne) {
    struct Seen {
        std::size_t nodes;  // interpolated nodes, reference node included
        Real node1;
        Real node3;
    };
    std::vector<Seen> seen[3];
    // a helper quoting the simple rate to its pillar, recording what it sees of the curve
    auto probe = [&](std::size_t k, Real quote, Date pillar) {
        return FunctionHelper::make(quote_handle(SimpleQuote::make(quote)), pillar,
                                    [&seen, k, pillar](const YieldTermStructure& ts) {
                                        const auto& curve = dynamic_cast<const Curve&>(*ts.as_any());
                                        {
                                            const auto store = curve.node_store().borrow();
                                            seen[k].push_back(
                                                {store->interpolation()->x().size(), store->data[1], store->data[3]});
                                        }
                                        return (1.0 / ts.discount_date(pillar) - 1.0) / ts.time_from_reference(pillar);
                                    });
    };
    const auto curve = build({probe(0, 0.03, Y1), probe(1, 0.035, Y2), probe(2, 0.04, Y3)});
    (void)curve->discount(1.0);
    const auto sizes = [&](std::size_t k) {
        std::set<std::size_t> s;
        for (const Seen& v : seen[k]) s.insert(v.nodes);
        return s;
    };
    // window 1: helpers 0-1 over nodes 0-2; window 2: helpers 1-2 over nodes 0-3; then the finished
    // curve, nodes 0-3, prices every helper once for the repricing check
    EXPECT_EQ(sizes(0), (std::set<std::size_t>{3, 4}));
    EXPECT_EQ(seen[0].back().nodes, 4u);
    EXPECT_EQ(sizes(1), (std::set<std::size_t>{3, 4}));
    EXPECT_EQ(sizes(2), std::set<std::size_t>{4});
    // the second window's last variable starts from the value of node 1
    ASSERT_FALSE(seen[2].empty());
    EXPECT_EQ(seen[2].front().node3, seen[2].front().node1);
    EXPECT_NE(seen[2].front().node1, 0.05);
    for (const auto& [pillar, quote] : {std::pair{Y1, 0.03}, std::pair{Y2, 0.035}, std::pair{Y3, 0.04}})
        EXPECT_NEAR((1.0 / curve->discount_date(pillar) - 1.0) / curve->time_from_reference(pillar), quote, 1e-12);
    const auto data = curve->data();
    EXPECT_EQ(data[0], data[1]);
}

TEST(LocalBootstrap, ASectionTheQuotesPutBelowZeroIsNamedWithTheirFigureAndANonFiniteQuoteBeforeAnySolve) {
    // simple rates to their pillars read pillar discount factors only: 1/(1 + 3%) at one year and 1/(1 + 1%·2) at
    // two fix the second year's average at ln(1.02 / 1.03)
    try {
        (void)build({rate(0.03, Y1), rate(0.01, Y2), rate(0.03, Y3)})->discount(0.5);
        ADD_FAILURE() << "built";
    } catch (const CoreError& e) {
        const std::string message = e.message();
        const std::string named = "the convex-monotone section ending 2027-01-15 needs an average forward of ";
        const auto at = message.find(named);
        ASSERT_NE(at, std::string::npos) << message;
        const Real figure = std::stod(message.substr(at + named.size()));
        EXPECT_NEAR(figure, std::log(1.02 / 1.03) / (730.0 / 365.0 - 1.0), 1e-10) << message;
    }
    EXPECT_CORE_ERROR(
        (void)build({rate(0.03, Y1), rate(std::numeric_limits<Real>::quiet_NaN(), Y2), rate(0.03, Y3)})->discount(0.5),
        "bootstrap failed at pillar 2027-01-15 (maturity 2027-01-15): nonfinite bootstrap quote error; that helper is "
        "the helper quoted NaN");
}

// Monthly simple rates to their pillars, from `first` falling (or rising) linearly to `last`; `helpers[k]` is the
// helper of the pillar k + 1 months out.
struct MonthlyStrip {
    std::vector<std::shared_ptr<SimpleRateHelper>> helpers;
    MonthlyStrip(std::size_t count, Real first, Real last) {
        for (std::size_t k = 0; k < count; ++k) {
            const Real value = first + (last - first) * static_cast<Real>(k) / static_cast<Real>(count - 1);
            helpers.push_back(SimpleRateHelper::make(quote_handle(SimpleQuote::make(value)),
                                                     reference() + Period(static_cast<int>(k) + 1, TimeUnit::Months)));
        }
    }
    [[nodiscard]] Helpers all() const { return {helpers.begin(), helpers.end()}; }
};

// The most any helper of a refused strip is priced: the solves' budgets bound the work, whatever the quotes.
// The windows twice (each minimisation at most 100 steps, then node by node), the finished curve node by node
// until five passes gain nothing, and 20 steps of the whole-curve solve: a few thousand pricings a helper; then the
// search that solves the strip without each quote near the cause, budgeted in all by a few walks of the windows or
// what those solves priced, which it spends on the helpers near the cause (on 120 monthly quotes up to about 6,300
// pricings of one helper in all). A node-by-node solve run to its pass limit would take ten times more.
constexpr std::size_t MAX_PRICINGS = 7000;

TEST(LocalBootstrap, AStripThatNeedsNegativeForwardsIsRefusedByItsSolvesWithinTheirBudget) {
    // 5% falling to 0.5% over ten years: the simple rate times the time to the pillar peaks near 5.6 years, where
    // the forwards turn negative. No quote is out of line: the section is named, and no helper as the cause.
    const MonthlyStrip strip(120, 0.05, 0.005);
    try {
        (void)build(strip.all())->discount(0.5);
        ADD_FAILURE() << "built";
    } catch (const CoreError& e) {
        const std::string message = e.message();
        EXPECT_NE(message.find("needs an average forward of -"), std::string::npos) << message;
        EXPECT_EQ(message.find("out of line"), std::string::npos) << message;
    }
    for (std::size_t k = 0; k < 120; ++k) EXPECT_LE(strip.helpers[k]->pricings, MAX_PRICINGS) << k;
}

// The pillar a refusal names first: a helper's, else a section's; empty for none.
std::string named_pillar(const std::string& message) {
    const auto helper = message.find("bootstrap failed at pillar ");
    const auto section = message.find("section ending ");
    if (helper == std::string::npos && section == std::string::npos) return {};
    const auto at = helper < section ? helper + 27 : section + 15;
    return message.substr(at, message.find(' ', at) - at);
}

TEST(LocalBootstrap, AWrongQuoteIsNamedAfterTheSolvesRefuseTheStrip) {
    // Simple rates to their pillars, 3-4%, one of them wrong: an absurd 500%, or a typo of 0.35%. Either makes a
    // section need a negative forward (before or after it), which the forced-positive curve cannot carry; the
    // diagnosis then names the quote without which the rest goes through.
    for (const Real wrong_quote : {5.0, 0.0035}) {
        for (const std::size_t wrong : {10U, 40U, 70U}) {
            SCOPED_TRACE(::testing::Message() << wrong_quote << " at " << wrong);
            MonthlyStrip strip(80, 0.03, 0.04);
            const Date pillar = reference() + Period(static_cast<int>(wrong) + 1, TimeUnit::Months);
            strip.helpers[wrong] = SimpleRateHelper::make(quote_handle(SimpleQuote::make(wrong_quote)), pillar);
            try {
                (void)build(strip.all())->discount(0.5);
                ADD_FAILURE() << "built";
            } catch (const CoreError& e) {
                EXPECT_EQ(named_pillar(e.message()), fmt("{}", pillar)) << e.message();
            }
            for (std::size_t k = 0; k < 80; ++k) EXPECT_LE(strip.helpers[k]->pricings, MAX_PRICINGS) << k;
        }
    }
}

TEST(LocalBootstrap, QuotesAboveTheIterativeBracketBuild) {
    // Simple rates of 120% to 300%: forwards above 100%, which the iterative bootstrap's first bracket does not
    // reach; the windows' minimisations are not bounded by it, and nothing refuses the strip before they run.
    for (const Real level : {1.2, 1.5, 3.0}) {
        SCOPED_TRACE(level);
        const MonthlyStrip strip(24, level, 0.8 * level);
        const auto curve = build(strip.all());
        (void)curve->discount(0.5);
        for (std::size_t k = 0; k < 24; ++k) EXPECT_NEAR(strip.helpers[k]->quote_error(), 0.0, 1e-12) << k;
        for (const Real node : curve->data()) EXPECT_GT(node, 0.0);
    }
}

TEST(LocalBootstrap, NodeByNodePassesEndOnceAPassLeavesTheNodesWhereItFoundThem) {
    // A helper whose quote no curve moves: no solve moves its node, so the first pass of the finished curve node by
    // node leaves every node where it was, and each later pass would repeat it (about 100 pricings of the helper
    // each, mostly its slope's tries) until five had gained nothing: 594 pricings in all, against 291. The removal
    // search that follows the refusal solves the strip without each other helper the same way (244 more).
    std::size_t pricings = 0;
    auto stuck = FunctionHelper::make(quote_handle(SimpleQuote::make(0.03)), Y2, [&pricings](const YieldTermStructure&) {
        ++pricings;
        return 0.05;
    });
    EXPECT_CORE_ERROR((void)build({rate(0.03, Y1), stuck, rate(0.04, Y3)})->discount(0.5),
                      "bootstrap failed at pillar 2027-01-15 (maturity 2027-01-15): root not bracketed: f[-1, 1] -> "
                      "[-0.020000000000000004, -0.020000000000000004]; that helper is the helper quoted 0.03; without "
                      "the quote of the helper quoted 0.03 (maturity 2027-01-15, pillar 2027-01-15), the other "
                      "helpers fit, on a curve that misses it by -0.020000000000000004");
    EXPECT_LE(pricings, 600u);
}

// An annual par swap rate from the reference date to `years` out, read off the curve alone (it forecasts and
// discounts); each pricing adds one to `pricings`.
std::shared_ptr<RateHelper> par_swap(Real quote, int years, std::size_t& pricings) {
    const Date end = reference() + Period(years, TimeUnit::Years);
    return FunctionHelper::make(quote_handle(SimpleQuote::make(quote)), end,
                                [years, end, &pricings](const YieldTermStructure& ts) {
                                    ++pricings;
                                    Real annuity = 0.0;
                                    Real previous = 0.0;
                                    for (int i = 1; i <= years; ++i) {
                                        const Date paid = reference() + Period(i, TimeUnit::Years);
                                        const Real t = ts.time_from_reference(paid);
                                        annuity += (t - previous) * ts.discount_date(paid);
                                        previous = t;
                                    }
                                    return (1.0 - ts.discount_date(end)) / annuity;
                                });
}

TEST(LocalBootstrap, ARefusalWhoseWindowsStallWithNoCauseNamesTheHelperFurthestOffAndSearchesAroundIt) {
    // A 3M simple rate and sparse par swaps rising from 3.5% to 4.1%, the 38Y typed as 0.3922% for 3.922%. The
    // first windows run out of steps and the diagnosis finds no cause on their curve (no helper the first bracket
    // misses, no section below zero): the refusal was the solves' bare "Unable to strip yieldcurve to required
    // accuracy: MaxIterations". It now names the helper the held windows' curve leaves furthest off its quote,
    // and what leaving out each quote near it finds.
    std::size_t swaps = 0;
    const auto strip = [&swaps](Real typed) {
        return Helpers{rate(0.02517, reference() + Period(3, TimeUnit::Months)), par_swap(0.03542, 14, swaps),
                       par_swap(0.03589, 16, swaps), par_swap(typed, 38, swaps), par_swap(0.03975, 46, swaps),
                       par_swap(0.04104, 59, swaps)};
    };
    const auto pricings = [&swaps](const Helpers& helpers) {
        return swaps + static_cast<const SimpleRateHelper&>(*helpers[0]).pricings;
    };
    const Helpers right = strip(0.03922);
    (void)build(right)->discount(0.5);
    const std::size_t corrected = pricings(right);
    swaps = 0;
    const Helpers helpers = strip(0.003922);
    const Date pillar = helpers[3]->pillar_date();
    std::string message;
    try {
        (void)build(helpers)->discount(0.5);
        ADD_FAILURE() << "built";
    } catch (const CoreError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.starts_with(fmt("Unable to strip yieldcurve to required accuracy: MaxIterations; local "
                                        "bootstrap does not reprice its helpers: the helper quoted 0.003922 (maturity "
                                        "{}, pillar {}) misses its quote by -0.013",
                                        pillar, pillar)))
        << message;
    EXPECT_NE(message.find(fmt("; without the quote of the helper quoted 0.003922 (maturity {}, pillar {}), the other "
                               "helpers fit, on a curve that misses it by -0.034",
                               pillar, pillar)),
              std::string::npos)
        << message;
    // The solves price the helpers about 26 times as often as the corrected build (the windows run their 100 steps
    // twice, then the passes node by node and the whole curve); the search adds about one: once the others fit
    // without the 38Y, the strips still holding it, whose windows miss by far more than 3e-4, get a walk more in
    // all. A search spending its whole budget (up to 1.25 times what the solves priced) would pass 55.
    EXPECT_LE(pricings(helpers), 30 * corrected) << pricings(helpers) << " pricings against " << corrected;

    // An interrupt at any poll, the search's last ones included, reaches the caller, and the next read refuses alike.
    testing::InterruptingHook hook;
    EXPECT_CORE_ERROR((void)build(helpers)->discount(0.5), message);
    const std::size_t polls = hook.polls;
    // the search makes the last 2% of the polls (381 of 17,914)
    for (const std::size_t at : {std::size_t{1}, polls / 2, polls - polls / 100, polls - 1}) {
        SCOPED_TRACE(at);
        const auto curve = build(helpers);
        hook.restart(at);
        EXPECT_THROW((void)curve->discount(0.5), testing::InterruptingHook::Interrupted);
        hook.restart(0);
        EXPECT_CORE_ERROR((void)curve->discount(0.5), message);
    }
}

}  // namespace orvane::local_bootstrap_test
