/*
 * Checks the Longstaff-Schwartz pricer through its two phases. While calibrating, price() stores
 * the path and returns 0; calibrate() then fits the continuation value at each date before expiry,
 * drops the stored paths and switches phase, after which price() returns discounted cash flows
 * under the fitted rule. That order matters in each test, as the same object serves both phases.
 * The cases run from hand-made paths with known answers to a simulated American put and an
 * interrupted calibration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/longstaff_schwartz_path_pricer.hpp"
#include "core/methods/montecarlo/lsm_basis_system.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace longstaff_schwartz_path_pricer_test {

// A put max(K - S, 0) exercisable at every grid time, regressed on the spot
// with monomials up to `order`.
class PutExercise final : public EarlyExercisePathPricer<Path> {
public:
    PutExercise(Real strike, std::size_t order) : strike_(strike), order_(order) {}
    // The payoff at the exercise date itself, not discounted; the pricer brings it back to time 0.
    [[nodiscard]] Real value(const Path& path, std::size_t t) const override {
        return std::max(strike_ - path[t], 0.0);
    }
    [[nodiscard]] Real state(const Path& path, std::size_t t) const override { return path[t]; }
    // An order of n gives n + 1 functions, so order 2 means 1, x and x^2 and needs at least three
    // in-the-money paths to fit.
    [[nodiscard]] std::vector<basis_function> basis_system() const override {
        return LsmBasisSystem::path_basis_system(order_, LsmPolynomialType::Monomial);
    }

private:
    Real strike_;
    std::size_t order_;
};

Handle<YieldTermStructure> flat_rate(Real rate) { return Handle<YieldTermStructure>(process_testing::flat_curve(rate)); }

// Times 0, 1, ..., last, so grid indices and times agree and each period has length one.
TimeGrid integer_grid(std::size_t last) { return TimeGrid(static_cast<Real>(last), last); }

TEST(LongstaffSchwartzPathPricer, ConstructionChecks) {
    const auto put = std::make_shared<PutExercise>(1.1, 2);
    const std::vector<Real> zero{0.0};
    EXPECT_CORE_ERROR((void)LongstaffSchwartzPathPricer(TimeGrid::with_mandatory_times(zero, 1), put, flat_rate(0.06)),
                      "at least two exercise times required");
    EXPECT_CORE_ERROR((void)LongstaffSchwartzPathPricer(integer_grid(3), put, Handle<YieldTermStructure>()),
                      "empty Handle cannot be dereferenced");
    const LongstaffSchwartzPathPricer pricer(integer_grid(3), put, flat_rate(0.06));
    ASSERT_EQ(pricer.discount_factors().size(), 3u);
    // One factor per period, each exp(-0.06), not factors accumulated from time 0.
    for (const Real df : pricer.discount_factors()) EXPECT_NEAR(df, std::exp(-0.06), 1e-15);
    // Expiry needs no regression, since nothing is left to continue into, and time 0 is not an
    // exercise date.
    EXPECT_EQ(pricer.coefficients().size(), 2u);  // times 1 and 2
    EXPECT_TRUE(pricer.calibration_phase());
}

// The eight paths of Longstaff and Schwartz's introductory example (2001,
// section 1): a put struck at 1.10, exercisable at times 1, 2 and 3, with a
// 6% rate and the basis 1, x, x^2.
std::vector<Path> paper_paths(const TimeGrid& grid) {
    // One row per path with its values at times 0 to 3; the first column is the common spot.
    const std::vector<Array> values{{1.00, 1.09, 1.08, 1.34}, {1.00, 1.16, 1.26, 1.54}, {1.00, 1.22, 1.07, 1.03},
                                    {1.00, 0.93, 0.97, 0.92}, {1.00, 1.11, 1.56, 1.52}, {1.00, 0.76, 0.77, 0.90},
                                    {1.00, 0.92, 0.84, 1.01}, {1.00, 0.88, 1.22, 1.34}};
    std::vector<Path> paths;
    for (const Array& v : values) paths.emplace_back(grid, v);
    return paths;
}

TEST(LongstaffSchwartzPathPricer, ReproducesThePublishedExample) {
    const TimeGrid grid = integer_grid(3);
    LongstaffSchwartzPathPricer pricer(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    const auto paths = paper_paths(grid);
    // This pass only records the paths; the zeros are placeholders and not prices.
    for (const Path& path : paths) EXPECT_EQ(pricer.price(path), 0.0);
    EXPECT_EQ(pricer.calibration_paths(), 8u);
    pricer.calibrate();
    EXPECT_FALSE(pricer.calibration_phase());
    // The stored paths are released once the coefficients exist.
    EXPECT_EQ(pricer.calibration_paths(), 0u);

    // the published regressions, to their three decimals (the paper regressed
    // on discounted cash flows rounded to four)
    const std::vector<std::vector<Real>> published{{2.038, -3.335, 1.356}, {-1.070, 2.983, -1.813}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(pricer.coefficients()[i][k], published[i][k], 1e-3) << "time " << i + 1 << ", basis " << k;

    // paths 4, 6, 7 and 8 exercise at time 1, path 3 at time 3: 0.1144
    Real sum = 0.0;
    // The same eight paths are priced again. Payoffs 0.17, 0.34, 0.18 and 0.22 are discounted one
    // period and 0.07 three periods, which sums to about 0.9155, or 0.1144 a path.
    for (const Path& path : paths) sum += pricer.price(path);
    EXPECT_NEAR(sum / 8.0, 0.1144, 5e-5);
    // Five of the eight priced paths exercise. The calibration pass is not counted, or the result
    // would be 5 / 16.
    EXPECT_EQ(pricer.exercise_probability(), 5.0 / 8.0);
}

TEST(LongstaffSchwartzPathPricer, TwoTimeGridDiscountsTheExpiryValue) {
    const TimeGrid grid = integer_grid(1);
    LongstaffSchwartzPathPricer pricer(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    (void)pricer.price(Path(grid, Array{1.0, 0.9}));
    pricer.calibrate();
    // With expiry as the sole exercise date there is nothing to regress, yet calibrate() is still
    // needed to change phase.
    EXPECT_TRUE(pricer.coefficients().empty());
    // The payoff 1.1 - 0.9 is not exactly 0.2 in binary, hence a comparison within a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(pricer.price(Path(grid, Array{1.0, 0.9})), 0.2 * std::exp(-0.06));
    EXPECT_EQ(pricer.price(Path(grid, Array{1.0, 1.3})), 0.0);
    EXPECT_EQ(pricer.exercise_probability(), 0.5);
}

TEST(LongstaffSchwartzPathPricer, TooFewInTheMoneyPathsGiveZeroCoefficients) {
    const TimeGrid grid = integer_grid(3);
    LongstaffSchwartzPathPricer pricer(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    // two paths in the money at time 2, none at time 1: fewer than three basis functions
    for (const Array& v : {Array{1.0, 1.2, 1.0, 0.5}, Array{1.0, 1.3, 0.9, 1.5}, Array{1.0, 1.4, 1.5, 1.5}})
        (void)pricer.price(Path(grid, v));
    pricer.calibrate();
    // Zero coefficients, still one per basis function, stand in for a fit that has too few points.
    for (const Array& c : pricer.coefficients()) EXPECT_EQ(c, Array({0.0, 0.0, 0.0}));
    // continuation 0: any positive exercise value is taken at the earliest time
    const Real df = std::exp(-0.06);
    // The payoff of 0.05 at time 1 beats the estimated continuation of 0, so the 0.6 available at
    // time 2 is never reached.
    EXPECT_NEAR(pricer.price(Path(grid, Array{1.0, 1.05, 0.5, 0.2})), 0.05 * df, 1e-15);
}

TEST(LongstaffSchwartzPathPricer, NeverInTheMoneyPricesZero) {
    const TimeGrid grid = integer_grid(3);
    LongstaffSchwartzPathPricer pricer(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    // The probability is an average over priced paths, so it has no value until the first one is
    // priced; calibrating alone does not supply one.
    EXPECT_CORE_ERROR((void)pricer.exercise_probability(), "sample weight is 0: insufficient");
    pricer.calibrate();  // no calibration paths: every regression falls back to zero
    EXPECT_CORE_ERROR((void)pricer.exercise_probability(), "sample weight is 0: insufficient");
    EXPECT_EQ(pricer.price(Path(grid, Array{1.0, 1.2, 1.3, 1.4})), 0.0);
    EXPECT_EQ(pricer.exercise_probability(), 0.0);
}

TEST(LongstaffSchwartzPathPricer, AntitheticCalibrationStoresBothPaths) {
    const auto process = std::make_shared<mc_testing::BrownianProcess>(1.0, 0.2);
    const TimeGrid grid = integer_grid(3);
    const auto pricer =
        std::make_shared<LongstaffSchwartzPathPricer>(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    using Generator = PathGenerator<PseudoRandom::rsg_type>;
    MonteCarloModel<Generator, LongstaffSchwartzPathPricer> model(
        Generator::assemble(process, grid, PseudoRandom::make_sequence_generator(3, 5), false), pricer,
        GeneralStatistics(), true);
    // Each of the 16 samples prices a path and its mirror, so 32 are stored. The accumulator sees
    // just the calibration zeros.
    model.add_samples(16);
    EXPECT_EQ(pricer->calibration_paths(), 32u);
    EXPECT_EQ(model.sample_accumulator().mean(), 0.0);
}

// The American put of Longstaff and Schwartz's Table 1 (S 36, K 40, r 6%,
// sigma 20%, one year; finite-difference value 4.478) by the two-phase
// method: 50 exercise dates, cubic basis in S / K.
TEST(LongstaffSchwartzPathPricer, AmericanPutNearTheFiniteDifferenceValue) {
    const process_testing::Spot spot(36.0);
    const auto process = GeneralizedBlackScholesProcess::make(
        spot.handle, process_testing::flat_handle(0.0), process_testing::flat_handle(0.06),
        Handle<BlackVolTermStructure>(
            BlackConstantVol::make(process_testing::kToday, std::nullopt, 0.2, Actual365Fixed::make())));
    const TimeGrid grid(1.0, 50);

    class ScaledPut final : public EarlyExercisePathPricer<Path> {
    public:
        [[nodiscard]] Real value(const Path& path, std::size_t t) const override {
            return std::max(40.0 - path[t], 0.0);
        }
        // Dividing by the strike keeps the regressor near 1, so its powers stay of similar size:
        // 0.9 cubed is 0.729, while 36 cubed is 46656. The payoff remains in money units.
        [[nodiscard]] Real state(const Path& path, std::size_t t) const override { return path[t] / 40.0; }
        [[nodiscard]] std::vector<basis_function> basis_system() const override {
            return LsmBasisSystem::path_basis_system(3, LsmPolynomialType::Monomial);
        }
    };
    const auto lsm = std::make_shared<LongstaffSchwartzPathPricer>(grid, std::make_shared<ScaledPut>(),
                                                                   flat_rate(0.06));
    using Generator = PathGenerator<PseudoRandom::rsg_type>;
    MonteCarloModel<Generator, LongstaffSchwartzPathPricer> calibration(
        Generator::assemble(process, grid, PseudoRandom::make_sequence_generator(50, 11), false), lsm,
        GeneralStatistics(), true);
    calibration.add_samples(4096);
    // Must come between the two runs; otherwise the pricing run would store more paths and average
    // zeros.
    lsm->calibrate();

    // The pricing run uses a new generator, seeded 12 and not 11, so the rule is not valued on the
    // paths it was fitted to.
    McSimulation<Generator, LongstaffSchwartzPathPricer> simulation(true, false);
    simulation.calculate(Generator::assemble(process, grid, PseudoRandom::make_sequence_generator(50, 12), false), lsm,
                         std::nullopt, 8192, std::nullopt);
    const Real value = simulation.sample_accumulator().mean();
    // the regressed rule is sub-optimal (biased low) and the dates discrete
    EXPECT_NEAR(value, 4.478, 0.03 + 3.0 * simulation.error_estimate());
    // Some paths must exercise and some must not; a rule stuck at either extreme would fail here.
    EXPECT_GT(lsm->exercise_probability(), 0.5);
    EXPECT_LT(lsm->exercise_probability(), 1.0);
}

// The regression of a large calibration can be stopped; the pricer stays in
// its calibration phase, not half in the pricing one.
TEST(LongstaffSchwartzPathPricer, AnInterruptedCalibrationDoesNotEnterThePricingPhase) {
    const TimeGrid grid = integer_grid(3);
    LongstaffSchwartzPathPricer pricer(grid, std::make_shared<PutExercise>(1.1, 2), flat_rate(0.06));
    for (const Path& path : paper_paths(grid)) (void)pricer.price(path);
    // A type of its own, so that an ordinary library error cannot satisfy EXPECT_THROW.
    struct Interrupted {};
    set_interrupt_hook([] { throw Interrupted{}; });
    EXPECT_THROW(pricer.calibrate(), Interrupted);
    // The hook is global and would otherwise throw in later tests. EXPECT_THROW catches what
    // calibrate() throws and does not end the test, so this line is reached either way.
    set_interrupt_hook(nullptr);
    EXPECT_TRUE(pricer.calibration_phase());
}

}  // namespace longstaff_schwartz_path_pricer_test
}  // namespace orvane
