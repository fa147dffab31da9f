/*
 * Checks the Monte Carlo engine for European options, with pseudo-random and Sobol draws, against
 * the closed-form call and against sums rebuilt by hand from the same draws. Engines come from the
 * maker, from the pseudo_engine() shorthand, or straight from the constructor where its own checks
 * are the subject. Grid cases only fill in the arguments, because the grid depends on the exercise
 * dates, while pricing cases go through run(). Refusals are matched by message and, where several
 * faults coincide, by which one is reported first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/pricingengines/vanilla/mc_european_engine.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace mc_european_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::flat_curve;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

// Closed-form value for spot and strike 100, one year and a 5% rate, with d1 = 0.35 and d2 = 0.15:
// 100 * 0.636831 - 95.1229 * 0.559618 = 10.4506.
constexpr Real kEuropeanCall = 10.450583572185567;
using Sobol = GenericLowDiscrepancy<>;

// A striked payoff that is not a plain vanilla one: one unit above the strike.
class DigitalPayoff final : public StrikedTypePayoff {
public:
    [[nodiscard]] std::string name() const override { return "Digital"; }
    [[nodiscard]] std::string description() const override { return "Digital"; }
    [[nodiscard]] Real value(Real price) const override { return price > 100.0 ? 1.0 : 0.0; }
    // Option type and strike equal those of the plain calls priced here, so an engine that refuses
    // this payoff does so for its class and not for its numbers.
    [[nodiscard]] OptionType option_type() const override { return OptionType::Call; }
    [[nodiscard]] Real strike() const override { return 100.0; }
};

std::shared_ptr<MCEuropeanEngine<>> pseudo_engine(const BlackScholesMarket& market, std::size_t samples,
                                                  std::uint32_t seed, bool antithetic = false,
                                                  std::size_t steps = 1) {
    return MakeMcEuropeanEngine<>(market.process)
        .with_steps(steps)
        .with_samples(samples)
        .with_seed(seed)
        .with_antithetic_variate(antithetic)
        .build();
}

// Fills in the arguments without pricing, so the grid methods can be called on their own. The cast
// result is used unchecked: the engine's argument record must be exactly OptionArguments.
void set_arguments(PricingEngine& engine, std::shared_ptr<const Exercise> exercise) {
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    args->payoff = vanilla(OptionType::Call, 100.0);
    args->exercise = std::move(exercise);
}

TEST(McVanillaEngine, TimeGridFromStepsPerYear) {
    const BlackScholesMarket market;
    auto engine = MakeMcEuropeanEngine<>(market.process).with_steps_per_year(4).with_samples(10).build();
    set_arguments(*engine, european(kToday + 37));  // 0.101 years: floor(0.41) raised to one step
    // A grid of n steps holds n + 1 times because it includes time zero, so the single step gives
    // two entries.
    EXPECT_EQ(engine->time_grid().size(), 2U);
    auto monthly = MakeMcEuropeanEngine<>(market.process).with_steps_per_year(12).with_samples(10).build();
    set_arguments(*monthly, european(kToday + 548));  // 1.5014 years
    const TimeGrid grid = monthly->time_grid();
    // 548 / 365 * 12 is 18.016, which is cut to 18 steps and so 19 times. Index 18 is the last one
    // and must land on the expiry itself, not on a multiple of 1/12.
    EXPECT_EQ(grid.size(), 19U);
    EXPECT_DOUBLE_EQ(grid[18], 548.0 / 365.0);
}

TEST(McVanillaEngine, ConstructionChecksInOrder) {
    const BlackScholesMarket market;
    struct Case {
        std::optional<std::size_t> steps;
        std::optional<std::size_t> per_year;
        const char* message;
    };
    // The first row sets both counts to zero and still reports the conflict, which shows that the
    // check for two settings precedes the checks for a positive value.
    const std::vector<Case> cases{
        {0, 0, "both time steps and time steps per year were provided"},
        {0, std::nullopt, "timeSteps must be positive, 0 not allowed"},
        {std::nullopt, 0, "timeStepsPerYear must be positive, 0 not allowed"},
        {std::nullopt, std::nullopt, "no time steps provided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR(MCEuropeanEngine<>(market.process, c.steps, c.per_year, false, 10, std::nullopt,
                                             std::nullopt, 1),
                          c.message);
    }
}

TEST(McVanillaEngine, RefusesAToleranceThatCannotStopTheRun) {
    const BlackScholesMarket market;
    // A sampling error above zero never reaches a tolerance of zero or less, and any finite error
    // already meets an infinite one. NaN makes every ordering comparison false, so a test for "not
    // positive" written as tolerance <= 0 would let it through.
    const std::vector<Real> tolerances{0.0, -0.1, std::numeric_limits<Real>::quiet_NaN(),
                                       std::numeric_limits<Real>::infinity()};
    for (const Real tolerance : tolerances) {
        SCOPED_TRACE(::testing::Message() << "tolerance " << tolerance);
        EXPECT_CORE_ERROR(MCEuropeanEngine<>(market.process, 1, std::nullopt, false, std::nullopt, tolerance,
                                             std::nullopt, 1),
                          "absolute tolerance must be positive and finite");
    }
    // the step checks come first
    EXPECT_CORE_ERROR(MCEuropeanEngine<>(market.process, 0, std::nullopt, false, std::nullopt, -1.0, std::nullopt, 1),
                      "timeSteps must be positive, 0 not allowed");
}

TEST(McVanillaEngine, EarlyExerciseGrid) {
    const BlackScholesMarket market;
    auto engine = MakeMcEuropeanEngine<>(market.process).with_steps(4).with_samples(10).build();
    EXPECT_CORE_ERROR((void)engine->early_exercise_time_grid(), "no exercise given");
    // The date kToday has time 0, which is not positive, so it is dropped along with the past date
    // and nothing remains to build a grid from.
    set_arguments(*engine, std::make_shared<const BermudanExercise>(std::vector<Date>{kToday - 10, kToday}, false));
    EXPECT_CORE_ERROR((void)engine->early_exercise_time_grid(), "no positive exercise time");
    // Past dates are dropped; the rest are grid times.
    set_arguments(*engine, std::make_shared<const BermudanExercise>(
                               std::vector<Date>{kToday - 10, kToday + 73, kExpiry}, false));
    const TimeGrid grid = engine->early_exercise_time_grid();
    EXPECT_EQ(grid[grid.size() - 1], 1.0);
    // Day 73 is 73 / 365 = 0.2. Four equal steps over one year would fall on multiples of 0.25, so
    // this time is on the grid only because the exercise date was placed there.
    EXPECT_EQ(grid[grid.index(0.2)], 0.2);
}

TEST(McVanillaEngine, ProcessChangeResetsTheResults) {
    const BlackScholesMarket market;
    auto engine = pseudo_engine(market, 1000, 42);
    const Real before = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
    market.spot->set_value(120.0);
    // Moving the spot must clear the stored price at once, before another run. That is why the
    // earlier price was copied out as a plain number.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    const Real after = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
    // With the spot at 120 the call is worth at least 120 - 95.12 = 24.88, about 14 above its
    // former value, so a required rise of 10 leaves room for the noise of 1000 samples.
    EXPECT_GT(after, before + 10.0);
}

TEST(MCEuropeanEngine, PseudoRandomValueAndReproducibility) {
    const BlackScholesMarket market;
    auto engine = pseudo_engine(market, 100000, 42);
    const auto& first = run(*engine, vanilla(OptionType::Call, 100.0), european());
    const Real value = *first.npv;
    const Real error = *first.error_estimate;
    // A zero error would shrink the band of the price check below to nothing, so it is ruled out
    // first.
    EXPECT_GT(error, 0.0);
    EXPECT_LT(error, 0.1);
    EXPECT_NEAR(value, kEuropeanCall, 3.0 * error);
    // Exact equality on the same engine requires each run to restart its draws from the seed;
    // carrying on with the old sequence would change the price.
    const auto& second = run(*engine, vanilla(OptionType::Call, 100.0), european());
    EXPECT_EQ(*second.npv, value);
    EXPECT_EQ(*second.error_estimate, error);
    // Another seed draws other paths.
    auto other = pseudo_engine(market, 100000, 43);
    EXPECT_NE(*run(*other, vanilla(OptionType::Call, 100.0), european()).npv, value);
}

TEST(MCEuropeanEngine, AntitheticPairsAreOneSample) {
    const BlackScholesMarket market;
    constexpr std::size_t n = 1000;
    auto engine = pseudo_engine(market, n, 7, true, 3);
    const auto& r = run(*engine, vanilla(OptionType::Call, 100.0), european());

    // The same draws by hand: each path and its mirror, averaged.
    TimeGrid grid(1.0, 3);
    // Dimension 3 is one draw per time step, and seed 7 repeats the engine's own. Both must follow
    // the pseudo_engine() call above or the paths differ.
    auto generator = PathGenerator<PseudoRandom::rsg_type>::assemble(
        market.process, grid, PseudoRandom::make_sequence_generator(3, 7), false);
    const Real discount = std::exp(-0.05);
    GeneralStatistics stats;
    for (std::size_t i = 0; i < n; ++i) {
        // The order matters: generate(false) advances to a new path, and generate(true) then
        // mirrors that same draw. Each terminal value is read out before the next call.
        const Real a = std::max(generator.generate(false).value.back() - 100.0, 0.0);
        const Real b = std::max(generator.generate(true).value.back() - 100.0, 0.0);
        // The pair enters as one observation, giving 1000 samples from 2000 paths. The two halves
        // are not independent, so adding them separately would misstate the error estimate.
        stats.add_weighted((discount * a + discount * b) * 0.5, 1.0);
    }
    EXPECT_DOUBLE_EQ(*r.npv, stats.mean());
    EXPECT_DOUBLE_EQ(*r.error_estimate, stats.error_estimate());
}

// The engine tabulates its process's steps for the run; the sums must be
// those of a generator asking the process at every step, bit for bit.
template <class RNG>
void expect_tabulated_run_matches_stepwise(MCEuropeanEngine<RNG>& engine, const BlackScholesMarket& market,
                                           std::size_t samples, bool antithetic) {
    // The run comes first because it sets the exercise that time_grid() reads on the next line.
    const auto& r = run(engine, vanilla(OptionType::Put, 104.0), european(kToday + 400));
    TimeGrid grid = engine.time_grid();
    // The discount needs the last grid time, so it is taken before the grid is moved into the
    // generator.
    const Real discount = market.risk_free.current_link()->discount(grid[grid.size() - 1], false);
    const EuropeanPathPricer pricer(OptionType::Put, 104.0, discount);
    auto generator = engine.path_generator_on_grid(std::move(grid), std::nullopt);
    // Without this guard a tabulated generator could end up being compared with itself, and the
    // equality below would prove nothing.
    ASSERT_FALSE(generator.steps_tabulated());
    GeneralStatistics stats;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto& sample = generator.generate(false);
        // The sample is held by reference, so its weight and price are taken before the mirror
        // call, which may reuse the same storage.
        const Real weight = sample.weight;
        Real value = pricer.price(sample.value);
        if (antithetic) value = (value + pricer.price(generator.generate(true).value)) * 0.5;
        stats.add_weighted(value, weight);
    }
    EXPECT_EQ(*r.npv, stats.mean());
    // Sobol runs report no error estimate, so for them only the mean is compared.
    if (r.error_estimate) {
        EXPECT_EQ(*r.error_estimate, stats.error_estimate());
    }
}

TEST(MCEuropeanEngine, TabulatedStepsLeaveThePriceUnchangedBitForBit) {
    BlackScholesMarket market;
    const auto zero_curve = [](std::vector<Real> yields) {
        return InterpolatedZeroCurve<Linear>::with_compounding({kToday, kToday + 91, kToday + 365, kToday + 1095},
                                                               std::move(yields), Actual365Fixed::make(),
                                                               std::nullopt, Compounding::Continuous,
                                                               Frequency::Annual);
    };
    // Sloped curves make the drift differ from step to step. With flat ones each equal step would
    // have the same coefficients, and a table read at the wrong index would go unnoticed.
    market.risk_free.link_to(zero_curve({0.01, 0.02, 0.035, 0.05}));
    market.dividend.link_to(zero_curve({0.03, 0.01, 0.0, -0.01}));
    const std::vector<Date> dates{kToday + 91, kToday + 365, kToday + 730};
    // Volatility dips, but total variance still rises with time: 0.09 * 0.249 = 0.022, then 0.0484
    // * 1 = 0.048, then 0.0625 * 2 = 0.125. A fall would imply negative variance between two
    // dates.
    const std::vector<Real> vols{0.3, 0.22, 0.25};
    market.volatility.link_to(BlackVarianceCurve::with_interpolator(kToday, dates, vols, Actual365Fixed::make(), false,
                                                                    BlackVolTimeExtrapolation::FlatVolatility));
    for (const bool antithetic : {false, true}) {
        SCOPED_TRACE(antithetic ? "antithetic" : "plain");
        auto pseudo = pseudo_engine(market, 3000, 9, antithetic, 13);
        expect_tabulated_run_matches_stepwise(*pseudo, market, 3000, antithetic);
        // The 400 days are 1.096 years, so 20 steps per year give floor(21.9) = 21 steps, against
        // the 13 fixed steps of the pseudo-random engine.
        auto sobol = MakeMcEuropeanEngine<Sobol>(market.process)
                         .with_steps_per_year(20)
                         .with_samples(1024)
                         .with_antithetic_variate(antithetic)
                         .build();
        expect_tabulated_run_matches_stepwise(*sobol, market, 1024, antithetic);
    }
}

TEST(MCEuropeanEngine, SampleCountOfOne) {
    const BlackScholesMarket market;
    auto pseudo = pseudo_engine(market, 1, 42);
    // An error estimate divides by n - 1, which is zero for one sample. The engine builds normally
    // and the run raises the error.
    EXPECT_CORE_ERROR((void)run(*pseudo, vanilla(OptionType::Call, 100.0), european()),
                      "sample number <= 1: insufficient");
    // The low-discrepancy engine makes no error estimate, so a single point is enough for it to
    // return a price.
    auto sobol = MakeMcEuropeanEngine<Sobol>(market.process).with_steps(1).with_samples(1).build();
    const auto& r = run(*sobol, vanilla(OptionType::Call, 100.0), european());
    EXPECT_TRUE(r.npv.has_value());
    EXPECT_FALSE(r.error_estimate.has_value());
}

TEST(MCEuropeanEngine, SobolOneStepIsDeterministicForEverySeed) {
    const BlackScholesMarket market;
    std::optional<Real> first;
    for (const std::uint32_t seed : {0U, 1U, 42U, 4294967295U}) {
        SCOPED_TRACE(seed);
        auto engine = MakeMcEuropeanEngine<Sobol>(market.process).with_steps(1).with_samples(1U << 15).with_seed(seed).build();
        const auto& r = run(*engine, vanilla(OptionType::Call, 100.0), european());
        // With no error estimate to scale by, the tolerance is a fixed 0.005 for 32768 points.
        EXPECT_NEAR(*r.npv, kEuropeanCall, 5e-3);
        EXPECT_FALSE(r.error_estimate.has_value());
        // The first seed's price becomes the reference, and the others must equal it exactly, so
        // the seed has no influence on a one-step run.
        if (!first) first = *r.npv;
        EXPECT_EQ(*r.npv, *first);
    }
}

TEST(MCEuropeanEngine, LowDiscrepancyRefusalsInOrder) {
    const BlackScholesMarket market;
    struct Case {
        const char* label;
        std::optional<std::size_t> steps, per_year, samples, max_samples;
        std::optional<Real> tolerance;
        const char* message;
    };
    const std::optional<std::size_t> none;
    // Most rows carry more than one fault, and the message shows which check wins. The "period"
    // row has zero steps and a sample limit as well, yet reports the count of 2^32, one more than
    // the largest accepted.
    const std::vector<Case> cases{
        {"no steps", none, none, 10, none, 1e-2, "number of steps not given"},
        {"both steps", 1, 1, 10, none, 1e-2, "number of steps overspecified"},
        {"samples and tolerance", 1, none, 10, 5, 1e-2, "number of samples already set"},
        {"tolerance", 1, none, none, 5, 1e-2, "chosen random generator policy does not allow an error estimate"},
        {"period", 0, none, std::size_t{4294967296}, 5, std::nullopt, "sample count exceeds random generator period"},
        {"no samples", 0, none, none, 5, std::nullopt, "QMC requires positive fixed samples"},
        {"zero samples", 0, none, 0, 5, std::nullopt, "QMC requires positive fixed samples"},
        {"zero steps", 0, none, 10, 5, std::nullopt, "QMC requires positive steps"},
        {"zero steps per year", none, 0, 10, 5, std::nullopt, "QMC requires positive steps"},
        {"max samples", 1, none, 10, 5, std::nullopt, "QMC does not support max_samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeMcEuropeanEngine<Sobol> maker(market.process);
        // Setters are called only for values that are present, because a setting of zero and one
        // never made lead to different messages. They run outside the expectation, so the refusal
        // has to come from build().
        if (c.steps) maker.with_steps(*c.steps);
        if (c.per_year) maker.with_steps_per_year(*c.per_year);
        if (c.samples) maker.with_samples(*c.samples);
        if (c.max_samples) maker.with_max_samples(*c.max_samples);
        if (c.tolerance) maker.with_absolute_tolerance(*c.tolerance);
        EXPECT_CORE_ERROR((void)maker.build(), c.message);
    }
    // The largest count the period allows is accepted.
    EXPECT_NO_THROW((void)MakeMcEuropeanEngine<Sobol>(market.process).with_steps(1).with_samples(4294967295U).build());
}

TEST(MCEuropeanEngine, ArgumentChecks) {
    const BlackScholesMarket market;
    auto engine = pseudo_engine(market, 100, 42);
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0),
                                std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry))),
                      "not an European option");
    EXPECT_CORE_ERROR((void)run(*engine, nullptr, european()), "no payoff given");
    EXPECT_CORE_ERROR((void)run(*engine, std::make_shared<const DigitalPayoff>(),
                                european()),
                      "non-plain payoff given");
    // A negative strike is refused when the pricer is built, not with the engine.
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, -1.0), european()),
                      "strike less than zero not allowed");
    // The refused run must leave no price behind that could be taken for a result.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    // A zero strike call is the discounted forward.
    const auto& zero = run(*engine, vanilla(OptionType::Call, 0.0), european());
    // The expected value is simply the spot of 100, since discounting the forward undoes its
    // growth. With 100 samples the standard error is about 2, so the band is roughly 8 either way.
    EXPECT_NEAR(*zero.npv, 100.0, 4.0 * *zero.error_estimate);
}

}  // namespace mc_european_engine_test
}  // namespace orvane
