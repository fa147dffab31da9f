/*
 * Checks that a calculation which has refused repeats its refusal without running again until an
 * input changes. The first test drives a KeptRefusal directly with change counts. The curve tests
 * set a quote that cannot be met and read the curve; where they count helper pricings, they reset
 * the counter and read again, so zero means the kept answer was used and more than zero means a
 * new solve. They cover rate curves under several bootstraps, two curves solved jointly and credit
 * curves. Interrupts, allocation failures and solves that call back into user code must leave
 * nothing kept.
 */
#include "core/termstructures/kept_refusal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/interrupt.hpp"
#include "core/termstructures/credit/piecewise_default_curve.hpp"
#include "core/termstructures/yield/multi_curve.hpp"
#include "core/termstructures/yield/piecewise_yield_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/credit/cds_bootstrap_market.hpp"
#include "tests/cpp/termstructures/yield/bootstrap_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::kept_refusal_test {

using bootstrap_testing::FunctionHelper;
using bootstrap_testing::quote_handle;
using bootstrap_testing::reference;
using Helpers = std::vector<std::shared_ptr<RateHelper>>;

// ---- the keeper itself ------------------------------------------------------------------

struct NotACoreError {};

// The message `run` throws.
std::string refusal_of(const std::function<void()>& run) {
    // Only a CoreError becomes text; an allocation failure or an interrupt passes through to the
    // caller.
    try {
        run();
    } catch (const CoreError& e) {
        return e.message();
    }
    // Success reads as an empty string, so comparing with a refusal text fails if nothing was
    // thrown.
    return "";
}

