#include "core/termstructures/global_bootstrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::global_bootstrap_test {

using bootstrap_testing::FunctionHelper;
using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using bootstrap_testing::SimpleRateHelper;
using bootstrap_testing::Strip;
using termstructure_testing::Watch;
using Helpers = std::vector<std::shared_ptr<RateHelper>>;
using V = std::vector<Real>;
using Curve = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;

const Date M6 = reference() + 181;
const Date Y1 = reference() + 365;
const Date M18 = reference() + 546;
const Date Y2 = reference() + 730;
const Date Y3 = reference() + 1095;

template <class C = Curve>
std::shared_ptr<C> build(Helpers helpers, GlobalBootstrap bootstrap = GlobalBootstrap()) {
    return C::with_bootstrap(reference(), std::move(helpers), Actual365Fixed::make(), std::move(bootstrap));
}

// A strategy with the given extras and the defaults otherwise.
struct Extras {
    Helpers additional_helpers{};
    GlobalBootstrap::AdditionalDates dates{};
    std::optional<EndCriteria> end_criteria{};
    V weights{};
    GlobalBootstrap::AdditionalPenalties penalties{};
    GlobalBootstrap make() && {
        return GlobalBootstrap::with_fallible_penalties(std::move(additional_helpers), std::move(dates),
                                                        std::nullopt, std::move(end_criteria), std::move(weights),
                                                        std::move(penalties));
    }
};

std::shared_ptr<SimpleRateHelper> rate(Real value, Date pillar) {
    return SimpleRateHelper::make(quote_handle(SimpleQuote::make(value)), pillar);
}

// The simple rate the curve implies from its reference date to `d`.
Real simple_rate(const YieldTermStructure& curve, Date d) {
    return (1.0 / curve.discount_date(d) - 1.0) / curve.time_from_reference(d);
}

TEST(GlobalBootstrap, APlainStripAgreesWithTheIterativeBootstrapAtEveryPillar) {
    Strip strip(20);  // 25 pillars
    const auto check = [&](auto global, auto iterative) {
        const V g = global->data();
        const V i = iterative->data();
        ASSERT_EQ(global->dates(), iterative->dates());
        ASSERT_EQ(g.size(), 26U);
        EXPECT_EQ(g[0], 1.0);
        for (std::size_t k = 1; k < g.size(); ++k) {
            // the global fit reaches rounding level; the iterative solve stops
            // within its accuracy (1e-12 on a discount factor)
            EXPECT_NEAR(g[k], strip.exact_discount(k - 1), 1e-15) << k;
            EXPECT_NEAR(g[k], i[k], 2e-13) << k;
        }
        EXPECT_EQ(global->max_date(), strip.pillars.back());
    };
    SCOPED_TRACE("log-linear");
    check(build(strip.helpers), PiecewiseYieldCurve<Discount, LogLinear>::make(reference(), strip.helpers,
                                                                                Actual365Fixed::make()));
    SCOPED_TRACE("linear");
    check(build<PiecewiseYieldCurve<Discount, Linear, GlobalBootstrap>>(strip.helpers),
          PiecewiseYieldCurve<Discount, Linear>::make(reference(), strip.helpers, Actual365Fixed::make()));
}

// A curve whose reference date cannot be read, as a curve following an
// evaluation date that is not set.
struct CurveWithoutReference {
    using traits_type = Discount;
    using interpolator_type = Linear;
    using helper_type = RateHelper;
    using term_structure_type = YieldTermStructure;
    Helpers list;
    mutable Cell<CurveData<Linear>> store{CurveData<Linear>()};
    Linear linear{};

    [[nodiscard]] Date initial_date() const { throw CoreError("no evaluation date set", "core/test", 1); }
    [[nodiscard]] Real initial_value() const { return 1.0; }
    [[nodiscard]] Real time_from_reference(Date) const { return 0.0; }
    [[nodiscard]] std::shared_ptr<YieldTermStructure> term_structure_shared() const { return nullptr; }
    [[nodiscard]] std::span<const std::shared_ptr<RateHelper>> helpers() const noexcept { return list; }
    [[nodiscard]] Real accuracy() const noexcept { return 1e-12; }
    [[nodiscard]] Cell<CurveData<Linear>>& node_store() const noexcept { return store; }
    [[nodiscard]] const Linear& interpolator() const noexcept { return linear; }
};

TEST(GlobalBootstrap, WeightsMustMatchTheHelpersBeforeTheReferenceDateIsRead) {
    const CurveWithoutReference curve{{rate(0.02, Y1), rate(0.03, Y2), rate(0.04, Y3)}};
    EXPECT_CORE_ERROR((void)(Extras{.weights = {1.0, 2.0}}.make().setup(curve)),
                      "GlobalBootstrap: number of instrument weights (2) must match number of instruments (3)");
    EXPECT_CORE_ERROR((void)(Extras{.weights = {}}.make().setup(curve)), "no evaluation date set");
    // on a real curve the failure leaves the nodes untouched
    const auto built = build({rate(0.02, Y1), rate(0.03, Y2), rate(0.04, Y3)}, Extras{.weights = {1.0, 2.0}}.make());
    EXPECT_CORE_ERROR((void)built->discount(1.0),
                      "GlobalBootstrap: number of instrument weights (2) must match number of instruments (3)");
    EXPECT_EQ(built->max_date(), reference());
}

