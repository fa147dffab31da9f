#include "core/pricingengines/vanilla/mc_american_engine.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/math/statistics/general_statistics.hpp"
#include "core/math/time_grid.hpp"
#include "core/memory_budget.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"

namespace orvane {

namespace {

// The offset between the pricing and the calibration seed.
constexpr std::uint32_t CALIBRATION_SEED_OFFSET = 1768237423U;

std::shared_ptr<GeneralizedBlackScholesProcess> checked_basis(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                                              LsmPolynomialType type) {
    ORV_REQUIRE(type != LsmPolynomialType::Legendre && type != LsmPolynomialType::Chebyshev,
                "insufficient polynomial type");
    return process;
}

// What the calibration holds at its peak: every stored path (its object and
// the allocator's block of its values, one per grid time) together
// with either the simulation's samples or, once the simulation is done, the
// regression's tables (the last exercise value of each path, then an
// exercise value and a state per path and inner grid time), which are filled
// before the paths are released; after the release, the tables together
// with the fit's buffers, reserved for every path (an index, an exercise
// value, a target and a basis row each) where there is a time to fit at.
// The decomposition of each fit grows with the paths in the money at that
// time, which may be none: the regression checks it when it knows the count.
// Throughout, the basis functions and one coefficient per function and inner
// grid time.
std::size_t calibration_bytes(std::size_t samples, bool antithetic, std::size_t grid_size,
                              std::size_t polynomial_order) {
    const std::size_t paths = saturating_mul(samples, antithetic ? 2 : 1);
    // the allocator hands out blocks of 16 bytes, a word of each its own, 32
    // at least
    const std::size_t values = saturating_add(saturating_mul(grid_size, sizeof(Real)), sizeof(std::size_t));
    const std::size_t block = std::max<std::size_t>(32, saturating_add(values, 15) & ~std::size_t{15});
    const std::size_t path_bytes = saturating_add(sizeof(Path), block);
    const std::size_t stored = saturating_mul(paths, path_bytes);
    const std::size_t simulation = saturating_mul(samples, sizeof(WeightedSample));
    const std::size_t inner_times = grid_size > 2 ? grid_size - 2 : 0;
    const std::size_t table_entries = saturating_add(1, saturating_mul(2, inner_times));
    const std::size_t tables = saturating_mul(paths, saturating_mul(table_entries, sizeof(Real)));
    // the polynomials of degrees 0 .. order and the payoff
    const std::size_t basis = saturating_add(polynomial_order, 2);
    const std::size_t fit_buffers =
        inner_times == 0 ? 0
                         : saturating_mul(paths, saturating_add(sizeof(std::size_t) + 2 * sizeof(Real),
                                                                saturating_mul(basis, sizeof(Real))));
    const std::size_t fixed = saturating_add(
        saturating_mul(basis, sizeof(std::function<Real(Real)>) + 5 * sizeof(std::size_t)),
        saturating_mul(inner_times, saturating_mul(basis, sizeof(Real))));
    const std::size_t before_release = saturating_add(stored, std::max(simulation, tables));
    const std::size_t after_release = saturating_add(tables, fit_buffers);
    return saturating_add(std::max(before_release, after_release), fixed);
}

}  // namespace

AmericanPathPricer::AmericanPathPricer(std::shared_ptr<const StrikedTypePayoff> payoff, std::size_t polynomial_order,
                                       LsmPolynomialType polynomial_type)
    : payoff_(std::move(payoff)),
      scaling_(1.0 / payoff_->strike()),
      polynomial_order_(polynomial_order),
      polynomial_type_(polynomial_type) {}

Real AmericanPathPricer::value(const Path& path, std::size_t t) const {
    if (mask_ && !(*mask_)[t]) return 0.0;
    return payoff_->value(path[t] * scaling_ / scaling_);
}

Real AmericanPathPricer::state(const Path& path, std::size_t t) const { return path[t] * scaling_; }

std::vector<AmericanPathPricer::basis_function> AmericanPathPricer::basis_system() const {
    std::vector<basis_function> basis = LsmBasisSystem::path_basis_system(polynomial_order_, polynomial_type_);
    // the exercise value itself helps the fit near the exercise boundary
    basis.emplace_back([payoff = payoff_, scaling = scaling_](Real x) { return payoff->value(x / scaling); });
    return basis;
}

MCAmericanEngine::MCAmericanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                   std::optional<std::size_t> time_steps,
                                   std::optional<std::size_t> time_steps_per_year, bool antithetic_variate,
                                   std::optional<std::size_t> required_samples,
                                   std::optional<Real> required_tolerance, std::optional<std::size_t> max_samples,
                                   std::uint32_t seed, std::size_t polynomial_order,
                                   LsmPolynomialType polynomial_type, std::size_t calibration_samples)
    : base(checked_basis(process, polynomial_type), time_steps, time_steps_per_year, false, antithetic_variate, false,
           required_samples, required_tolerance, max_samples, seed),
      calibration_samples_(calibration_samples),
      calibration_seed_(calibration_seed_for(seed)),
      antithetic_calibration_(antithetic_variate),
      process_(std::move(process)),
      polynomial_order_(polynomial_order),
      polynomial_type_(polynomial_type) {}

