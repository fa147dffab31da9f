/*
 * Checks that several globally bootstrapped curves can be solved as one minimisation. Each curve
 * is added with an empty internal handle and comes back behind an external one; from then on a
 * query of either member runs the joint solve, which fills the nodes of both and marks both
 * calculated. A quote change under one member clears both flags, and the next query solves again.
 * The tests watch this cycle through the lazy flags, the helpers' pricing counts and their quote
 * errors, including failed set-ups, failed repricing, handle ownership and the contributor steps
 * called by hand.
 */
#include "core/termstructures/yield/multi_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/yield/basis_swap_test_market.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using bootstrap_testing::reference;
using bootstrap_testing::SimpleRateHelper;
using bootstrap_testing::Strip;
using GlobalCurve = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;

// Construction does not solve anything: the nodes are computed at the first query. Every curve
// shares one reference date and day counter, so node values of curves over equal strips can be
// compared index by index.
std::shared_ptr<GlobalCurve> global_curve(const std::vector<std::shared_ptr<RateHelper>>& helpers) {
    return GlobalCurve::make(reference(), helpers, Actual365Fixed::make());
}

// Reads the lazy flag through a borrow and does not start a calculation, so it can be asserted
// before the first query.
bool calculated(const GlobalCurve& curve) { return curve.lazy()->borrow()->calculated(); }
// Kept apart from calculated(): after a bad joint solve both members are uncalculated, while the
// failure flag belongs to the member that was queried.
bool failed(const GlobalCurve& curve) { return curve.lazy()->borrow()->failed(); }

// Equal totals before and after a query prove that no solve ran in between. The cast is unchecked,
// so each helper of the strip must really be a SimpleRateHelper.
std::uint64_t pricings(const Strip& strip) {
    std::uint64_t total = 0;
    for (const auto& helper : strip.helpers) total += static_cast<const SimpleRateHelper&>(*helper).pricings;
    return total;
}

// Two members on independent strips, added to one MultiCurve.
// Two global curves over the helpers of two strips, solved jointly.
struct Joint {
    std::shared_ptr<GlobalCurve> member0;
    std::shared_ptr<GlobalCurve> member1;
    // Declaration order matters here. Members are initialised in this order, and the two handle
    // initialisers call into multi with the internal handles, which must all exist by then.
    std::shared_ptr<MultiCurve> multi;
    RelinkableHandle<YieldTermStructure> internal0;
    RelinkableHandle<YieldTermStructure> internal1;
    Handle<YieldTermStructure> handle0;
    Handle<YieldTermStructure> handle1;

    // The internal handles are left default-constructed and therefore empty, as
    // add_bootstrapped_curve demands.
    Joint(const Strip& first, const Strip& second, Real accuracy)
        : member0(global_curve(first.helpers)),
          member1(global_curve(second.helpers)),
          multi(MultiCurve::make(accuracy)),
          handle0(multi->add_bootstrapped_curve(internal0, member0)),
          handle1(multi->add_bootstrapped_curve(internal1, member1)) {}
};

// The strips come before joint because its constructor reads their helpers. The references are
// shorthand for members of joint; a copied Pair would still refer to the original's joint, so
// build a new one instead.
struct Pair {
    Strip first{10};
    Strip second{6};
    Joint joint{first, second, 1e-12};
    std::shared_ptr<GlobalCurve>& member0 = joint.member0;
    std::shared_ptr<GlobalCurve>& member1 = joint.member1;
    std::shared_ptr<MultiCurve>& multi = joint.multi;
    RelinkableHandle<YieldTermStructure>& internal0 = joint.internal0;
    Handle<YieldTermStructure>& handle0 = joint.handle0;
    Handle<YieldTermStructure>& handle1 = joint.handle1;

    // Runs after the curves are joined, which costs no solve because nothing has been queried yet.
    // The quotes fall by 0.1% a step: 3.5% at k = 0, 3.2% at k = 3.
    Pair() {
        // a different shape for the second strip
        for (std::size_t k = 0; k < second.quotes.size(); ++k) second.quotes[k]->set_value(0.035 - 0.001 * k);
    }
};

