/*
 * Checks the loop that draws paths, prices them and adds the weighted values to an accumulator.
 * Scripted shocks, weights and prices make each sample predictable, and call and draw counters
 * show how far a run got. The failure tests stop the loop from different places: the accumulator,
 * the process behind the generator, the interrupt hook and the up-front allocation. In each case
 * the samples added before the stop must remain readable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace monte_carlo_model_test {

using mc_testing::BrownianProcess;
using mc_testing::ListedValuePricer;
using mc_testing::ScriptedSequenceGenerator;
using mc_testing::TerminalValuePricer;

using ScriptedGenerator = PathGenerator<ScriptedSequenceGenerator>;

// Brownian paths from 1 with sigma 1 on a one-step grid of length 1: the
// terminal value is 1 + z.
ScriptedGenerator one_step_generator(std::vector<std::vector<Real>> shocks, std::vector<Real> weights) {
    // Each inner vector holds the shocks of one path and is paired with the weight at the same
    // index. Once the lists run out they start again.
    return ScriptedGenerator::from_time_grid(std::make_shared<BrownianProcess>(1.0, 1.0), TimeGrid(1.0, 1),
                                             ScriptedSequenceGenerator(std::move(shocks), std::move(weights)), false);
}

TEST(MonteCarloModel, AddsOneWeightedValuePerPath) {
    const auto pricer = std::make_shared<TerminalValuePricer>();
    MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(one_step_generator({{0.5}, {-2.0}}, {1.0, 0.25}),
                                                                  pricer, GeneralStatistics(), false);
    // A request for zero samples is accepted and leaves the accumulator empty, unlike a failure.
    model.add_samples(0);
    EXPECT_EQ(model.sample_accumulator().samples(), 0u);
    model.add_samples(3);
    const auto& data = model.sample_accumulator().data();
    ASSERT_EQ(data.size(), 3u);
    // Shocks 0.5 and -2 give terminal values 1.5 and -1, with weights 1 and 0.25. The third path
    // wraps round to the first shock and weight.
    const std::vector<WeightedSample> expected{{1.5, 1.0}, {-1.0, 0.25}, {1.5, 1.0}};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(::testing::Message() << "sample " << k);
        EXPECT_EQ(data[k].value, expected[k].value);
        EXPECT_EQ(data[k].weight, expected[k].weight);
    }
    EXPECT_EQ(pricer->calls, 3u);
}

TEST(MonteCarloModel, AntitheticPairsCountAsOneSampleWithTheFirstWeight) {
    const auto pricer = std::make_shared<TerminalValuePricer>();
    MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(one_step_generator({{0.5}, {-2.0}}, {0.5, 2.0}),
                                                                  pricer, GeneralStatistics(), true);
    model.add_samples(1023);
    EXPECT_EQ(model.sample_accumulator().samples(), 1023u);
    EXPECT_EQ(pricer->calls, 2046u);
    // The second path of a pair reuses the drawn shocks with their sign reversed, so two pricings
    // need one draw.
    EXPECT_EQ(model.path_generator().generator().draws(), 1023u);
    // (1 + z + 1 - z) / 2 = 1 for every pair
    for (const auto& s : model.sample_accumulator().data()) EXPECT_EQ(s.value, 1.0);
    // The averaged sample carries the weight of its drawn path. The weights follow the script, 0.5
    // then 2.0, which also shows that a pair uses up one script entry and not two.
    EXPECT_EQ(model.sample_accumulator().data()[0].weight, 0.5);
    EXPECT_EQ(model.sample_accumulator().data()[1].weight, 2.0);
}

TEST(MonteCarloModel, AccumulatorRefusalsEndTheCallAndKeepEarlierSamples) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    {
        SCOPED_TRACE("NaN value");
        auto pricer = std::make_shared<ListedValuePricer>(std::vector<Real>{1.0, 2.0, nan, 4.0});
        MonteCarloModel<ScriptedGenerator, ListedValuePricer> model(one_step_generator({{0.0}}, {1.0}), pricer,
                                                                    GeneralStatistics(), false);
        EXPECT_CORE_ERROR(model.add_samples(10), "sample value must not be NaN");
        EXPECT_EQ(model.sample_accumulator().samples(), 2u);
        // The third value was priced and then refused, so the pricer counts one call more than the
        // accumulator has samples.
        EXPECT_EQ(pricer->calls, 3u);
    }
    {
        SCOPED_TRACE("negative weight");
        auto pricer = std::make_shared<TerminalValuePricer>();
        MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(one_step_generator({{0.0}, {0.0}}, {1.0, -0.5}),
                                                                      pricer, GeneralStatistics(), false);
        // The first path has weight 1 and is kept; the second brings -0.5 and ends the call,
        // leaving the remaining eight undrawn.
        EXPECT_CORE_ERROR(model.add_samples(10), "negative weight (-0.5) not allowed");
        EXPECT_EQ(model.sample_accumulator().samples(), 1u);
    }
}

// x0 is read once per path; the third read fails as an empty quote handle does.
class FailingOnThirdPath final : public StochasticProcess1D {
public:
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real x0() const override {
        // Dereferencing the empty handle throws, so value() is never reached. The comparison is
        // with exactly 3, so a fourth read would succeed again.
        if (++reads_ == 3) return Handle<Quote>().current_link()->value();
        return 1.0;
    }
    [[nodiscard]] Real drift(Real, Real) const override { return 0.0; }
    [[nodiscard]] Real diffusion(Real, Real) const override { return 0.0; }
    [[nodiscard]] Real expectation(Real, Real x0, Real) const override { return x0; }
    // With zero deviation and an expectation equal to the start, paths stay at 1 whatever the
    // shocks are.
    [[nodiscard]] Real std_deviation(Real, Real, Real) const override { return 0.0; }
    [[nodiscard]] Real variance(Real, Real, Real) const override { return 0.0; }

private:
    Observable observable_;
    // Mutable because x0 is const in the interface but has to count its reads.
    mutable int reads_ = 0;
};

TEST(MonteCarloModel, GeneratorErrorsEndTheCall) {
    for (const bool antithetic : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "antithetic " << antithetic);
        // The process is created inside the loop so that its read count starts from zero for both
        // modes.
        auto generator = ScriptedGenerator::from_time_grid(std::make_shared<FailingOnThirdPath>(), TimeGrid(1.0, 1),
                                                           ScriptedSequenceGenerator({0.0}), false);
        const auto pricer = std::make_shared<TerminalValuePricer>();
        MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(std::move(generator), pricer,
                                                                      GeneralStatistics(), antithetic);
        // In antithetic mode reads 1 and 2 form the first pair and read 3 falls on the first path
        // of the second pair, so one sample is complete. In plain mode the same two reads are two
        // samples.
        EXPECT_CORE_ERROR(model.add_samples(5), "empty Handle cannot be dereferenced");
        // plain: two samples before the failing path; antithetic: the first pair
        EXPECT_EQ(model.sample_accumulator().samples(), antithetic ? 1u : 2u);
    }
}

// Ctrl-C reaches a long run between runs of paths: the samples drawn before
// the stop stay (as for any error), the rest are not drawn.
TEST(MonteCarloModel, AnInterruptEndsTheCallBetweenRunsOfPaths) {
    struct Interrupted {};
    // Static so that the hook below can use it without a capture. It is reset on the next line
    // because the value would survive a repeated run of the test in the same process.
    static int polls = 0;
    polls = 0;
    // the second poll stops the run: one run of one-step paths has passed
    set_interrupt_hook([] {
        // The exception leaves through add_samples itself. The first poll must pass, otherwise no
        // path would have been drawn and the check for a nonzero count would fail.
        if (++polls == 2) throw Interrupted{};
    });
    const auto pricer = std::make_shared<TerminalValuePricer>();
    MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(one_step_generator({{0.5}}, {1.0}), pricer,
                                                                  GeneralStatistics(), false);
    EXPECT_THROW(model.add_samples(std::size_t{1} << 20), Interrupted);
    // The hook is set outside the model and would stay installed for later tests. EXPECT_THROW
    // does not leave the test on failure, so this line is reached either way.
    set_interrupt_hook(nullptr);
    const std::size_t drawn = model.sample_accumulator().samples();
    EXPECT_GT(drawn, 0u);
    // The bound is a quarter of the request. It shows that polling happens well within a long call
    // without fixing the exact number of paths between polls.
    EXPECT_LT(drawn, std::size_t{1} << 18);
    // Equal counts show that the stop fell between paths: no path was priced and then lost.
    EXPECT_EQ(pricer->calls, drawn);
}

// A batch whose samples alone exceed any machine fails before a path is drawn.
TEST(MonteCarloModel, ABatchBeyondTheMachineFailsBeforeDrawing) {
    const auto pricer = std::make_shared<TerminalValuePricer>();
    MonteCarloModel<ScriptedGenerator, TerminalValuePricer> model(one_step_generator({{0.5}}, {1.0}), pricer,
                                                                  GeneralStatistics(), false);
    model.add_samples(2);
    // 2^62 samples, each with a value and a weight, need more bytes than a 64-bit address can
    // span, so the allocation cannot succeed. The unchanged call count below shows that it is
    // attempted before any pricing.
    EXPECT_THROW(model.add_samples(std::size_t{1} << 62), std::bad_alloc);
    EXPECT_EQ(pricer->calls, 2u);
    EXPECT_EQ(model.sample_accumulator().samples(), 2u);
    model.add_samples(1);  // still usable
    EXPECT_EQ(model.sample_accumulator().samples(), 3u);
}

}  // namespace monte_carlo_model_test
}  // namespace orvane