TEST(GlobalBootstrap, ExpiredHelpersAreIgnoredAndExtraDatesCanCarryTheNodes) {
    // expired, with quotes that cannot be read: neither checked nor linked
    auto expired = SimpleRateHelper::make(quote_handle(SimpleQuote::make()), reference());
    auto older = SimpleRateHelper::make(Handle<Quote>(), reference() - 30);
    EXPECT_CORE_ERROR((void)(build({expired, older})->discount(0.5)),
                      "GlobalBootstrap: not enough curve points (1) for interpolation requiring at least 2");

    // an extra date with a penalty pinning its node to a 3% zero rate
    V seen_times;
    auto curve = build({expired, older}, Extras{.dates = [] { return std::vector<Date>{reference() - 5, Y1}; },
                                                .penalties =
                                                    [&](std::span<const Real> t, std::span<const Real> d) {
                                                        seen_times.assign(t.begin(), t.end());
                                                        return V{std::log(d[1]) + 0.03 * t[1]};
                                                    }}
                                             .make());
    EXPECT_NEAR(curve->discount(1.0), std::exp(-0.03), 1e-14);
    EXPECT_EQ(curve->dates(), (std::vector<Date>{reference(), Y1}));
    EXPECT_EQ(seen_times, (V{0.0, 1.0}));
    EXPECT_CORE_ERROR((void)expired->base().term_structure(),
                      "term structure not set to this instance of bootstrap helper");
}

TEST(GlobalBootstrap, HelpersSharingAPillarShareANodeAndCompromiseByWeight) {
    struct Case {
        V weights;
        Real fitted;  // the weighted least-squares rate
    };
    const Case cases[] = {
        {{}, 0.04},
        {{1.0, 1.0, 1.0}, 0.04},
        {{1.0, 1.0, 2.0}, (0.03 + 4.0 * 0.05) / 5.0},
        {{1.0, 1.0, 0.0}, 0.03},  // a weight of 0 takes the helper out of the fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weights.size() == 0 ? 0.0 : c.weights[2]);
        const auto curve = build({rate(0.02, M6), rate(0.03, Y1), rate(0.05, Y1)}, Extras{.weights = c.weights}.make());
        EXPECT_EQ(curve->dates(), (std::vector<Date>{reference(), M6, Y1}));
        // three residuals for two unknowns
        const auto [state, x0] = curve->bootstrap().setup(*curve);
        EXPECT_EQ(state.helpers.size(), 3U);
        EXPECT_EQ(state.node_count, 2U);
        EXPECT_EQ(x0.size(), 2U);
        EXPECT_NEAR(simple_rate(*curve, Y1), c.fitted, 1e-13);
        EXPECT_NEAR(simple_rate(*curve, M6), 0.02, 1e-13);
    }
}

TEST(GlobalBootstrap, AZeroWeightKeepsTheHelpersNode) {
    auto ignored = rate(0.02, M6);
    const auto curve = build({ignored, rate(0.03, Y1), rate(0.035, Y2)}, Extras{.weights = {0.0, 1.0, 1.0}}.make());
    EXPECT_EQ(curve->dates(), (std::vector<Date>{reference(), M6, Y1, Y2}));
    EXPECT_NEAR(simple_rate(*curve, Y1), 0.03, 1e-13);
    EXPECT_NEAR(simple_rate(*curve, Y2), 0.035, 1e-13);
    // its node stays free of its quote: still at the 5% starting guess
    EXPECT_GT(std::fabs(ignored->quote_error()), 0.01);
}

TEST(GlobalBootstrap, ExtraDatesAddNodesOnlyAfterTheReferenceDateAndOffThePillars) {
    const auto dates = [] { return std::vector<Date>{reference() - 10, reference(), Y1, Y2}; };
    const auto curve = build({rate(0.03, Y1), rate(0.035, Y2)}, Extras{.dates = dates}.make());
    EXPECT_EQ(curve->dates(), (std::vector<Date>{reference(), Y1, Y2}));
    EXPECT_NEAR(simple_rate(*curve, Y2), 0.035, 1e-13);

    // a node without a residual of its own: the minimiser refuses
    const auto extra = [] { return std::vector<Date>{M18}; };
    const auto short_of_residuals = build({rate(0.03, Y1), rate(0.035, Y2)}, Extras{.dates = extra}.make());
    EXPECT_CORE_ERROR((void)short_of_residuals->discount(1.0), "less functions (2) than available variables (3)");
    // the failed set-up placed the nodes all the same
    EXPECT_EQ(short_of_residuals->max_date(), Y2);

    // a penalty makes the node log-linear between its neighbours
    const auto smooth = [](std::span<const Real> t, std::span<const Real> d) {
        const Real w = (t[2] - t[1]) / (t[3] - t[1]);
        return V{std::log(d[2]) - ((1.0 - w) * std::log(d[1]) + w * std::log(d[3]))};
    };
    const auto pinned = build({rate(0.03, Y1), rate(0.035, Y2)}, Extras{.dates = extra, .penalties = smooth}.make());
    EXPECT_EQ(pinned->dates(), (std::vector<Date>{reference(), Y1, M18, Y2}));
    EXPECT_NEAR(simple_rate(*pinned, Y2), 0.035, 1e-13);
}

