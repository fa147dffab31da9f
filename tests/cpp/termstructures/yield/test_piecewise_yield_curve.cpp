#include "core/termstructures/yield/piecewise_yield_curve.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "core/indexes/ibor/euribor.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/zero_spreaded_term_structure.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane::piecewise_yield_curve_test {

using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using bootstrap_testing::RelativeSimpleRateHelper;
using bootstrap_testing::SimpleRateHelper;
using bootstrap_testing::Strip;
using opt::global_test::allocation_count;
using termstructure_testing::Watch;

template <class T, class I>
std::shared_ptr<PiecewiseYieldCurve<T, I>> curve_on(const std::vector<std::shared_ptr<RateHelper>>& helpers,
                                                    I interpolator = I()) {
    return PiecewiseYieldCurve<T, I>::with_bootstrap(reference(), helpers, Actual365Fixed::make(),
                                                     IterativeBootstrap(), interpolator);
}

template <class T, class I>
void expect_reprices_strip(const char* name, I interpolator = I()) {
    SCOPED_TRACE(name);
    Strip strip(10);
    const auto curve = curve_on<T, I>(strip.helpers, interpolator);
    for (std::size_t k = 0; k < strip.pillars.size(); ++k)
        EXPECT_NEAR(curve->discount_date(strip.pillars[k]), strip.exact_discount(k), 1e-11) << k;
    const auto dates = curve->dates();
    ASSERT_EQ(dates.size(), strip.pillars.size() + 1);
    EXPECT_EQ(dates.front(), reference());
    EXPECT_EQ(curve->discount(0.0), 1.0);
    EXPECT_EQ(curve->max_date(), strip.pillars.back());
}

TEST(PiecewiseYieldCurve, EveryInstantiationRepricesItsHelpers) {
    expect_reprices_strip<Discount, Linear>("discount linear");
    expect_reprices_strip<Discount, LogLinear>("discount log-linear");
    expect_reprices_strip<Discount, Cubic>("discount cubic");
    expect_reprices_strip<ZeroYield, Linear>("zero linear");
    expect_reprices_strip<ZeroYield, Cubic>("zero cubic");
    expect_reprices_strip<ForwardRate, Linear>("forward linear");
    expect_reprices_strip<ForwardRate, BackwardFlat>("forward flat");
    expect_reprices_strip<ForwardRate, ConvexMonotone>("forward convex-monotone", ConvexMonotone{0.3, 0.7, true});
}

TEST(PiecewiseYieldCurve, NodesStartWithTheReferenceNode) {
    Strip strip(3);
    const auto discount = curve_on<Discount, LogLinear>(strip.helpers);
    const auto data = discount->data();
    ASSERT_EQ(data.size(), strip.pillars.size() + 1);
    EXPECT_EQ(data[0], 1.0);
    EXPECT_NEAR(data[1], strip.exact_discount(0), 1e-12);
    const auto zero = curve_on<ZeroYield, Linear>(strip.helpers);
    const auto zeros = zero->data();
    EXPECT_EQ(zeros[0], zeros[1]);
    EXPECT_EQ(zero->dates()[0], reference());
}

TEST(PiecewiseYieldCurve, ConstructionNeedsHelpersAndWiresOnlyObservers) {
    EXPECT_CORE_ERROR((void)(curve_on<Discount, LogLinear>({})), "no bootstrap helpers given");
    Strip two(1);
    EXPECT_FATAL((void)(curve_on<Discount, LogLinear>({two.helpers[0], nullptr})), "null bootstrap helper given");
    EXPECT_FALSE(two.helpers[0]->base().has_curve_owner());
    // an invalid quote is reported by the first query, not by construction
    auto quote = SimpleQuote::make();
    const auto curve = curve_on<Discount, LogLinear>({SimpleRateHelper::make(quote_handle(quote), reference() + 365)});
    EXPECT_CORE_ERROR((void)curve->discount(0.5), "invalid SimpleQuote");
    // the node set-up ran before the quote was read
    EXPECT_EQ(curve->max_date(), reference() + 365);
    EXPECT_TRUE(curve->lazy()->borrow()->failed());
    // corrected: the next query bootstraps, no reset needed
    quote->set_value(0.05);
    EXPECT_NEAR(curve->discount(1.0), 1.0 / 1.05, 1e-14);
    EXPECT_FALSE(curve->lazy()->borrow()->failed());
}