// The two strips share no helper, so the joint problem splits into two separate ones and must have
// the same solution as solving each alone.
TEST(MultiCurve, JointSolveOverIndependentStripsEqualsTwoSingleSolves) {
    Pair pair;
    (void)pair.member0->discount(1.0);
    // The same strips solved one curve at a time.
    Strip first{10};
    Strip second{6};
    // Repeats the reshaping done in Pair's constructor; without it the second comparison would be
    // between curves on different quotes.
    for (std::size_t k = 0; k < second.quotes.size(); ++k) second.quotes[k]->set_value(0.035 - 0.001 * k);
    const auto single0 = global_curve(first.helpers);
    const auto single1 = global_curve(second.helpers);

    const std::vector<Real> joint0 = pair.member0->data();
    const std::vector<Real> joint1 = pair.member1->data();
    const std::vector<Real> alone0 = single0->data();
    const std::vector<Real> alone1 = single1->data();
    ASSERT_EQ(joint0.size(), alone0.size());
    ASSERT_EQ(joint1.size(), alone1.size());
    for (std::size_t k = 0; k < joint0.size(); ++k) EXPECT_NEAR(joint0[k], alone0[k], 1e-12) << k;
    for (std::size_t k = 0; k < joint1.size(); ++k) EXPECT_NEAR(joint1[k], alone1[k], 1e-12) << k;
    // and every helper of both reprices its quote; the exact nodes are known
    for (std::size_t k = 0; k < pair.first.helpers.size(); ++k) {
        EXPECT_NEAR(pair.first.helpers[k]->quote_error(), 0.0, 1e-12);
        // Node 0 sits at the reference date ahead of the first pillar, so helper k owns node k +
        // 1. The exact values are checked for the first strip, whose quotes were left as built.
        EXPECT_NEAR(joint0[k + 1], pair.first.exact_discount(k), 1e-12);
    }
    for (const auto& helper : pair.second.helpers) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-12);
}

TEST(MultiCurve, OneQuerySolvesEveryMemberOnce) {
    Pair pair;
    EXPECT_FALSE(calculated(*pair.member0));
    EXPECT_FALSE(calculated(*pair.member1));
    (void)pair.handle0.current_link()->discount(2.0);
    // The query went through member 0's handle alone, so member 1's flag can have been set by
    // nothing but the joint solve.
    EXPECT_TRUE(calculated(*pair.member0));
    EXPECT_TRUE(calculated(*pair.member1));
    // member 1 answers without another solve
    const std::uint64_t before = pricings(pair.first) + pricings(pair.second);
    (void)pair.handle1.current_link()->discount(2.0);
    EXPECT_EQ(pricings(pair.first) + pricings(pair.second), before);
    // the state stays in place after a solve
    ASSERT_TRUE(pair.member0->bootstrap().state().has_value());
    // Counts the unknowns, one per helper. The fixed node at the reference date is not among them,
    // although data() does hold it.
    EXPECT_EQ(pair.member0->bootstrap().state()->node_count, pair.first.helpers.size());
}

TEST(MultiCurve, AQuoteChangeOfOneMemberInvalidatesBoth) {
    Pair pair;
    auto counter = make_shared_cell<basis_swap_test::Counter>();
    // Listens on the handle of the member whose own quotes stay put, so a count proves that the
    // news crossed from one member to the other.
    pair.handle1.register_observer(counter);
    // This query solves both members, which makes the cleared flags below a real change and not
    // the initial state.
    const Real before1 = pair.member1->discount(3.0);
    pair.first.quotes[2]->set_value(pair.first.quotes[2]->value() + 0.001);
    EXPECT_FALSE(calculated(*pair.member0));
    EXPECT_FALSE(calculated(*pair.member1));
    // A lower bound, since one quote change may reach the observer by more than one path.
    EXPECT_GE(counter->borrow()->count, 1);
    // the next query of member 1 runs the joint solve again, warm from the last nodes
    EXPECT_NEAR(pair.member1->discount(3.0), before1, 1e-12);
    // Member 0 has not been queried since its quote moved. Its flag and its repriced third helper
    // show that member 1's query solved it too.
    EXPECT_TRUE(calculated(*pair.member0));
    EXPECT_NEAR(pair.first.helpers[2]->quote_error(), 0.0, 1e-12);
}