TEST(GlobalBootstrap, InvalidQuotesNameTheHelperAndEveryHelperRepeatsTheRefusal) {
    auto first = rate(0.03, Y1);
    auto broken = SimpleRateHelper::make(quote_handle(SimpleQuote::make()), Y2);
    auto later = rate(0.04, Y3);
    const auto curve = build({first, broken, later});
    const std::string refusal = "instrument (maturity: 2027-01-15, pillar: 2027-01-15) has an invalid quote; that "
                                "helper is the helper, its quote unreadable";
    EXPECT_CORE_ERROR((void)curve->discount(1.0), refusal);
    // the helpers after the broken one are linked too: each asks the curve, which refuses again
    for (const auto& helper : {first, later}) {
        EXPECT_EQ(helper->base().term_structure().get(), curve.get());
        EXPECT_CORE_ERROR((void)helper->implied_quote(), refusal);
    }

    auto empty = SimpleRateHelper::make(Handle<Quote>(), Y3);
    const auto other = build({rate(0.03, Y1)}, Extras{.additional_helpers = {empty}}.make());
    EXPECT_CORE_ERROR((void)other->discount(1.0), "additional instrument (maturity: 2028-01-15) has an invalid quote; "
                                                  "that helper is the helper, its quote unreadable");
}

TEST(GlobalBootstrap, AdditionalHelpersAreOwnedObservedAndPricedOffTheCurve) {
    auto quote = SimpleQuote::make(0.04);
    auto additional = SimpleRateHelper::make(quote_handle(quote), Y2);
    // the additional helper defines no node: its repricing is a penalty
    const auto curve =
        build({rate(0.03, Y1)}, Extras{.additional_helpers = {additional},
                                       .dates = [] { return std::vector<Date>{Y2}; },
                                       .penalties = [&](std::span<const Real>,
                                                        std::span<const Real>) { return V{additional->quote_error()}; }}
                                    .make());
    EXPECT_NEAR(simple_rate(*curve, Y2), 0.04, 1e-13);
    EXPECT_TRUE(additional->base().has_curve_owner());
    EXPECT_EQ(additional->base().term_structure().get(), curve.get());

    Watch heard(curve->observable());
    auto upstream = make_shared_cell<termstructure_testing::CountingObserver>();
    curve->register_upstream(upstream);
    quote->set_value(0.045);
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(upstream->borrow()->updates, 1);
    EXPECT_NEAR(simple_rate(*curve, Y2), 0.045, 1e-13);
}

TEST(GlobalBootstrap, ACostEvaluationFailureIsKeptAndAnswersNaNOfTheStatedLength) {
    int calls = 0;
    bool fail = false;
    auto strategy = Extras{.weights = {2.0, 0.5},
                           .penalties = [&](std::span<const Real>, std::span<const Real>) -> V {
                               ++calls;
                               if (fail) throw CoreError("penalty " + std::to_string(calls), "core/test", 1);
                               return V{0.25, 0.5, 0.75};
                           }}
                        .make();
    auto first = rate(0.03, Y1);
    auto second = rate(0.04, Y2);
    const auto curve = build({first, second});
    const auto [state, x0] = strategy.setup(*curve);
    ASSERT_EQ(state.node_count, 2U);
    const GlobalCost<Curve> cost(strategy, *curve, state);

    const Array r = cost.values(x0);
    ASSERT_EQ(r.size(), 5U);
    EXPECT_EQ(r[0], 2.0 * first->quote_error());
    EXPECT_EQ(r[1], 0.5 * second->quote_error());
    EXPECT_EQ((V{r[2], r[3], r[4]}), (V{0.25, 0.5, 0.75}));

    fail = true;
    const Array failed = cost.values(x0);
    ASSERT_EQ(failed.size(), 5U);  // two helpers and the last penalty count
    for (const Real v : failed) EXPECT_TRUE(std::isnan(v));
    (void)cost.values(x0);
    ASSERT_TRUE(cost.failure());
    EXPECT_EQ(cost.failure()->message(), "penalty 2");  // the first one wins

    // before any successful evaluation: no penalties counted
    const GlobalCost<Curve> fresh(strategy, *curve, state);
    EXPECT_EQ(fresh.values(x0).size(), 2U);
}

