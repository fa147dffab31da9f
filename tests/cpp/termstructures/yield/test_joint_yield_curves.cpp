/*
 * Tests the joint fit of two forwarding curves whose basis swaps forecast each curve off the
 * other, so that neither can be solved alone. JointSetup owns the market, the quotes, one strip of
 * plain helpers per member and the basis templates, and its make passes them to JointYieldCurves.
 * Building solves nothing; the first value read from either member solves both, and a changed
 * input marks both as stale. The members hold on to the plain helpers while they live, so a setup
 * can build a second assembly only after the first is released.
 */
#include "core/termstructures/yield/joint_yield_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/indexes/ibor_index.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/yield/basis_swap_test_market.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using basis_swap_test::BasisMarket;
using bootstrap_testing::reference;
using bootstrap_testing::SimpleRateHelper;

// The handle shares the quote with the caller, so a later set_value on the SimpleQuote reaches the
// helpers built on it.
Handle<Quote> handle_of(const std::shared_ptr<SimpleQuote>& quote) {
    return Handle<Quote>(std::shared_ptr<Quote>(quote));
}

// The three-month curve (member 0) from simple rates to 3M, 6M, 1Y and 6Y
// and 2Y and 4Y basis swaps; the six-month curve (member 1) from simple rates
// to 6M and 1Y and 3Y and 5Y basis swaps (the spread paid on the 3M leg).
// Each member covers every date the other's basis swaps forecast it at.
struct JointSetup {
    BasisMarket market{reference()};
    // Filled in construction order: 0 to 3 are the plain quotes of member 0, 4 and 5 those of
    // member 1, and 6 to 9 the basis quotes in template order. Tests index into it, so adding a
    // quote in between shifts them.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<RateHelper>> first;
    std::vector<std::shared_ptr<RateHelper>> second;
    // The templates share the index objects of one market, which the joint build demands; equal
    // copies are refused.
    std::vector<BasisSwapHelperConfig> templates;

    JointSetup() {
        // The pillar is the reference date plus the tenor with no calendar adjustment. The strip
        // is a parameter, so one lambda serves both members.
        const auto plain = [&](std::vector<std::shared_ptr<RateHelper>>& strip, Period tenor, Real rate) {
            quotes.push_back(SimpleQuote::make(rate));
            strip.push_back(SimpleRateHelper::make(handle_of(quotes.back()), reference() + tenor));
        };
        plain(first, Period(3, TimeUnit::Months), 0.030);
        plain(first, Period(6, TimeUnit::Months), 0.031);
        plain(first, Period(1, TimeUnit::Years), 0.032);
        // The five-year basis swap fits member 1 but also forecasts member 0 over five years, past
        // the last basis swap of member 0 at four years. This point carries member 0 that far.
        plain(first, Period(6, TimeUnit::Years), 0.036);
        plain(second, Period(6, TimeUnit::Months), 0.033);
        plain(second, Period(1, TimeUnit::Years), 0.034);
        // The last argument picks the member that the swap fits: true for member 0, the base leg,
        // and false for member 1.
        const auto basis = [&](int years, Real spread, bool base_side) {
            quotes.push_back(SimpleQuote::make(spread));
            templates.push_back(market.config(handle_of(quotes.back()), Period(years, TimeUnit::Years), base_side));
        };
        basis(2, -0.0015, true);
        basis(3, -0.0016, false);
        basis(4, -0.0017, true);
        basis(5, -0.0018, false);
    }
    // Hands over the same helper objects on each call, not copies. A second call while the first
    // result is alive is therefore refused.
    [[nodiscard]] JointYieldCurves make(Real accuracy = 1e-10) const {
        return JointYieldCurves::make(reference(), first, second, templates, Actual365Fixed::make(), accuracy);
    }
};

// The basis quote implied by the members: a helper built from the template
// with both indexes forecasting off the members, linked to the member it fits.
Real implied_basis(const BasisSwapHelperConfig& config, const JointYieldCurves& joint) {
    // Clones keep the market's own indexes on their own curves while the check forecasts off the
    // solved members.
    const auto base = config.base_index->clone_with(joint.curve(0));
    const auto other = config.other_index->clone_with(joint.curve(1));
    const auto helper = config.build_with(base, other);
    // The fitted index reads the linked curve, so the link must name the member that the template
    // fits, or implied_quote would price the swap off the wrong curve.
    helper->set_term_structure(joint.curve(config.bootstrap_base_curve ? 0 : 1).current_link());
    return helper->implied_quote();
}