TEST(MultiCurve, ASquareJointSolveThatLeavesAHelperOffItsQuoteFailsAndTheNextSolveStartsAfresh) {
    Pair pair;
    // An identical pair that never sees the bad quote. Its first solve starts from the flat guess
    // and supplies the nodes that the recovered pair must match.
    Pair fresh;
    const std::vector<Real> expected0 = fresh.member0->data();
    const std::vector<Real> expected1 = fresh.member1->data();
    // a simple rate is at least -1/tau: no positive discount factor carries
    // -20 over one month, and the minimiser stops where the slope vanishes
    const std::shared_ptr<SimpleQuote>& quote = pair.second.quotes[0];
    const Real market = quote->value();
    // With a simple rate r the discount factor is 1 / (1 + r * tau). At r = -20 and tau near 1/12
    // the denominator is about 1 - 1.67 = -0.67, which no positive node can match.
    quote->set_value(-20.0);
    const Date pillar = pair.second.pillars[0];
    try {
        (void)pair.member0->discount(1.0);
        ADD_FAILURE() << "expected a repricing failure";
    } catch (const CoreError& e) {
        // The comparison stops at the minus sign because the size of the miss depends on where the
        // minimiser came to rest. The tolerance at the end of the message is looked up separately.
        const std::string head = fmt("joint bootstrap does not reprice its helpers: the helper quoted -20 (maturity {}, "
                                     "pillar {}) misses its quote by -",
                                     pillar, pillar);
        EXPECT_EQ(std::string_view(e.file()), "core/termstructures/bootstrap_helper.cpp");
        EXPECT_EQ(e.message().substr(0, head.size()), head) << e.message();
        EXPECT_NE(e.message().find(" (tolerance 0.0000003)"), std::string::npos) << e.message();
    }
    EXPECT_FALSE(calculated(*pair.member0));
    EXPECT_FALSE(calculated(*pair.member1));
    // The offending quote belongs to member 1, yet the failure is recorded on member 0, whose
    // query started the solve.
    EXPECT_TRUE(failed(*pair.member0));
    // back at its quote, the solve starts from the flat guess, not from the
    // refused nodes, and gives the fresh pair's nodes bit for bit
    quote->set_value(market);
    // Compares doubles exactly, and queries member 1 first where the fresh pair was queried
    // through member 0: the result must not depend on which member starts the solve.
    EXPECT_EQ(pair.member1->data(), expected1);
    EXPECT_EQ(pair.member0->data(), expected0);
    for (const auto& helper : pair.second.helpers) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-12);
}

TEST(MultiCurve, AJointSolveWithMoreResidualsThanUnknownsKeepsItsLeastSquaresFit) {
    // two quotes on member 1's six-month pillar: 22 residuals for 21 unknowns
    Strip first{10};
    Strip second{6};
    const auto extra = SimpleQuote::make(0.030);
    // Must happen before Joint is built, since the curve receives the helper list at construction.
    second.helpers.push_back(SimpleRateHelper::make(bootstrap_testing::quote_handle(extra), second.pillars[3]));
    const Joint joint(first, second, 1e-12);
    // With one quote too many an exact fit is impossible, so the repricing check that refuses a
    // square system must not apply here.
    EXPECT_NO_THROW((void)joint.member1->discount(1.0));
    // the two quotes (2.3% and 3%) split their difference
    EXPECT_NEAR(second.helpers[3]->quote_error(), -0.0035, 1e-4);
    // The fitted rate lies midway, at 2.65%. Quote minus implied is then 2.3% - 2.65% = -0.35% for
    // the original helper and 3% - 2.65% = +0.35% for the added one.
    EXPECT_NEAR(second.helpers.back()->quote_error(), 0.0035, 1e-4);
    // The misfit must stay with the doubled pillar: member 0 has as many quotes as nodes and still
    // reprices to solver precision.
    EXPECT_NEAR(first.helpers[3]->quote_error(), 0.0, 1e-12);
}