TEST(KeptRefusal, AnswersWithTheRefusalWhileTheCountStandsAndKeepsNothingElse) {
    const KeptRefusal keeper;
    int runs = 0;
    // The text carries the run number, so an equal message proves the kept refusal was answered
    // and a higher number proves a new run.
    const auto refuse = [&] {
        ++runs;
        ORV_FAIL("refused on run {}", runs);
    };
    // The first argument is the change count: two calls at 7 both give "run 1", and the callable
    // has run once.
    EXPECT_EQ(refusal_of([&] { keeper.run(7, refuse); }), "refused on run 1");
    EXPECT_EQ(refusal_of([&] { keeper.run(7, refuse); }), "refused on run 1");
    EXPECT_EQ(runs, 1);
    // another count: the inputs changed, so the calculation runs again
    EXPECT_EQ(refusal_of([&] { keeper.run(8, refuse); }), "refused on run 2");
    EXPECT_EQ(refusal_of([&] { keeper.run(8, refuse); }), "refused on run 2");
    EXPECT_EQ(runs, 2);
    // Success under count 9 drops what was kept under 8, so going back to 8 below gives run 4, not
    // the earlier run 2.
    keeper.run(9, [&] { ++runs; });
    EXPECT_EQ(runs, 3);
    // a success forgets the refusal
    EXPECT_EQ(refusal_of([&] { keeper.run(8, refuse); }), "refused on run 4");

    // without a count nothing is kept
    const KeptRefusal uncounted;
    EXPECT_EQ(refusal_of([&] { uncounted.run(std::nullopt, refuse); }), "refused on run 5");
    EXPECT_EQ(refusal_of([&] { uncounted.run(std::nullopt, refuse); }), "refused on run 6");

    // an interrupt or an allocation failure keeps nothing, and forgets what was kept
    const KeptRefusal interrupted;
    EXPECT_EQ(refusal_of([&] { interrupted.run(1, refuse); }), "refused on run 7");
    // Neither throwing callable touches the run counter, so the next refusal under count 1 is run
    // 8; the kept run 7 would show up as a repeat.
    EXPECT_THROW(interrupted.run(2, [] { throw NotACoreError{}; }), NotACoreError);
    EXPECT_THROW(interrupted.run(2, [] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_EQ(refusal_of([&] { interrupted.run(1, refuse); }), "refused on run 8");
}

// ---- bootstrapped curves ------------------------------------------------------------------

// `count` simple rates on pillars 30 days apart, 2% rising by 0.01% a pillar, each pricing counted in `priced`;
// `doubled` helpers get a second helper on the same pillar (a least-squares strip).
struct Strip {
    // quotes[k] feeds helpers[k], so a test changes a helper's input by setting the quote. With
    // doubled pillars the index is no longer the pillar number less one.
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    Helpers helpers;

    // The helpers hold a reference to the counter, so it must outlive them.
    Strip(int count, std::uint64_t& priced, int doubled = 0) {
        for (int i = 1; i <= count; ++i) {
            // With 24 pillars and 3 doubled there are 27 helpers. The two on pillar 1 quote 2.01%
            // and 2.02%, which no single discount factor can meet, so the solve has to fit between
            // them.
            for (int copy = 0; copy < (i <= doubled ? 2 : 1); ++copy) {
                const Date pillar = reference() + 30 * i;
                quotes.push_back(SimpleQuote::make(0.02 + 0.0001 * i + 0.0001 * copy));
                helpers.push_back(FunctionHelper::make(quote_handle(quotes.back()), pillar,
                                                       [&priced, pillar](const YieldTermStructure& ts) {
                                                           // counted once the curve answers: a refused
                                                           // curve's answer is no pricing
                                                           const Real discount = ts.discount_date(pillar);
                                                           ++priced;
                                                           // The simple rate to the pillar: a discount factor
                                                           // of 0.98 at one year gives 1 / 0.98 - 1, about
                                                           // 2.04%.
                                                           return (1.0 / discount - 1.0) /
                                                                  ts.time_from_reference(pillar);
                                                       }));
            }
        }
    }
};

// A read of the curve's nodes: the refusal's message, or empty where it builds.
template <class Curve>
std::string read(const Curve& curve) {
    // The curve is solved on a read rather than when it is made, so a refusal surfaces here.
    try {
        (void)curve.discount(0.25);
        return "";
    } catch (const CoreError& e) {
        return e.message();
    }
}

// Reaches the curve through a helper instead of directly: quote_error() needs the curve's answer,
// so a refused curve's message has to come out unchanged.
std::string quote_error_of(const RateHelper& helper) {
    try {
        (void)helper.quote_error();
        return "";
    } catch (const CoreError& e) {
        return e.message();
    }
}

using IterativeCurve = PiecewiseYieldCurve<Discount, LogLinear, IterativeBootstrap>;
using GlobalCurve = PiecewiseYieldCurve<Discount, LogLinear, GlobalBootstrap>;
using LocalCurve = PiecewiseYieldCurve<ForwardRate, ConvexMonotone, LocalBootstrap>;

// The curve of each bootstrap over `helpers`, behind its interface.
struct Bootstrapped {
    const char* name;
    // How many of the strip's first pillars get a second helper.
    int doubled;
    // Hides the concrete curve type, so one loop can run the same checks on each bootstrap.
    std::function<std::shared_ptr<YieldTermStructure>(Helpers)> make;
};

// The factories capture the day counter by value, so they stay usable after this function returns.
std::vector<Bootstrapped> bootstraps() {
    const auto day_counter = Actual365Fixed::make();
    return {
        {"iterative", 0, [=](Helpers h) { return IterativeCurve::make(reference(), std::move(h), day_counter); }},
        {"global", 0, [=](Helpers h) { return GlobalCurve::make(reference(), std::move(h), day_counter); }},
        {"least-squares", 3, [=](Helpers h) { return GlobalCurve::make(reference(), std::move(h), day_counter); }},
        {"local", 0,
         [=](Helpers h) {
             return LocalCurve::make(reference(), std::move(h), day_counter, ConvexMonotone{0.3, 0.7, true});
         }},
    };
}

TEST(KeptRefusal, ARefusedCurveAnswersEveryReadAndEveryHelperWithoutPricingUntilAQuoteChanges) {
    // A simple rate of -150% past a year: no positive discount factor meets it, whatever the bootstrap.
    for (const auto& bootstrap : bootstraps()) {
        SCOPED_TRACE(bootstrap.name);
        std::uint64_t priced = 0;
        Strip strip(24, priced, bootstrap.doubled);
        // Pillar 17, 510 days out, in both layouts: index 16 of 24 quotes, or 19 of 27 with three
        // pillars doubled. At -150% the growth factor would be 1 - 1.5 * 510 / 365, about -1.10,
        // so the discount factor would have to be negative.
        const std::size_t wrong = strip.quotes.size() - 8;
        const Real right = strip.quotes[wrong]->value();
        strip.quotes[wrong]->set_value(-1.5);
        const auto curve = bootstrap.make(strip.helpers);
        const std::string refusal = read(*curve);
        ASSERT_FALSE(refusal.empty());
        // Shows that the counter sees a real solve; without this, the zero checked later would
        // prove nothing.
        ASSERT_GT(priced, 0u);

        priced = 0;
        for (int again = 0; again < 3; ++again) EXPECT_EQ(read(*curve), refusal);
        for (const auto& helper : strip.helpers) {
            // The helpers must repeat the curve's own message, not a second one produced by
            // pricing on a half-solved curve.
            EXPECT_EQ(quote_error_of(*helper), refusal);
            EXPECT_THROW((void)helper->implied_quote(), CoreError);
        }
        // The last date is known from the helpers, so it is answered even though the curve is
        // refused. It is read before the count is checked, so a solve started here would show.
        EXPECT_EQ(curve->max_date(), strip.helpers.back()->pillar_date());
        EXPECT_EQ(priced, 0u) << "a read after the refusal solved again";

        // another wrong value is a new input: solved again, and refused again
        strip.quotes[wrong]->set_value(-2.0);
        EXPECT_FALSE(read(*curve).empty());
        // The counter was zero just above, so these pricings come from the solve for the new
        // value.
        EXPECT_GT(priced, 0u);
        // the quote corrected: built
        strip.quotes[wrong]->set_value(right);
        EXPECT_EQ(read(*curve), "");
    }
}

// An interrupt hook that throws at the `at`-th poll.
struct Interrupted {};
// Counts down to the throwing poll: 1 throws at the first one. Polls after that take it below zero
// and pass. It sits outside the function because the hook is a plain function pointer and cannot
// capture.
int polls_left = 0;
void interrupt_at_poll() {
    if (--polls_left == 0) throw Interrupted{};
}

TEST(KeptRefusal, AnInterruptedOrFailedReadKeepsNothingAndTheNextReadRefusesAlike) {
    for (const auto& bootstrap : bootstraps()) {
        SCOPED_TRACE(bootstrap.name);
        std::uint64_t priced = 0;
        Strip strip(24, priced, bootstrap.doubled);
        strip.quotes[strip.quotes.size() - 8]->set_value(-1.5);
        // The expected text comes from a separate curve that is not interrupted; the curve made
        // next starts with nothing kept.
        const std::string refusal = read(*bootstrap.make(strip.helpers));

        const auto curve = bootstrap.make(strip.helpers);
        polls_left = 1;
        set_interrupt_hook(&interrupt_at_poll);
        EXPECT_THROW((void)curve->discount(1.0), Interrupted);
        // Taken off before the next read, so that solve can run to its own refusal.
        set_interrupt_hook(nullptr);
        priced = 0;
        EXPECT_EQ(read(*curve), refusal);
        // The same message could also come from a kept refusal; the pricings show that the solve
        // was run again.
        EXPECT_GT(priced, 0u);

        // a helper, first in pillar order, that runs out of memory on its first pricing
        bool fail = true;
        const Date soon = reference() + 15;
        // Holds the flag by reference, so the test can cure the helper without any quote changing
        // or the curve being notified.
        auto failing = FunctionHelper::make(quote_handle(SimpleQuote::make(0.02)), soon,
                                            [&fail, soon](const YieldTermStructure& ts) {
                                                if (fail) throw std::bad_alloc();
                                                return (1.0 / ts.discount_date(soon) - 1.0) /
                                                       ts.time_from_reference(soon);
                                            });
        Helpers with_failing = strip.helpers;
        with_failing.push_back(failing);
        const auto other = bootstrap.make(with_failing);
        EXPECT_THROW((void)other->discount(1.0), std::bad_alloc);
        // No notification goes out here, so the next read solves again only if the allocation
        // failure was not kept.
        fail = false;
        priced = 0;
        // Not compared with the earlier text, because this strip has one helper more and its
        // refusal may read differently.
        EXPECT_FALSE(read(*other).empty());
        EXPECT_GT(priced, 0u);
    }
}

TEST(KeptRefusal, AGlobalSolveThatCallsBackKeepsNothing) {
    // The callable's answers may change without anybody being notified.
    std::uint64_t priced = 0;
    Strip strip(24, priced);
    // Pillar 17 again, which no positive discount factor can meet at this rate.
    strip.quotes[16]->set_value(-1.5);
    int calls = 0;
    const auto curve = GlobalCurve::with_bootstrap(
        reference(), strip.helpers, Actual365Fixed::make(),
        GlobalBootstrap::with_fallible_penalties({}, [&calls] { ++calls; return std::vector<Date>(); }, std::nullopt,
                                                 std::nullopt, {}, {}));
    const std::string refusal = read(*curve);
    ASSERT_FALSE(refusal.empty());
    priced = 0;
    // The inputs did not in fact change, so the new solve must arrive at the same text; the counts
    // below show that it ran.
    EXPECT_EQ(read(*curve), refusal);
    EXPECT_GT(priced, 0u);
    // One call for each of the two solves. A kept refusal on the second read would leave this at
    // 1.
    EXPECT_EQ(calls, 2);
}

TEST(KeptRefusal, AJointRefusalAnswersBothMembersUntilEitherStripChanges) {
    std::uint64_t priced = 0;
    Strip first(12, priced);
    Strip second(8, priced);
    // Pillar 10, at 300 days: 1 - 1.5 * 300 / 365 is about -0.23, again out of reach of a positive
    // discount factor.
    first.quotes[9]->set_value(-1.5);
    const auto day_counter = Actual365Fixed::make();
    const auto member0 = GlobalCurve::make(reference(), first.helpers, day_counter);
    const auto member1 = GlobalCurve::make(reference(), second.helpers, day_counter);
    const auto multi = MultiCurve::make(1e-12);
    RelinkableHandle<YieldTermStructure> internal0;
    RelinkableHandle<YieldTermStructure> internal1;
    const Handle<YieldTermStructure> handle0 = multi->add_bootstrapped_curve(internal0, member0);
    const Handle<YieldTermStructure> handle1 = multi->add_bootstrapped_curve(internal1, member1);

    const std::string refusal = read(*member0);
    ASSERT_FALSE(refusal.empty());
    priced = 0;
    // The second strip has no wrong quote of its own. Its curve refuses because the two are solved
    // together, and it must give the joint message without starting a solve.
    EXPECT_EQ(read(*member1), refusal);
    EXPECT_EQ(read(*member0), refusal);
    for (const Helpers* helpers : {&first.helpers, &second.helpers})
        for (const auto& helper : *helpers) EXPECT_EQ(quote_error_of(*helper), refusal);
    EXPECT_EQ(priced, 0u) << "a read after the joint refusal solved again";

    // a quote of the other member's strip is an input of the joint solve too
    second.quotes[3]->set_value(0.025);
    // Still refused, since the wrong quote in the first strip stands, but solved afresh because an
    // input moved.
    EXPECT_FALSE(read(*member0).empty());
    EXPECT_GT(priced, 0u);
    // Puts back the strip's own value for pillar 10, 0.02 + 0.0001 * 10, after which both members
    // build.
    first.quotes[9]->set_value(0.021);
    EXPECT_EQ(read(*member1), "");
    EXPECT_EQ(read(*member0), "");
}

// Quotes the average hazard rate -ln S(pillar) / t to its pillar; counts its pricings.
class HazardHelper final : public DefaultProbabilityHelper {
public:
    // Sets the dates by hand: the helper depends on the curve from the reference date to its
    // pillar. The counter is held by reference and must outlive the helper.
    HazardHelper(Handle<Quote> quote, Date pillar, std::uint64_t& priced)
        : base_(std::move(quote)), pillar_(pillar), priced_(priced) {
        base_.set_pillar_date(pillar);
        base_.set_latest_relevant_date(pillar);
        base_.set_earliest_date(reference());
    }
    [[nodiscard]] const DefaultProbabilityHelperBase& base() const override { return base_; }
    // Needs a curve set on the base first. A survival probability of 0.9 at two years gives
    // -ln(0.9) / 2, about 5.27%.
    [[nodiscard]] Real implied_quote() const override {
        const auto curve = base_.term_structure();
        const Real survival = curve->survival_probability_date(pillar_);
        ++priced_;  // once the curve answers, as the rate helpers count
        return -std::log(survival) / curve->time_from_reference(pillar_);
    }

private:
    DefaultProbabilityHelperBase base_;
    Date pillar_;
    std::uint64_t& priced_;
};

TEST(KeptRefusal, ARefusedCreditCurveAnswersEveryHelperWithoutPricingUntilAQuoteChanges) {
    using HazardCurve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>;
    std::uint64_t priced = 0;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    std::vector<std::shared_ptr<DefaultProbabilityHelper>> helpers;
    // Pillars lie 365 days apart, so their times are whole years under Actual/365 Fixed, and the
    // quotes run from 1.1% to 2%.
    for (int year = 1; year <= 10; ++year) {
        quotes.push_back(SimpleQuote::make(0.01 + 0.001 * year));
        helpers.push_back(
            std::make_shared<HazardHelper>(quote_handle(quotes.back()), reference() + 365 * year, priced));
    }
    // an average hazard that falls so fast that the last section would need a negative one
    quotes[6]->set_value(-0.5);
    // The seventh quote now asks for a hazard integral of 7 * -0.5 = -3.5, while year six already
    // needs 6 * 0.016 = 0.096. The section between them would need a rate of about -3.6.
    const auto curve = HazardCurve::make(reference(), helpers, Actual365Fixed::make());
    std::string refusal;
    try {
        (void)curve->dates();
        // Ends the test at once, since the checks below need a refusal to compare with.
        FAIL() << "a negative average hazard rate was met";
    } catch (const CoreError& e) {
        refusal = e.message();
    }
    priced = 0;
    for (const auto& helper : helpers) {
        try {
            (void)helper->quote_error();
            // Records the failure and goes on, so the remaining helpers are still checked.
            ADD_FAILURE() << "a helper read the refused curve";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message(), refusal);
        }
    }
    EXPECT_THROW((void)curve->dates(), CoreError);
    EXPECT_EQ(priced, 0u);
    // The value the loop gave year seven, 0.01 + 0.001 * 7.
    quotes[6]->set_value(0.017);
    // One node for each pillar plus the reference date: 11 dates for 10 helpers.
    EXPECT_EQ(curve->dates().size(), helpers.size() + 1);
    EXPECT_GT(priced, 0u);
}

TEST(KeptRefusal, ARelinkedDiscountHandleTellsARefusedCreditCurve) {
    // The refusal's bracket is priced on the discount curve: relinked to another one, the curve solves again and
    // refuses with the new figures; relinked back, with the first ones.
    using HazardCurve = PiecewiseDefaultCurve<HazardRate, BackwardFlat>;
    const Date today(15, Month::June, 2023);
    testing::CdsBootstrapMarket market(today);
    market.quotes[2]->set_value(-0.01);
    const auto curve = HazardCurve::make(today, market.spread_helpers(PricingModel::Midpoint), Actual365Fixed::make());
    // Reads the dates to force a solve; an empty result means the curve built.
    const auto refusal = [&] {
        try {
            (void)curve->dates();
        } catch (const CoreError& e) {
            return e.message();
        }
        // Spelled as a string object because both returns of the lambda must deduce the same type.
        return std::string();
    };
    const std::string first = refusal();
    ASSERT_FALSE(first.empty());
    // Holds the first discount curve so that the same object can be linked back later.
    const auto before = market.discount.current_link();
    market.discount.link_to(
        FlatForward::with_rate(today, 0.06, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    const std::string second = refusal();
    ASSERT_FALSE(second.empty());
    // No spread quote changed, so a different text shows that relinking the discount handle alone
    // discarded the kept refusal.
    EXPECT_NE(second, first);
    market.discount.link_to(before);
    // Back on the first discount curve the text must match to the last figure, so nothing of the
    // second refusal may linger.
    EXPECT_EQ(refusal(), first);
}

}  // namespace orvane::kept_refusal_test