TEST(GlobalBootstrap, APenaltyFailureEndsTheSolveAtOnceAndIsReported) {
    int calls = 0;
    int failing_call = 5;
    const auto penalties = [&](std::span<const Real> t, std::span<const Real> d) -> V {
        ++calls;
        EXPECT_EQ(t[0], 0.0);
        EXPECT_EQ(d[0], 1.0);
        if (calls == failing_call) throw CoreError("penalty refused", "core/test", 1);
        return V{};
    };
    Strip strip(3);
    const auto curve = build(strip.helpers, Extras{.penalties = penalties}.make());
    EXPECT_CORE_ERROR((void)curve->discount(1.0), "penalty refused");
    EXPECT_EQ(calls, failing_call);  // the failure decides the solve: the minimisation ends there
    EXPECT_TRUE(curve->lazy()->borrow()->failed());

    // failing at the very first evaluation: reported instead of the minimiser's complaint
    calls = 0;
    failing_call = 1;
    const auto again = build(strip.helpers, Extras{.penalties = penalties}.make());
    EXPECT_CORE_ERROR((void)again->discount(1.0), "penalty refused");

    // fixed: the next query solves, no reset needed
    failing_call = -1;
    EXPECT_NEAR(again->discount_date(strip.pillars[4]), strip.exact_discount(4), 1e-13);
    EXPECT_FALSE(again->lazy()->borrow()->failed());
}

TEST(GlobalBootstrap, StoppingOnMaxIterationsFailsButKeepsTheNodeLayout) {
    Strip strip(20);
    const auto curve = build(strip.helpers, Extras{.end_criteria = EndCriteria(3, 2, 1e-12, 1e-12, 1e-12)}.make());
    try {
        (void)curve->discount(1.0);
        ADD_FAILURE() << "the solve ran out of iterations";
    } catch (const CoreError& e) {
        // the search refits within the same three iterations, its Gauss-Newton steps from a Jacobian reaching what
        // the minimiser's did not: the best-ranked quote, left out, lets the others fit, and the search stops there,
        // saying so
        EXPECT_TRUE(e.message().starts_with("global bootstrap failed to minimize to required accuracy: MaxIterations; "
                                            "without the quote of the helper quoted "))
            << e.message();
        EXPECT_NE(e.message().find("; the search left out only: the helper quoted "), std::string::npos)
            << e.message();
        EXPECT_EQ(e.message().find("furthest"), std::string::npos) << e.message();
    }
    EXPECT_EQ(curve->max_date(), strip.pillars.back());
    EXPECT_FALSE(curve->bootstrap().in_calculation());
}

TEST(GlobalBootstrap, AdditionalVariablesSolveWithTheNodesThroughUnregisteredHandles) {
    // helper at 3 years quotes whatever the variable says; a penalty sets the variable to 4%
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "unregistered");
        auto variable = SimpleQuote::make(0.0);
        Handle<Quote> handle =
            registered ? quote_handle(variable) : Handle<Quote>::new_unregistered(std::shared_ptr<Quote>(variable));
        auto driven = SimpleRateHelper::make(handle, Y3);
        auto strategy = Extras{.penalties = [&](std::span<const Real>,
                                                 std::span<const Real>) { return V{variable->value() - 0.04}; }}
                            .make()
                            .with_additional_variables(std::make_unique<SimpleQuoteVariables>(
                                std::vector{variable}, V{0.02}, V{-0.01}));
        const auto curve = build({rate(0.03, Y1), rate(0.035, Y2), driven}, std::move(strategy));
        if (registered) {
            EXPECT_CORE_ERROR((void)curve->discount(1.0),
                              "global bootstrap re-entered during calculation; additional-variable helpers must use "
                              "unregistered quote handles");
            EXPECT_FALSE(curve->bootstrap().in_calculation());
            continue;
        }
        EXPECT_NEAR(simple_rate(*curve, Y3), 0.04, 1e-12);
        EXPECT_NEAR(variable->value(), 0.04, 1e-12);
        EXPECT_NEAR(simple_rate(*curve, Y2), 0.035, 1e-13);
    }
}

TEST(GlobalBootstrap, WarmStartsFromThePreviousSolutionAndReturnsToIt) {
    Strip strip(5);
    V first_seen;
    int calls = 0;
    const auto curve = build(strip.helpers, Extras{.penalties = [&](std::span<const Real>, std::span<const Real> d) {
                                                       if (calls++ == 0) first_seen.assign(d.begin(), d.end());
                                                       return V{};
                                                   }}
                                                .make());
    const V solved = curve->data();
    // cold: a flat 5% zero curve from 1 / (1 + 0.05 t1)
    const Real t1 = curve->time_from_reference(strip.pillars[0]);
    EXPECT_EQ(first_seen[1], 1.0 / (1.0 + 0.05 * t1));
    EXPECT_NEAR(std::log(first_seen[5]) / curve->time_from_reference(strip.pillars[4]), std::log(first_seen[1]) / t1,
                1e-15);

    // a query after a solve does not solve again
    const int after_first = calls;
    (void)curve->discount(2.0);
    EXPECT_EQ(calls, after_first);

    const Real old_quote = strip.quotes[4]->value();
    strip.quotes[4]->set_value(old_quote + 0.002);
    calls = 0;
    const V moved = curve->data();
    EXPECT_EQ(first_seen, solved);  // started from the previous solution
    EXPECT_GT(std::fabs(moved[5] - solved[5]), 1e-4);
    strip.quotes[4]->set_value(old_quote);
    calls = 0;
    const V back = curve->data();
    EXPECT_EQ(first_seen, moved);
    for (std::size_t k = 0; k < back.size(); ++k) EXPECT_NEAR(back[k], solved[k], 1e-14) << k;
}