TEST(MultiCurve, SkipsAMemberWhoseUpdaterIsRunningAndAsksForNoDeferral) {
    Pair pair;
    (void)pair.member0->discount(1.0);
    EXPECT_FALSE(pair.multi->updater()->borrow()->defer_reentrant_update());
    {
        // member 1's updater busy: the joint updater passes it by
        const ObserverPtr busy = pair.member1->updater();
        // Holding the updater's borrow flag imitates an update in progress. The inner scope
        // releases it before the flags are read.
        const ExclusiveBorrow hold(busy.flag());
        EXPECT_NO_THROW(pair.first.quotes[0]->set_value(0.025));
    }
    EXPECT_FALSE(calculated(*pair.member0));
    // Having been skipped, member 1 keeps the flag that a quote change under member 0 otherwise
    // clears.
    EXPECT_TRUE(calculated(*pair.member1));
}

TEST(MultiCurve, AFailingSetupOfMemberOneInvalidatesBothAndNamesItsHelper) {
    Strip first{5};
    Strip second{3};
    // member 1's third helper has no quote
    const Date pillar = second.pillars[2];
    // An empty quote handle is accepted at construction; the problem surfaces when the solve sets
    // up the helpers.
    second.helpers[2] = SimpleRateHelper::make(Handle<Quote>(), pillar);
    const Joint joint(first, second, 1e-10);
    const auto& member0 = joint.member0;
    const auto& member1 = joint.member1;

    const std::string expected = fmt(
        "instrument (maturity: {}, pillar: {}) has an invalid quote; that helper is the helper, its quote unreadable",
        pillar, pillar);
    EXPECT_CORE_ERROR((void)member0->discount(1.0), expected);
    EXPECT_FALSE(calculated(*member0));
    // Failure marks the member that was asked, not the one owning the broken helper. Member 1 is
    // merely uncalculated until its own query fails below.
    EXPECT_TRUE(failed(*member0));
    EXPECT_FALSE(calculated(*member1));
    EXPECT_FALSE(failed(*member1));
    // the maximum date still answers: the latest date of member 0's set-up
    EXPECT_EQ(member0->max_date(), first.pillars.back());
    // querying member 1 fails the same way
    EXPECT_CORE_ERROR((void)member1->discount(1.0), expected);
    EXPECT_TRUE(failed(*member1));
    EXPECT_FALSE(calculated(*member0));
}

TEST(MultiCurve, RefusesAnInternalHandleInUse) {
    Strip first{3};
    Strip second{3};
    const auto member0 = global_curve(first.helpers);
    const auto member1 = global_curve(second.helpers);
    const auto multi = MultiCurve::make(1e-10);
    RelinkableHandle<YieldTermStructure> internal;
    const auto handle0 = multi->add_bootstrapped_curve(internal, member0);
    EXPECT_CORE_ERROR((void)multi->add_bootstrapped_curve(internal, member1),
                      "internal handle must be empty; was the curve added already?");
    // A refusal must leave no trace: had member 1 been registered before the check, the
    // contributor count, its parent or the curve list would show it.
    EXPECT_EQ(multi->bootstrap()->contributor_count(), 1U);
    EXPECT_EQ(member1->bootstrap().parent_bootstrapper(), nullptr);
    EXPECT_EQ(multi->curves().size(), 1U);
    // a strongly linked handle is in use too
    RelinkableHandle<YieldTermStructure> strong(member1);
    EXPECT_CORE_ERROR((void)multi->add_bootstrapped_curve(strong, member1),
                      "internal handle must be empty; was the curve added already?");
    // a weak link whose curve is gone counts as empty
    RelinkableHandle<YieldTermStructure> stale;
    // The temporary curve dies at the end of this statement because a weak link does not own it,
    // which leaves the handle linked to nothing.
    stale.link_to_weak(global_curve(Strip(2).helpers));
    EXPECT_NO_THROW((void)multi->add_bootstrapped_curve(stale, member1));
    EXPECT_EQ(multi->bootstrap()->contributor_count(), 2U);
}