TEST(JointYieldCurves, OneSolveRepricesEveryPlainAndBasisHelper) {
    JointSetup setup;
    const JointYieldCurves joint = setup.make();
    const auto member0 = joint.curve(0).current_link();
    const auto member1 = joint.curve(1).current_link();
    // construction solves nothing
    const auto& curve0 = dynamic_cast<const PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>&>(*member0);
    // The cast to a reference throws if the member has another type. The references stay valid
    // because member0 and member1 own the curves.
    const auto& curve1 = dynamic_cast<const PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>&>(*member1);
    EXPECT_FALSE(curve0.lazy()->borrow()->calculated());
    // Member 0 has four plain and two basis helpers, member 1 two of each.
    EXPECT_EQ(curve0.helpers().size(), 6U);
    EXPECT_EQ(curve1.helpers().size(), 4U);
    EXPECT_EQ(curve0.bootstrap().accuracy(), 1e-10);

    (void)member1->discount(1.0);
    // Only member 1 was asked for a value, yet member 0 is calculated too: one solve serves both.
    EXPECT_TRUE(curve0.lazy()->borrow()->calculated());
    for (const auto& helper : setup.first) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    for (const auto& helper : setup.second) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    // Repricing through freshly built helpers does not rely on those inside the assembly, so a
    // wrong link within it would show here.
    for (const auto& config : setup.templates)
        EXPECT_NEAR(implied_basis(config, joint), config.quote.current_link()->value(), 1e-9);

    // a basis quote fitting member 0 moves both members
    const Real before0 = member0->discount(3.5);
    const Real before1 = member1->discount(3.5);
    // Index 6 is the two-year basis quote, right after the six plain ones. It moves from -0.0015
    // to -0.0025.
    setup.quotes[6]->set_value(-0.0025);
    // The change only marks the members as stale. These checks must come before the next discount
    // call, which solves again.
    EXPECT_FALSE(curve0.lazy()->borrow()->calculated());
    EXPECT_FALSE(curve1.lazy()->borrow()->calculated());
    EXPECT_NE(member0->discount(3.5), before0);
    EXPECT_NE(member1->discount(3.5), before1);
    // The plain helpers must still fit after the move: the new basis is absorbed by the curves
    // without giving up the simple rates.
    for (const auto& helper : setup.first) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    for (const auto& helper : setup.second) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    for (const auto& config : setup.templates)
        EXPECT_NEAR(implied_basis(config, joint), config.quote.current_link()->value(), 1e-9);
    // a change of the exogenous discount curve reaches both members too
    setup.market.discount.link_to(basis_swap_test::flat(reference(), 0.02));
    EXPECT_FALSE(curve0.lazy()->borrow()->calculated());
    EXPECT_FALSE(curve1.lazy()->borrow()->calculated());
}

TEST(JointYieldCurves, EitherHandleKeepsTheWholeAssemblyAlive) {
    JointSetup setup;
    Handle<YieldTermStructure> member1;
    {
        // The joint object dies at the end of this block, leaving the copied handle as the only
        // owner on the test's side.
        const JointYieldCurves joint = setup.make();
        member1 = joint.curve(1);
        EXPECT_CORE_ERROR((void)joint.curve(2), "joint curve member must be 0 or 1");
    }
    // the joint solve still runs through member 1 alone
    EXPECT_GT(member1.current_link()->discount(2.0), 0.0);
    // These helpers belong to member 0, so reading their errors needs that curve alive although
    // only member 1 is held.
    for (const auto& helper : setup.first) EXPECT_NEAR(helper->quote_error(), 0.0, 1e-10);
    EXPECT_TRUE(setup.first[0]->base().has_curve_owner());
    // Assigning an empty handle drops the last owner. If the two members kept each other alive in
    // a cycle, the helpers would stay owned and the checks below would fail.
    member1 = Handle<YieldTermStructure>();
    // everything is released together: the caller's helpers are free again
    EXPECT_FALSE(setup.first[0]->base().has_curve_owner());
    EXPECT_FALSE(setup.second[0]->base().has_curve_owner());
    EXPECT_NO_THROW((void)setup.make());
}