TEST(PiecewiseYieldCurve, HelpersOnTwoSettingsAreRefusedBeforeAnythingRegisters) {
    // B is a twin of A: the same evaluation date, another object
    const auto a = Settings::make();
    const auto b = Settings::make();
    a->set_evaluation_date(reference());
    b->set_evaluation_date(reference());
    const auto on = [](const std::shared_ptr<Settings>& settings, int years) -> std::shared_ptr<RateHelper> {
        return RelativeSimpleRateHelper::make(quote_handle(SimpleQuote::make(0.03)), settings,
                                              Period(years, TimeUnit::Years), true);
    };
    const auto fixed = SimpleRateHelper::make(quote_handle(SimpleQuote::make(0.03)), reference() + 30);
    const std::vector<std::shared_ptr<RateHelper>> mixed{fixed, on(a, 1), on(b, 2)};
    EXPECT_CORE_ERROR((void)(curve_on<Discount, LogLinear>(mixed)), "curve and helpers must share settings");
    const auto extra = on(b, 3);
    const std::vector<std::shared_ptr<RateHelper>> strip{fixed, on(a, 1), on(a, 2)};
    const auto global = [&](std::vector<std::shared_ptr<RateHelper>> helpers) {
        return PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>::with_bootstrap(
            reference(), std::move(helpers), Actual365Fixed::make(),
            GlobalBootstrap::with_fallible_penalties({extra}, {}, std::nullopt, std::nullopt, {}, {}));
    };
    EXPECT_CORE_ERROR((void)global(strip), "curve and helpers must share settings");
    for (const auto& helper : {mixed[0], mixed[1], mixed[2], extra}) {
        EXPECT_EQ(helper->observable().registration_count(), 0U);
        EXPECT_FALSE(helper->base().has_curve_owner());
    }
    // one Settings, and helpers that read none, build as before
    const std::vector<std::shared_ptr<RateHelper>> on_b{fixed, on(b, 1), on(b, 2)};
    const auto iterative = curve_on<Discount, LogLinear>(on_b);
    EXPECT_NEAR(global(on_b)->discount(1.5), iterative->discount(1.5), 1e-12);
}

TEST(PiecewiseYieldCurve, FollowsItsHelpersSettingsWhileItsReferenceDateStaysFixed) {
    const auto a = Settings::make();
    const auto b = Settings::make();  // a twin of A: the same date, another object
    a->set_evaluation_date(reference());
    b->set_evaluation_date(reference());
    const auto on_b = [&](int years) -> std::shared_ptr<RateHelper> {
        return RelativeSimpleRateHelper::make(quote_handle(SimpleQuote::make(0.03)), b, Period(years, TimeUnit::Years),
                                              true);
    };
    const auto fixed = SimpleRateHelper::make(quote_handle(SimpleQuote::make(0.03)), reference() + 30);
    const auto curve = curve_on<Discount, LogLinear>({fixed, on_b(1), on_b(2)});
    EXPECT_EQ(curve->followed_settings(), b);
    EXPECT_EQ(curve->base().settings(), nullptr);
    EXPECT_EQ((curve_on<Discount, LogLinear>({fixed})->followed_settings()), nullptr);
    // a spreaded curve follows what its underlying follows
    const Handle<YieldTermStructure> handle(curve);
    const auto spreaded = ZeroSpreadedTermStructure::with_compounding(handle, quote_handle(SimpleQuote::make(0.001)),
                                                                      Compounding::Continuous, Frequency::NoFrequency);
    EXPECT_EQ(spreaded->followed_settings(), b);
    EXPECT_EQ(ZeroSpreadedTermStructure::with_compounding(Handle<YieldTermStructure>(), quote_handle(SimpleQuote::make(0.0)),
                                                          Compounding::Continuous, Frequency::NoFrequency)
                  ->followed_settings(),
              nullptr);
    // objects on A refuse it, and the spreaded curve, before registering with either
    const Handle<YieldTermStructure> over_spread(spreaded);
    const std::size_t registered = handle.observable()->registration_count();
    const std::size_t spread_registered = over_spread.observable()->registration_count();
    EXPECT_CORE_ERROR((void)Euribor::six_months(handle, a), "index and forwarding curve must share settings");
    EXPECT_CORE_ERROR((void)DiscountingSwapEngine::make(over_spread, std::nullopt, std::nullopt, std::nullopt, a),
                      "engine and discount curve must share settings");
    EXPECT_EQ(handle.observable()->registration_count(), registered);
    EXPECT_EQ(over_spread.observable()->registration_count(), spread_registered);
    // on B they build and register
    (void)Euribor::six_months(handle, b);
    EXPECT_EQ(handle.observable()->registration_count(), registered + 1);
}