TEST(GlobalBootstrap, ALeastSquaresReadAfterARefusedWrongQuoteReturnsToTheFitBeforeIt) {
    // One node and two quotes on it, of 100 u^2 and of u, u = ln D(1Y): the cost 1e4 (0.0025 - u^2)^2 + (q - u)^2
    // has a basin at u = -0.05, where the fresh start lies, and with q = -0.04 a poorer one at u = +0.05. A wrong
    // q of 1 draws the fit over to u = 0.06, 94 points off it: refused. The refused nodes seed nothing: once q is
    // set back, the read gives the node before the wrong quote, as a new curve does.
    const auto log_discount = [](const YieldTermStructure& ts) { return std::log(ts.discount_date(Y1)); };
    const auto tilt = SimpleQuote::make(-0.04);
    const auto make_curve = [&] {
        return build({FunctionHelper::make(quote_handle(SimpleQuote::make(0.25)), Y1,
                                           [log_discount](const YieldTermStructure& ts) {
                                               const Real u = log_discount(ts);
                                               return 100.0 * u * u;
                                           }),
                      FunctionHelper::make(quote_handle(tilt), Y1, log_discount)});
    };
    const auto curve = make_curve();
    const V before = curve->data();
    EXPECT_NEAR(std::log(before[1]), -0.05, 1e-3);
    tilt->set_value(1.0);
    EXPECT_THROW((void)curve->discount(1.0), CoreError);
    tilt->set_value(-0.04);
    const V after = curve->data();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after, make_curve()->data());
}

TEST(GlobalBootstrap, SeedCheckpointsTellAJumpBoundASeededSolveAndKeepEarlierSolutions) {
    SeedCheckpoints checkpoints;
    const EndCriteria criteria(1000, 10, 1e-12, 1e-12, 1e-12);
    EXPECT_FALSE(checkpoints.jumped(V{0.03, 0.04}));  // nothing accepted yet
    EXPECT_EQ(checkpoints.seeded_criteria(criteria, 4).max_iterations(), 1000U);
    // a square fit: no jump and no bound
    checkpoints.accept(V{-0.1, -0.2}, 0.0, V{0.03, 0.04}, false, 40);
    EXPECT_FALSE(checkpoints.jumped(V{3.0, 0.04}));
    EXPECT_EQ(checkpoints.seeded_criteria(criteria, 2).max_iterations(), 1000U);
    // a least-squares fit from the fresh start after 40 evaluations of 3 = 2 + 1 each
    checkpoints.accept(V{-0.1, -0.2}, 1e-4, V{0.03, 0.04, 96.5}, true, 40);
    struct Case {
        V quotes;
        bool jumped;
    };
    for (const Case& c : {Case{{0.0301, 0.04, 96.5}, false}, Case{{0.0399, 0.04, 96.5}, false},
                          Case{{0.0401, 0.04, 96.5}, true}, Case{{0.03, -0.96, 96.5}, true},
                          Case{{0.03, 0.04, 97.4}, false}, Case{{0.03, 0.04, 97.5}, true},
                          Case{{0.03, std::numeric_limits<Real>::quiet_NaN(), 96.5}, true},
                          Case{{0.03, 0.04}, false}})
        EXPECT_EQ(checkpoints.jumped(c.quotes), c.jumped) << c.quotes.size() << " " << c.quotes[0] << " "
                                                          << c.quotes[1];
    const EndCriteria bounded = checkpoints.seeded_criteria(criteria, 2);
    EXPECT_EQ(bounded.max_iterations(), 16U);  // 14 iterations' evaluations, plus two
    EXPECT_EQ(bounded.function_epsilon(), criteria.function_epsilon());
    EXPECT_EQ(checkpoints.seeded_criteria(EndCriteria(10, 5, 1e-12, 1e-12, 1e-12), 2).max_iterations(), 10U);
    // seeded fits keep the last fresh count; the solution before the last and the best stay checkpoints
    checkpoints.accept(V{-0.3, -0.4}, 5e-4, V{0.03, 0.04, 96.5}, true, std::nullopt);
    EXPECT_EQ(checkpoints.seeded_criteria(criteria, 2).max_iterations(), 16U);
    checkpoints.accept(V{-0.5, -0.6}, 2e-4, V{0.03, 0.04, 96.5}, true, 100);
    const auto kept = checkpoints.of_size(2);
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(V(kept[0].begin(), kept[0].end()), (V{-0.3, -0.4}));  // before the last
    EXPECT_EQ(V(kept[1].begin(), kept[1].end()), (V{-0.1, -0.2}));  // the best at its own quotes
    EXPECT_TRUE(checkpoints.of_size(3).empty());
}

