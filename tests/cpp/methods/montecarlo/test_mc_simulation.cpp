/*
 * Checks when a Monte Carlo simulation stops and what it leaves behind after a failure. Apart from
 * the last test, the paths come from a scripted generator, so sample counts, means and error
 * estimates can be worked out by hand. A calculate call takes a generator and a pricer, then an
 * optional tolerance, sample count and maximum. Once its argument checks pass it builds a fresh
 * model, and the tests read that model's accumulator afterwards, even when the run threw. The last
 * test uses seeded random numbers and compares the mean with a closed-form price.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "support/format.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace mc_simulation_test {

using mc_testing::BrownianProcess;
using mc_testing::ListedValuePricer;
using mc_testing::ScriptedSequenceGenerator;
using mc_testing::TerminalValuePricer;

using ScriptedGenerator = PathGenerator<ScriptedSequenceGenerator>;
using ListedSimulation = McSimulation<ScriptedGenerator, ListedValuePricer>;

// The single scripted shock is reused for each path, so with start 0 and sigma 1 over one unit
// step the paths all end at 0.5. Tests with a listed pricer take their values from the pricer's
// list instead.
ScriptedGenerator scripted_generator() {
    return ScriptedGenerator::from_time_grid(std::make_shared<BrownianProcess>(0.0, 1.0), TimeGrid(1.0, 1),
                                             ScriptedSequenceGenerator({0.5}), false);
}

// Values +1, -1, +1, ...: the error estimate after N samples is close to
// 1 / sqrt(N), 0.0313 after the first batch of 1023.
std::shared_ptr<ListedValuePricer> alternating() {
    // The two values are cycled through for as long as the run lasts. Each call returns a new
    // pricer, so a run starts again at +1.
    return std::make_shared<ListedValuePricer>(std::vector<Real>{1.0, -1.0});
}

TEST(McSimulation, StoppingRuleChecksComeFirst) {
    ListedSimulation simulation(false, false);
    // A maximum of 100 is only a cap: on its own it gives the run no goal, so it does not count as
    // a stopping rule.
    EXPECT_CORE_ERROR(simulation.calculate(scripted_generator(), alternating(), std::nullopt, std::nullopt, 100),
                      "neither tolerance nor number of samples set");
    // The second constructor flag asks for a control variate. A count of 10 is supplied here so
    // that the stopping rule check passes and the refusal comes from the control variate.
    ListedSimulation controlled(false, true);
    EXPECT_CORE_ERROR(controlled.calculate(scripted_generator(), alternating(), std::nullopt, 10, std::nullopt),
                      "control variate not supported");
    // neither failure built a model
    EXPECT_CORE_ERROR((void)controlled.error_estimate(), "Monte Carlo model not initialized");
    EXPECT_CORE_ERROR((void)controlled.sample_accumulator(), "Monte Carlo model not initialized");
}

TEST(McSimulation, ToleranceMetByTheFirstBatchStopsThere) {
    ListedSimulation simulation(false, false);
    // The first batch holds 512 values of +1 and 511 of -1, giving an error of about 0.0313. That
    // is already under 0.05, so no second batch is projected.
    simulation.calculate(scripted_generator(), alternating(), 0.05, std::nullopt, std::nullopt);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 1023u);
    EXPECT_LE(simulation.error_estimate(), 0.05);
}

TEST(McSimulation, BatchesAimAtEightyPercentOfTheProjectedCount) {
    // error 0.03128 after 1023 against 1/64: (0.03128 * 64)^2 * 1023 * 0.8 - 1023
    // gives 2257 more; at 3280 the error is 0.01746, whose projection falls
    // short of the minimum batch, so 1023 more reach 0.01525.
    ListedSimulation simulation(false, false);
    // The count of 500 is passed along with a tolerance and does not limit the run: 4303 samples
    // are drawn, so the tolerance decides.
    simulation.calculate(scripted_generator(), alternating(), 1.0 / 64.0, 500, std::nullopt);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 1023u + 2257u + 1023u);
    EXPECT_LE(simulation.error_estimate(), 1.0 / 64.0);
}

TEST(McSimulation, MaximumReachedWithTheErrorAboveTolerance) {
    struct Case {
        std::size_t max_samples;
        std::size_t drawn;  // the first batch is drawn whatever the maximum; later ones stop at it
    };
    // With a maximum of 2000 the second batch would be 2257 but is cut to the 977 samples left.
    // With 500 or 1023 nothing is left after the first batch, so the run fails there.
    for (const Case c : {Case{500, 1023}, Case{1023, 1023}, Case{2000, 2000}}) {
        SCOPED_TRACE(::testing::Message() << "maximum " << c.max_samples);
        ListedSimulation simulation(false, false);
        try {
            simulation.calculate(scripted_generator(), alternating(), 1.0 / 64.0, std::nullopt, c.max_samples);
            // Reached only when calculate returns normally; without it a missing exception would
            // let the row pass unnoticed.
            ADD_FAILURE() << "expected a failure";
        } catch (const CoreError& e) {
            ASSERT_EQ(simulation.sample_accumulator().samples(), c.drawn);
            const Real error = simulation.error_estimate();
            // The expected text is built from the model's own error estimate, so the message must
            // report the value the accumulator holds at the moment of failure. 0.015625 is 1/64
            // exactly.
            EXPECT_EQ(e.message(), fmt("max number of samples ({}) reached, while error ({}) is still above tolerance ({})",
                                       c.max_samples, error, 0.015625));
        }
    }
}

TEST(McSimulation, FixedRuns) {
    ListedSimulation simulation(false, false);
    // A fixed count of zero is an error, not an empty success.
    EXPECT_CORE_ERROR(simulation.calculate(scripted_generator(), alternating(), std::nullopt, 0, std::nullopt),
                      "empty sample set");
    simulation.calculate(scripted_generator(), alternating(), std::nullopt, 1, std::nullopt);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 1u);
    EXPECT_EQ(simulation.sample_accumulator().mean(), 1.0);
    // One sample has a mean but no spread to estimate an error from, so the estimate throws while
    // the mean above stays available.
    EXPECT_CORE_ERROR((void)simulation.error_estimate(), "sample number <= 1: insufficient");
    // a maximum below the count does not cut a fixed run
    simulation.calculate(scripted_generator(), alternating(), std::nullopt, 10, 3);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 10u);
}

TEST(McSimulation, AntitheticSamplesConsumeTwoPathsEach) {
    McSimulation<ScriptedGenerator, TerminalValuePricer> simulation(true, false);
    // A first run leaves a model for the second to replace, with its counts: without
    // it g++ 12 at -O3 warns that the empty model's storage may be read uninitialised.
    simulation.calculate(scripted_generator(), std::make_shared<TerminalValuePricer>(), std::nullopt, 7, std::nullopt);
    // A separate pricer for the second run keeps the first run's 14 calls out of the count checked
    // below.
    const auto pricer = std::make_shared<TerminalValuePricer>();
    simulation.calculate(scripted_generator(), pricer, std::nullopt, 1023, std::nullopt);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 1023u);
    EXPECT_EQ(pricer->calls, 2046u);
    // Both paths of a pair use the same shocks, one with the sign reversed, so 1023 samples cost
    // 2046 pricings but 1023 draws. The 7 draws of the first run are absent because the new model
    // has its own generator.
    EXPECT_EQ(simulation.model()->path_generator().generator().draws(), 1023u);
}

TEST(McSimulation, NaNPriceStopsTheRun) {
    ListedSimulation simulation(false, false);
    const auto pricer = std::make_shared<ListedValuePricer>(
        std::vector<Real>{1.0, 2.0, 3.0, std::numeric_limits<Real>::quiet_NaN()});
    // The NaN is the fourth value, so 1, 2 and 3 are accumulated before the run ends, far short of
    // the 100 requested.
    EXPECT_CORE_ERROR(simulation.calculate(scripted_generator(), pricer, std::nullopt, 100, std::nullopt),
                      "sample value must not be NaN");
    // the partial model stays readable
    EXPECT_EQ(simulation.sample_accumulator().samples(), 3u);
}

TEST(McSimulation, EachCalculateStartsFromZeroSamples) {
    ListedSimulation simulation(false, false);
    simulation.calculate(scripted_generator(), alternating(), std::nullopt, 7, std::nullopt);
    simulation.calculate(scripted_generator(), alternating(), std::nullopt, 5, std::nullopt);
    EXPECT_EQ(simulation.sample_accumulator().samples(), 5u);
    // Five fresh values 1, -1, 1, -1, 1 sum to 1, hence 0.2. Had the samples been added to the
    // first run's, the count would be 12.
    EXPECT_EQ(simulation.sample_accumulator().mean(), 0.2);
}

// A European call on a Black-Scholes process through the engines' instance:
// the mean lies within four error estimates of the Black-Scholes value, and
// the same seed reproduces it bit for bit.
TEST(McSimulation, EuropeanCallMatchesBlackScholes) {
    const process_testing::Spot spot(100.0);
    const auto process = GeneralizedBlackScholesProcess::make(
        spot.handle, process_testing::flat_handle(0.02), process_testing::flat_handle(0.05),
        Handle<BlackVolTermStructure>(
            BlackConstantVol::make(process_testing::kToday, std::nullopt, 0.2, Actual365Fixed::make())));
    const Real discount = std::exp(-0.05);
    // The forward grows at the 5% rate less the 2% yield, about 103.05 after one year, so the
    // strike of 105 is slightly out of the money.
    const Real forward = 100.0 * std::exp(0.05 - 0.02);
    // The calculator takes a standard deviation, not a volatility; over one year 0.2 * sqrt(1) is
    // the same number.
    const Real expected = BlackCalculator(OptionType::Call, 105.0, forward, 0.2, discount).value();
    const auto pricer = std::make_shared<mc_testing::EuropeanPayoffPricer>(1.0, 105.0, discount);

    using Generator = PathGenerator<PseudoRandom::rsg_type>;
    McSimulation<Generator, PathPricer<Path>> simulation(true, false);
    Real first = 0.0;
    for (int run = 0; run < 2; ++run) {
        // The generator is rebuilt with seed 42 in each pass, which is what makes the second mean
        // equal the first exactly. Its dimension of 4 must match the four grid steps, one number
        // per step.
        simulation.calculate(
            Generator::from_time_grid(process, TimeGrid(1.0, 4), PseudoRandom::make_sequence_generator(4, 42), false),
            pricer, std::nullopt, 20000, std::nullopt);
        const Real mean = simulation.sample_accumulator().mean();
        if (run == 0) first = mean;
        EXPECT_EQ(mean, first);
        // The error estimate is taken over the averages of antithetic pairs, which are independent
        // of one another; the two paths inside a pair are not.
        EXPECT_NEAR(mean, expected, 4.0 * simulation.error_estimate());
    }
}

}  // namespace mc_simulation_test
}  // namespace orvane