TEST(PiecewiseYieldCurve, MaxDateNeverThrows) {
    // fails before any node set-up: the reference date
    auto expired = SimpleRateHelper::make(quote_handle(SimpleQuote::make(0.01)), reference() - 1);
    const auto curve = curve_on<Discount, Linear>({expired});
    EXPECT_EQ(curve->max_date(), reference());
    EXPECT_CORE_ERROR((void)curve->discount(0.1), "all instruments expired");
    EXPECT_CORE_ERROR((void)curve->data(), "all instruments expired");
    EXPECT_CORE_ERROR((void)curve->dates(), "all instruments expired");
}

TEST(PiecewiseYieldCurve, RangeEndsAtTheLatestRelevantDate) {
    auto quote = SimpleQuote::make(0.04);
    // node at 6 months, relevant date at 1 year
    const auto curve = curve_on<Discount, LogLinear>(
        {SimpleRateHelper::make(quote_handle(quote), reference() + 181, reference() + 365)});
    EXPECT_EQ(curve->max_date(), reference() + 365);
    EXPECT_NEAR(curve->discount(1.0), 1.0 / 1.04, 1e-12);  // past the last node, inside the range
    EXPECT_CORE_ERROR((void)curve->discount(1.5), "time (1.5) is past max curve time (1)");
    EXPECT_NO_THROW((void)curve->discount(1.5, true));
}