std::uint32_t MCAmericanEngine::calibration_seed_for(std::uint32_t seed) noexcept {
    if (seed == 0) return 0;
    const std::uint32_t moved = seed + CALIBRATION_SEED_OFFSET;  // wraps modulo 2^32
    // 0 would ask for fresh draws at every calculation: a fixed seed must not
    return moved == 0 ? 1U : moved;
}

void MCAmericanEngine::calculate() {
    const Exercise* exercise = arguments_.exercise.get();
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    ORV_REQUIRE(exercise->exercise_type() != ExerciseType::European, "wrong exercise given");
    ORV_REQUIRE(!exercise->payoff_at_expiry(), "payoff at expiry not handled");
    ORV_REQUIRE(arguments_.payoff != nullptr, "no payoff given");
    ORV_REQUIRE(!(polynomial_type_ == LsmPolynomialType::Chebyshev2nd &&
                  arguments_.payoff->option_type() == OptionType::Call),
                "Chebyshev2nd basis is undefined for in-the-money call states");
    mc_vanilla_engine_detail::check_underlying(process_->x0());
    mc_vanilla_engine_detail::check_strike(arguments_.payoff->strike());
    if (expiry_time() == 0.0) return price_at_expiry();

    const TimeGrid grid = early_exercise_time_grid();
    // Stored paths are granted lazily, one at a time: a calibration that
    // cannot fit would otherwise run until the system kills the process.
    require_memory(calibration_bytes(calibration_samples_, antithetic_calibration_, grid.size(), polynomial_order_),
                   "the Longstaff-Schwartz calibration paths");
    auto pricer = std::make_shared<AmericanPathPricer>(arguments_.payoff, polynomial_order_, polynomial_type_);
    if (exercise->exercise_type() == ExerciseType::Bermudan) {
        std::vector<bool> mask(grid.size(), false);
        for (const Real t : grid.mandatory_times()) mask[grid.index(t)] = true;
        pricer->set_exercise_mask(std::move(mask));
    }
    auto lsm = std::make_shared<LongstaffSchwartzPathPricer>(grid, std::move(pricer), process_->risk_free_rate());
    calculate_with(lsm);
}

// The last chance to exercise is now: the option is its payoff at the spot,
// exercised (probability 1) where that payoff is positive.
void MCAmericanEngine::price_at_expiry() {
    const Real payoff = arguments_.payoff->value(process_->x0());
    store_payoff_at_expiry(payoff);
    results_.set_additional("exerciseProbability", payoff > 0.0 ? 1.0 : 0.0);
}

void MCAmericanEngine::calculate_with(const std::shared_ptr<LongstaffSchwartzPathPricer>& lsm) {
    const TimeGrid grid = early_exercise_time_grid();
    {
        // Calibration: an independent set of paths, kept by the pricer until
        // the fit.
        path_generator_type generator = path_generator_on_grid(grid, calibration_seed_);
        tabulate_steps(generator);
        lsm->reserve_calibration_paths(saturating_mul(calibration_samples_, antithetic_calibration_ ? 2 : 1));
        MonteCarloModel<path_generator_type, LongstaffSchwartzPathPricer> calibration(
            std::move(generator), lsm, GeneralStatistics(), antithetic_calibration_);
        calibration.add_samples(calibration_samples_);
    }
    lsm->calibrate();
    run_with(path_generator_on_grid(grid, std::nullopt), lsm);
    results_.set_additional("exerciseProbability", lsm->exercise_probability());
}

std::shared_ptr<MCAmericanEngine> MakeMcAmericanEngine::build() const {
    check_steps_and_samples();
    return std::make_shared<MCAmericanEngine>(process_, steps_, steps_per_year_, antithetic_, samples_, tolerance_,
                                              max_samples_, seed_, order_, type_, calibration_samples_.value_or(2048));
}

}  // namespace orvane