TEST(GlobalBootstrap, AFailedReadKeepsTheCheckpointThatCatchesAPoorerBasin) {
    // The two-basin fit above in quotes 200 times smaller, so that the wrong tilt (0.005 for -0.0002) is no jump
    // and the read stays seeded. A read that fails (a NaN quote) sends the next read of the wrong tilt to the
    // fresh start, which lands in the wrong basin too; once the tilt is set back, the minimiser from there stops
    // in the poorer basin. The curve's first fit, kept as a checkpoint through the failure, shows that fit poorer,
    // and the read solves again from the fresh start.
    const auto log_discount = [](const YieldTermStructure& ts) { return std::log(ts.discount_date(Y1)); };
    const auto level = SimpleQuote::make(0.25 / 200.0);
    const auto tilt = SimpleQuote::make(-0.04 / 200.0);
    const auto make_curve = [&] {
        return build({FunctionHelper::make(quote_handle(level), Y1,
                                           [log_discount](const YieldTermStructure& ts) {
                                               const Real u = log_discount(ts);
                                               return 0.5 * u * u;
                                           }),
                      FunctionHelper::make(quote_handle(tilt), Y1,
                                           [log_discount](const YieldTermStructure& ts) {
                                               return log_discount(ts) / 200.0;
                                           })});
    };
    const auto curve = make_curve();
    const V before = curve->data();
    EXPECT_NEAR(std::log(before[1]), -0.05, 1e-3);
    tilt->set_value(1.0 / 200.0);
    EXPECT_NEAR(std::log(curve->data()[1]), 0.06, 1e-2);
    level->set_value(std::numeric_limits<Real>::quiet_NaN());
    EXPECT_CORE_ERROR((void)curve->discount(0.5),
                      fmt("instrument (maturity: {}, pillar: {}) has a non-finite quote: NaN; that helper is the "
                          "helper quoted NaN",
                          Y1, Y1));
    level->set_value(0.25 / 200.0);
    EXPECT_NEAR(std::log(curve->data()[1]), 0.06, 1e-2);
    tilt->set_value(-0.04 / 200.0);
    const V after = curve->data();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after, make_curve()->data());
}

TEST(GlobalBootstrap, ALeastSquaresReadWhoseQuoteJumpedStartsAfresh) {
    // Three quotes on two nodes. A quote jumping by more than 100 bp (a typo, or its correction) sends the read
    // to the fresh start: it fits bit for bit as a new curve, at the evaluations a new curve takes, where the
    // minimiser from the typo's nodes took more. A 1 bp move stays seeded.
    const auto q1 = SimpleQuote::make(0.03);
    const auto q2 = SimpleQuote::make(0.031);
    const auto q3 = SimpleQuote::make(0.04);
    int evaluations = 0;
    const auto linked = [&] {
        return build({SimpleRateHelper::make(quote_handle(q1), Y1), SimpleRateHelper::make(quote_handle(q2), Y2),
                      SimpleRateHelper::make(quote_handle(q3), Y2)},
                     Extras{.penalties = [&](std::span<const Real>, std::span<const Real>) -> V {
                         ++evaluations;
                         return V{};
                     }}.make());
    };
    const auto curve = linked();
    (void)curve->discount(1.0);
    // (wrong, but within ten points of the fit: a fit that misses a quote by more is refused)
    for (const Real wrong : {0.2, -0.05, 0.18}) {
        q3->set_value(wrong);
        evaluations = 0;
        (void)curve->discount(1.0);
        const int seeded_or_fresh = evaluations;
        evaluations = 0;
        const V fresh = linked()->data();
        EXPECT_EQ(curve->data(), fresh) << wrong;
        EXPECT_EQ(seeded_or_fresh, evaluations) << wrong;
        q3->set_value(0.04);
        evaluations = 0;
        (void)curve->discount(1.0);
        const int corrected = evaluations;
        evaluations = 0;
        EXPECT_EQ(curve->data(), linked()->data()) << wrong;
        EXPECT_EQ(corrected, evaluations) << wrong;
    }
    // an ordinary move: seeded, fewer evaluations than a new curve
    q2->set_value(0.0311);
    evaluations = 0;
    (void)curve->discount(1.0);
    const int seeded = evaluations;
    evaluations = 0;
    const V fresh = linked()->data();
    EXPECT_LT(seeded, evaluations);
    for (std::size_t k = 0; k < fresh.size(); ++k) EXPECT_NEAR(curve->data()[k], fresh[k], 1e-12) << k;
}

}  // namespace orvane::global_bootstrap_test