TEST(PiecewiseYieldCurve, HelpersReachTheCurveOnlyWeakly) {
    Strip strip(2);
    std::weak_ptr<PiecewiseYieldCurve<Discount, LogLinear>> weak;
    {
        const auto curve = curve_on<Discount, LogLinear>(strip.helpers);
        (void)curve->discount(1.0);
        EXPECT_EQ(curve->observable().registration_count(), 0U);  // no helper observes it
        EXPECT_TRUE(strip.helpers[0]->base().has_curve_owner());
        weak = curve;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(strip.helpers[0]->base().has_curve_owner());
    EXPECT_CORE_ERROR((void)strip.helpers[0]->implied_quote(),
                      "term structure not set to this instance of bootstrap helper");
}

TEST(PiecewiseYieldCurve, QuoteChangesReachTheCurveThroughItsHelpers) {
    Strip strip(2);
    const auto a = curve_on<Discount, LogLinear>(strip.helpers);
    const auto b = curve_on<ZeroYield, Linear>(strip.helpers);
    Watch heard(a->observable());
    (void)a->discount(1.0);
    (void)b->discount(1.0);
    // the helper was last linked to b
    EXPECT_EQ(strip.helpers[0]->base().term_structure().get(), b.get());
    strip.quotes[3]->set_value(0.05);
    EXPECT_EQ(heard.count(), 1);
    EXPECT_NEAR(a->discount_date(strip.pillars[3]), strip.exact_discount(3), 1e-12);
    EXPECT_EQ(strip.helpers[0]->base().term_structure().get(), a.get());
    EXPECT_NEAR(b->discount_date(strip.pillars[3]), strip.exact_discount(3), 1e-12);
}

TEST(PiecewiseYieldCurve, EvaluationDateChangesArriveOnlyThroughTrackingHelpers) {
    auto settings = Settings::make();
    settings->set_evaluation_date(reference());
    auto quote = SimpleQuote::make(0.03);
    auto helper = RelativeSimpleRateHelper::make(quote_handle(quote), settings, Period(1, TimeUnit::Years), true);
    const auto curve = curve_on<Discount, LogLinear>({helper});
    Watch heard(curve->observable());
    EXPECT_EQ(curve->max_date(), reference() + 365);
    settings->set_evaluation_date(reference() + 10);
    EXPECT_EQ(heard.count(), 1);
    // the node moved with the helper's pillar
    EXPECT_EQ(curve->max_date(), reference() + 375);
    EXPECT_NEAR(curve->discount_date(reference() + 375), 1.0 / (1.0 + 0.03 * 375.0 / 365.0), 1e-14);

    auto fixed = RelativeSimpleRateHelper::make(quote_handle(quote), settings, Period(1, TimeUnit::Years), false);
    const auto still = curve_on<Discount, LogLinear>({fixed});
    Watch quiet(still->observable());
    (void)still->discount(0.5);
    settings->set_evaluation_date(reference() + 20);
    EXPECT_EQ(quiet.count(), 0);
}

TEST(PiecewiseYieldCurve, QueriesAndReBootstrapsAllocateNothing) {
    Strip strip(20);  // 25 nodes
    const auto curve = curve_on<Discount, LogLinear>(strip.helpers);
    std::size_t pricings_before = 0;
    for (const auto& h : strip.helpers) pricings_before += static_cast<SimpleRateHelper&>(*h).pricings;
    const std::size_t fresh_start = allocation_count();
    curve->calculate();
    const std::size_t fresh = allocation_count() - fresh_start;
    std::size_t pricings = 0;
    for (const auto& h : strip.helpers) pricings += static_cast<SimpleRateHelper&>(*h).pricings;
    pricings -= pricings_before;
    // set-up only: far fewer allocations than objective evaluations
    EXPECT_LT(fresh, 40U);
    EXPECT_GT(pricings, 100U);

    const std::size_t query_start = allocation_count();
    Real sum = 0.0;
    for (int k = 0; k < 100; ++k) sum += curve->discount(0.1 * k);
    EXPECT_EQ(allocation_count() - query_start, 0U);
    EXPECT_GT(sum, 0.0);

    strip.quotes[10]->set_value(0.0305);
    const std::size_t again_start = allocation_count();
    curve->calculate();
    EXPECT_EQ(allocation_count() - again_start, 0U);
    EXPECT_NEAR(curve->discount_date(strip.pillars[10]), strip.exact_discount(10), 1e-12);
}

TEST(PiecewiseYieldCurve, ObjectiveEvaluationsOfGlobalSchemesAllocateNothing) {
    Strip strip(20);
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "zero cubic" : "discount cubic");
        std::shared_ptr<YieldTermStructure> curve;
        std::function<void()> calculate;
        if (zero) {
            auto c = curve_on<ZeroYield, Cubic>(strip.helpers);
            calculate = [c] { c->calculate(); };
            curve = c;
        } else {
            auto c = curve_on<Discount, Cubic>(strip.helpers);
            calculate = [c] { c->calculate(); };
            curve = c;
        }
        const std::size_t start = allocation_count();
        calculate();
        EXPECT_LT(allocation_count() - start, 40U);
        strip.quotes[4]->set_value(strip.quotes[4]->value() + 0.0001);
        const std::size_t again = allocation_count();
        calculate();
        EXPECT_EQ(allocation_count() - again, 0U);
    }
}

}  // namespace orvane::piecewise_yield_curve_test