TEST(JointYieldCurves, EmptyPlainStripsLeaveEachMemberItsBasisHelpers) {
    JointSetup setup;
    // accepted; basis quotes alone fix only the difference of the two curves,
    // so nothing is solved here
    const JointYieldCurves joint =
        JointYieldCurves::make(reference(), {}, {}, setup.templates, Actual365Fixed::make(), 1e-10);
    using Member = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;
    const auto& curve0 = dynamic_cast<const Member&>(*joint.curve(0).current_link());
    // The cast is made on a temporary pointer; the reference stays valid because joint holds the
    // member.
    const auto& curve1 = dynamic_cast<const Member&>(*joint.curve(1).current_link());
    // Fatal, because the elements are accessed by position below.
    ASSERT_EQ(curve0.helpers().size(), 2U);
    ASSERT_EQ(curve1.helpers().size(), 2U);
    // in template order, each fitting its member
    const auto* first = dynamic_cast<const IborIborBasisSwapRateHelper*>(curve0.helpers()[0].get());
    // The second helper of member 1 comes from the last template, the five-year one, since
    // templates 1 and 3 fit that member.
    const auto* second = dynamic_cast<const IborIborBasisSwapRateHelper*>(curve1.helpers()[1].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->bootstrap_base_curve());
    EXPECT_EQ(first->tenor(), Period(2, TimeUnit::Years));
    EXPECT_FALSE(second->bootstrap_base_curve());
    EXPECT_EQ(second->tenor(), Period(5, TimeUnit::Years));
    // the private helpers forecast off private index copies, never the caller's
    EXPECT_NE(first->base_index(), setup.market.euribor3m);
    EXPECT_NE(first->other_index(), setup.market.euribor6m);
    // The copies differ from the caller's indexes as objects but keep the name, so they still
    // stand for the same index.
    EXPECT_EQ(first->other_index()->name(), setup.market.euribor6m->name());
}

// Each row changes valid inputs and expects one exact message. The first row is wrong in its date,
// its accuracy and its empty template list, and shows that the date is checked first.
TEST(JointYieldCurves, ChecksItsInputsInOrder) {
    JointSetup setup;
    const auto& market = setup.market;
    // equal to the market's indexes but separately built
    const auto twin3m = Euribor::three_months(market.three_month_curve, market.settings);
    auto other_settings = Settings::make();
    other_settings->set_evaluation_date(reference());
    const auto foreign6m = Euribor::six_months(market.six_month_curve, other_settings);
    // A relative helper carries Settings of its own, which lets the build compare them with those
    // of the indexes. This one is on a separate Settings object with the same date; the next is on
    // the market's.
    const auto relative = bootstrap_testing::RelativeSimpleRateHelper::make(
        handle_of(SimpleQuote::make(0.03)), other_settings, Period(2, TimeUnit::Months), true);
    const auto same_settings = bootstrap_testing::RelativeSimpleRateHelper::make(
        handle_of(SimpleQuote::make(0.03)), market.settings, Period(2, TimeUnit::Months), true);

    struct Case {
        const char* name;
        Date reference;
        std::vector<std::shared_ptr<RateHelper>> first;
        std::vector<std::shared_ptr<RateHelper>> second;
        std::vector<BasisSwapHelperConfig> templates;
        // Checked at construction but not yet used to solve, which is why the call after the loop
        // can pass 1e-300 without having to reach it.
        Real accuracy;
        const char* message;
    };
    // Works on a copy of the templates, so the setup keeps its valid ones for the other rows.
    const auto templates_with = [&](auto change) {
        std::vector<BasisSwapHelperConfig> templates = setup.templates;
        change(templates);
        return templates;
    };
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    const auto& t = setup.templates;
    const auto& f = setup.first;
    const auto& s = setup.second;
    const std::vector<Case> cases = {
        {"null reference, bad accuracy", Date(), f, s, {}, 0.0, "joint reference date must not be null"},
        {"accuracy 0", reference(), f, s, t, 0.0, "accuracy must be finite and positive"},
        {"accuracy -1e-10", reference(), f, s, t, -1e-10, "accuracy must be finite and positive"},
        {"accuracy inf", reference(), f, s, t, inf, "accuracy must be finite and positive"},
        {"accuracy NaN", reference(), f, s, t, nan, "accuracy must be finite and positive"},
        {"no templates", reference(), f, s, {}, 1e-10, "joint curves require basis helpers on both members"},
        {"one index object", reference(), f, s, templates_with([&](auto& v) {
             // Changed in all templates alike, so that they still agree with one another and the
             // only thing wrong is that both roles hold one object.
             for (auto& c : v) c.other_index = c.base_index;
         }),
         1e-10, "joint indices must be distinct"},
        {"different settings", reference(), f, s, templates_with([&](auto& v) {
             // Replaced throughout for the same reason: a change in one template alone would also
             // break the rule that templates share their index objects.
             for (auto& c : v) c.other_index = foreign6m;
         }),
         1e-10, "joint indices must share settings"},
        {"equal but separately built index", reference(), f, s,
         templates_with([&](auto& v) { v[2].base_index = twin3m; }), 1e-10,
         "basis templates must use the same index objects"},
        {"roles swapped", reference(), f, s, templates_with([&](auto& v) { std::swap(v[1].base_index, v[1].other_index); }),
         1e-10, "basis templates must use the same index objects"},
        {"all on member 0", reference(), f, s, templates_with([](auto& v) {
             // The templates are valid one by one; what is missing is a basis swap that fits
             // member 1. The row after it covers the opposite case.
             for (auto& c : v) c.bootstrap_base_curve = true;
         }),
         1e-10, "joint curves require basis helpers on both members"},
        {"all on member 1", reference(), f, s, templates_with([](auto& v) {
             for (auto& c : v) c.bootstrap_base_curve = false;
         }),
         1e-10, "joint curves require basis helpers on both members"},
        {"same helper in both strips", reference(), f, {s[0], f[1]}, t, 1e-10, "duplicate joint helper"},
        {"same helper twice in one strip", reference(), {f[0], f[1], f[0]}, s, t, 1e-10, "duplicate joint helper"},
        {"helper on other settings", reference(), f, {s[0], relative}, t, 1e-10,
         "helper settings differ from joint indices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR(
            (void)JointYieldCurves::make(c.reference, c.first, c.second, c.templates, Actual365Fixed::make(), c.accuracy),
            c.message);
    }
    // the smallest accuracy is accepted, and so is a relative helper on the indices' Settings
    EXPECT_NO_THROW((void)JointYieldCurves::make(reference(), {f[0], f[1], f[2], same_settings}, s, t,
                                                 Actual365Fixed::make(), 1e-300));
}