namespace orvane::global_bootstrap_test {

// A helper at Y1 whose quote error is error(discount factor at Y1).
std::shared_ptr<RateHelper> on_discount(std::function<Real(Real)> error) {
    return FunctionHelper::make(quote_handle(SimpleQuote::make(0.0)), Y1,
                                [error](const YieldTermStructure& ts) { return -error(ts.discount_date(Y1)); });
}

GlobalBootstrap to_accuracy(Real accuracy) {
    return GlobalBootstrap::with_fallible_penalties({}, {}, accuracy, std::nullopt, {}, {});
}

TEST(GlobalBootstrap, AMissTheAccuracyExplainsIsAcceptedAndOneItDoesNotIsRefused) {
    // A price-like quote: 1000 per unit of the discount factor, in ticks of a quarter accuracy, so no node
    // reprices it closer than 1.25e-6 at an accuracy of 1e-8: within ten accuracy steps of its node.
    const Real accuracy = 1e-8;
    const Real tick = accuracy / 4.0;
    const auto helper = on_discount([tick](Real d) { return 1000.0 * tick * (std::floor((d - 0.9) / tick) + 0.5); });
    const auto curve = build({helper}, to_accuracy(accuracy));
    EXPECT_NEAR(curve->discount_date(Y1), 0.9, accuracy);
    EXPECT_GT(std::fabs(helper->quote_error()), REPRICING_TOLERANCE);
    EXPECT_LE(std::fabs(helper->quote_error()), 10.0 * 1000.0 * accuracy);
    // the nodes the check moved are put back
    EXPECT_EQ(curve->data()[1], curve->discount_date(Y1));
    // a quote error that jumps across zero explains nothing
    const auto jump = build({on_discount([](Real d) { return d < 0.9 ? -0.5 : 0.5; })}, to_accuracy(accuracy));
    EXPECT_CORE_ERROR((void)jump->discount(0.5), "global bootstrap does not reprice its helpers: the helper quoted 0 "
                                                 "(maturity " + fmt("{}, pillar {}", Y1, Y1) +
                                                 ") misses its quote by 0.5 (tolerance 0.0000003); no quote could be "
                                                 "left out for the others to be refitted");
}

}  // namespace orvane::global_bootstrap_test

namespace orvane::global_bootstrap_test {

TEST(GlobalBootstrap, ALeastSquaresFitIsRefusedOnlyWhereItMissesAQuoteByMoreThanTenPoints) {
    // Two quotes on the two-year node: the fit meets their average and misses each by half their distance.
    const auto q = SimpleQuote::make(0.03 + 0.19);
    int priced = 0;
    const auto second = FunctionHelper::make(quote_handle(q), Y2, [&](const YieldTermStructure& ts) {
        ++priced;
        return simple_rate(ts, Y2);
    });
    const Helpers helpers{rate(0.02, Y1), rate(0.03, Y2), second, rate(0.035, Y3)};
    // 9.5 points from either quote: kept
    const auto kept = build(helpers);
    EXPECT_NEAR(simple_rate(*kept, Y2), 0.125, 1e-10);
    // 10.5 points: refused, naming the helper missed most; without either of the two quotes the others fit, on a
    // curve that meets the other quote and so misses the one left out by their whole distance: both are named
    q->set_value(0.03 + 0.21);
    priced = 0;
    const auto refused = build(helpers);
    try {
        (void)refused->discount(1.0);
        ADD_FAILURE() << "a miss of 10.5 points was kept";
    } catch (const CoreError& e) {
        const std::string dates = fmt(" (maturity {}, pillar {})", Y2, Y2);
        EXPECT_TRUE(e.message().starts_with("global bootstrap misses a quote by more than 10 percentage points: the "
                                            "helper quoted 0.03" + dates + " misses its quote by -0.105"))
            << e.message();
        EXPECT_NE(e.message().find("; the other helpers fit without any one of 2 quotes: without the quote of the "
                                   "helper quoted 0.03" + dates + ", on a curve that misses it by -0.21" +
                                   "; without the quote of the helper quoted 0.24" + dates +
                                   ", on a curve that misses it by 0.2"),
                  std::string::npos)
            << e.message();
    }
    // The work is bounded: the fit's 1,000 iterations of 3 + 1 evaluations; the search's ranking from two starts,
    // 3 + 1 differences and 2 steps, each halved up to twice, for each of the 4 helpers; the refits of the 4
    // helpers from either start, 20 steps halved up to twice and 3 fresh Jacobians of 3 + 1 evaluations, and a
    // few pricings to judge each.
    EXPECT_LE(priced, 1000 * 4 + 2 * (4 + 4 * 2 * 3) + 4 * 2 * (20 * 3 + 3 * 4 + 3));
    EXPECT_FALSE(refused->bootstrap().in_calculation());
}

}  // namespace orvane::global_bootstrap_test