TEST(MultiCurve, HandlesKeepTheMembersAliveAndTheInternalHandlesDoNot) {
    RelinkableHandle<YieldTermStructure> internal0;
    std::weak_ptr<GlobalCurve> weak_member;
    Handle<YieldTermStructure> handle;
    {
        Pair pair;
        // Observes member 0 without owning it, so expiry tells exactly when the last owner let go.
        weak_member = pair.member0;
        internal0 = pair.internal0;
        handle = pair.handle0;
    }
    // the returned handle holds member 0 (the MultiCurve is gone)
    ASSERT_FALSE(weak_member.expired());
    EXPECT_FALSE(internal0.is_empty());
    // Drops the last owner. If internal0 held the curve strongly, the weak pointer would not
    // expire here.
    handle = Handle<YieldTermStructure>();
    EXPECT_TRUE(weak_member.expired());
    EXPECT_TRUE(internal0.is_empty());
}

TEST(MultiCurveBootstrap, ContributorStepsNeedASetUp) {
    Strip strip{3};
    const auto curve = global_curve(strip.helpers);
    // Drives the contributor steps directly, with no joint bootstrap around them. The required
    // order is set-up, then argument, then evaluation.
    const MultiCurveBootstrapContributor& contributor = *curve;
    const std::vector<Real> x(3, -0.01);
    EXPECT_CORE_ERROR(contributor.set_cost_function_argument(x),
                      "multi-curve contributor has no state: set_cost_function_argument ran before "
                      "setup_cost_function");
    EXPECT_CORE_ERROR((void)contributor.evaluate_cost_function(),
                      "multi-curve contributor has no state: evaluate_cost_function ran before setup_cost_function");
    EXPECT_CORE_ERROR(contributor.set_to_valid(x),
                      "multi-curve contributor has no state: set_to_valid ran before setup_cost_function");

    // after a set-up the steps work and the curve is marked calculated
    const Array x0 = contributor.setup_cost_function();
    EXPECT_EQ(x0.size(), strip.helpers.size());
    // The flag is already set although no minimiser has run, so helpers that read the curve during
    // evaluation do not start another calculation.
    EXPECT_TRUE(calculated(*curve));
    contributor.set_cost_function_argument(x0.data());
    EXPECT_EQ(contributor.evaluate_cost_function().size(), strip.helpers.size());
    contributor.invalidate();
    EXPECT_FALSE(calculated(*curve));
}

TEST(MultiCurveBootstrap, FailsForADroppedContributorAndAnUnfinishedMinimisation) {
    {
        const auto bootstrap = std::make_shared<MultiCurveBootstrap>(1e-10);
        Strip strip{3};
        auto curve = global_curve(strip.helpers);
        MultiCurveBootstrap::add(bootstrap, curve);
        EXPECT_EQ(curve->bootstrap().parent_bootstrapper(), bootstrap);
        // The bootstrap does not own its contributors: dropping this pointer destroys the curve,
        // and run() must report that and not touch it.
        curve.reset();
        EXPECT_CORE_ERROR(bootstrap->run(), "multi-curve bootstrap: a contributing curve was dropped");
    }
    {
        // three iterations cannot reach the accuracy: both members end invalidated
        const auto bootstrap = std::make_shared<MultiCurveBootstrap>(1e-12, EndCriteria(3, 2, 1e-12, 1e-12, 1e-12));
        Strip first{20};
        Strip second{10};
        const auto member0 = global_curve(first.helpers);
        const auto member1 = global_curve(second.helpers);
        MultiCurveBootstrap::add(bootstrap, member0);
        MultiCurveBootstrap::add(bootstrap, member1);
        // Joining through MultiCurveBootstrap::add is enough for a member's query to run the joint
        // solve; no MultiCurve or handles are involved.
        EXPECT_CORE_ERROR((void)member1->discount(1.0),
                          "global bootstrap failed to minimize to required accuracy (during multi curve bootstrap): "
                          "MaxIterations");
        EXPECT_FALSE(calculated(*member0));
        EXPECT_FALSE(calculated(*member1));
        EXPECT_TRUE(failed(*member1));
    }
}

}  // namespace
}  // namespace orvane