// A helper can serve only one live curve at a time, as linking it elsewhere would change what it
// prices against. The blocks limit how long the competing curve lives.
TEST(JointYieldCurves, RefusesHelpersThatBelongToALiveCurve) {
    JointSetup setup;
    {
        // adopted by a piecewise curve
        const auto other =
            PiecewiseYieldCurve<Discount, LogLinear>::make(reference(), {setup.second[1]}, Actual365Fixed::make());
        EXPECT_CORE_ERROR((void)setup.make(), "helper already belongs to a curve");
    }
    // The curve of the block above is gone and its helper is free. The assembly built here is a
    // temporary and gives the helpers back at once, so the next block starts clean.
    EXPECT_NO_THROW((void)setup.make());
    {
        // linked to a live curve without adopting it
        const auto curve = basis_swap_test::flat(reference(), 0.03);
        // Here the helper has a linked curve but no owner, so a check for owners alone would miss
        // it.
        setup.first[2]->set_term_structure(curve);
        EXPECT_CORE_ERROR((void)setup.make(), "helper already belongs to a curve");
    }
    // Succeeds without unlinking the helper: the link does not keep the curve alive, and a link to
    // a dead curve does not count.
    EXPECT_NO_THROW((void)setup.make());
    // adopted by a live joint assembly
    const JointYieldCurves joint = setup.make();
    // The failed call must not disturb the assembly that already holds the helpers.
    EXPECT_CORE_ERROR((void)setup.make(), "helper already belongs to a curve");
}

TEST(JointYieldCurves, ABasisTemplateFailureIsReportedUnchanged) {
    JointSetup setup;
    // Breaks only the last template and leaves three valid ones ahead of it, so a build that
    // adopted helpers before it had been through all templates would be caught below.
    setup.templates[3].tenor = Period(0, TimeUnit::Years);
    // The text is the one a single basis swap helper gives for a zero tenor; the joint build adds
    // nothing to it.
    EXPECT_CORE_ERROR((void)setup.make(), "basis swap periods must be positive and within the supported date range");
    // nothing was adopted
    EXPECT_FALSE(setup.first[0]->base().has_curve_owner());
}

}  // namespace
}  // namespace orvane