namespace orvane::global_bootstrap_test {

TEST(GlobalBootstrap, TheRemovalSearchRefitsOnlyTheBestRankedHelpers) {
    // Twelve simple rates every half year, the two-year one below -1/2: no positive discount factor meets it.
    // The square fit is refused and the search finds that the others fit without it (and without no other it
    // refits), refitting no more than four helpers.
    int priced = 0;
    Helpers helpers;
    for (int i = 1; i <= 12; ++i) {
        const Date pillar = reference() + 182 * i;
        const Real quote = i == 4 ? -1.5 : 0.03 + 0.001 * i;
        helpers.push_back(FunctionHelper::make(quote_handle(SimpleQuote::make(quote)), pillar,
                                               [&priced, pillar](const YieldTermStructure& ts) {
                                                   ++priced;
                                                   return simple_rate(ts, pillar);
                                               }));
    }
    const auto curve = build(helpers, Extras{.end_criteria = EndCriteria(40, 10, 1e-12, 1e-12, 1e-12)}.make());
    try {
        (void)curve->discount(1.0);
        ADD_FAILURE() << "a quote no curve meets was kept";
    } catch (const CoreError& e) {
        const Date wrong = reference() + 182 * 4;
        EXPECT_NE(e.message().find(fmt("; without the quote of the helper quoted -1.5 (maturity {}, pillar {}), the "
                                       "other helpers fit, on a curve that misses it by ",
                                       wrong, wrong)),
                  std::string::npos)
            << e.message();
    }
    // Each evaluation prices the 12 helpers. The solve: at most 40 iterations of 12 + 1 evaluations and a few
    // to judge its point; the ranking, from two points: 12 + 1 differences and 2 steps, each halved up to
    // twice, for each of the 12 helpers (at most: it takes one for each and two for the six it shortlists by
    // that one); the refits of the two best-ranked helpers, stopping at the first that
    // fits, from either start: 20 steps halved up to twice and 3 fresh Jacobians of 12 + 1 evaluations, and a
    // few pricings to judge each. Refitting every helper would take 12 refits.
    const int evaluations = priced / 12;
    EXPECT_LE(evaluations, 41 * 13 + 2 * (13 + 12 * 2 * 3) + 2 * 2 * (20 * 3 + 3 * 13 + 2)) << evaluations;
    EXPECT_FALSE(curve->bootstrap().in_calculation());
}

}  // namespace orvane::global_bootstrap_test

namespace orvane::global_bootstrap_test {

// `count` simple rates on monthly pillars (every 30 days), 2% rising by 0.01% a month, each pricing adding one to
// `priced`; the quotes, in order.
std::pair<Helpers, std::vector<std::shared_ptr<SimpleQuote>>> monthly(int count, int& priced) {
    Helpers helpers;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    for (int i = 1; i <= count; ++i) {
        const Date pillar = reference() + 30 * i;
        quotes.push_back(SimpleQuote::make(0.02 + 0.0001 * i));
        helpers.push_back(FunctionHelper::make(quote_handle(quotes.back()), pillar,
                                               [&priced, pillar](const YieldTermStructure& ts) {
                                                   ++priced;
                                                   return simple_rate(ts, pillar);
                                               }));
    }
    return {helpers, quotes};
}

TEST(GlobalBootstrap, ARefusalPricesTheHelpersAFewTimesAsOftenAsABuildOfItsCorrectedStrip) {
    // Monthly strips with one quote no curve meets: 1e300 (the squared misses overflow, the solve is refused at its
    // first point), or a simple rate of -150% past a year (no positive discount factor meets it). The refusal,
    // search included, prices the helpers at most a few times as often as the build of the strip with that quote
    // corrected, however long the strip: one start serves where the solve stopped at the fresh start, one step
    // without each helper picks the few a long strip ranks, and the refits spend at most their budget.
    struct Case {
        int count, wrong;
        Real value;
        double ratio;
    };
    for (const Case c : {Case{240, 120, 1e300, 2.5}, Case{60, 30, 1e300, 2.5}, Case{40, 20, -1.5, 8.0},
                         Case{16, 14, -1.5, 8.0}}) {
        SCOPED_TRACE(::testing::Message() << c.count << " helpers, " << c.value << " at " << c.wrong);
        int priced = 0;
        auto [helpers, quotes] = monthly(c.count, priced);
        (void)build(helpers)->discount(1.0);
        const int corrected = priced;
        priced = 0;
        quotes[c.wrong]->set_value(c.value);
        try {
            (void)build(helpers)->discount(1.0);
            ADD_FAILURE() << "a quote no curve meets was kept";
        } catch (const CoreError& e) {
            const Date pillar = reference() + 30 * (c.wrong + 1);
            EXPECT_NE(e.message().find(fmt("without the quote of the helper quoted {} (maturity {}, pillar {})",
                                           short_form(c.value), pillar, pillar)),
                      std::string::npos)
                << e.message();
        }
        EXPECT_LE(priced, c.ratio * corrected) << priced << " pricings against " << corrected;
    }
}

}  // namespace orvane::global_bootstrap_test
